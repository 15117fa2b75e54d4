//! Which C++ toolchain compiles the engine, and the command lines it gets.
//!
//! Everything here is a pure function of the environment's variables, the
//! target and what the compiler's preprocessor says of itself, so that the
//! decisions for platforms this repository cannot run (MSVC, clang-cl,
//! Apple) are tested with a table. The build script does the running. (The
//! one look at the file system: whether a tool's value with spaces names a
//! file.)
//!
//! Tools are looked up as cargo's C and C++ build helpers do: `CXX_<target>`,
//! `CXX_<target_with_underscores>`, `HOST_CXX` (`TARGET_CXX` when the build
//! script's target is not the host), then `CXX`; the same for `AR` and
//! `CXXSTDLIB`. A proc macro is built for the host, so for the derive
//! `TARGET` is the host and `HOST_CXX` applies.

use std::ffi::OsString;
use std::path::Path;

/// The engine's static library, as the linker looks for it.
pub const LIBRARY: &str = "causeway_engine";

/// A preprocessor-only probe: each line the compiler keeps names one fact
/// about the compiler, its standard library or the platform it builds for.
/// Words are quoted, since some (`linux`) are predefined macros.
pub const PROBE_SOURCE: &str = r#"#include <cstddef>
causeway_probe_cplusplus __cplusplus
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
#if defined(_LIBCPP_VERSION)
causeway_probe_stdlib "libcxx"
#elif defined(__GLIBCXX__)
causeway_probe_stdlib "libstdcxx"
#elif defined(_MSVC_STL_VERSION)
causeway_probe_stdlib "msvc_stl"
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
const CPLUSPLUS_20: u64 = 202_002;

/// What the build script knows of the platform it builds the engine for,
/// from cargo's `TARGET`, `HOST` and `CARGO_CFG_TARGET_*` variables.
#[derive(Clone, Debug)]
pub struct Target {
    pub triple: String,
    pub host: String,
    pub os: String,
    pub arch: String,
    pub env: String,
    pub vendor: String,
    pub pointer_width: String,
    pub features: Vec<String>,
}

impl Target {
    fn is_msvc(&self) -> bool {
        self.env == "msvc"
    }

    fn is_windows(&self) -> bool {
        self.os == "windows"
    }

    fn crt_static(&self) -> bool {
        self.features.iter().any(|feature| feature == "crt-static")
    }
}

/// The kind of compiler, as its predefined macros tell.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Family {
    Gnu,
    Clang,
    Msvc,
    ClangCl,
}

impl Family {
    fn msvc_style(self) -> bool {
        matches!(self, Family::Msvc | Family::ClangCl)
    }
}

/// The C++ standard library the compiler uses.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum StdLib {
    Libstdcxx,
    Libcxx,
    MsvcStl,
}

/// What the probe found out.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Probe {
    pub family: Family,
    pub stdlib: Option<StdLib>,
    pub os: Option<String>,
    pub arch: Option<String>,
    pub pointer_bytes: Option<u32>,
    /// The language version in effect: `__cplusplus`, or `_MSVC_LANG` where
    /// MSVC keeps `__cplusplus` at its C++98 value.
    pub cplusplus: u64,
}

/// A program and the arguments that come before any of ours, such as a
/// compiler behind a `ccache` or `sccache` wrapper.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Command {
    pub program: String,
    pub args: Vec<String>,
}

impl Command {
    /// Splits a variable's value into words; `None` when it has none. A
    /// value that names a file as a whole is that program, spaces and all
    /// (`C:\Program Files\...\cl.exe`).
    fn parse(value: &str) -> Option<Command> {
        let whole = value.trim();
        if whole.contains(' ') && Path::new(whole).is_file() {
            return Some(Command {
                program: whole.to_owned(),
                args: Vec::new(),
            });
        }
        let mut words = value.split_whitespace().map(str::to_owned);
        let program = words.next()?;
        Some(Command {
            program,
            args: words.collect(),
        })
    }
}

/// The variables under which `tool` is looked up, most specific first.
pub fn lookup_vars(tool: &str, target: &Target) -> [String; 4] {
    let scope = if target.triple == target.host {
        "HOST"
    } else {
        "TARGET"
    };
    [
        format!("{tool}_{}", target.triple),
        format!("{tool}_{}", target.triple.replace('-', "_")),
        format!("{scope}_{tool}"),
        tool.to_owned(),
    ]
}

/// The value of the first of `tool`'s variables that is set.
pub fn lookup(tool: &str, target: &Target, env: &dyn Fn(&str) -> Option<String>) -> Option<String> {
    lookup_vars(tool, target).iter().find_map(|var| env(var))
}

/// The variables whose flags are gathered, least specific first, so that
/// the most specific ones come last and win.
pub fn flag_vars(target: &Target) -> [String; 4] {
    let mut vars = lookup_vars("CXXFLAGS", target);
    vars.reverse();
    vars
}

