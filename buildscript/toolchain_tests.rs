//! The toolchain decisions for every platform, as tables: the ones this
//! repository cannot run (MSVC, clang-cl, Apple) are covered here only.

use super::*;
use std::collections::BTreeMap;

fn target(triple: &'static str, features: &[&str]) -> Target {
    let (os, arch, env, vendor, pointer_width) = match triple {
        "x86_64-unknown-linux-gnu" => ("linux", "x86_64", "gnu", "unknown", "64"),
        "i686-unknown-linux-gnu" => ("linux", "x86", "gnu", "unknown", "32"),
        "aarch64-unknown-linux-gnu" => ("linux", "aarch64", "gnu", "unknown", "64"),
        "riscv64gc-unknown-linux-gnu" => ("linux", "riscv64", "gnu", "unknown", "64"),
        "aarch64-apple-darwin" => ("macos", "aarch64", "", "apple", "64"),
        "x86_64-pc-windows-msvc" => ("windows", "x86_64", "msvc", "pc", "64"),
        "x86_64-pc-windows-gnu" => ("windows", "x86_64", "gnu", "pc", "64"),
        "x86_64-unknown-freebsd" => ("freebsd", "x86_64", "", "unknown", "64"),
        other => panic!("no test target {other}"),
    };
    Target {
        triple,
        host: triple,
        os,
        arch,
        env,
        vendor,
        pointer_width,
        features: features.join(",").leak(),
    }
}

