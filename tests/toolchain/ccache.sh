#!/usr/bin/env bash
# A compiler cache in front of the derive's compiler hits on every cold
# build after one priming build: the engine is one unit whatever cargo's
# jobserver has free, and the compiler runs in OUT_DIR on relative names.
#
# With CXX="ccache c++" and a private cache: one priming build, then cold
# builds from an emptied target directory at the same path with -j1, -j2 and
# the default jobs, and one from a target directory at a new path. Each must
# hit for its compile (ccache's direct or preprocessed hits) and miss none.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v ccache >/dev/null; then
    echo "error: ccache not found (.ci/run installs it)" >&2
    exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Only this test's settings: a private cache, no shared configuration.
unset CCACHE_BASEDIR CCACHE_NODIRECT CCACHE_DISABLE CCACHE_RECACHE CCACHE_READONLY
export CCACHE_DIR=$scratch/cache CCACHE_CONFIGPATH=$scratch/ccache.conf
: >"$CCACHE_CONFIGPATH"
failures=0

# stat NAME: one of ccache's counters.
stat() {
    ccache --print-stats | awk -v name="$1" '$1 == name { print $2 }'
}

# cold_build WHAT TARGET_DIR CARGO_ARGS...: an emptied target directory, a
# build of the derive, and every compile of it a hit.
cold_build() {
    local what=$1 target_dir=$2
    shift 2
    rm -rf "$target_dir"
    ccache --zero-stats >/dev/null
    if ! CXX="ccache c++" cargo build -q -p causeway-derive --target-dir "$target_dir" "$@"; then
        echo "FAIL: $what: the build failed"
        failures=$((failures + 1))
        return
    fi
    local hits misses
    hits=$(($(stat direct_cache_hit) + $(stat preprocessed_cache_hit)))
    misses=$(stat cache_miss)
    if ((hits == 0 || misses > 0)); then
        echo "FAIL: $what: $hits hit(s), $misses miss(es)"
        failures=$((failures + 1))
        return
    fi
    echo "ok: $what: $hits hit(s), no miss"
}

target_dir=$scratch/target
rm -rf "$target_dir"
CXX="ccache c++" cargo build -q -p causeway-derive --target-dir "$target_dir"
cold_build "-j1" "$target_dir" -j1
cold_build "-j2" "$target_dir" -j2
cold_build "default jobs" "$target_dir"
cold_build "-j2 again" "$target_dir" -j2
cold_build "a new target path" "$scratch/elsewhere/target"

if ((failures > 0)); then
    echo "$failures ccache check(s) failed"
    exit 1
fi