/// The user's extra flags from every flag variable that is set.
pub fn gather_flags(target: &Target, env: &dyn Fn(&str) -> Option<String>) -> Vec<String> {
    let mut flags = Vec::new();
    for value in flag_vars(target).iter().filter_map(|var| env(var)) {
        flags.extend(value.split_whitespace().map(str::to_owned));
    }
    flags
}

/// The compiler: the looked-up `CXX`, or the platform's default.
pub fn compiler(target: &Target, env: &dyn Fn(&str) -> Option<String>) -> Command {
    lookup("CXX", target, env)
        .and_then(|value| Command::parse(&value))
        .unwrap_or_else(|| Command {
            program: if target.is_msvc() { "cl.exe" } else { "c++" }.to_owned(),
            args: Vec::new(),
        })
}

/// The archiver: the looked-up `AR`, or the one that goes with the compiler.
pub fn archiver(family: Family, target: &Target, env: &dyn Fn(&str) -> Option<String>) -> Command {
    lookup("AR", target, env)
        .and_then(|value| Command::parse(&value))
        .unwrap_or_else(|| Command {
            program: match family {
                Family::Gnu | Family::Clang => "ar",
                Family::Msvc => "lib.exe",
                Family::ClangCl => "llvm-lib",
            }
            .to_owned(),
            args: Vec::new(),
        })
}

/// Reads the probe's output; `None` when no known compiler answered.
pub fn parse_probe(output: &str) -> Option<Probe> {
    let mut family = None;
    let mut stdlib = None;
    let mut os = None;
    let mut arch = None;
    let mut pointer_bytes = None;
    let mut cplusplus = 0;
    let mut msvc_lang = None;
    for line in output.lines() {
        let mut words = line.split_whitespace();
        let (Some(key), Some(value)) = (words.next(), words.next()) else {
            continue;
        };
        let value = value.trim_matches('"');
        // Integer macros may carry a suffix, as in `201703L`.
        let number = || {
            value
                .trim_end_matches(['L', 'l', 'U', 'u'])
                .parse::<u64>()
                .ok()
        };
        match key {
            "causeway_probe_cplusplus" => cplusplus = number().unwrap_or(0),
            "causeway_probe_msvc_lang" => msvc_lang = number(),
            "causeway_probe_family" => {
                family = match value {
                    "gnu" => Some(Family::Gnu),
                    "clang" => Some(Family::Clang),
                    "msvc" => Some(Family::Msvc),
                    "clang_cl" => Some(Family::ClangCl),
                    _ => None,
                };
            }
            "causeway_probe_stdlib" => {
                stdlib = match value {
                    "libstdcxx" => Some(StdLib::Libstdcxx),
                    "libcxx" => Some(StdLib::Libcxx),
                    "msvc_stl" => Some(StdLib::MsvcStl),
                    _ => None,
                };
            }
            "causeway_probe_os" => os = Some(value.to_owned()),
            "causeway_probe_arch" => arch = Some(value.to_owned()),
            "causeway_probe_pointer_bytes" => {
                pointer_bytes = number().and_then(|bytes| u32::try_from(bytes).ok());
            }
            _ => {}
        }
    }
    Some(Probe {
        family: family?,
        stdlib,
        os,
        arch,
        pointer_bytes,
        cplusplus: msvc_lang.unwrap_or(cplusplus),
    })
}

/// The flag that selects C++20.
pub fn std_flag(family: Family) -> &'static str {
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
/// its objects would link into a derive that the compiler cannot load.
pub fn check_target(probe: &Probe, target: &Target) -> Result<(), String> {
    if let Some(os) = &probe.os {
        let matches = match os.as_str() {
            "apple" => target.vendor == "apple",
            other => other == target.os,
        };
        if !matches {
            return Err(format!(
                "builds for {os}, but the derive is built for {} ({})",
                target.os, target.triple
            ));
        }
    }
    if let Some(arch) = &probe.arch {
        // The probe says `riscv` for both widths; the pointer width tells.
        let matches = match arch.as_str() {
            "riscv" => target.arch.starts_with("riscv"),
            other => other == target.arch,
        };
        if !matches && !target.arch.is_empty() {
            return Err(format!(
                "builds for {arch}, but the derive is built for {} ({})",
                target.arch, target.triple
            ));
        }
    }
    if let Some(bytes) = probe.pointer_bytes {
        let bits = (bytes * 8).to_string();
        if !target.pointer_width.is_empty() && bits != target.pointer_width {
            return Err(format!(
                "builds {bits}-bit code, but the derive is built for {}-bit {}",
                target.pointer_width, target.triple
            ));
        }
    }
    Ok(())
}

