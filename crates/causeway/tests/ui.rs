//! Compile-fail tests: every `tests/ui/NAME.rs` must fail to compile, and the
//! compiler's rendered diagnostics must match `tests/ui/NAME.stderr`.
//!
//! Each fixture is compiled by rustc against the `causeway` library that
//! cargo built for this test. The fixture's directory is written `$DIR` and
//! the toolchain's sysroot `$SYSROOT`, and trailing whitespace is dropped, so
//! snapshots do not depend on where the repository lives. Run with
//! `CAUSEWAY_UI_UPDATE=1` to rewrite every snapshot from the compiler's
//! output, or `CAUSEWAY_UI_UPDATE=union,bounds` to rewrite only those.

use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

#[test]
fn ui() {
    let ui_dir = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/ui");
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
        let causeway_rlib = newest(&deps, "libcauseway-", ".rlib")
            .unwrap_or_else(|| panic!("no libcauseway-*.rlib in {}", deps.display()));
        // The derive is found through `-L dependency`; its absence is worth a
        // clear message rather than a compiler error in every fixture.
        newest(&deps, "libcauseway_derive-", std::env::consts::DLL_SUFFIX)
            .unwrap_or_else(|| panic!("no libcauseway_derive-* in {}", deps.display()));
        let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
        let sysroot = Command::new(&rustc)
            .args(["--print", "sysroot"])
            .output()
            .ok()
            .filter(|output| output.status.success())
            .map(|output| String::from_utf8_lossy(&output.stdout).trim().to_owned())
            .filter(|sysroot| !sysroot.is_empty());
        let out_dir = std::env::temp_dir().join(format!("causeway-ui-{}", std::process::id()));
        fs::create_dir_all(&out_dir).expect("temporary directory");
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
        let mut extern_arg = OsString::from("causeway=");
        extern_arg.push(&self.causeway_rlib);
        let mut deps_arg = OsString::from("dependency=");
        deps_arg.push(&self.deps);
        let output = Command::new(&self.rustc)
            .args([
                "--edition",
                "2021",
                "--crate-type",
                "lib",
                "--emit",
                "metadata",
            ])
            .args([
                "--error-format",
                "human",
                "--color",
                "never",
                "--crate-name",
            ])
            .arg(format!("ui_{name}"))
            .arg("--extern")
            .arg(extern_arg)
            .arg("-L")
            .arg(deps_arg)
            .arg("-o")
            .arg(self.out_dir.join(format!("{name}.rmeta")))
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
        normalize_whitespace(&text)
    }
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

/// The most recently modified file in `dir` named `PREFIX...SUFFIX`.
fn newest(dir: &Path, prefix: &str, suffix: &str) -> Option<PathBuf> {
    fs::read_dir(dir)
        .ok()?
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
        .max()
        .map(|(_, path)| path)
}
