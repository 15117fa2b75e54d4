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
//! compile cheaply: plain loops, each argument a `&str` given by one `arg`
//! call, and no drop code (the values are leaked or kept in a
//! `ManuallyDrop`; the script runs once), which for std's command and error
//! types would be most of its compile.

use std::env::{self, VarError};
use std::mem::ManuallyDrop;
use std::process::{Command, Stdio};

/// The probe's file, beside the manifest: a literal, so that it joins the
/// other texts at compile time.
macro_rules! probe_file {
    () => {
        "provide_probe.rs"
    };
}

fn main() {
    println!(concat!(
        "cargo::rerun-if-changed=build.rs\n",
        "cargo::rerun-if-changed=",
        probe_file!(),
        "\n",
        "cargo::rerun-if-env-changed=RUSTC_BOOTSTRAP\n",
        "cargo::rustc-check-cfg=cfg(causeway_provide)"
    ));
    if provide_compiles() == Some(true) {
        println!("cargo::rustc-cfg=causeway_provide");
    }
}

/// A variable that cargo sets for build scripts, empty when it is unset;
/// none when it is not Unicode, which the probe does not pass on.
fn var(name: &str) -> Option<&'static str> {
    match env::var(name) {
        Ok(value) => Some(value.leak()),
        Err(VarError::NotPresent) => Some(""),
        Err(VarError::NotUnicode(value)) => {
            let _ = ManuallyDrop::new(value);
            None
        }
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
        rustc = "rustc";
    }
    let programs = [
        var("RUSTC_WRAPPER")?,
        var("RUSTC_WORKSPACE_WRAPPER")?,
        rustc,
    ];
    // The first program that is set runs the others.
    let mut first = 0;
    while programs[first].is_empty() {
        first += 1;
    }
    let mut command = ManuallyDrop::new(Command::new(programs[first]));
    for program in &programs[first + 1..] {
        if !program.is_empty() {
            command.arg(*program);
        }
    }
    command
        .arg("--edition=2021")
        .arg("--crate-type=lib")
        .arg("--emit=metadata")
        .arg("--cap-lints=allow")
        .arg("--crate-name=causeway_provide_probe")
        .arg("--target")
        .arg(var("TARGET")?)
        .arg("--out-dir")
        .arg(var("OUT_DIR")?);
    // The flags are separated by the ASCII unit separator.
    let flags = var("CARGO_ENCODED_RUSTFLAGS")?;
    let bytes = flags.as_bytes();
    let mut start = 0;
    let mut at = 0;
    while at <= bytes.len() {
        if at == bytes.len() || bytes[at] == 0x1f {
            if at > start {
                command.arg(&flags[start..at]);
            }
            start = at + 1;
        }
        at += 1;
    }
    let mut probe = ManuallyDrop::new(String::from(var("CARGO_MANIFEST_DIR")?));
    probe.push_str(concat!("/", probe_file!()));
    command
        .arg(probe.as_str())
        .stdout(Stdio::null())
        .stderr(Stdio::null());
    let status = ManuallyDrop::new(command.status());
    Some(matches!(&*status, Ok(status) if status.success()))
}
