//! Which C++ toolchain compiles the engine, the command lines it gets, and
//! whether the library it made is one that the derive can link.
//!
//! Everything here is a pure function of the environment's variables, the
//! target, what the compiler's preprocessor says of itself and the bytes of
//! the archive, so that the decisions for platforms this repository cannot
//! run (MSVC, clang-cl, Apple) are tested with a table. The build script does
//! the running. (The one look at the file system: whether a tool's value with
//! spaces names a file.)
//!
//! Tools are looked up as cargo's C and C++ build helpers do: `CXX_<target>`,
//! `CXX_<target_with_underscores>`, `HOST_CXX` (`TARGET_CXX` when the build
//! script's target is not the host), then `CXX`; the same for `AR`. A proc
//! macro is built for the host, so for the derive `TARGET` is the host and
//! `HOST_CXX` applies.
//!
//! The build script's own compile is paid on every clean build, so this file
//! keeps to plain loops over strings and bytes, and to `concat` for text:
//! iterator chains, closures and `format!` would each be compiled again for
//! every type they meet. Every string and list it makes is leaked, as the
//! build script's other values: it makes a few dozen, once, and a value
//! without drop code costs rustc no cleanup path at each call after it.

use std::mem::ManuallyDrop;
use std::path::Path;

/// The engine's static library, as the linker looks for it.
pub const LIBRARY: &str = "causeway_engine";

/// The unity unit that includes every engine source, in the output directory.
pub const UNIT: &str = "causeway_unity.cpp";

/// A preprocessor-only probe: each line the compiler keeps names one fact
/// about the compiler or the platform it builds for. Words are quoted, since
/// some (`linux`) are predefined macros.
pub const PROBE_SOURCE: &str = r#"causeway_probe_cplusplus __cplusplus
#if defined(_MSVC_LANG)
causeway_probe_msvc_lang _MSVC_LANG
#endif
#if defined(_MSC_VER) && defined(__clang__)
causeway_probe_family "clang_cl"
#elif defined(_MSC_VER)
causeway_probe_family "msvc"
#elif defined(__clang__)
causeway_probe_family "clang"
#elif defined(__GNUC__)
causeway_probe_family "gnu"
#endif
#if defined(_WIN32)
causeway_probe_os "windows"
#elif defined(__APPLE__)
causeway_probe_os "apple"
#elif defined(__ANDROID__)
causeway_probe_os "android"
#elif defined(__linux__)
causeway_probe_os "linux"
#elif defined(__FreeBSD__)
causeway_probe_os "freebsd"
#elif defined(__OpenBSD__)
causeway_probe_os "openbsd"
#elif defined(__NetBSD__)
causeway_probe_os "netbsd"
#endif
#if defined(__x86_64__) || defined(_M_X64)
causeway_probe_arch "x86_64"
#elif defined(__i386__) || defined(_M_IX86)
causeway_probe_arch "x86"
#elif defined(__aarch64__) || defined(_M_ARM64)
causeway_probe_arch "aarch64"
#elif defined(__arm__) || defined(_M_ARM)
causeway_probe_arch "arm"
#elif defined(__riscv)
causeway_probe_arch "riscv"
#elif defined(__powerpc64__)
causeway_probe_arch "powerpc64"
#elif defined(__powerpc__)
causeway_probe_arch "powerpc"
#elif defined(__s390x__)
causeway_probe_arch "s390x"
#elif defined(__loongarch64)
causeway_probe_arch "loongarch64"
#endif
#if defined(__SIZEOF_POINTER__)
causeway_probe_pointer_bytes __SIZEOF_POINTER__
#elif defined(_WIN64)
causeway_probe_pointer_bytes 8
#elif defined(_WIN32)
causeway_probe_pointer_bytes 4
#endif
"#;

/// The value of `__cplusplus` (or MSVC's `_MSVC_LANG`) in C++20 mode.
pub const CPLUSPLUS_20: usize = 202_002;

/// What the build script knows of the platform it builds the engine for,
/// from cargo's `TARGET`, `HOST` and `CARGO_CFG_TARGET_*` variables.
pub struct Target {
    pub triple: &'static str,
    pub host: &'static str,
    pub os: &'static str,
    pub arch: &'static str,
    pub env: &'static str,
    pub vendor: &'static str,
    pub pointer_width: &'static str,
    /// `CARGO_CFG_TARGET_FEATURE`: the features, comma-separated.
    pub features: &'static str,
}

/// The kind of compiler, as its predefined macros tell. It is passed by
/// reference: a derive, even of `Copy`, costs the build script's compile a
/// check against every implementation of the trait. (The tests derive what
/// they need.)
#[cfg_attr(test, derive(Debug, PartialEq, Eq))]
pub enum Family {
    Gnu,
    Clang,
    Msvc,
    ClangCl,
}

