//! Compiles the C++ engine (`src/`, `include/`) into a static library that
//! the derive links.
//!
//! `buildscript/toolchain.rs` decides which compiler, flags, archiver and C++
//! runtime to use, and `buildscript/library.rs` whether the library is one
//! that the derive can link; this script runs the tools. A toolchain that is
//! missing, too old, builds for another platform or fails is one message on
//! stderr and a failed build, never a panic and never a derive that cannot
//! be loaded.
//!
//! The engine compiles as one unity unit: its cold compile is the derive's
//! main cost to its users, and one unit pays for the shared headers once.
//! The tools run in `OUT_DIR` on the same file names every time, so that a
//! compiler cache (`CXX="ccache c++"`) hits whatever the target directory.
//!
//! Cargo's directives are printed once the library is built, so that the
//! message of a failed build comes first in what cargo shows. This script's
//! own compile is paid on every clean build too: it keeps to plain loops
//! and one type of string.

#[path = "buildscript/library.rs"]
mod library;
#[path = "buildscript/toolchain.rs"]
mod toolchain;

use std::env;
use std::fmt::Write as _;
use std::fs;
use std::path::Path;
use std::process::{self, Output};

use toolchain::{Command, Runtime, Target};

fn main() {
    match run() {
        Ok(directives) => print!("{directives}"),
        Err(failure) => {
            eprintln!("error: {failure}");
            process::exit(1);
        }
    }
}

/// Builds the library; the directives for cargo on success.
fn run() -> Result<String, String> {
    let root = cargo_var("CARGO_MANIFEST_DIR")?;
    let out_dir = cargo_var("OUT_DIR")?;
    let target = Target {
        triple: cargo_var("TARGET")?,
        host: cargo_var("HOST")?,
        os: target_cfg("OS"),
        arch: target_cfg("ARCH"),
        env: target_cfg("ENV"),
        vendor: target_cfg("VENDOR"),
        pointer_width: target_cfg("POINTER_WIDTH"),
        features: target_cfg("FEATURE"),
    };
    let compiler = toolchain::compiler(&target, &var);
    let user_flags = toolchain::gather_flags(&target, &var);
    let probe = probe_compiler(&compiler, &user_flags, &target, &out_dir)?;
    let family = probe.family;

    let src = format!("{root}/src");
    write_unity(&src, &out_dir)?;
    let flags = toolchain::compile_flags(family, &target, &root, &user_flags);
    let mut compile = flags.clone();
    for arg in toolchain::compile_args(family) {
        compile.push(arg.to_owned());
    }
    run_tool(&compiler, "CXX", &compile, &target, &out_dir)?;

    let library = toolchain::library_file(&target);
    let path = format!("{out_dir}/{library}");
    // `ar crs` adds to an existing archive: start from none.
    let _ = fs::remove_file(&path);
    let archiver = toolchain::archiver(family, &target, &var);
    run_tool(
        &archiver,
        "AR",
        &toolchain::archive_args(family, library),
        &target,
        &out_dir,
    )?;
    if !library::defines_entry_points(&fs::read(&path).unwrap_or_default()) {
        let [first, second] = library::ENTRY_POINTS;
        return Err(format!(
            "causeway-derive's engine library does not define `{first}` and `{second}`, so the \
             derive could not be loaded.\n  \
             A flag for link-time optimisation (`-flto`, `/GL`) gives objects that rustc cannot \
             link: remove it from CXXFLAGS (or HOST_CXXFLAGS, CXXFLAGS_<target>).\n  \
             library: {path}\n  compiled with: {}",
            command_line(&compiler, &compile)
        ));
    }

    // The build script's own sources reach cargo through rustc's dep-info: a
    // change rebuilds the script, which then runs again. A directory makes
    // cargo rescan every file in it.
    let mut directives =
        String::from("cargo::rerun-if-changed=src\ncargo::rerun-if-changed=include\n");
    for tool in ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        for name in &toolchain::lookup_vars(tool, &target) {
            directives.push_str("cargo::rerun-if-env-changed=");
            directives.push_str(name);
            directives.push('\n');
        }
    }
    directives.push_str("cargo::rustc-link-search=native=");
    directives.push_str(&out_dir);
    directives.push_str("\ncargo::rustc-link-lib=static=");
    directives.push_str(toolchain::LIBRARY);
    directives.push('\n');
    let cxxstdlib = toolchain::lookup("CXXSTDLIB", &target, &var);
    match toolchain::runtime(probe.stdlib, &target, cxxstdlib.as_deref()) {
        Runtime::None => {}
        Runtime::Shared(name) => {
            let _ = writeln!(directives, "cargo::rustc-link-lib=dylib={name}");
        }
        // Statically where the compiler has every archive, so that the
        // derive needs no C++ runtime when it is loaded.
        Runtime::PreferStatic { archives, shared } => {
            let mut found = String::new();
            for archive in archives {
                let mut args = flags.clone();
                args.push(format!("-print-file-name={archive}"));
                let output = run_tool(&compiler, "CXX", &args, &target, &out_dir);
                let output = output.map(|output| output.stdout).unwrap_or_default();
                let file = String::from_utf8_lossy(&output);
                let file = Path::new(file.trim());
                let (Some(dir), true) = (file.parent(), file.is_absolute() && file.is_file())
                else {
                    found = format!("cargo::rustc-link-lib=dylib={shared}\n");
                    break;
                };
                let name = &archive[3..archive.len() - 2];
                let _ = writeln!(
                    found,
                    "cargo::rustc-link-search=native={}\ncargo::rustc-link-lib=static={name}",
                    dir.display()
                );
            }
            directives.push_str(&found);
        }
    }
    Ok(directives)
}

