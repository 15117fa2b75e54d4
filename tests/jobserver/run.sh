#!/usr/bin/env bash
# The build script's use of cargo's jobserver.
#
# 1. Under `make -j4` cargo (with -j4 whatever the machine's cores) shares
#    make's jobserver; the build script takes spare tokens for a parallel
#    compile of the engine, and make reports any token that is not returned
#    ("INTERNAL: Exiting with ... jobserver tokens"), which fails the test.
# 2. `cargo test -j1` leaves no token to spare: one unit, and the runtime's
#    tests pass with it (the parallel build is the one of the other tests).
# 3. A jobserver that is malformed, closed, not a pipe or empty falls back to
#    the serial build, with no error and no hang.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
target_dir=${JOBSERVER_TARGET_DIR:-$root/target/jobserver}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The number of units the last build of the derive's build script compiled.
units_built() {
    local out
    out=$(dirname "$(ls -t "$target_dir"/debug/build/causeway-derive-*/out/libcauseway_engine.a | head -n 1)")
    find "$out" -name 'causeway_unity_*.cpp' -newer "$scratch/stamp" | wc -l
}

echo "== make -j4"
cat >"$scratch/Makefile" <<MAKE
all:
	+cd $root && cargo build -j4 -p causeway-derive --target-dir $target_dir
MAKE
rm -rf "$target_dir"
touch "$scratch/stamp"
if ! log=$(timeout 600 make -j4 -f "$scratch/Makefile" 2>&1); then
    fail "the build under make -j4 failed"
    echo "$log" | tail -n 20
fi
if grep -E 'make(\[[0-9]+\])?: (INTERNAL|.*jobserver)' <<<"$log"; then
    fail "make reported its jobserver (a token was lost or taken wrongly)"
fi
units=$(units_built)
# Make has three tokens to spare; cargo may still hold one when the script
# asks, so two units already show that tokens were taken (and, above, given
# back).
((units >= 2)) || fail "under make -j4 the engine was compiled as $units unit(s), not in parallel"
echo "units: $units"

echo "== cargo test -j1"
rm -rf "$target_dir"
touch "$scratch/stamp"
cargo test -q -j1 -p causeway --target-dir "$target_dir" >"$scratch/test.log" 2>&1 ||
    { fail "cargo test -j1 failed"; tail -n 20 "$scratch/test.log"; }
units=$(units_built)
((units == 1)) || fail "with -j1 the engine was compiled as $units units, not 1"
echo "units: $units"

# The build script, run by hand with the environment cargo gave it but a
# jobserver of each bad kind.
script=$(find "$target_dir"/debug/build -path '*causeway-derive-*' -name build-script-build -type f | head -n 1)
out_dir="$scratch/out"
host=$(rustc -vV | sed -n 's/^host: //p')
mkfifo "$scratch/empty-fifo"
exec 9<>"$scratch/empty-fifo"
for makeflags in "--jobserver-auth=garbage" "-j --jobserver-auth=200,201" \
    "--jobserver-auth=0,1" "--jobserver-auth=fifo:$scratch/missing" \
    "--jobserver-auth=fifo:$scratch/empty-fifo"; do
    rm -rf "$out_dir" && mkdir -p "$out_dir"
    if ! timeout 300 env CARGO_MAKEFLAGS="$makeflags" NUM_JOBS=4 OUT_DIR="$out_dir" \
        CARGO_MANIFEST_DIR="$root" TARGET="$host" HOST="$host" RUSTC=rustc \
        CARGO_CFG_TARGET_OS=linux CARGO_CFG_TARGET_ENV=gnu CARGO_CFG_TARGET_VENDOR=unknown \
        CARGO_CFG_TARGET_POINTER_WIDTH=64 "$script" </dev/null >"$scratch/script.log" 2>&1; then
        fail "CARGO_MAKEFLAGS=\"$makeflags\": the build script failed"
        tail -n 5 "$scratch/script.log"
        continue
    fi
    units=$(find "$out_dir" -name 'causeway_unity_*.cpp' | wc -l)
    ((units == 1)) || fail "CARGO_MAKEFLAGS=\"$makeflags\": $units units, not 1"
    echo "ok: CARGO_MAKEFLAGS=\"$makeflags\" builds serially"
done
exec 9>&-

if ((failures > 0)); then
    echo "$failures jobserver check(s) failed"
    exit 1
fi
