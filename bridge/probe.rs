//! The provide probe: compiles a small program with the compiler that
//! builds the crate, to learn whether it offers the nightly provide API.
//!
//! Only the derive probes. It sets `cfg(causeway_provide)` for itself and
//! reports the answer to the runtime crate as build-script metadata
//! (`DEP_<links>_PROVIDE`), so the two can never disagree.

use std::path::Path;
use std::process::{Command, Stdio};

/// Declares `cfg(causeway_provide)`, sets it when the probe compiles, and
/// hands the answer on to the crates that depend on the derive.
pub fn probe_provide(out_dir: &Path) {
    println!("cargo::rustc-check-cfg=cfg(causeway_provide)");
    println!("cargo::rerun-if-env-changed=RUSTC_BOOTSTRAP");
    let provide = provide_compiles(out_dir);
    if provide {
        println!("cargo::rustc-cfg=causeway_provide");
    }
    println!("cargo::metadata=provide={provide}");
}

fn provide_compiles(out_dir: &Path) -> bool {
    let source = out_dir.join("provide_probe.rs");
    if std::fs::write(&source, include_str!("provide_probe.rs")).is_err() {
        return false;
    }
    let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    Command::new(rustc)
        .args(["--edition=2021", "--crate-type=lib", "--emit=metadata"])
        .args([
            "--crate-name",
            "causeway_provide_probe",
            "--cap-lints",
            "allow",
            "-o",
        ])
        .arg(out_dir.join("provide_probe.rmeta"))
        .arg(&source)
        .stdout(Stdio::null())
        .stderr(Stdio::null())
        .status()
        .is_ok_and(|status| status.success())
}
