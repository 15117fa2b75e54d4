//! Compiles the C++ engine (`src/`, `include/`) into a static library that
//! the derive links.
//!
//! `buildscript/toolchain.rs` decides which compiler, flags and archiver to
//! use, and `buildscript/library.rs` whether the library is one that the
//! derive can link; this script runs the tools. The engine needs nothing of
//! the C++ runtime, so the derive links none. A toolchain that is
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
//! message of a failed build comes first in what cargo shows.
//!
//! This script's own compile is paid on every clean build too, and rustc's
//! cost grows with every generic function it instantiates here and with
//! every value whose drop code a call could unwind through. So the script
//! keeps to plain loops, builds its messages with `concat` rather than
//! `format!`, ends the build where a step fails instead of passing
//! `Result`s up, starts every tool through one function, and leaks what it
//! makes or keeps it in a `ManuallyDrop`: it runs once, and the drop code
//! of std's files, directories and errors alone would add a tenth to this
//! script's compile. A string or list kept in a `ManuallyDrop` is worked on
//! through a plain `&mut` to it: every call through `ManuallyDrop`'s
//! `Deref` costs rustc a trait lookup.

#[path = "buildscript/library.rs"]
mod library;
#[path = "buildscript/toolchain.rs"]
mod toolchain;

use std::env;
use std::fmt::Display;
use std::fs;
use std::io;
use std::mem::ManuallyDrop;
use std::path::Path;
use std::process::{self, Output};

use toolchain::{Command, Family, Target};

/// The tools and flags that the build looks up in the environment.
const TOOLS: &[&str] = &["CXX", "CXXFLAGS", "AR"];

/// How to get a compiler, for a `CXX` that is not there.
const INSTALL_HINT: &str = "\n  To install one: `apt install g++` (Debian, Ubuntu), `dnf install \
                            gcc-c++` (Fedora), `xcode-select --install` (macOS), the MSVC build \
                            tools (Windows).";

fn main() {
    let root = cargo_var("CARGO_MANIFEST_DIR");
    let out_dir = cargo_var("OUT_DIR");
    let target = Target {
        triple: cargo_var("TARGET"),
        host: cargo_var("HOST"),
        os: target_cfg("CARGO_CFG_TARGET_OS"),
        arch: target_cfg("CARGO_CFG_TARGET_ARCH"),
        env: target_cfg("CARGO_CFG_TARGET_ENV"),
        vendor: target_cfg("CARGO_CFG_TARGET_VENDOR"),
        pointer_width: target_cfg("CARGO_CFG_TARGET_POINTER_WIDTH"),
        features: target_cfg("CARGO_CFG_TARGET_FEATURE"),
    };
    let compiler = in_package(toolchain::compiler(&target, &var), root);
    let user_flags = toolchain::gather_flags(&target, &var);
    let family = probe_compiler(&compiler, user_flags, &target, out_dir);

    write_unity(root, out_dir);
    let flags = toolchain::compile_flags(&family, &target, root, user_flags);
    let compile = join(flags, toolchain::compile_args(&family));
    run_tool(&compiler, "CXX", compile, &target, out_dir);

    let library = toolchain::library_file(&target);
    let path = toolchain::concat(&[out_dir, "/", library]);
    // `ar crs` adds to an existing archive: start from none.
    let _ = ManuallyDrop::new(fs::remove_file(path));
    let archiver = in_package(toolchain::archiver(&family, &target, &var), root);
    let archive = toolchain::archive_args(&family, library);
    run_tool(&archiver, "AR", &archive, &target, out_dir);
    let read = ManuallyDrop::new(fs::read(path));
    let linkable = match &*read {
        Ok(archive) => library::defines_entry_points(archive),
        Err(_) => false,
    };
    if !linkable {
        let [first, second] = library::ENTRY_POINTS;
        fail(toolchain::concat(&[
            "causeway-derive's engine library does not define `",
            first,
            "` and `",
            second,
            "`, so the derive could not be loaded.\n  A flag for link-time optimisation \
             (`-flto`, `/GL`) gives objects that rustc cannot link: remove it from CXXFLAGS \
             (or HOST_CXXFLAGS, CXXFLAGS_<target>).\n  library: ",
            path,
            "\n  compiled with: ",
            command_line(&compiler, compile),
        ]));
    }

    // The build script's own sources reach cargo through rustc's dep-info: a
    // change rebuilds the script, which then runs again. A directory makes
    // cargo rescan every file in it.
    let mut held = ManuallyDrop::new(String::new());
    let directives: &mut String = &mut held;
    directives.push_str("cargo::rerun-if-changed=src\ncargo::rerun-if-changed=include\n");
    for tool in TOOLS {
        let names: &[&str] = &toolchain::lookup_vars(tool, &target);
        for name in names {
            push_directive(directives, "rerun-if-env-changed=", name);
        }
    }
    push_directive(directives, "rustc-link-search=native=", out_dir);
    push_directive(directives, "rustc-link-lib=static=", toolchain::LIBRARY);
    print!("{}", *directives);
}

