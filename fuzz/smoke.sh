#!/usr/bin/env bash
# A bounded fuzz run for the test command: builds the `fuzz` preset, seeds
# the corpora from the test cases (seed.sh), then runs both targets at once
# for FUZZ_SECONDS each (default 60). A crash, a sanitizer report, an input
# slower than FUZZ_TIMEOUT seconds (default 10) or running out of memory
# fails the run; the input is left in build/fuzz/artifacts/ and replays with
# `build/fuzz/fuzz/TARGET FILE`.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds="${FUZZ_SECONDS:-60}"
timeout="${FUZZ_TIMEOUT:-10}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bash fuzz/seed.sh build/fuzz

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
targets=(lex_derive_fuzz capi_fuzz)
pids=()
for target in "${targets[@]}"; do
    options=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048
        -artifact_prefix="$artifacts/$target-" -print_final_stats=1)
    if [[ "$target" == lex_derive_fuzz ]]; then
        options+=(-dict=fuzz/rust.dict)
    fi
    "build/fuzz/fuzz/$target" "${options[@]}" "fuzz/corpus-$target" \
        >"build/fuzz/$target.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    log="build/fuzz/$target.log"
    if wait "${pids[$i]}"; then
        echo "$target: $(grep -E '^#[0-9]+.*DONE' "$log" | tail -1)"
        grep -E '^stat::number_of_executed_units' "$log" || true
    else
        echo "FAIL $target (log: $log)"
        tail -n 60 "$log"
        status=1
    fi
done
exit "$status"