impl Family {
    pub fn msvc_style(&self) -> bool {
        matches!(self, Family::Msvc | Family::ClangCl)
    }

    /// The family's entry in `FLAGS`.
    fn flags(&self) -> &'static FamilyFlags {
        match self {
            Family::Gnu => &FLAGS[0],
            Family::Clang => &FLAGS[1],
            Family::Msvc => &FLAGS[2],
            Family::ClangCl => &FLAGS[3],
        }
    }
}

/// What the probe found out, in the words of the probe's output.
#[cfg_attr(test, derive(Debug, PartialEq))]
pub struct Probe<'a> {
    pub family: Family,
    pub os: Option<&'a str>,
    pub arch: Option<&'a str>,
    pub pointer_bytes: Option<usize>,
    /// The language version in effect: `__cplusplus`, or `_MSVC_LANG` where
    /// MSVC keeps `__cplusplus` at its C++98 value.
    pub cplusplus: usize,
}

/// A program and the arguments that come before any of ours, such as a
/// compiler behind a `ccache` or `sccache` wrapper.
#[cfg_attr(test, derive(Debug, PartialEq))]
pub struct Command {
    pub program: &'static str,
    pub args: &'static [&'static str],
}

/// The strings one after another: what `format!` does for this script's
/// messages, without the compile of its machinery.
pub fn concat(parts: &[&str]) -> &'static str {
    let mut held = ManuallyDrop::new(String::new());
    let text: &mut String = &mut held;
    for part in parts {
        text.push_str(part);
    }
    ManuallyDrop::into_inner(held).leak()
}

/// The ASCII whitespace that separates the words of a variable's value.
const WHITESPACE: &[u8] = b" \t\n\x0c\r";

/// The pieces of `text` between any of the ASCII `separators`, without
/// empty ones.
fn split<'a>(text: &'a str, separators: &[u8]) -> &'a [&'a str] {
    let bytes = text.as_bytes();
    let mut held = ManuallyDrop::new(Vec::new());
    let pieces: &mut Vec<&str> = &mut held;
    let mut start = 0;
    let mut at = 0;
    while at <= bytes.len() {
        if at == bytes.len() || separators.contains(&bytes[at]) {
            if at > start {
                pieces.push(&text[start..at]);
            }
            start = at + 1;
        }
        at += 1;
    }
    ManuallyDrop::into_inner(held).leak()
}

/// The environment as the lookups see it: a variable's value, if it is set.
pub type Env<'a> = &'a dyn Fn(&str) -> Option<&'static str>;

/// The variables under which `tool` is looked up, most specific first.
pub fn lookup_vars(tool: &'static str, target: &Target) -> [&'static str; 4] {
    let scope = if target.triple == target.host {
        "HOST"
    } else {
        "TARGET"
    };
    let exact = concat(&[tool, "_", target.triple]);
    let mut held = ManuallyDrop::new(String::new());
    let underscored: &mut String = &mut held;
    let mut start = 0;
    let mut at = 0;
    for &byte in exact.as_bytes() {
        if byte == b'-' {
            underscored.push_str(&exact[start..at]);
            underscored.push('_');
            start = at + 1;
        }
        at += 1;
    }
    underscored.push_str(&exact[start..at]);
    [
        exact,
        ManuallyDrop::into_inner(held).leak(),
        concat(&[scope, "_", tool]),
        tool,
    ]
}

/// The value of the first of `tool`'s variables that is set.
pub fn lookup(tool: &'static str, target: &Target, env: Env) -> Option<&'static str> {
    let vars: &[&str] = &lookup_vars(tool, target);
    for var in vars {
        if let Some(value) = env(var) {
            return Some(value);
        }
    }
    None
}

/// The user's extra flags from every flag variable that is set, least
/// specific first, so that the most specific ones come last and win.
pub fn gather_flags(target: &Target, env: Env) -> &'static [&'static str] {
    let mut held = ManuallyDrop::new(Vec::new());
    let flags: &mut Vec<&str> = &mut held;
    let vars = lookup_vars("CXXFLAGS", target);
    let mut index = vars.len();
    while index > 0 {
        index -= 1;
        if let Some(value) = env(vars[index]) {
            flags.extend_from_slice(split(value, WHITESPACE));
        }
    }
    ManuallyDrop::into_inner(held).leak()
}

/// The looked-up `tool`, or `default` when no variable names a program.
/// The value's first word is the program, and the others its arguments,
/// unless the value as a whole names a file: then that is the program,
/// spaces and all (`C:\Program Files\...\cl.exe`).
fn tool(tool: &'static str, target: &Target, env: Env, default: &'static str) -> Command {
    let Some(value) = lookup(tool, target, env) else {
        return Command {
            program: default,
            args: &[],
        };
    };
    let whole = value.trim_ascii();
    let words = split(whole, WHITESPACE);
    if whole.as_bytes().contains(&b' ') && Path::new(whole).is_file() {
        return Command {
            program: whole,
            args: &[],
        };
    }
    match words {
        [program, args @ ..] => Command { program, args },
        [] => Command {
            program: default,
            args: &[],
        },
    }
}

