#!/usr/bin/env bash
# The provide API on every channel, in crates that use the derive with no
# feature gate of their own (causeway-provide-lib) and that ask for the
# backtraces (causeway-provide-user, feature `request-ref`).
#
# 1. Stable: the library builds and its errors work; the runtime's probe
#    turns provide off.
# 2. Nightly: the same crates build with no feature gate, provide is on, and
#    `request_ref::<Backtrace>` finds every backtrace; the runtime's own
#    provide tests pass.
# 3. Nightly with RUSTFLAGS=-Zallow-features=: everything builds, with
#    provide off.
#
# Nightly is rustup's `cargo +nightly`; where it is absent, the stable
# toolchain with RUSTC_BOOTSTRAP=1 stands in, and the output says so. Each
# configuration has a target directory of its own, so all stay warm.
set -euo pipefail
cd "$(dirname "$0")/../.."
target_dir=${PROVIDE_TARGET_DIR:-target/provide}
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if cargo +nightly --version >/dev/null 2>&1; then
    nightly=(cargo +nightly)
    echo "nightly: $(cargo +nightly --version)"
else
    nightly=(env RUSTC_BOOTSTRAP=1 cargo)
    echo "nightly: no rustup nightly toolchain; the stable one with RUSTC_BOOTSTRAP=1 stands in"
fi

# expect_provide ON|OFF DIR CARGO...: builds the user crate's tests with
# CARGO and checks the cfg that the runtime's build script set.
expect_provide() {
    local want=$1 dir=$2
    shift 2
    local messages
    messages=$("$@" test --no-run -p causeway-provide-user --target-dir "$dir" \
        --message-format=json 2>/dev/null |
        grep -F '"reason":"build-script-executed"' | grep -F '/crates/causeway#' || true)
    if [[ -z "$messages" ]]; then
        fail "$want: no build script output of the runtime crate in $dir"
    elif grep -qF '"cfgs":["causeway_provide"]' <<<"$messages"; then
        [[ $want == on ]] || fail "provide is on in $dir; expected it off"
    else
        [[ $want == off ]] || fail "provide is off in $dir; expected it on"
    fi
}

echo "== stable"
cargo test -p causeway-provide-user --target-dir "$target_dir/stable" || fail "stable tests"
expect_provide off "$target_dir/stable" cargo

echo "== nightly"
"${nightly[@]}" test -p causeway-provide-user --features request-ref \
    --target-dir "$target_dir/nightly" || fail "nightly tests with request_ref"
expect_provide on "$target_dir/nightly" "${nightly[@]}"
"${nightly[@]}" test -p causeway --test provide --test private \
    --target-dir "$target_dir/nightly" || fail "the runtime's provide tests on nightly"

echo "== nightly, RUSTFLAGS=-Zallow-features="
RUSTFLAGS=-Zallow-features= "${nightly[@]}" test -p causeway-provide-user \
    --target-dir "$target_dir/no-features" || fail "nightly tests with -Zallow-features="
RUSTFLAGS=-Zallow-features= expect_provide off "$target_dir/no-features" "${nightly[@]}"

if ((failures > 0)); then
    echo "$failures provide check(s) failed"
    exit 1
fi
echo "provide: all checks passed"
