// The provide probe, shared by the build scripts of causeway-derive and
// causeway through `include!`: it compiles a small program with the compiler
// that builds the crate and sets `cfg(causeway_provide)` when that compiler
// offers the nightly provide API.

/// Declares `cfg(causeway_provide)` and sets it when the probe compiles.
fn probe_provide() {
    println!("cargo::rustc-check-cfg=cfg(causeway_provide)");
    println!("cargo::rerun-if-env-changed=RUSTC_BOOTSTRAP");
    if provide_compiles() {
        println!("cargo::rustc-cfg=causeway_provide");
    }
}

fn provide_compiles() -> bool {
    let Some(out_dir) = std::env::var_os("OUT_DIR") else {
        return false;
    };
    let out_dir = std::path::PathBuf::from(out_dir);
    let source = out_dir.join("provide_probe.rs");
    if std::fs::write(&source, include_str!("provide.rs")).is_err() {
        return false;
    }
    let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    std::process::Command::new(rustc)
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
        .stdout(std::process::Stdio::null())
        .stderr(std::process::Stdio::null())
        .status()
        .is_ok_and(|status| status.success())
}
