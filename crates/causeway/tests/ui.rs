//! Compile-fail tests: every `tests/ui/NAME.rs` must fail to compile, and the
//! compiler's rendered diagnostics must match `tests/ui/NAME.stderr`. Without
//! the `std` feature (`--no-default-features`) the fixtures are those of
//! `tests/ui/no_std`: `#![no_std]` crates using what needs the feature.
//!
//! Each fixture is compiled by rustc against the `causeway` library that
//! cargo built for this test. The fixture's directory is written `$DIR` and
//! the toolchain's sysroot `$SYSROOT`, and trailing whitespace is dropped, so
//! snapshots do not depend on where the repository lives. Run with
//! `CAUSEWAY_UI_UPDATE=1` to rewrite every snapshot from the compiler's
//! output, or `CAUSEWAY_UI_UPDATE=union,bounds` to rewrite only those.

use std::ffi::{OsStr, OsString};
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

#[test]
fn ui() {
    let fixture_dir = if cfg!(feature = "std") {
        "tests/ui"
    } else {
        "tests/ui/no_std"
    };
    let ui_dir = Path::new(env!("CARGO_MANIFEST_DIR")).join(fixture_dir);
    let mut fixtures: Vec<PathBuf> = fs::read_dir(&ui_dir)
        .expect("tests/ui")
        .map(|entry| entry.expect("directory entry").path())
        .filter(|path| path.extension().is_some_and(|ext| ext == "rs"))
        .collect();
    fixtures.sort();
    assert!(!fixtures.is_empty(), "no fixtures in {}", ui_dir.display());

    let harness = Harness::new(&ui_dir);
    let update = std::env::var("CAUSEWAY_UI_UPDATE").unwrap_or_default();
    let failures = Mutex::new(Vec::new());
    let next = AtomicUsize::new(0);
    let workers = thread::available_parallelism()
        .map_or(2, std::num::NonZeroUsize::get)
        .min(fixtures.len());
    thread::scope(|scope| {
        for _ in 0..workers {
            scope.spawn(|| loop {
                let index = next.fetch_add(1, Ordering::Relaxed);
                let Some(fixture) = fixtures.get(index) else {
                    return;
                };
                let name = fixture.file_stem().expect("fixture name").to_string_lossy();
                let rewrite = update == "1" || update.split(',').any(|listed| listed == name);
                if let Err(failure) = harness.check(fixture, rewrite) {
                    failures.lock().expect("failures lock").push(failure);
                }
            });
        }
    });
    drop(harness);
    let mut failures = failures.into_inner().expect("failures lock");
    failures.sort();
    assert!(
        failures.is_empty(),
        "{} ui fixture(s) failed:\n\n{}",
        failures.len(),
        failures.join("\n\n")
    );
}

struct Harness {
    rustc: OsString,
    deps: PathBuf,
    causeway_rlib: PathBuf,
    sysroot: Option<String>,
    ui_dir: PathBuf,
    out_dir: PathBuf,
}

impl Harness {
    fn new(ui_dir: &Path) -> Harness {
        let exe = std::env::current_exe().expect("current_exe");
        let deps = exe.parent().expect("deps directory").to_path_buf();
        // The derive is found through `-L dependency`; its absence is worth a
        // clear message rather than a compiler error in every fixture.
        assert!(
            !newest_first(&deps, "libcauseway_derive-", std::env::consts::DLL_SUFFIX).is_empty(),
            "no libcauseway_derive-* in {}",
            deps.display()
        );
        let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
        let out_dir = std::env::temp_dir().join(format!("causeway-ui-{}", std::process::id()));
        fs::create_dir_all(&out_dir).expect("temporary directory");
        let causeway_rlib = runtime_rlib(&rustc, &deps, &out_dir).unwrap_or_else(|| {
            let std = if cfg!(feature = "std") {
                "with"
            } else {
                "without"
            };
            panic!("no libcauseway-*.rlib {std} std in {}", deps.display())
        });
        let sysroot = Command::new(&rustc)
            .args(["--print", "sysroot"])
            .output()
            .ok()
            .filter(|output| output.status.success())
            .map(|output| String::from_utf8_lossy(&output.stdout).trim().to_owned())
            .filter(|sysroot| !sysroot.is_empty());
        Harness {
            rustc,
            deps,
            causeway_rlib,
            sysroot,
            ui_dir: ui_dir.to_path_buf(),
            out_dir,
        }
    }

    /// Compiles one fixture and compares (or, with `update`, rewrites) its
    /// snapshot; an error names the fixture and shows the difference.
    fn check(&self, fixture: &Path, update: bool) -> Result<(), String> {
        let name = fixture
            .file_stem()
            .expect("fixture name")
            .to_string_lossy()
            .into_owned();
        let output = check_command(
            &self.rustc,
            &self.causeway_rlib,
            &self.deps,
            &self.out_dir.join(format!("{name}.rmeta")),
        )
        .args(["--error-format", "human", "--color", "never"])
        .arg("--crate-name")
        .arg(format!("ui_{name}"))
        .arg(fixture)
        .output()
        .map_err(|err| format!("{name}: running rustc: {err}"))?;
        let actual = self.normalize(&String::from_utf8_lossy(&output.stderr));
        let snapshot = fixture.with_extension("stderr");
        if update {
            fs::write(&snapshot, &actual)
                .map_err(|err| format!("{name}: writing {}: {err}", snapshot.display()))?;
        }
        if output.status.success() {
            return Err(format!(
                "{name}: compiled, but a ui fixture must fail to compile\n{actual}"
            ));
        }
        let expected = fs::read_to_string(&snapshot)
            .map(|text| normalize_whitespace(&text))
            .unwrap_or_default();
        if expected == actual {
            return Ok(());
        }
        Err(format!(
            "{name}: stderr differs from {} (CAUSEWAY_UI_UPDATE=1 rewrites it)\n--- expected\n{expected}--- actual\n{actual}",
            snapshot.display()
        ))
    }

