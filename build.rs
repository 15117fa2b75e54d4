//! Compiles the C++ engine (`src/`, `include/`) into a static library that
//! the derive links.
//!
//! `bridge/toolchain.rs` decides which compiler, flags, archiver and C++
//! runtime to use; this script runs them. A toolchain that is missing, too
//! old, builds for another platform or fails is one message on stderr and a
//! failed build, never a panic and never a derive that cannot be loaded.
//!
//! The engine's cold compile is the derive's main cost to its users. The
//! standard headers and the templates that every source instantiates would
//! cost each translation unit again, so the engine is compiled as one unity
//! translation unit, or as a few at once when cargo's jobserver has cores to
//! spare (`bridge/units.rs`, `bridge/jobserver.rs`).

#[path = "bridge/jobserver.rs"]
mod jobserver;
#[path = "bridge/toolchain.rs"]
mod toolchain;
#[path = "bridge/units.rs"]
mod units;

use std::env;
use std::ffi::OsString;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Command, Output};
use std::sync::{Mutex, PoisonError};
use std::thread;

use toolchain::{Family, Probe, Runtime, Target};

fn main() {
    if let Err(failure) = run() {
        eprintln!("error: {failure}");
        process::exit(1);
    }
}

fn run() -> Result<(), String> {
    let root = PathBuf::from(cargo_var("CARGO_MANIFEST_DIR")?);
    let out_dir = PathBuf::from(cargo_var("OUT_DIR")?);

    let src = root.join("src");
    let include = root.join("include");
    for script in [
        "build.rs",
        "bridge/jobserver.rs",
        "bridge/toolchain.rs",
        "bridge/units.rs",
    ] {
        println!("cargo::rerun-if-changed={script}");
    }
    // A directory makes cargo rescan it, so that new engine files count too.
    println!("cargo::rerun-if-changed={}", src.display());
    println!("cargo::rerun-if-changed={}", include.display());
    let mut files = Vec::new();
    collect_files(&src, &mut files)?;
    collect_files(&include, &mut files)?;
    files.sort();
    for file in &files {
        println!("cargo::rerun-if-changed={}", file.display());
    }
    let sources: Vec<PathBuf> = files
        .into_iter()
        .filter(|file| file.starts_with(&src) && file.extension().is_some_and(|ext| ext == "cpp"))
        .collect();
    if sources.is_empty() {
        return Err(format!("no engine sources under {}", src.display()));
    }

    let target = target()?;
    let toolchain = Toolchain::detect(&target, &out_dir)?;
    let objects = compile_engine(&toolchain, &src, &include, &sources, &out_dir)?;
    let library = out_dir.join(toolchain::library_file(&target));
    let objects: Vec<&Path> = objects.iter().map(PathBuf::as_path).collect();
    toolchain.archive(&library, &objects)?;

    println!("cargo::rustc-link-search=native={}", out_dir.display());
    println!("cargo::rustc-link-lib=static={}", toolchain::LIBRARY);
    toolchain.link_runtime();
    Ok(())
}

/// Reads an environment variable and declares it, so that cargo runs the
/// script again when it changes.
fn tracked_var(name: &str) -> Option<String> {
    println!("cargo::rerun-if-env-changed={name}");
    env::var(name).ok()
}

/// A variable that cargo always sets for build scripts.
fn cargo_var(name: &str) -> Result<String, String> {
    env::var(name).map_err(|_| format!("{name} is not set; run this build script through cargo"))
}

fn target() -> Result<Target, String> {
    let cfg = |name: &str| env::var(format!("CARGO_CFG_TARGET_{name}")).unwrap_or_default();
    Ok(Target {
        triple: cargo_var("TARGET")?,
        host: cargo_var("HOST")?,
        os: cfg("OS"),
        arch: cfg("ARCH"),
        env: cfg("ENV"),
        vendor: cfg("VENDOR"),
        pointer_width: cfg("POINTER_WIDTH"),
        features: cfg("FEATURE").split(',').map(str::to_owned).collect(),
    })
}

/// Every file below `dir`, recursively.
fn collect_files(dir: &Path, out: &mut Vec<PathBuf>) -> Result<(), String> {
    let entries = fs::read_dir(dir).map_err(|err| format!("reading {}: {err}", dir.display()))?;
    for entry in entries {
        let path = entry
            .map_err(|err| format!("reading {}: {err}", dir.display()))?
            .path();
        if path.is_dir() {
            collect_files(&path, out)?;
        } else {
            out.push(path);
        }
    }
    Ok(())
}

