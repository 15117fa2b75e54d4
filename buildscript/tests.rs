//! The build script's modules, with their tables of cases.

#[path = "library.rs"]
mod library;
#[path = "toolchain.rs"]
mod toolchain;