/// A variable's value, when it is set.
fn var(name: &str) -> Option<String> {
    env::var(name).ok()
}

/// A variable that cargo always sets for build scripts.
fn cargo_var(name: &str) -> Result<String, String> {
    match env::var(name) {
        Ok(value) => Ok(value),
        Err(err) => Err(format!(
            "{name}: {err}; run this build script through cargo"
        )),
    }
}

fn target_cfg(name: &str) -> String {
    var(&format!("CARGO_CFG_TARGET_{name}")).unwrap_or_default()
}

/// Writes the unity unit: every engine source below `src`, included by its
/// path below `src` in path order, so that the unit's text is the same
/// wherever the package is.
fn write_unity(src: &str, out_dir: &str) -> Result<(), String> {
    let mut sources: Vec<String> = Vec::new();
    let mut dirs = vec![String::new()];
    while let Some(dir) = dirs.pop() {
        let path = format!("{src}/{dir}");
        let Ok(entries) = fs::read_dir(&path) else {
            return Err(format!("cannot read the engine's sources in {path}"));
        };
        for entry in entries {
            let Ok(entry) = entry else {
                return Err(format!("cannot read the engine's sources in {path}"));
            };
            let Ok(name) = entry.file_name().into_string() else {
                continue;
            };
            let name = dir.clone() + &name;
            if let Ok(kind) = entry.file_type() {
                if kind.is_dir() {
                    dirs.push(name + "/");
                    continue;
                }
            }
            if name.as_bytes().ends_with(b".cpp") {
                // In path order, by insertion: there are a few dozen.
                let mut at = sources.len();
                while at > 0 && sources[at - 1] > name {
                    at -= 1;
                }
                sources.insert(at, name);
            }
        }
    }
    if sources.is_empty() {
        return Err(format!("no engine sources under {src}"));
    }
    let mut text =
        String::from("// Generated by build.rs: engine sources as one translation unit.\n");
    for source in &sources {
        text.push_str("#include \"");
        text.push_str(source);
        text.push_str("\"\n");
    }
    let unit = format!("{out_dir}/{}", toolchain::UNIT);
    fs::write(&unit, text).or(Err(format!("cannot write {unit}")))
}