/// The compiler: the looked-up `CXX`, or the platform's default.
pub fn compiler(target: &Target, env: Env) -> Command {
    let default = if target.env == "msvc" {
        "cl.exe"
    } else {
        "c++"
    };
    tool("CXX", target, env, default)
}

/// The archiver: the looked-up `AR`, or the one that goes with the compiler.
pub fn archiver(family: &Family, target: &Target, env: Env) -> Command {
    let default = match family {
        Family::Gnu | Family::Clang => "ar",
        Family::Msvc => "lib.exe",
        Family::ClangCl => "llvm-lib",
    };
    tool("AR", target, env, default)
}

/// Reads the probe's output; `None` when no known compiler answered.
pub fn parse_probe(output: &str) -> Option<Probe<'_>> {
    // Whether a family the build knows answered.
    let mut known = false;
    let mut probe = Probe {
        family: Family::Gnu,
        os: None,
        arch: None,
        pointer_bytes: None,
        cplusplus: 0,
    };
    // `_MSVC_LANG`, where MSVC keeps `__cplusplus` at its C++98 value.
    let mut msvc_lang = 0;
    for line in split(output, b"\n") {
        // Quotes end words too: `causeway_probe_os "linux"` is two words.
        let words = split(line, b" \t\r\"");
        let [key, value, ..] = *words else {
            continue;
        };
        // Integer macros may carry a suffix, as in `201703L`.
        let number = crate::library::decimal(value.as_bytes());
        match key {
            "causeway_probe_cplusplus" => probe.cplusplus = number,
            "causeway_probe_msvc_lang" => msvc_lang = number,
            "causeway_probe_family" => {
                (probe.family, known) = match value {
                    "gnu" => (Family::Gnu, true),
                    "clang" => (Family::Clang, true),
                    "msvc" => (Family::Msvc, true),
                    "clang_cl" => (Family::ClangCl, true),
                    _ => (Family::Gnu, false),
                };
            }
            "causeway_probe_os" => probe.os = Some(value),
            "causeway_probe_arch" => probe.arch = Some(value),
            "causeway_probe_pointer_bytes" if number > 0 => probe.pointer_bytes = Some(number),
            _ => {}
        }
    }
    if !known {
        return None;
    }
    if msvc_lang > 0 {
        probe.cplusplus = msvc_lang;
    }
    Some(probe)
}

/// The flag that selects C++20.
pub fn std_flag(family: &Family) -> &'static str {
    if family.msvc_style() {
        "/std:c++20"
    } else {
        "-std=c++20"
    }
}

/// Whether the compiler, probed with `std_flag`, speaks C++20.
pub fn supports_cxx20(probe: &Probe) -> bool {
    probe.cplusplus >= CPLUSPLUS_20
}

/// Refuses a compiler that makes code for another platform than the target:
/// its objects would link into a derive that the compiler cannot load. The
/// mismatch, if there is one.
pub fn check_target(probe: &Probe, target: &Target) -> Option<&'static str> {
    if let Some(os) = probe.os {
        let matches = if os == "apple" {
            target.vendor == "apple"
        } else {
            os == target.os
        };
        if !matches {
            return Some(mismatch(os, target.os, target));
        }
    }
    if let Some(arch) = probe.arch {
        // The probe says `riscv` for both widths; the pointer width tells.
        let matches = if arch == "riscv" {
            target.arch.as_bytes().starts_with(b"riscv")
        } else {
            arch == target.arch
        };
        if !matches && !target.arch.is_empty() {
            return Some(mismatch(arch, target.arch, target));
        }
    }
    // A width that no target has is not checked.
    let bits = match probe.pointer_bytes {
        Some(2) => "16",
        Some(4) => "32",
        Some(8) => "64",
        Some(16) => "128",
        _ => "",
    };
    if !bits.is_empty() && !target.pointer_width.is_empty() && bits != target.pointer_width {
        return Some(concat(&[
            "builds ",
            bits,
            "-bit code, but the derive is built for ",
            target.pointer_width,
            "-bit ",
            target.triple,
        ]));
    }
    None
}

/// The compiler builds for `found` where the target wants `wanted`.
fn mismatch(found: &str, wanted: &str, target: &Target) -> &'static str {
    concat(&[
        "builds for ",
        found,
        ", but the derive is built for ",
        wanted,
        " (",
        target.triple,
        ")",
    ])
}