/// Adds one line for cargo: `cargo::` then `key` and `value`.
fn push_directive(directives: &mut String, key: &str, value: &str) {
    directives.push_str("cargo::");
    directives.push_str(key);
    directives.push_str(value);
    directives.push('\n');
}

/// Ends the build with `message`, which cargo shows.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    process::exit(1);
}

/// A variable's value, when it is set. The script reads each variable once
/// and needs it until it ends, so the value is leaked: the toolchain's
/// decisions pass `&'static str`s around, with nothing to copy or drop.
fn var(name: &str) -> Option<&'static str> {
    match env::var(name) {
        Ok(value) => Some(value.leak()),
        Err(err) => {
            let _ = ManuallyDrop::new(err);
            None
        }
    }
}

/// A variable that cargo always sets for build scripts.
fn cargo_var(name: &str) -> &'static str {
    let Some(value) = var(name) else {
        fail(toolchain::concat(&[
            name,
            " is not set: run this build script through cargo",
        ]));
    };
    value
}

/// One of cargo's `CARGO_CFG_TARGET_*` variables; empty when it is not set.
fn target_cfg(name: &str) -> &'static str {
    let Some(value) = var(name) else {
        return "";
    };
    value
}

/// What a tool printed, as text.
fn text(bytes: &[u8]) -> &'static str {
    String::from_utf8_lossy(bytes).into_owned().leak()
}

/// Writes a file that the tools read, or ends the build.
fn write_file(path: &str, contents: &str) {
    let Ok(()) = *ManuallyDrop::new(fs::write(path, contents)) else {
        fail(toolchain::concat(&["cannot write ", path]));
    };
}