/// Asks the compiler what it is: its kind and standard library, whether it
/// speaks C++20, and the platform it builds for.
fn probe_compiler(
    compiler: &Command,
    user_flags: &[String],
    target: &Target,
    out_dir: &str,
) -> Result<toolchain::Probe, String> {
    let source = "toolchain_probe.cpp";
    if fs::write(format!("{out_dir}/{source}"), toolchain::PROBE_SOURCE).is_err() {
        return Err(format!("cannot write {out_dir}/{source}"));
    }
    let mut args = user_flags.to_vec();
    args.push("-E".to_owned());
    args.push(source.to_owned());
    let output = run_tool(compiler, "CXX", &args, target, out_dir)?;
    let Some(probe) = toolchain::parse_probe(&String::from_utf8_lossy(&output.stdout)) else {
        return Err(failure(
            compiler,
            "CXX",
            target,
            "is not a C++ compiler that causeway knows (g++, clang, MSVC or clang-cl)",
        ));
    };
    let std_flag = toolchain::std_flag(probe.family);
    args.insert(0, std_flag.to_owned());
    let in_cxx20 = match run_tool(compiler, "CXX", &args, target, out_dir) {
        Ok(output) => toolchain::parse_probe(&String::from_utf8_lossy(&output.stdout)),
        Err(_) => None,
    };
    if !in_cxx20.is_some_and(|probe| toolchain::supports_cxx20(&probe)) {
        let problem = if user_flags.is_empty() {
            format!("does not build C++20 with {std_flag}: it is too old")
        } else {
            format!(
                "does not build C++20 with {std_flag} and the flags from CXXFLAGS: \
                 it is too old, or a flag turns C++20 off"
            )
        };
        return Err(failure(compiler, "CXX", target, &problem));
    }
    if let Err(mismatch) = toolchain::check_target(&probe, target) {
        return Err(failure(compiler, "CXX", target, &mismatch));
    }
    Ok(probe)
}

/// Runs a tool in `OUT_DIR`; a tool that cannot be started or fails is an
/// error that says which command ran and what it printed.
fn run_tool(
    tool: &Command,
    var: &str,
    args: &[String],
    target: &Target,
    out_dir: &str,
) -> Result<Output, String> {
    // A relative path to the tool is the package's, where cargo runs this.
    let mut program = tool.program.clone();
    if Path::new(&program).is_relative()
        && (program.as_bytes().contains(&b'/') || program.as_bytes().contains(&b'\\'))
    {
        if let Ok(dir) = env::current_dir() {
            program = format!("{}/{program}", dir.display());
        }
    }
    let output = process::Command::new(program)
        .args(&tool.args[..])
        .args(args)
        .current_dir(out_dir)
        .output();
    let output = match output {
        Ok(output) if output.status.success() => return Ok(output),
        Ok(output) => output,
        Err(err) => {
            let mut message = failure(tool, var, target, &format!("could not be run: {err}"));
            // ENOENT, and ERROR_FILE_NOT_FOUND on Windows.
            if var == "CXX" && err.raw_os_error() == Some(2) {
                message.push_str(
                    "\n  To install one: `apt install g++` (Debian, Ubuntu), `dnf install gcc-c++` \
                     (Fedora), `xcode-select --install` (macOS), the MSVC build tools (Windows).",
                );
            }
            let _ = write!(message, "\n  command: {}", command_line(tool, args));
            return Err(message);
        }
    };
    Err(format!(
        "{}\n  command: {}\n  in: {out_dir}\n{}{}",
        failure(tool, var, target, &format!("failed ({})", output.status)),
        command_line(tool, args),
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    ))
}

/// The command as one line of text, for messages.
fn command_line(tool: &Command, args: &[String]) -> String {
    let mut line = tool.program.clone();
    for arg in tool.args.iter().chain(args) {
        line.push(' ');
        line.push_str(arg);
    }
    line
}

/// One message on a tool that cannot build the engine, naming the variables
/// (`CXX` or `AR`) that choose another one.
fn failure(tool: &Command, var: &str, target: &Target, problem: &str) -> String {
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
