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
//!
//! Every user's cold build compiles this script, so it is written to
//! compile cheaply: each argument goes in as a `&str`, by one `arg` call.

use std::env::{self, VarError};
use std::process::{Command, Stdio};

const PROBE: &str = "provide_probe.rs";

fn main() {
    println!("cargo::rerun-if-changed=build.rs");
    println!("cargo::rerun-if-changed={PROBE}");
    println!("cargo::rerun-if-env-changed=RUSTC_BOOTSTRAP");
    println!("cargo::rustc-check-cfg=cfg(causeway_provide)");
    if provide_compiles() == Some(true) {
        println!("cargo::rustc-cfg=causeway_provide");
    }
}

/// A variable that cargo sets for build scripts, empty when it is unset;
/// none when it is not Unicode, which the probe does not pass on.
fn var(name: &str) -> Option<String> {
    match env::var(name) {
        Ok(value) => Some(value),
        Err(VarError::NotPresent) => Some(String::new()),
        Err(VarError::NotUnicode(_)) => None,
    }
}

/// Compiles the probe as cargo would compile this crate:
/// `[RUSTC_WRAPPER] [RUSTC_WORKSPACE_WRAPPER] RUSTC`, for the target, with
/// the flags of `CARGO_ENCODED_RUSTFLAGS`. Metadata only, and no std: the
/// probe costs the cold build as little as a compile can. None when the
/// probe cannot be run as cargo would run the compiler.
fn provide_compiles() -> Option<bool> {
    let mut rustc = var("RUSTC")?;
    if rustc.is_empty() {
        rustc.push_str("rustc");
    }
    let (wrapper, workspace_wrapper) = (var("RUSTC_WRAPPER")?, var("RUSTC_WORKSPACE_WRAPPER")?);
    let programs = [wrapper.as_str(), workspace_wrapper.as_str(), rustc.as_str()];
    let first = programs
        .iter()
        .position(|program| !program.is_empty())
        .unwrap_or(2);
    let mut command = Command::new(programs[first]);
    for program in &programs[first + 1..] {
        if !program.is_empty() {
            command.arg(program);
        }
    }
    command
        .arg("--edition=2021")
        .arg("--crate-type=lib")
        .arg("--emit=metadata")
        .arg("--cap-lints=allow")
        .arg("--crate-name=causeway_provide_probe")
        .arg("--target")
        .arg(var("TARGET")?.as_str())
        .arg("--out-dir")
        .arg(var("OUT_DIR")?.as_str());
    for flag in var("CARGO_ENCODED_RUSTFLAGS")?.split('\x1f') {
        if !flag.is_empty() {
            command.arg(flag);
        }
    }
    command.arg((var("CARGO_MANIFEST_DIR")? + "/" + PROBE).as_str());
    command.stdout(Stdio::null()).stderr(Stdio::null());
    Some(command.status().is_ok_and(|status| status.success()))
}
