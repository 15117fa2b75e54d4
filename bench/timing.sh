# shellcheck shell=bash
# Helpers shared by the compile-time benchmarks (compare.sh, stack.sh):
# prerequisites, timed commands, medians and ratios, and the timed checks of
# gen_crate.py's crates. Sourced, not run; the caller sets `set -euo pipefail`.

BENCH=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$BENCH")

log() { printf '== %s\n' "$*" >&2; }

# require_debian_crate GLOB PACKAGE: installs PACKAGE unless a crate matching
# GLOB is in Debian's registry directory.
DEBIAN_REGISTRY=/usr/share/cargo/registry
require_debian_crate() {
    if ! compgen -G "$DEBIAN_REGISTRY/$1" >/dev/null; then
        log "installing $2"
        apt-get install -y "$2" >/dev/null
    fi
}

# GNU time, for the user+sys seconds of a command and all it ran.
if [[ ! -x /usr/bin/time ]]; then
    log "installing GNU time"
    apt-get install -y time >/dev/null
fi

# find_expand: sets EXPAND to causeway-expand (CAUSEWAY_EXPAND, else the
# release preset's, built when missing).
find_expand() {
    EXPAND=${CAUSEWAY_EXPAND:-$ROOT/build/release/causeway-expand}
    if [[ ! -x $EXPAND ]]; then
        log "building causeway-expand (release preset)"
        (cd "$ROOT" && cmake --preset release >/dev/null &&
            cmake --build --preset release --target causeway-expand >/dev/null)
    fi
}

# timed FILE CMD...: runs CMD quietly, appends "wall cpu" to FILE; CMD's
# standard output is left in $STDOUT_FILE.
STDOUT_FILE=$(mktemp)
trap 'rm -f "$STDOUT_FILE"' EXIT
timed() {
    local file=$1 raw
    shift
    raw=$(mktemp)
    if ! /usr/bin/time -o "$raw" -f '%e %U %S' "$@" >"$STDOUT_FILE" 2>"$raw.err"; then
        cat "$raw.err" >&2
        rm -f "$raw" "$raw.err"
        return 1
    fi
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$raw" >>"$file"
    rm -f "$raw" "$raw.err"
}

# check_once FILE [VAR=VALUE...]: one timed check of the touched user crate
# in the current directory. A run in which cargo rebuilt anything but the user
# crate (the engine's sources changed under the build script's
# rerun-if-changed, say) measures that rebuild, not the check: it is dropped
# and run again, three tries at most.
check_once() {
    local file=$1 tries sample
    shift
    sample=$(mktemp)
    for ((tries = 0; tries < 3; tries++)); do
        touch src/lib.rs
        : >"$sample"
        timed "$sample" env "$@" cargo check -q --message-format=json
        if grep '"reason":"compiler-artifact"' "$STDOUT_FILE" | grep '"fresh":false' |
            grep -vq '#bench_'; then
            log "  dropped a run that rebuilt the derive stack"
            continue
        fi
        cat "$sample" >>"$file"
        break
    done
    rm -f "$sample"
}

# check_runs FILE [VAR=VALUE...]: RUNS timed checks of the touched user crate.
check_runs() {
    local run
    for ((run = 0; run < RUNS; run++)); do
        check_once "$@"
    done
}

# median FILE COLUMN: the median of one column ("nan" without runs).
median() {
    [[ -f $1 ]] || { echo nan; return; }
    sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
        if (NR == 0) { print "nan"; exit }
        if (NR % 2) { print v[(NR + 1) / 2] } else { printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }
    }'
}

# ratio A B: A / B to two places, "-" when either is missing.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "nan" || b == "nan" || b == 0) print "-"; else printf "%.2f", a / b }'; }