/// The engine's flags for one compiler family.
pub struct FamilyFlags {
    /// The optimisation level.
    pub optimise: &'static str,
    /// The engine uses no exceptions: it reports every failure through its
    /// result type. Without them it needs nothing of the C++ runtime, so the
    /// derive links none.
    pub no_exceptions: &'static [&'static str],
    /// The engine uses no RTTI.
    pub no_rtti: &'static str,
    /// Flags after the user's, which no user flag may undo: rustc links
    /// the derive and cannot read link-time-optimisation objects.
    pub last: &'static [&'static str],
}

/// The flags of g++, clang, MSVC and clang-cl, in the order of `Family`.
///
/// The optimisation level of each family is its entry's `optimise`: the
/// level with the least cold compile (what every clean build pays) among
/// those that keep a `cargo check` of 1,000 derives within 5% of what the
/// engine on the standard library cost (13.89 G instructions; 14.58 G).
/// Measured as one unit: compile instructions (cachegrind), check of 1,000
/// derives (rustc's instructions; hand-written impls 12.76 G):
/// - g++ 12: -O0 7.7 G, check 14.57 G (+4.9%); -Og 10.7 G, check 13.86 G.
///   -O0 saves 3.0 G of compile, at 0.7 M per derive expanded: some 4,000
///   derives per clean build before -Og would repay it.
/// - clang 14: -O0 3.1 G, check 14.53 G (+4.6%); -Oz 16.2 G, check
///   13.92 G; -O1 30.2 G. -O0 saves four fifths of the compile.
/// - MSVC and clang-cl: /O1, which no machine here can measure.
pub const FLAGS: [FamilyFlags; 4] = [
    FamilyFlags {
        optimise: "-O0",
        no_exceptions: &["-fno-exceptions"],
        no_rtti: "-fno-rtti",
        last: &["-fno-lto"],
    },
    FamilyFlags {
        optimise: "-O0",
        no_exceptions: &["-fno-exceptions"],
        no_rtti: "-fno-rtti",
        last: &["-fno-lto"],
    },
    FamilyFlags {
        optimise: "/O1",
        no_exceptions: &["/EHs-c-", "/D_HAS_EXCEPTIONS=0"],
        no_rtti: "/GR-",
        last: &["/GL-"],
    },
    FamilyFlags {
        optimise: "/O1",
        no_exceptions: &["/EHs-c-", "/D_HAS_EXCEPTIONS=0"],
        no_rtti: "/GR-",
        last: &["-fno-lto"],
    },
];

/// The compiler's flags for the engine: the engine's own, the include
/// directories below the package `root`, the user's flags (which win), then
/// the flags that no user flag may undo.
pub fn compile_flags(
    family: &Family,
    target: &Target,
    root: &str,
    user_flags: &[&'static str],
) -> &'static [&'static str] {
    let table = family.flags();
    let msvc = family.msvc_style();
    let mut held = ManuallyDrop::new(Vec::new());
    let flags: &mut Vec<&str> = &mut held;
    if msvc {
        flags.push("/nologo");
    }
    flags.push(std_flag(family));
    if msvc {
        // Rust's C runtime: static with the `crt-static` target feature.
        let mut crt = "/MD";
        for feature in split(target.features, b",") {
            if *feature == "crt-static" {
                crt = "/MT";
            }
        }
        flags.push(crt);
    } else if target.os != "windows" {
        // Windows objects are position independent already.
        flags.push("-fPIC");
    }
    flags.push(table.optimise);
    flags.extend_from_slice(table.no_exceptions);
    flags.push(table.no_rtti);
    let include = if msvc { "/I" } else { "-I" };
    flags.push(concat(&[include, root, "/src"]));
    flags.push(concat(&[include, root, "/include"]));
    flags.extend_from_slice(user_flags);
    flags.extend_from_slice(table.last);
    ManuallyDrop::into_inner(held).leak()
}

/// Compiles the unity unit, after every other flag. The compiler runs in the
/// output directory, so the command line names no path of the build's own
/// and a compiler cache hits whatever the target directory.
pub fn compile_args(family: &Family) -> &'static [&'static str] {
    if family.msvc_style() {
        return &["/c", UNIT, "/Focauseway_unity.obj"];
    }
    &["-c", UNIT, "-ocauseway_unity.o"]
}

/// The static library's file name, as the target's linker looks for it.
pub fn library_file(target: &Target) -> &'static str {
    if target.env == "msvc" {
        "causeway_engine.lib"
    } else {
        "libcauseway_engine.a"
    }
}

/// The archiver's arguments that put the unit's object into a new library.
pub fn archive_args(family: &Family, library: &'static str) -> [&'static str; 3] {
    if family.msvc_style() {
        return ["/NOLOGO", concat(&["/OUT:", library]), "causeway_unity.obj"];
    }
    ["crs", library, "causeway_unity.o"]
}

#[cfg(test)]
#[path = "toolchain_tests.rs"]
mod tests;
