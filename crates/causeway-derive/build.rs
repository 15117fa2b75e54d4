//! Compiles the C++ engine (`../../src`) into a static library that the
//! derive links, and probes the compiler for the nightly provide API.
//!
//! The engine's cold compile is the derive's main cost to its users. The
//! standard headers and the templates that every source instantiates would
//! cost each translation unit again, so the engine is compiled as one unity
//! translation unit. Measured with g++ 12 at -Og: one unit takes about 5.3
//! CPU-seconds; two parallel units take 6.8 to finish a second and a half
//! sooner on idle cores. CPU time is what a cold build pays wherever other
//! crates compile beside the derive.

use std::env;
use std::ffi::OsString;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

include!("probe/run.rs");

/// Measured on the engine with g++ 12: -Og compiles in two thirds of the CPU
/// time of -O1 and expands an item a quarter more slowly (a ten-variant enum
/// in 120 microseconds instead of 95); -O1 would only pay for itself after
/// some hundred re-expansions of a thousand-item crate per clean build. -O0
/// compiles hardly faster than -Og and expands items five times more slowly.
/// (clang reads -Og as -O1.) The `bench` preset of the C++ build uses the
/// same level, so that the engine benchmark measures what users run.
const OPT_LEVEL: &str = "-Og";

fn main() {
    probe_provide();

    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let root = manifest_dir.join("../..");
    let root = fs::canonicalize(&root).unwrap_or(root);
    let src = root.join("src");
    let include = root.join("include");

    println!("cargo::rerun-if-changed=build.rs");
    println!("cargo::rerun-if-changed=probe");
    println!("cargo::rerun-if-env-changed=CXX");
    println!("cargo::rerun-if-env-changed=CXXFLAGS");
    println!("cargo::rerun-if-env-changed=AR");
    // A directory makes cargo rescan it, so that new engine files count too.
    println!("cargo::rerun-if-changed={}", src.display());
    println!("cargo::rerun-if-changed={}", include.display());

    let mut files = Vec::new();
    collect_files(&src, &mut files);
    collect_files(&include, &mut files);
    files.sort();
    for file in &files {
        println!("cargo::rerun-if-changed={}", file.display());
    }
    let sources: Vec<PathBuf> = files
        .into_iter()
        .filter(|file| file.starts_with(&src) && file.extension().is_some_and(|ext| ext == "cpp"))
        .collect();
    assert!(
        !sources.is_empty(),
        "no engine sources under {}",
        src.display()
    );

    let compiler = Compiler::from_env(&src, &include);
    let object = compile_unity(&compiler, &sources, &out_dir);
    archive(&object, &out_dir.join("libcauseway_engine.a"));

    println!("cargo::rustc-link-search=native={}", out_dir.display());
    println!("cargo::rustc-link-lib=static=causeway_engine");
    link_cxx_runtime(&compiler);
}

/// Every file below `dir`, recursively.
fn collect_files(dir: &Path, out: &mut Vec<PathBuf>) {
    let entries =
        fs::read_dir(dir).unwrap_or_else(|err| panic!("reading {}: {err}", dir.display()));
    for entry in entries {
        let path = entry.expect("directory entry").path();
        if path.is_dir() {
            collect_files(&path, out);
        } else {
            out.push(path);
        }
    }
}

/// The C++ compiler command: `$CXX` (default `c++`, possibly with leading
/// arguments such as a cache wrapper), the engine's flags, then `$CXXFLAGS`
/// so that the user's flags win.
struct Compiler {
    program: OsString,
    args: Vec<OsString>,
}

impl Compiler {
    fn from_env(src: &Path, include: &Path) -> Compiler {
        let cxx = env::var("CXX").unwrap_or_else(|_| "c++".to_owned());
        let mut words = cxx.split_whitespace().map(OsString::from);
        let program = words.next().unwrap_or_else(|| "c++".into());
        let mut args: Vec<OsString> = words.collect();
        for flag in ["-std=c++20", "-fPIC", OPT_LEVEL] {
            args.push(flag.into());
        }
        let mut include_flag = OsString::from("-I");
        include_flag.push(src);
        args.push(include_flag);
        let mut include_flag = OsString::from("-I");
        include_flag.push(include);
        args.push(include_flag);
        if let Ok(flags) = env::var("CXXFLAGS") {
            args.extend(flags.split_whitespace().map(OsString::from));
        }
        Compiler { program, args }
    }

    fn command(&self) -> Command {
        let mut command = Command::new(&self.program);
        command.args(&self.args);
        command
    }

    /// Compiles one source; on failure gives the compiler's output.
    fn compile(&self, source: &Path, object: &Path) -> Result<(), String> {
        let output = self
            .command()
            .arg("-c")
            .arg(source)
            .arg("-o")
            .arg(object)
            .output()
            .map_err(|err| format!("running {}: {err}", self.program.to_string_lossy()))?;
        if output.status.success() {
            return Ok(());
        }
        Err(format!(
            "{} failed on {}:\n{}{}",
            self.program.to_string_lossy(),
            source.display(),
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        ))
    }
}

/// Compiles the engine as one unity translation unit: a generated source that
/// includes every engine source in path order.
fn compile_unity(compiler: &Compiler, sources: &[PathBuf], out_dir: &Path) -> PathBuf {
    let unit = out_dir.join("causeway_unity.cpp");
    let mut text = String::from("// Generated by build.rs: the engine as one translation unit.\n");
    for source in sources {
        let _ = writeln!(text, "#include \"{}\"", source.display());
    }
    fs::write(&unit, text).unwrap_or_else(|err| panic!("writing {}: {err}", unit.display()));
    let object = out_dir.join("causeway_unity.o");
    if let Err(message) = compiler.compile(&unit, &object) {
        panic!("{message}");
    }
    object
}

fn archive(object: &Path, library: &Path) {
    // `ar crs` appends to an existing archive: start from an empty one.
    let _ = fs::remove_file(library);
    let ar = env::var_os("AR").unwrap_or_else(|| "ar".into());
    let status = Command::new(&ar)
        .arg("crs")
        .arg(library)
        .arg(object)
        .status()
        .unwrap_or_else(|err| panic!("running {}: {err}", ar.to_string_lossy()));
    assert!(
        status.success(),
        "{} failed to archive the engine",
        ar.to_string_lossy()
    );
}

/// Links the C++ runtime statically when the compiler has its static archive
/// (`-static-libstdc++`), so the derive needs no C++ runtime at load time;
/// otherwise dynamically.
fn link_cxx_runtime(compiler: &Compiler) {
    let static_runtime = compiler
        .command()
        .arg("-print-file-name=libstdc++.a")
        .output()
        .ok()
        .filter(|output| output.status.success())
        .map(|output| PathBuf::from(String::from_utf8_lossy(&output.stdout).trim()))
        .filter(|path| path.is_absolute() && path.is_file());
    match static_runtime.as_deref().and_then(Path::parent) {
        Some(dir) => {
            println!("cargo::rustc-link-search=native={}", dir.display());
            println!("cargo::rustc-link-lib=static=stdc++");
        }
        None => println!("cargo::rustc-link-lib=dylib=stdc++"),
    }
}