fn env_of(vars: &'static [(&'static str, &'static str)]) -> impl Fn(&str) -> Option<&'static str> {
    let vars: BTreeMap<&str, &'static str> = vars.iter().copied().collect();
    move |name| vars.get(name).copied()
}

#[test]
fn tools_are_looked_up_most_specific_first() {
    struct Case {
        host: &'static str,
        vars: &'static [(&'static str, &'static str)],
        compiler: (&'static str, &'static [&'static str]),
    }
    let cases = [
        Case {
            host: "x86_64-unknown-linux-gnu",
            vars: &[],
            compiler: ("c++", &[]),
        },
        Case {
            host: "x86_64-pc-windows-msvc",
            vars: &[],
            compiler: ("cl.exe", &[]),
        },
        Case {
            host: "x86_64-unknown-linux-gnu",
            vars: &[("CXX", "ccache  g++-12 -m64")],
            compiler: ("ccache", &["g++-12", "-m64"]),
        },
        Case {
            host: "x86_64-unknown-linux-gnu",
            vars: &[("CXX", "x86_64-w64-mingw32-g++"), ("HOST_CXX", "clang++")],
            compiler: ("clang++", &[]),
        },
        Case {
            host: "x86_64-unknown-linux-gnu",
            vars: &[
                ("CXX", "a"),
                ("HOST_CXX", "b"),
                ("CXX_x86_64_unknown_linux_gnu", "c"),
            ],
            compiler: ("c", &[]),
        },
        Case {
            host: "x86_64-unknown-linux-gnu",
            vars: &[
                ("CXX_x86_64_unknown_linux_gnu", "c"),
                ("CXX_x86_64-unknown-linux-gnu", "d"),
            ],
            compiler: ("d", &[]),
        },
        // An empty value names no program.
        Case {
            host: "x86_64-unknown-linux-gnu",
            vars: &[("CXX", " ")],
            compiler: ("c++", &[]),
        },
        // `TARGET_CXX` applies only when the script's target is not the host.
        Case {
            host: "x86_64-unknown-linux-gnu",
            vars: &[("TARGET_CXX", "t")],
            compiler: ("c++", &[]),
        },
    ];
    for case in cases {
        let env = env_of(case.vars);
        let found = compiler(&target(case.host, &[]), &env);
        let expected = Command {
            program: case.compiler.0,
            args: case.compiler.1,
        };
        assert_eq!(found, expected, "{:?}", case.vars);
    }

    // A program whose path has spaces, as on Windows.
    let dir = std::env::temp_dir().join(format!("causeway toolchain {}", std::process::id()));
    std::fs::create_dir_all(&dir).expect("directory");
    let program = dir.join("my c++");
    std::fs::write(&program, "").expect("program");
    let value: &'static str = program.to_string_lossy().into_owned().leak();
    let env = move |name: &str| (name == "CXX").then_some(value);
    let found = compiler(&target("x86_64-unknown-linux-gnu", &[]), &env);
    assert_eq!(found.program, program.to_string_lossy());
    assert!(found.args.is_empty());
    let _ = std::fs::remove_dir_all(&dir);

    let mut cross = target("x86_64-unknown-linux-gnu", &[]);
    cross.triple = "aarch64-unknown-linux-gnu";
    assert_eq!(
        lookup_vars("AR", &cross),
        [
            "AR_aarch64-unknown-linux-gnu",
            "AR_aarch64_unknown_linux_gnu",
            "TARGET_AR",
            "AR"
        ]
    );
    let env = env_of(&[("TARGET_CXX", "aarch64-linux-gnu-g++"), ("CXX", "c++")]);
    assert_eq!(compiler(&cross, &env).program, "aarch64-linux-gnu-g++");
}

#[test]
fn flags_gather_least_specific_first() {
    let linux = target("x86_64-unknown-linux-gnu", &[]);
    let env = env_of(&[
        ("CXXFLAGS_x86_64-unknown-linux-gnu", "-DD"),
        ("CXXFLAGS", "-DA -DB"),
        ("CXXFLAGS_x86_64_unknown_linux_gnu", "-DC"),
        ("HOST_CXXFLAGS", "-DH"),
    ]);
    assert_eq!(
        gather_flags(&linux, &env),
        ["-DA", "-DB", "-DH", "-DC", "-DD"]
    );
}

#[test]
fn probe_output_is_read() {
    let gnu =
        "# 1 \"probe.cpp\"\ncauseway_probe_cplusplus 201703L\ncauseway_probe_family \"gnu\"\n\
               causeway_probe_os \"linux\"\n\
               causeway_probe_pointer_bytes 8\n";
    assert_eq!(
        parse_probe(gnu),
        Some(Probe {
            family: Family::Gnu,
            os: Some("linux"),
            arch: None,
            pointer_bytes: Some(8),
            cplusplus: 201_703,
        })
    );
    // cl keeps `__cplusplus` at 199711L; `_MSVC_LANG` tells the version.
    let msvc = "#line 2 \"probe.cpp\"\ncauseway_probe_cplusplus 199711L\n\
                causeway_probe_msvc_lang 202002L\ncauseway_probe_family \"msvc\"\n\
                causeway_probe_os \"windows\"\n\
                causeway_probe_pointer_bytes 8\n";
    let probe = parse_probe(msvc).expect("msvc probe");
    assert_eq!(probe.family, Family::Msvc);
    assert!(supports_cxx20(&probe));
    let old = parse_probe("causeway_probe_cplusplus 201709L\ncauseway_probe_family \"gnu\"\n");
    assert!(!supports_cxx20(&old.expect("old probe")));
    // A compiler that answers none of the questions is not one we know.
    assert_eq!(parse_probe("causeway_probe_cplusplus 201703L\n"), None);
    assert_eq!(parse_probe(""), None);
}

/// A C++20 g++ that reports the given platform.
fn platform_probe(
    os: Option<&'static str>,
    arch: Option<&'static str>,
    pointer_bytes: Option<usize>,
) -> Probe<'static> {
    Probe {
        family: Family::Gnu,
        os,
        arch,
        pointer_bytes,
        cplusplus: CPLUSPLUS_20,
    }
}

#[test]
fn a_compiler_for_another_platform_is_refused() {
    // What the compiler builds for (OS, architecture, pointer bytes), the
    // derive's target, and the word the refusal must name (None: accepted).
    let cases = [
        (("linux", "x86_64", 8), "x86_64-unknown-linux-gnu", None),
        (
            ("windows", "x86_64", 8),
            "x86_64-unknown-linux-gnu",
            Some("windows"),
        ),
        (
            ("linux", "aarch64", 8),
            "x86_64-unknown-linux-gnu",
            Some("aarch64"),
        ),
        (("linux", "x86", 4), "x86_64-unknown-linux-gnu", Some("x86")),
        (
            ("linux", "x86_64", 4),
            "x86_64-unknown-linux-gnu",
            Some("32-bit"),
        ),
        (("linux", "x86", 4), "i686-unknown-linux-gnu", None),
        (("linux", "aarch64", 8), "aarch64-unknown-linux-gnu", None),
        (("linux", "riscv", 8), "riscv64gc-unknown-linux-gnu", None),
        (("apple", "aarch64", 8), "aarch64-apple-darwin", None),
        (
            ("apple", "x86_64", 8),
            "aarch64-apple-darwin",
            Some("x86_64"),
        ),
        (
            ("apple", "x86_64", 8),
            "x86_64-unknown-linux-gnu",
            Some("apple"),
        ),
        (("windows", "x86_64", 8), "x86_64-pc-windows-msvc", None),
    ];
    for ((os, arch, bytes), triple, refusal) in cases {
        let probe = platform_probe(Some(os), Some(arch), Some(bytes));
        let mismatch = check_target(&probe, &target(triple, &[]));
        match refusal {
            None => assert!(mismatch.is_none(), "{os} {arch} for {triple}: {mismatch:?}"),
            Some(word) => {
                let message = mismatch.expect(triple);
                assert!(message.contains(word), "{message}");
            }
        }
    }
    // What the probe does not tell is not checked.
    let silent = platform_probe(None, None, None);
    assert!(check_target(&silent, &target("x86_64-unknown-freebsd", &[])).is_none());
}

/// Compile and archive lines of the two command-line styles: relative
/// names in the output directory.
type Lines = (&'static [&'static str], &'static [&'static str]);
const GNU: Lines = (
    &["-c", "causeway_unity.cpp", "-ocauseway_unity.o"],
    &["crs", "libcauseway_engine.a", "causeway_unity.o"],
);
const MSVC: Lines = (
    &["/c", "causeway_unity.cpp", "/Focauseway_unity.obj"],
    &["/NOLOGO", "/OUT:causeway_engine.lib", "causeway_unity.obj"],
);

