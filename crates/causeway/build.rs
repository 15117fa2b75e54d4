//! Sets `cfg(causeway_provide)` where the nightly provide API can be used:
//! where `provide_probe.rs` compiles with the compiler, the wrappers and the
//! flags that cargo builds this crate with. A flag such as
//! `-Zallow-features=` that forbids the features turns provide off, so this
//! crate and every crate that uses the derive build as on stable.
//!
//! The derive's output is the same on every compiler: it writes each
//! `provide` method through this crate's `__private::provide!`, which
//! expands to nothing where the API cannot be used. So this one probe
//! decides for the whole build.

use std::env;
use std::path::PathBuf;
use std::process::{Command, Stdio};

const PROBE: &str = "provide_probe.rs";

fn main() {
    println!("cargo::rerun-if-changed=build.rs");
    println!("cargo::rerun-if-changed={PROBE}");
    println!("cargo::rerun-if-env-changed=RUSTC_BOOTSTRAP");
    println!("cargo::rustc-check-cfg=cfg(causeway_provide)");
    if provide_compiles() {
        println!("cargo::rustc-cfg=causeway_provide");
    }
}

/// Compiles the probe as cargo would compile this crate:
/// `[RUSTC_WRAPPER] [RUSTC_WORKSPACE_WRAPPER] RUSTC`, for the target, with
/// the flags of `CARGO_ENCODED_RUSTFLAGS`. Metadata only, and no std: the
/// probe costs the cold build as little as a compile can.
fn provide_compiles() -> bool {
    let (Some(out_dir), Some(target)) = (env::var_os("OUT_DIR"), env::var_os("TARGET")) else {
        return false;
    };
    let mut program = ["RUSTC_WRAPPER", "RUSTC_WORKSPACE_WRAPPER"]
        .into_iter()
        .filter_map(env::var_os)
        .filter(|wrapper| !wrapper.is_empty())
        .chain([env::var_os("RUSTC").unwrap_or_else(|| "rustc".into())]);
    let Some(first) = program.next() else {
        return false;
    };
    let flags = env::var("CARGO_ENCODED_RUSTFLAGS").unwrap_or_default();
    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap_or_default());
    Command::new(first)
        .args(program)
        .args([
            "--edition=2021",
            "--crate-type=lib",
            "--emit=metadata",
            "--cap-lints=allow",
        ])
        .args(["--crate-name", "causeway_provide_probe", "--target"])
        .arg(target)
        .arg("--out-dir")
        .arg(out_dir)
        .args(flags.split('\x1f').filter(|flag| !flag.is_empty()))
        .arg(manifest_dir.join(PROBE))
        .stdout(Stdio::null())
        .stderr(Stdio::null())
        .status()
        .is_ok_and(|status| status.success())
}