    fn normalize(&self, stderr: &str) -> String {
        let mut dir = self.ui_dir.to_string_lossy().into_owned();
        dir.push(std::path::MAIN_SEPARATOR);
        let mut text = stderr.replace(&dir, "$DIR/");
        if let Some(sysroot) = &self.sysroot {
            text = text.replace(sysroot.as_str(), "$SYSROOT");
        }
        let text: Vec<String> = text
            .lines()
            .map(|line| normalize_runtime_location(line).unwrap_or_else(|| line.to_owned()))
            .collect();
        normalize_whitespace(&text.join("\n"))
    }
}

/// A location in this crate's own sources, such as
/// `--> crates/causeway/src/private.rs:143:4` (the path as cargo gave it to
/// rustc), becomes `--> $RUNTIME/src/private.rs:LL:CC`, so that snapshots
/// neither depend on the workspace layout nor move with every edit there.
fn normalize_runtime_location(line: &str) -> Option<String> {
    let (indent, location) = line.split_once("--> ")?;
    let mut parts = location.rsplitn(3, ':');
    let (_column, _line, path) = (parts.next()?, parts.next()?, parts.next()?);
    let path = Path::new(path);
    let src = Path::new(env!("CARGO_MANIFEST_DIR")).join("src");
    if !src.ends_with(path.parent()?) {
        return None;
    }
    let name = path.file_name()?.to_string_lossy();
    Some(format!("{indent}--> $RUNTIME/src/{name}:LL:CC"))
}

impl Drop for Harness {
    fn drop(&mut self) {
        let _ = fs::remove_dir_all(&self.out_dir);
    }
}

/// Drops trailing whitespace from every line and blank lines at the end.
fn normalize_whitespace(text: &str) -> String {
    let mut out = String::with_capacity(text.len());
    for line in text.lines() {
        out.push_str(line.trim_end());
        out.push('\n');
    }
    while out.ends_with("\n\n") {
        out.pop();
    }
    if out == "\n" {
        out.clear();
    }
    out
}

/// The runtime library that this test was built with. One target directory
/// may hold builds with and without the `std` feature side by side, so the
/// newest build is not enough: only a build without `std` has
/// `DisplayField`, and a probe crate that imports it tells them apart.
fn runtime_rlib(rustc: &OsStr, deps: &Path, out_dir: &Path) -> Option<PathBuf> {
    let probe = out_dir.join("probe.rs");
    fs::write(&probe, "use causeway::__private::DisplayField as _;\n").expect("probe source");
    newest_first(deps, "libcauseway-", ".rlib")
        .into_iter()
        .find(|rlib| {
            let without_std = check_command(rustc, rlib, deps, &out_dir.join("probe.rmeta"))
                .args(["--crate-name", "probe"])
                .arg(&probe)
                .stderr(Stdio::null())
                .status()
                .is_ok_and(|status| status.success());
            without_std != cfg!(feature = "std")
        })
}

/// A rustc command that checks a library crate (metadata only, into
/// `output`) against `causeway_rlib`, with the derive found in `deps`.
fn check_command(rustc: &OsStr, causeway_rlib: &Path, deps: &Path, output: &Path) -> Command {
    let mut extern_arg = OsString::from("causeway=");
    extern_arg.push(causeway_rlib);
    let mut deps_arg = OsString::from("dependency=");
    deps_arg.push(deps);
    let mut command = Command::new(rustc);
    command
        .args([
            "--edition",
            "2021",
            "--crate-type",
            "lib",
            "--emit",
            "metadata",
        ])
        .arg("--extern")
        .arg(extern_arg)
        .arg("-L")
        .arg(deps_arg)
        .arg("-o")
        .arg(output);
    command
}

/// The files in `dir` named `PREFIX...SUFFIX`, most recently modified first.
fn newest_first(dir: &Path, prefix: &str, suffix: &str) -> Vec<PathBuf> {
    let Ok(entries) = fs::read_dir(dir) else {
        return Vec::new();
    };
    let mut files: Vec<(SystemTime, PathBuf)> = entries
        .filter_map(Result::ok)
        .filter(|entry| {
            let name = entry.file_name();
            let name = name.to_string_lossy();
            name.starts_with(prefix) && name.ends_with(suffix)
        })
        .filter_map(|entry| {
            let modified = entry
                .metadata()
                .ok()?
                .modified()
                .unwrap_or(SystemTime::UNIX_EPOCH);
            Some((modified, entry.path()))
        })
        .collect();
    files.sort_by(|a, b| b.cmp(a));
    files.into_iter().map(|(_, path)| path).collect()
}
