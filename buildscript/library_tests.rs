//! The library check on real archives of every object format, made by the
//! compilers and archivers on this machine (the C++ test matrix installs
//! them; `cc` and `ar` are always required), and on damaged files.

use super::*;
use std::path::{Path, PathBuf};
use std::process::Command;

/// Both entry points defined.
const BOTH: &str = "int cw_derive_error(void) { return 0; }\nvoid cw_free_output(void) {}\n";
/// One of them only referred to.
const ONE: &str =
    "void cw_free_output(void);\nint cw_derive_error(void) { cw_free_output(); return 0; }\n";
/// Both file-local: nothing the derive could link to.
const LOCAL: &str = "static int cw_derive_error(void) { return 0; }\n\
                     static void cw_free_output(void) {}\n\
                     int (*keep[])(void) = {cw_derive_error, (int (*)(void))cw_free_output};\n";

struct Case {
    what: &'static str,
    /// The compiler and its flags, before `-c SOURCE -o OBJECT`.
    compile: &'static [&'static str],
    source: &'static str,
    /// The archiver and its flags, before `ARCHIVE OBJECT`.
    archive: &'static [&'static str],
    defines: bool,
    /// Whether the tools must be there.
    required: bool,
}

/// Microsoft's librarian as clang-cl users have it, whose `/OUT:` flag
/// takes the archive's name.
const LIB: &[&str] = &["llvm-lib", "/OUT:"];

fn run(command: &[&str], args: &[&Path]) -> bool {
    if command.last() == Some(&"/OUT:") {
        let mut out = std::ffi::OsString::from("/OUT:");
        out.push(args[0]);
        return Command::new(command[0])
            .arg(out)
            .args(&args[1..])
            .output()
            .is_ok_and(|output| output.status.success());
    }
    Command::new(command[0])
        .args(&command[1..])
        .args(args)
        .output()
        .is_ok_and(|output| output.status.success())
}

/// GNU ar, which also writes the archives of mingw-w64.
const GNU_AR: &[&str] = &["ar", "crs"];

/// Each object format and kind of object, with what the check must say.
const CASES: &[Case] = &[
    Case {
        what: "ELF, 64-bit",
        compile: &["cc", "-xc"],
        source: BOTH,
        archive: GNU_AR,
        defines: true,
        required: true,
    },
    Case {
        what: "ELF, one undefined",
        compile: &["cc", "-xc"],
        source: ONE,
        archive: GNU_AR,
        defines: false,
        required: true,
    },
    Case {
        what: "ELF, file-local",
        compile: &["cc", "-xc"],
        source: LOCAL,
        archive: GNU_AR,
        defines: false,
        required: true,
    },
    Case {
        what: "ELF, hidden",
        compile: &["cc", "-xc", "-fvisibility=hidden"],
        source: BOTH,
        archive: GNU_AR,
        defines: true,
        required: true,
    },
    Case {
        what: "GCC LTO",
        compile: &["gcc", "-xc", "-flto"],
        source: BOTH,
        archive: GNU_AR,
        defines: false,
        required: true,
    },
    Case {
        what: "GCC fat LTO",
        compile: &["gcc", "-xc", "-flto", "-ffat-lto-objects"],
        source: BOTH,
        archive: GNU_AR,
        defines: true,
        required: true,
    },
    Case {
        what: "LLVM bitcode",
        compile: &["clang", "-xc", "-flto"],
        source: BOTH,
        archive: &["llvm-ar", "crs"],
        defines: false,
        required: false,
    },
    Case {
        what: "LLVM thin bitcode",
        compile: &["clang", "-xc", "-flto=thin"],
        source: BOTH,
        archive: &["llvm-ar", "crs"],
        defines: false,
        required: false,
    },
    Case {
        what: "ELF, 32-bit",
        compile: &["clang", "-xc", "--target=i686-linux-gnu"],
        source: BOTH,
        archive: GNU_AR,
        defines: true,
        required: false,
    },
    Case {
        what: "ELF, big-endian",
        compile: &["clang", "-xc", "--target=powerpc64-linux-gnu"],
        source: BOTH,
        archive: GNU_AR,
        defines: true,
        required: false,
    },
    Case {
        what: "ELF, big-endian, one undefined",
        compile: &["clang", "-xc", "--target=s390x-linux-gnu"],
        source: ONE,
        archive: GNU_AR,
        defines: false,
        required: false,
    },
    Case {
        what: "Mach-O, BSD archive",
        compile: &["clang", "-xc", "--target=arm64-apple-macos11"],
        source: BOTH,
        archive: &["llvm-ar", "--format=darwin", "crs"],
        defines: true,
        required: false,
    },
    Case {
        what: "Mach-O, one undefined",
        compile: &["clang", "-xc", "--target=x86_64-apple-macos11"],
        source: ONE,
        archive: &["llvm-ar", "--format=darwin", "crs"],
        defines: false,
        required: false,
    },
    Case {
        what: "Mach-O, 32-bit",
        compile: &["clang", "-xc", "--target=armv7-apple-ios"],
        source: BOTH,
        archive: &["llvm-ar", "--format=darwin", "crs"],
        defines: true,
        required: false,
    },
    Case {
        what: "COFF, x86-64, .lib",
        compile: &["clang", "-xc", "--target=x86_64-pc-windows-msvc"],
        source: BOTH,
        archive: LIB,
        defines: true,
        required: false,
    },
    Case {
        what: "COFF, x86 (underscored names)",
        compile: &["clang", "-xc", "--target=i686-pc-windows-msvc"],
        source: BOTH,
        archive: LIB,
        defines: true,
        required: false,
    },
    Case {
        what: "COFF, ARM64, one undefined",
        compile: &["clang", "-xc", "--target=aarch64-pc-windows-msvc"],
        source: ONE,
        archive: LIB,
        defines: false,
        required: false,
    },
    Case {
        what: "COFF, mingw-w64",
        compile: &["x86_64-w64-mingw32-gcc-posix", "-xc"],
        source: BOTH,
        archive: GNU_AR,
        defines: true,
        required: false,
    },
    Case {
        what: "COFF, bigobj",
        compile: &["x86_64-w64-mingw32-gcc-posix", "-xc", "-Wa,-mbig-obj"],
        source: BOTH,
        archive: GNU_AR,
        defines: true,
        required: false,
    },
    Case {
        what: "COFF, bigobj, one undefined",
        compile: &["x86_64-w64-mingw32-gcc-posix", "-xc", "-Wa,-mbig-obj"],
        source: ONE,
        archive: GNU_AR,
        defines: false,
        required: false,
    },
];

