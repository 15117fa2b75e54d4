#!/usr/bin/env bash
# Instructions per expansion, counted by callgrind: the engine figure that
# does not drift with machine load. For each case it runs engine_bench's
# single-expansion mode once with 1 expansion and once with 1+K, so that
# start-up and lexing cancel out: Ir per expansion = (Ir(1+K) - Ir(1)) / K.
#
# Usage: bench/callgrind.sh [CASE...]     (default: enum10 generic enum200)
# Environment:
#   ENGINE_BENCH  the engine_bench binary (default: build/bench's, built with
#                 the bench preset if missing)
#   K=10          extra expansions per measurement
#   KEEP=DIR      keep the callgrind output files in DIR (for callgrind_annotate)
set -euo pipefail

BENCH=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$BENCH")
K=${K:-10}
CASES=("$@")
if ((${#CASES[@]} == 0)); then
    CASES=(enum10 generic enum200)
fi

BIN=${ENGINE_BENCH:-$ROOT/build/bench/bench/engine_bench}
if [[ ! -x $BIN ]]; then
    echo "== building engine_bench (bench preset)" >&2
    (cd "$ROOT" && cmake --preset bench >/dev/null &&
        cmake --build --preset bench --target engine_bench >/dev/null)
fi
command -v valgrind >/dev/null || { echo "callgrind.sh: valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }

WORK=${KEEP:-$(mktemp -d)}
mkdir -p "$WORK"

# ir CASE MODE REPEAT: total instructions of one run.
ir() {
    local file=$WORK/callgrind.$1.$2.$3
    local flags=()
    [[ $2 == capi ]] && flags=(--capi)
    valgrind --tool=callgrind --callgrind-out-file="$file" \
        "$BIN" --once "$1" "${flags[@]}" --repeat "$3" >/dev/null 2>&1
    awk '/^(summary|totals):/ { print $2; exit }' "$file"
}

printf '%-10s %16s %16s %12s\n' case "engine Ir" "C ABI Ir" "conversion"
for name in "${CASES[@]}"; do
    declare -A per=()
    for mode in engine capi; do
        base=$(ir "$name" "$mode" 1)
        more=$(ir "$name" "$mode" $((K + 1)))
        per[$mode]=$(((more - base) / K))
    done
    share=$(awk -v e="${per[engine]}" -v c="${per[capi]}" 'BEGIN { printf "%.1f%%", 100 * (c - e) / c }')
    printf '%-10s %16d %16d %12s\n' "$name" "${per[engine]}" "${per[capi]}" "$share"
    unset per
done
echo "(instructions per expansion; conversion = share of the C ABI call spent outside the engine)"
if [[ -z ${KEEP:-} ]]; then
    rm -rf "$WORK"
fi