struct LineCase {
    name: &'static str,
    family: Family,
    triple: &'static str,
    features: &'static [&'static str],
    /// With the package at `/r` and the user's flags `-flto -DX` (MSVC:
    /// `/GL /DX`): they follow the engine's flags and the include
    /// directories, and the flags that keep the objects linkable come last.
    flags: &'static [&'static str],
    lines: Lines,
    archiver: &'static str,
}

const LINE_CASES: &[LineCase] = &[
    LineCase {
        name: "g++ on Linux",
        family: Family::Gnu,
        triple: "x86_64-unknown-linux-gnu",
        features: &[],
        flags: &[
            "-std=c++20",
            "-fPIC",
            "-O0",
            "-fno-exceptions",
            "-fno-rtti",
            "-I/r/src",
            "-I/r/include",
            "-flto",
            "-DX",
            "-fno-lto",
        ],
        lines: GNU,
        archiver: "ar",
    },
    LineCase {
        name: "Apple clang",
        family: Family::Clang,
        triple: "aarch64-apple-darwin",
        features: &[],
        flags: &[
            "-std=c++20",
            "-fPIC",
            "-O0",
            "-fno-exceptions",
            "-fno-rtti",
            "-I/r/src",
            "-I/r/include",
            "-flto",
            "-DX",
            "-fno-lto",
        ],
        lines: GNU,
        archiver: "ar",
    },
    LineCase {
        name: "mingw-w64 g++",
        family: Family::Gnu,
        triple: "x86_64-pc-windows-gnu",
        features: &[],
        flags: &[
            "-std=c++20",
            "-O0",
            "-fno-exceptions",
            "-fno-rtti",
            "-I/r/src",
            "-I/r/include",
            "-flto",
            "-DX",
            "-fno-lto",
        ],
        lines: GNU,
        archiver: "ar",
    },
    LineCase {
        name: "MSVC",
        family: Family::Msvc,
        triple: "x86_64-pc-windows-msvc",
        features: &[],
        flags: &[
            "/nologo",
            "/std:c++20",
            "/MD",
            "/O1",
            "/EHs-c-",
            "/D_HAS_EXCEPTIONS=0",
            "/GR-",
            "/I/r/src",
            "/I/r/include",
            "/GL",
            "/DX",
            "/GL-",
        ],
        lines: MSVC,
        archiver: "lib.exe",
    },
    LineCase {
        name: "MSVC, static C runtime",
        family: Family::Msvc,
        triple: "x86_64-pc-windows-msvc",
        features: &["sse2", "crt-static"],
        flags: &[
            "/nologo",
            "/std:c++20",
            "/MT",
            "/O1",
            "/EHs-c-",
            "/D_HAS_EXCEPTIONS=0",
            "/GR-",
            "/I/r/src",
            "/I/r/include",
            "/GL",
            "/DX",
            "/GL-",
        ],
        lines: MSVC,
        archiver: "lib.exe",
    },
    LineCase {
        name: "clang-cl",
        family: Family::ClangCl,
        triple: "x86_64-pc-windows-msvc",
        features: &[],
        flags: &[
            "/nologo",
            "/std:c++20",
            "/MD",
            "/O1",
            "/EHs-c-",
            "/D_HAS_EXCEPTIONS=0",
            "/GR-",
            "/I/r/src",
            "/I/r/include",
            "/GL",
            "/DX",
            "-fno-lto",
        ],
        lines: MSVC,
        archiver: "llvm-lib",
    },
];