/// Compiles the engine: one unity unit, or as many units at once as cargo's
/// jobserver has tokens to spare (up to `units::MAX_UNITS`), all with the
/// same flags. Each unit but the last to finish runs on a token of its own,
/// which goes back as soon as it is done; the last runs on the token that
/// this script holds.
fn compile_engine(
    toolchain: &Toolchain,
    src: &Path,
    include: &Path,
    sources: &[PathBuf],
    out_dir: &Path,
) -> Result<Vec<PathBuf>, String> {
    let client = env::var("CARGO_MAKEFLAGS")
        .ok()
        .and_then(|flags| jobserver::Client::from_makeflags(&flags));
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|jobs| jobs.parse::<usize>().ok())
        .unwrap_or(1);
    let wanted = units::MAX_UNITS.min(jobs).saturating_sub(1);
    let tokens = client
        .as_ref()
        .map_or_else(Vec::new, |client| client.acquire_free(wanted));
    let groups = units::split(sources, src, tokens.len() + 1);
    let mut units = Vec::new();
    for (index, group) in groups.iter().enumerate() {
        let unit = out_dir.join(format!("causeway_unity_{index}.cpp"));
        write_unity(&unit, group)?;
        let object = out_dir.join(toolchain::object_name(
            toolchain.probe.family,
            &format!("causeway_unity_{index}"),
        ));
        units.push((unit, object));
    }
    let tokens = Mutex::new(tokens);
    thread::scope(|scope| {
        let mut jobs = Vec::with_capacity(units.len());
        for (unit, object) in &units {
            let tokens = &tokens;
            jobs.push(scope.spawn(move || {
                let result = toolchain.compile(&[src, include], unit, object);
                drop(tokens.lock().unwrap_or_else(PoisonError::into_inner).pop());
                result
            }));
        }
        // Every job is joined before the first failure is reported.
        let mut outcome = Ok(());
        for job in jobs {
            let result = job
                .join()
                .unwrap_or_else(|_| Err("a compile job of the engine panicked".to_owned()));
            if outcome.is_ok() {
                outcome = result;
            }
        }
        outcome
    })?;
    Ok(units.into_iter().map(|(_, object)| object).collect())
}

/// Writes a source that includes the given engine sources in path order.
fn write_unity(unit: &Path, sources: &[PathBuf]) -> Result<(), String> {
    let mut text =
        String::from("// Generated by build.rs: engine sources as one translation unit.\n");
    for source in sources {
        let _ = writeln!(text, "#include \"{}\"", source.display());
    }
    fs::write(unit, text).map_err(|err| format!("writing {}: {err}", unit.display()))
}

/// The compiler as the probe found it, the user's flags and the target.
struct Toolchain {
    compiler: toolchain::Command,
    probe: Probe,
    flags: Vec<String>,
    target: Target,
}

impl Toolchain {
    /// Finds the compiler and asks it what it is: its kind and standard
    /// library, whether it speaks C++20, and the platform it builds for.
    fn detect(target: &Target, out_dir: &Path) -> Result<Toolchain, String> {
        let compiler = toolchain::compiler(target, &tracked_var);
        let flags = toolchain::gather_flags(target, &tracked_var);
        let source = out_dir.join("toolchain_probe.cpp");
        fs::write(&source, toolchain::PROBE_SOURCE)
            .map_err(|err| format!("writing {}: {err}", source.display()))?;
        let preprocess = |std_flag: Option<&str>| -> Result<String, String> {
            let mut args: Vec<OsString> = std_flag.into_iter().map(OsString::from).collect();
            args.extend(flags.iter().map(OsString::from));
            args.push("-E".into());
            args.push(source.clone().into());
            let output = run_tool(&compiler, "CXX", &args, target)?;
            Ok(String::from_utf8_lossy(&output.stdout).into_owned())
        };
        let probe = toolchain::parse_probe(&preprocess(None)?).ok_or_else(|| {
            failure(
                &compiler,
                "CXX",
                target,
                "is not a C++ compiler that causeway knows (g++, clang, MSVC or clang-cl)",
            )
        })?;
        let std_flag = toolchain::std_flag(probe.family);
        let in_cxx20 = preprocess(Some(std_flag))
            .ok()
            .and_then(|text| toolchain::parse_probe(&text));
        if !in_cxx20.as_ref().is_some_and(toolchain::supports_cxx20) {
            return Err(failure(
                &compiler,
                "CXX",
                target,
                &if flags.is_empty() {
                    format!("does not build C++20 with {std_flag}: it is too old")
                } else {
                    format!(
                        "does not build C++20 with {std_flag} and the flags from CXXFLAGS: \
                         it is too old, or a flag turns C++20 off"
                    )
                },
            ));
        }
        toolchain::check_target(&probe, target)
            .map_err(|mismatch| failure(&compiler, "CXX", target, &mismatch))?;
        Ok(Toolchain {
            compiler,
            probe,
            flags,
            target: target.clone(),
        })
    }

