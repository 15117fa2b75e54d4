//! Probes the compiler for the nightly provide API, as the derive's build
//! script does, so that `CausewayProvide` exists exactly where the derive
//! emits `provide` methods.

include!("../causeway-derive/probe/run.rs");

fn main() {
    println!("cargo::rerun-if-changed=build.rs");
    println!("cargo::rerun-if-changed=../causeway-derive/probe");
    probe_provide();
}