#[test]
fn command_lines_per_compiler_and_target() {
    let no_env = env_of(&[]);
    for case in LINE_CASES {
        let (name, family) = (case.name, &case.family);
        let target = target(case.triple, case.features);
        let user = if family.msvc_style() {
            ["/GL", "/DX"]
        } else {
            ["-flto", "-DX"]
        };
        assert_eq!(
            compile_flags(family, &target, "/r", &user),
            case.flags,
            "{name}"
        );
        assert_eq!(compile_args(family), case.lines.0, "{name}");
        assert_eq!(
            archiver(family, &target, &no_env).program,
            case.archiver,
            "{name}"
        );
        let library = library_file(&target);
        assert!(library.contains(LIBRARY), "{name}");
        assert_eq!(archive_args(family, library), case.lines.1, "{name}");
    }
    let env = env_of(&[("AR", "llvm-ar")]);
    let linux = target("x86_64-unknown-linux-gnu", &[]);
    assert_eq!(archiver(&Family::Gnu, &linux, &env).program, "llvm-ar");
}

/// The probe, preprocessed by the compilers on this machine. The C++ test
/// matrix installs every one of them; `c++` is always required.
#[test]
fn real_compilers_answer_the_probe() {
    struct Case {
        command: &'static [&'static str],
        family: Family,
        os: &'static str,
        required: bool,
    }
    let cases = [
        Case {
            command: &["c++"],
            family: Family::Gnu,
            os: "linux",
            required: true,
        },
        Case {
            command: &["clang++"],
            family: Family::Clang,
            os: "linux",
            required: false,
        },
        Case {
            command: &["clang++", "-stdlib=libc++"],
            family: Family::Clang,
            os: "linux",
            required: false,
        },
        Case {
            command: &["x86_64-w64-mingw32-g++-posix"],
            family: Family::Gnu,
            os: "windows",
            required: false,
        },
    ];
    let dir = std::env::temp_dir().join(format!("causeway-probe-{}", std::process::id()));
    std::fs::create_dir_all(&dir).expect("probe directory");
    let source = dir.join("probe.cpp");
    std::fs::write(&source, PROBE_SOURCE).expect("probe source");
    for case in cases {
        let output = std::process::Command::new(case.command[0])
            .args(&case.command[1..])
            .arg("-E")
            .arg(&source)
            .output();
        let output = match output {
            Ok(output) if output.status.success() => output,
            _ if !case.required => continue,
            other => panic!("{:?} did not preprocess the probe: {other:?}", case.command),
        };
        let answer = String::from_utf8_lossy(&output.stdout);
        let probe = parse_probe(&answer).expect("probe answer");
        assert_eq!(probe.family, case.family, "{:?}", case.command);
        assert_eq!(probe.os, Some(case.os), "{:?}", case.command);
        assert_eq!(probe.arch, Some("x86_64"), "{:?}", case.command);
        assert_eq!(probe.pointer_bytes, Some(8), "{:?}", case.command);
    }
    let _ = std::fs::remove_dir_all(&dir);
}