/// The engine's flags, before the include directories and the user's flags.
///
/// Optimisation levels were chosen by the engine's cold compile (the CPU
/// cost every clean build pays) against how fast it then expands items:
/// - g++: -Og compiles in two thirds of the CPU time of -O1 and expands an
///   item a quarter more slowly; -O0 compiles hardly faster than -Og and
///   expands four times more slowly.
/// - clang reads -Og as -O1, which costs twice g++'s -Og (10.4 against 5.4
///   CPU-seconds, from instruction counts with clang 14). -Oz costs 6.5 and
///   expands items as fast as g++'s -Og (515k instructions for a ten-variant
///   enum against 508k); it has no cheaper optimising level. Clang 13 to 16
///   and libc++ give the same picture.
/// - MSVC and clang-cl: /O1, which no machine here can measure.
pub fn engine_flags(family: Family, target: &Target) -> Vec<&'static str> {
    match family {
        Family::Gnu | Family::Clang => {
            let mut flags = vec![std_flag(family)];
            // Windows objects are position independent already.
            if !target.is_windows() {
                flags.push("-fPIC");
            }
            flags.push(if family == Family::Gnu { "-Og" } else { "-Oz" });
            flags
        }
        Family::Msvc | Family::ClangCl => {
            let runtime = if target.crt_static() { "/MT" } else { "/MD" };
            vec!["/nologo", std_flag(family), "/EHsc", runtime, "/O1"]
        }
    }
}

/// Adds a directory to the include path.
pub fn include_arg(family: Family, dir: &Path) -> OsString {
    let mut arg = OsString::from(if family.msvc_style() { "/I" } else { "-I" });
    arg.push(dir);
    arg
}

/// Compiles `source` into `object`, after every other flag.
pub fn compile_args(family: Family, source: &Path, object: &Path) -> Vec<OsString> {
    if family.msvc_style() {
        let mut output = OsString::from("/Fo");
        output.push(object);
        return vec!["/c".into(), source.into(), output];
    }
    vec!["-c".into(), source.into(), "-o".into(), object.into()]
}

/// The object file's name for a unit named `stem`.
pub fn object_name(family: Family, stem: &str) -> String {
    let extension = if family.msvc_style() { "obj" } else { "o" };
    format!("{stem}.{extension}")
}

/// The static library's file name, as the target's linker looks for it.
pub fn library_file(target: &Target) -> String {
    if target.is_msvc() {
        format!("{LIBRARY}.lib")
    } else {
        format!("lib{LIBRARY}.a")
    }
}

/// The archiver's arguments that put `objects` into a new `library`.
pub fn archive_args(family: Family, library: &Path, objects: &[&Path]) -> Vec<OsString> {
    let mut args: Vec<OsString> = if family.msvc_style() {
        let mut out = OsString::from("/OUT:");
        out.push(library);
        vec!["/NOLOGO".into(), out]
    } else {
        vec!["crs".into(), library.into()]
    };
    args.extend(objects.iter().map(|object| OsString::from(*object)));
    args
}

/// How the derive links the C++ runtime.
#[derive(Clone, Debug, PartialEq, Eq)]
pub enum Runtime {
    /// Nothing to link: MSVC's runtime comes with `/MD` or `/MT`, or
    /// `CXXSTDLIB` is empty.
    None,
    /// These static archives when the compiler has every one of them (so
    /// that the derive needs no C++ runtime when it is loaded), else this
    /// shared library.
    PreferStatic {
        archives: Vec<&'static str>,
        shared: String,
    },
    /// The shared library that `CXXSTDLIB` names.
    Shared(String),
}

/// The C++ runtime to link: `CXXSTDLIB` when set (empty links nothing),
/// else the library the probe found, else the target's usual one.
pub fn runtime(stdlib: Option<StdLib>, target: &Target, cxxstdlib: Option<&str>) -> Runtime {
    if let Some(name) = cxxstdlib {
        let name = name.trim();
        return if name.is_empty() {
            Runtime::None
        } else {
            Runtime::Shared(name.to_owned())
        };
    }
    let stdlib = stdlib.or_else(|| default_stdlib(target));
    match stdlib {
        None | Some(StdLib::MsvcStl) => Runtime::None,
        Some(StdLib::Libstdcxx) => Runtime::PreferStatic {
            archives: vec!["libstdc++.a"],
            shared: "stdc++".to_owned(),
        },
        Some(StdLib::Libcxx) => Runtime::PreferStatic {
            archives: vec!["libc++.a", "libc++abi.a"],
            shared: "c++".to_owned(),
        },
    }
}

/// The target's usual C++ library, for a compiler the probe could not read.
fn default_stdlib(target: &Target) -> Option<StdLib> {
    if target.is_msvc() {
        return None;
    }
    if target.vendor == "apple" || matches!(target.os.as_str(), "freebsd" | "openbsd") {
        return Some(StdLib::Libcxx);
    }
    Some(StdLib::Libstdcxx)
}

#[cfg(test)]
#[path = "toolchain_tests.rs"]
mod tests;
