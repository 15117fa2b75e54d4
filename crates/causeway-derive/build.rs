//! Compiles the C++ engine (`../../src`) into a static library that the
//! derive links, and probes the compiler for the nightly provide API.
//!
//! The engine's cold compile is the derive's main cost to its users. The
//! standard headers and the templates every source instantiates cost each
//! translation unit again, so the engine is compiled as a unity build:
//! generated translation units that each include a group of the engine's
//! sources, compiled in parallel when there are several.

use std::env;
use std::ffi::OsString;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::thread;

include!("probe/run.rs");

/// How many unity translation units the engine is split into. Measured with
/// g++ 12 at -Og: one unit compiles in about 5.3 CPU-seconds and 5.5 seconds;
/// two take about 6.8 CPU-seconds, each instantiating the shared templates
/// again, to finish in 4 seconds on two idle cores. CPU time is what a cold
/// build pays wherever other crates compile beside the derive.
const UNITS: usize = 1;

/// Measured on the engine with g++ 12: -Og compiles in two thirds of the CPU
/// time of -O1 and expands an item a quarter more slowly (a ten-variant enum
/// in 120 microseconds instead of 95); -O1 would only pay for itself after
/// some hundred re-expansions of a thousand-item crate per clean build. -O0
/// compiles hardly faster than -Og and expands items five times more slowly.
/// (clang reads -Og as -O1.)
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
    let objects = compile_units(&compiler, &sources, &out_dir);
    archive(&objects, &out_dir.join("libcauseway_engine.a"));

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

/// Splits the sources into `UNITS` groups of about equal size (largest file
/// first into the lightest group), keeping each group in path order.
fn group_sources(sources: &[PathBuf]) -> Vec<Vec<PathBuf>> {
    let mut sized: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|source| (fs::metadata(source).map_or(0, |meta| meta.len()), source))
        .collect();
    sized.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let units = UNITS.min(sources.len());
    let mut groups: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); units];
    for (size, source) in sized {
        let lightest = groups
            .iter_mut()
            .min_by_key(|group| group.0)
            .expect("at least one group");
        lightest.0 += size;
        lightest.1.push(source.clone());
    }
    groups
        .into_iter()
        .map(|(_, mut group)| {
            group.sort();
            group
        })
        .collect()
}

/// Compiles the engine as unity translation units in parallel. A unit that
/// fails (file-local names that clash once files share a unit) falls back to
/// compiling its files one by one, with a warning, so that the build still
/// succeeds; a real compile error then fails on its own file.
fn compile_units(compiler: &Compiler, sources: &[PathBuf], out_dir: &Path) -> Vec<PathBuf> {
    let groups = group_sources(sources);
    let results: Vec<Result<Vec<PathBuf>, String>> = thread::scope(|scope| {
        let handles: Vec<_> = groups
            .iter()
            .enumerate()
            .map(|(index, group)| {
                scope.spawn(move || compile_unit(compiler, index, group, out_dir))
            })
            .collect();
        handles
            .into_iter()
            .map(|handle| {
                handle
                    .join()
                    .unwrap_or_else(|_| Err("compiler thread panicked".to_owned()))
            })
            .collect()
    });
    let mut objects = Vec::new();
    for result in results {
        match result {
            Ok(unit_objects) => objects.extend(unit_objects),
            Err(message) => panic!("{message}"),
        }
    }
    objects
}

fn compile_unit(
    compiler: &Compiler,
    index: usize,
    group: &[PathBuf],
    out_dir: &Path,
) -> Result<Vec<PathBuf>, String> {
    let unit = out_dir.join(format!("causeway_unity_{index}.cpp"));
    let mut text =
        String::from("// Generated by build.rs: one unity translation unit of the engine.\n");
    for source in group {
        let _ = writeln!(text, "#include \"{}\"", source.display());
    }
    fs::write(&unit, text).map_err(|err| format!("writing {}: {err}", unit.display()))?;
    let object = out_dir.join(format!("causeway_unity_{index}.o"));
    let Err(unity_error) = compiler.compile(&unit, &object) else {
        return Ok(vec![object]);
    };
    println!("cargo::warning=unity unit {index} of the engine failed to compile; compiling its files one by one");
    let first_line = unity_error
        .lines()
        .find(|line| line.contains("error"))
        .unwrap_or_default();
    println!("cargo::warning={first_line}");
    let mut objects = Vec::new();
    for (position, source) in group.iter().enumerate() {
        let object = out_dir.join(format!("causeway_unit_{index}_{position}.o"));
        compiler.compile(source, &object)?;
        objects.push(object);
    }
    Ok(objects)
}

fn archive(objects: &[PathBuf], library: &Path) {
    // `ar crs` appends to an existing archive: start from an empty one.
    let _ = fs::remove_file(library);
    let ar = env::var_os("AR").unwrap_or_else(|| "ar".into());
    let status = Command::new(&ar)
        .arg("crs")
        .arg(library)
        .args(objects)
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
