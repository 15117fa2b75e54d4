//! Sets `cfg(causeway_provide)` exactly where the derive emits `provide`
//! methods. The derive's build script probes the compiler once and reports
//! the answer as its `links` metadata, which cargo hands to this script.

/// `DEP_<links>_PROVIDE`, after the derive's `links = "causeway_engine_0_1"`.
const PROVIDE_VAR: &str = "DEP_CAUSEWAY_ENGINE_0_1_PROVIDE";

fn main() {
    println!("cargo::rerun-if-changed=build.rs");
    println!("cargo::rustc-check-cfg=cfg(causeway_provide)");
    match std::env::var(PROVIDE_VAR).as_deref() {
        Ok("true") => println!("cargo::rustc-cfg=causeway_provide"),
        Ok("false") => {}
        _ => {
            eprintln!(
                "error: {PROVIDE_VAR} is not set: causeway-derive did not report whether \
                 `provide` is available; causeway and causeway-derive must be the same version"
            );
            std::process::exit(1);
        }
    }
}