    /// The engine's flags, the include directories, then the user's flags,
    /// so that the user's flags win.
    fn flags(&self, include_dirs: &[&Path]) -> Vec<OsString> {
        let family = self.probe.family;
        let mut args: Vec<OsString> = toolchain::engine_flags(family, &self.target)
            .into_iter()
            .map(OsString::from)
            .collect();
        args.extend(
            include_dirs
                .iter()
                .map(|dir| toolchain::include_arg(family, dir)),
        );
        args.extend(self.flags.iter().map(OsString::from));
        args
    }

    fn compile(&self, include_dirs: &[&Path], source: &Path, object: &Path) -> Result<(), String> {
        let mut args = self.flags(include_dirs);
        args.extend(toolchain::compile_args(self.probe.family, source, object));
        run_tool(&self.compiler, "CXX", &args, &self.target).map(drop)
    }

    fn archive(&self, library: &Path, objects: &[&Path]) -> Result<(), String> {
        // `ar crs` appends to an existing archive: start from an empty one.
        let _ = fs::remove_file(library);
        let archiver = toolchain::archiver(self.probe.family, &self.target, &tracked_var);
        let args = toolchain::archive_args(self.probe.family, library, objects);
        run_tool(&archiver, "AR", &args, &self.target).map(drop)
    }

    /// Links the C++ runtime, statically where the compiler has its
    /// archives, so that the derive needs no C++ runtime when it is loaded.
    fn link_runtime(&self) {
        let cxxstdlib = toolchain::lookup("CXXSTDLIB", &self.target, &tracked_var);
        let runtime = toolchain::runtime(self.probe.stdlib, &self.target, cxxstdlib.as_deref());
        match runtime {
            Runtime::None => {}
            Runtime::Shared(name) => println!("cargo::rustc-link-lib=dylib={name}"),
            Runtime::PreferStatic { archives, shared } => {
                let found: Option<Vec<PathBuf>> = archives
                    .iter()
                    .map(|archive| self.find_file(archive))
                    .collect();
                let Some(paths) = found else {
                    println!("cargo::rustc-link-lib=dylib={shared}");
                    return;
                };
                let mut dirs: Vec<&Path> = paths.iter().filter_map(|path| path.parent()).collect();
                dirs.dedup();
                for dir in dirs {
                    println!("cargo::rustc-link-search=native={}", dir.display());
                }
                for archive in archives {
                    let name = archive.trim_start_matches("lib").trim_end_matches(".a");
                    println!("cargo::rustc-link-lib=static={name}");
                }
            }
        }
    }

    /// Where the compiler finds one of its own files (`-print-file-name`),
    /// when it has it.
    fn find_file(&self, name: &str) -> Option<PathBuf> {
        if self.probe.family != Family::Gnu && self.probe.family != Family::Clang {
            return None;
        }
        let mut args = self.flags(&[]);
        args.push(format!("-print-file-name={name}").into());
        let output = run_tool(&self.compiler, "CXX", &args, &self.target).ok()?;
        let path = PathBuf::from(String::from_utf8_lossy(&output.stdout).trim());
        (path.is_absolute() && path.is_file()).then_some(path)
    }
}

/// Runs a tool; a tool that cannot be started or fails is an error that
/// says which command ran and what it printed.
fn run_tool(
    tool: &toolchain::Command,
    var: &str,
    args: &[OsString],
    target: &Target,
) -> Result<Output, String> {
    let output = Command::new(&tool.program)
        .args(&tool.args)
        .args(args)
        .output()
        .map_err(|err| {
            format!(
                "{}\n  command: {}",
                failure(tool, var, target, &format!("could not be run: {err}")),
                command_line(tool, args)
            )
        })?;
    if output.status.success() {
        return Ok(output);
    }
    Err(format!(
        "{}\n  command: {}\n{}{}",
        failure(tool, var, target, &format!("failed ({})", output.status)),
        command_line(tool, args),
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    ))
}

/// The command as one line of text, for messages.
fn command_line(tool: &toolchain::Command, args: &[OsString]) -> String {
    let mut line = tool.program.clone();
    for arg in tool
        .args
        .iter()
        .map(OsString::from)
        .chain(args.iter().cloned())
    {
        line.push(' ');
        line.push_str(&arg.to_string_lossy());
    }
    line
}

/// One message on a tool that cannot build the engine, naming the variables
/// (`CXX` or `AR`) that choose another one.
fn failure(tool: &toolchain::Command, var: &str, target: &Target, problem: &str) -> String {
    let [_, underscored, scoped, plain] = toolchain::lookup_vars(var, target);
    let what = if var == "CXX" {
        "C++20 compiler"
    } else {
        "archiver"
    };
    format!(
        "causeway-derive builds its C++20 engine with `{}`, which {problem}.\n  \
         Choose another {what} with {plain}, or with {scoped} or {underscored} \
         to keep {plain} for the target's.",
        tool.program
    )
}