/// Writes the unity unit: every engine source below `root/src`, included by
/// its path below `src` in path order, so that the unit's text is the same
/// wherever the package is.
fn write_unity(root: &str, out_dir: &str) {
    let src = toolchain::concat(&[root, "/src/"]);
    // The paths below `src` found so far, directories with a `/` at the
    // end, in path order: a directory's entries sort after it, so one pass
    // reads every directory and meets the sources in path order.
    let mut paths = ManuallyDrop::new(Vec::new());
    let paths: &mut Vec<&str> = &mut paths;
    paths.push("");
    let mut unit = ManuallyDrop::new(String::new());
    let unit: &mut String = &mut unit;
    unit.push_str("// Generated by build.rs: engine sources as one translation unit.\n");
    let mut sources = 0;
    let mut index = 0;
    while index < paths.len() {
        let dir = paths[index];
        index += 1;
        if dir.as_bytes().ends_with(b".cpp") {
            unit.push_str("#include \"");
            unit.push_str(dir);
            unit.push_str("\"\n");
            sources += 1;
            continue;
        }
        let path = toolchain::concat(&[src, dir]);
        let unreadable = toolchain::concat(&["cannot read the engine's sources in ", path]);
        let mut entries = ManuallyDrop::new(fs::read_dir(path));
        let Ok(entries) = &mut *entries else {
            fail(unreadable);
        };
        loop {
            let entry = ManuallyDrop::new(entries.next());
            let entry = match &*entry {
                Some(Ok(entry)) => entry,
                Some(Err(_)) => fail(unreadable),
                None => break,
            };
            let name = ManuallyDrop::new(entry.file_name());
            let kind = ManuallyDrop::new(entry.file_type());
            let (Some(name), Ok(kind)) = (name.to_str(), &*kind) else {
                continue;
            };
            let name = if kind.is_dir() {
                toolchain::concat(&[dir, name, "/"])
            } else if name.as_bytes().ends_with(b".cpp") {
                toolchain::concat(&[dir, name])
            } else {
                continue;
            };
            // By insertion: there are a few dozen.
            let mut at = paths.len();
            paths.push(name);
            while at > index && *paths[at - 1] > *name {
                paths[at] = paths[at - 1];
                at -= 1;
            }
            paths[at] = name;
        }
    }
    if sources == 0 {
        fail(toolchain::concat(&["no engine sources under ", src]));
    }
    write_file(toolchain::concat(&[out_dir, "/", toolchain::UNIT]), unit);
}

/// Asks the compiler what it is: its kind, whether it speaks C++20, and the
/// platform it builds for.
fn probe_compiler(
    compiler: &Command,
    user_flags: &'static [&'static str],
    target: &Target,
    out_dir: &str,
) -> Family {
    let source = "toolchain_probe.cpp";
    write_file(
        toolchain::concat(&[out_dir, "/", source]),
        toolchain::PROBE_SOURCE,
    );
    let args = join(user_flags, &["-E", source]);
    // Most compilers are GNU-style and speak C++20: one run with their flag
    // for it tells both.
    let gnu_std = toolchain::std_flag(&Family::Gnu);
    if let Some(probe) = toolchain::parse_probe(ask(compiler, join(&[gnu_std], args), out_dir)) {
        if !probe.family.msvc_style() && toolchain::supports_cxx20(&probe) {
            return checked_family(compiler, probe, target);
        }
    }
    // Else the first run tells the family, and with it the flag for C++20,
    // which the second run puts in front of the user's flags.
    let answer = run_tool(compiler, "CXX", args, target, out_dir);
    let Some(probe) = toolchain::parse_probe(answer) else {
        let problem = "is not a C++ compiler that causeway knows (g++, clang, MSVC or clang-cl)";
        fail_tool(compiler, "CXX", target, &problem, "");
    };
    let std_flag = toolchain::std_flag(&probe.family);
    let answer = ask(compiler, join(&[std_flag], args), out_dir);
    let supported = match toolchain::parse_probe(answer) {
        Some(in_cxx20) => toolchain::supports_cxx20(&in_cxx20),
        None => false,
    };
    if !supported {
        let cause = if user_flags.is_empty() {
            ": it is too old"
        } else {
            " and the flags from CXXFLAGS: it is too old, or a flag turns C++20 off"
        };
        let problem = toolchain::concat(&["does not build C++20 with ", std_flag, cause]);
        fail_tool(compiler, "CXX", target, &problem, "");
    }
    checked_family(compiler, probe, target)
}

/// The probed compiler's family, once it is known to build for the target.
fn checked_family(compiler: &Command, probe: toolchain::Probe<'_>, target: &Target) -> Family {
    if let Some(mismatch) = toolchain::check_target(&probe, target) {
        fail_tool(compiler, "CXX", target, &mismatch, "");
    }
    probe.family
}