#[test]
fn real_archives_define_the_entry_points_or_not() {
    let cases = CASES;
    let dir = std::env::temp_dir().join(format!("causeway-library-{}", std::process::id()));
    std::fs::create_dir_all(&dir).expect("test directory");
    let mut checked = 0;
    for (index, case) in cases.iter().enumerate() {
        let source = dir.join(format!("{index}.c"));
        let object = dir.join(format!("{index}.o"));
        let archive = dir.join(format!("lib{index}.a"));
        std::fs::write(&source, case.source).expect("source");
        let compiled = run(
            case.compile,
            &[Path::new("-c"), &source, Path::new("-o"), &object],
        );
        let archived = compiled && run(case.archive, &[&archive, &object]);
        if !archived {
            assert!(!case.required, "{}: the tools failed", case.what);
            continue;
        }
        let bytes = std::fs::read(&archive).expect("archive");
        assert_eq!(defines_entry_points(&bytes), case.defines, "{}", case.what);
        checked += 1;
    }
    // A universal Mach-O object holds one object per architecture.
    let lipo = PathBuf::from("/usr/lib/llvm-14/bin/llvm-lipo");
    let (arm, intel) = (dir.join("11.o"), dir.join("13.o"));
    let fat = dir.join("fat.o");
    let fat_archive = dir.join("libfat.a");
    if run(
        &[&lipo.to_string_lossy(), "-create"],
        &[&arm, &intel, Path::new("-output"), &fat],
    ) && run(
        &["llvm-ar", "--format=darwin", "crs"],
        &[&fat_archive, &fat],
    ) {
        let bytes = std::fs::read(&fat_archive).expect("archive");
        assert!(defines_entry_points(&bytes), "universal Mach-O");
    }
    let _ = std::fs::remove_dir_all(&dir);
    assert!(checked >= 6, "only {checked} cases ran");
}

/// Damaged and foreign files define nothing, and never panic, however they
/// are cut.
#[test]
fn damaged_files_define_nothing() {
    let dir = std::env::temp_dir().join(format!("causeway-damaged-{}", std::process::id()));
    std::fs::create_dir_all(&dir).expect("test directory");
    let (source, object, archive) = (dir.join("a.c"), dir.join("a.o"), dir.join("liba.a"));
    std::fs::write(&source, BOTH).expect("source");
    assert!(run(
        &["cc", "-xc"],
        &[Path::new("-c"), &source, Path::new("-o"), &object]
    ));
    assert!(run(&["ar", "crs"], &[&archive, &object]));
    let whole = std::fs::read(&archive).expect("archive");
    assert!(defines_entry_points(&whole));
    let _ = std::fs::remove_dir_all(&dir);
    for cut in (0..whole.len()).step_by(7) {
        // The strings may survive a cut; the symbol table must not.
        let _ = defines_entry_points(&whole[..cut]);
        let mut flipped = whole.clone();
        flipped[cut] ^= 0xff;
        let _ = defines_entry_points(&flipped);
    }
    for bytes in [
        &b""[..],
        b"!<arch>\n",
        b"!<thin>\n",
        b"!<arch>\n#1/99999999999999999999999                               `\n",
        b"!<arch>\nname/           0           0     0     644     99999999999 `\n",
        b"\x7fELF\x02\x01\x01",
        b"BC\xc0\xde",
    ] {
        assert!(!defines_entry_points(bytes), "{bytes:?}");
    }
}

#[test]
fn header_numbers_are_read() {
    for (field, value) in [
        (&b"1234      "[..], 1234),
        (b"7", 7),
        (b"20  ", 20),
        (b"    ", 0),
        (b"x1", 0),
    ] {
        assert_eq!(decimal(field), value, "{field:?}");
    }
    // Too many digits stop short of overflowing.
    assert!(decimal(b"99999999999999999999999999") > 0);
}