/// A tool named by a relative path is the package's, where cargo runs this
/// script; the tools run in `OUT_DIR`, so that path becomes an absolute one.
fn in_package(mut tool: Command, root: &str) -> Command {
    let bytes = tool.program.as_bytes();
    if Path::new(tool.program).is_relative() && (bytes.contains(&b'/') || bytes.contains(&b'\\')) {
        tool.program = toolchain::concat(&[root, "/", tool.program]);
    }
    tool
}

/// Starts a tool in `OUT_DIR` with `args` after its own, and waits for it.
/// The script's one way to run a program.
fn execute(tool: &Command, args: &[&str], out_dir: &str) -> ManuallyDrop<io::Result<Output>> {
    let mut command = ManuallyDrop::new(process::Command::new(tool.program));
    for arg in tool.args {
        command.arg(*arg);
    }
    for arg in args {
        command.arg(*arg);
    }
    ManuallyDrop::new(command.current_dir(out_dir).output())
}

/// Runs a tool in `OUT_DIR` and returns what it printed; a tool that cannot
/// be started or fails ends the build with a message that says which
/// command ran and what it printed.
fn run_tool(
    tool: &Command,
    var: &'static str,
    args: &[&str],
    target: &Target,
    out_dir: &str,
) -> &'static str {
    let ran = execute(tool, args, out_dir);
    let output = match &*ran {
        Ok(output) => output,
        Err(err) => {
            // A compiler that cannot be started is most often not installed.
            let hint = if var == "CXX" { INSTALL_HINT } else { "" };
            let details = toolchain::concat(&[hint, "\n  command: ", command_line(tool, args)]);
            fail_tool(
                tool,
                var,
                target,
                &format_args!("could not be run: {err}"),
                details,
            );
        }
    };
    if !output.status.success() {
        let details = toolchain::concat(&[
            "\n  command: ",
            command_line(tool, args),
            "\n  in: ",
            out_dir,
            "\n",
            text(&output.stdout),
            text(&output.stderr),
        ]);
        fail_tool(
            tool,
            var,
            target,
            &format_args!("failed ({})", output.status),
            details,
        );
    }
    text(&output.stdout)
}

/// What a tool printed when it succeeded; nothing when it could not be run
/// or failed.
fn ask(tool: &Command, args: &[&str], out_dir: &str) -> &'static str {
    match &*execute(tool, args, out_dir) {
        Ok(output) if output.status.success() => text(&output.stdout),
        _ => "",
    }
}

/// The two lists one after the other.
fn join(first: &[&'static str], second: &[&'static str]) -> &'static [&'static str] {
    let mut held = ManuallyDrop::new(Vec::new());
    let list: &mut Vec<&str> = &mut held;
    list.extend_from_slice(first);
    list.extend_from_slice(second);
    ManuallyDrop::into_inner(held).leak()
}

/// The command as one line of text, for messages.
fn command_line(tool: &Command, args: &[&str]) -> &'static str {
    let mut held = ManuallyDrop::new(String::new());
    let line: &mut String = &mut held;
    line.push_str(tool.program);
    for arg in tool.args {
        line.push(' ');
        line.push_str(arg);
    }
    for arg in args {
        line.push(' ');
        line.push_str(arg);
    }
    ManuallyDrop::into_inner(held).leak()
}

/// Ends the build on a tool that cannot build the engine: what is wrong
/// with it, the variables (`CXX` or `AR`) that choose another one, then the
/// `details`.
fn fail_tool(
    tool: &Command,
    var: &'static str,
    target: &Target,
    problem: &dyn Display,
    details: &str,
) -> ! {
    let [_, underscored, scoped, plain] = toolchain::lookup_vars(var, target);
    let what = if var == "CXX" {
        "C++20 compiler"
    } else {
        "archiver"
    };
    eprintln!(
        "error: causeway-derive builds its C++20 engine with `{}`, which {problem}.\n  \
         Choose another {what} with {plain}, or with {scoped} or {underscored} to keep \
         {plain} for the target's.{details}",
        tool.program
    );
    process::exit(1);
}
