#!/usr/bin/env bash
# The env and jobs arguments are words to split:
# shellcheck disable=SC2046
# What the derive stack costs a user's clean build, causeway against
# derive_more 0.99, both served as a registry serves them: this tree's crates
# from `cargo package`, unpacked into a local directory source beside Debian's
# packaged crates (derive_more, syn, serde_derive). Every build is a cold
# `cargo build` (dev profile, CARGO_INCREMENTAL=0) of an empty crate that
# depends on the crates named, from an empty target directory. Prints medians
# of RUNS runs, in which the builds to compare follow one another, in an order
# that rotates from run to run:
#
#   stack        the stack alone: CPU (user+sys of cargo and all it ran) and
#                wall, at -j1 and at cargo's default jobs, causeway with each
#                compiler family (g++ is the default `c++`, clang `CXX=clang++`)
#   marginal     a crate on serde_derive alone, on serde_derive and causeway,
#                on serde_derive and derive_more: what each stack adds to a
#                graph that already holds syn (the difference, run by run)
#   engine       instructions of the engine's compile (cachegrind): the exact
#                compiler commands the build script ran, recorded through a
#                CXX wrapper and run again under valgrind, per family and jobs
#   whole stack  (VALGRIND=1) instructions of the whole -j1 stack build
#   check        `cargo check` of gen_crate.py's CHECK_N derives against the
#                hand-written expansion and derive_more, as compare.sh runs it
#
# Usage: bench/stack.sh
# Environment:
#   RUNS=5           runs of every figure (QUICK=1: 1)
#   QUICK=0          1: a quick look (RUNS=1, CHECK_N=200, INSTRUCTIONS=0)
#   FAMILIES="gnu clang"  compiler families for causeway
#   MARGINAL=1       0 skips the serde_derive graph
#   INSTRUCTIONS=1   0 skips the engine's instruction counts
#   VALGRIND=0       1 also counts the instructions of the whole -j1 stack
#                    builds and of the serde_derive graphs (slow)
#   CHECK_N=1000     derives in the check crates (0 skips the check)
#   SEED=1           gen_crate.py's seed
#   CAUSEWAY_EXPAND  causeway-expand, for the hand-written flavour
set -euo pipefail

QUICK=${QUICK:-0}
if ((QUICK)); then
    RUNS=${RUNS:-1}
    CHECK_N=${CHECK_N:-200}
    INSTRUCTIONS=${INSTRUCTIONS:-0}
fi
RUNS=${RUNS:-5}
CHECK_N=${CHECK_N:-1000}
INSTRUCTIONS=${INSTRUCTIONS:-1}
read -ra FAMILIES <<<"${FAMILIES:-gnu clang}"
MARGINAL=${MARGINAL:-1}
VALGRIND=${VALGRIND:-0}
SEED=${SEED:-1}

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"
OUT=$BENCH/out/stack
RESULTS=$OUT/results
unset CARGO_TARGET_DIR

require_debian_crate 'derive_more-0.99*' librust-derive-more-dev
((MARGINAL)) && require_debian_crate 'serde_derive-1*' librust-serde-derive-dev
if ((INSTRUCTIONS || VALGRIND)) && ! command -v valgrind >/dev/null; then
    log "installing valgrind"
    apt-get install -y valgrind >/dev/null
fi
((CHECK_N > 0)) && find_expand

# The compiler of a family: g++ is what the platform default `c++` names.
family_label() { case $1 in gnu) echo g++ ;; clang) echo clang ;; esac; }
family_cxx() { case $1 in gnu) echo c++ ;; clang) echo clang++ ;; esac; }
# env arguments that choose the family: the default compiler is no CXX at all.
family_env() { case $1 in gnu) echo -u CXX ;; clang) echo CXX=clang++ ;; esac; }
for family in "${FAMILIES[@]}"; do
    command -v "$(family_cxx "$family")" >/dev/null ||
        { log "no $(family_cxx "$family") on PATH"; exit 2; }
done

rm -rf "$OUT"
mkdir -p "$RESULTS"

# The packaged crates, unpacked into one directory source with Debian's.
log "packaging causeway-derive and causeway"
(cd "$ROOT" && cargo package -q -p causeway-derive -p causeway --offline --no-verify \
    --allow-dirty --target-dir "$OUT/package")
REGISTRY=$OUT/registry
mkdir -p "$REGISTRY"
for crate in "$OUT"/package/package/*.crate; do
    tar -xzf "$crate" -C "$REGISTRY"
    printf '{"package":"%s","files":{}}\n' "$(sha256sum "$crate" | cut -d' ' -f1)" \
        >"$REGISTRY/$(basename "$crate" .crate)/.cargo-checksum.json"
done
for crate in "$DEBIAN_REGISTRY"/*/; do
    ln -s "${crate%/}" "$REGISTRY/"
done
VERSION=$(basename "$(compgen -G "$OUT/package/package/causeway-[0-9]*.crate")" .crate)
VERSION=${VERSION#causeway-}
mkdir -p "$OUT/graphs/.cargo"
cat >"$OUT/graphs/.cargo/config.toml" <<EOF
# The packaged crates of the tree under test, and Debian's.
[source.crates-io]
replace-with = "packaged"

[source.packaged]
directory = "$REGISTRY"

[net]
offline = true
EOF

# The crates whose cold builds are timed: an empty library on the crates named.
CAUSEWAY_DEP="causeway = \"=$VERSION\""
DERIVE_MORE_DEP='derive_more = { version = "0.99", default-features = false, features = ["display", "error", "from"] }'
SERDE_DEP='serde_derive = "1"'
write_graph() {
    local name=$1 dir=$OUT/graphs/$1
    shift
    mkdir -p "$dir/src"
    : >"$dir/src/lib.rs"
    {
        printf '[package]\nname = "graph_%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n' "$name"
        printf '[dependencies]\n'
        printf '%s\n' "$@"
        printf '\n# Its own workspace: not part of the tree under test.\n[workspace]\n'
    } >"$dir/Cargo.toml"
    (cd "$dir" && cargo generate-lockfile -q)
}
write_graph causeway "$CAUSEWAY_DEP"
write_graph derive_more "$DERIVE_MORE_DEP"
if ((MARGINAL)); then
    write_graph serde "$SERDE_DEP"
    write_graph serde_causeway "$SERDE_DEP" "$CAUSEWAY_DEP"
    write_graph serde_derive_more "$SERDE_DEP" "$DERIVE_MORE_DEP"
fi

# A build is GRAPH or GRAPH.FAMILY (GRAPH holds causeway); jobs are j1 or jN
# (cargo's default).
jobs_flag() { if [[ $1 == j1 ]]; then echo -j1; fi; }
build_env() {
    local family=${1#*.}
    if [[ $family == "$1" ]]; then echo -u CXX; else family_env "$family"; fi
}

# cold_build BUILD JOBS: one timed cold build, appended to its results.
cold_build() {
    local dir=$OUT/graphs/${1%%.*}
    cut -d' ' -f1 /proc/loadavg >>"$RESULTS/load"
    rm -rf "$dir/target"
    (cd "$dir" && timed "$RESULTS/$1.$2" env $(build_env "$1") CARGO_INCREMENTAL=0 \
        cargo build -q $(jobs_flag "$2"))
}

# The CXX wrapper that records each compiler command (directory, compiler,
# arguments; NUL-separated, one file per command) before running it.
mkdir -p "$OUT/bin"
cat >"$OUT/bin/cxx-record" <<'EOF'
#!/bin/sh
record=$(mktemp "$CAUSEWAY_BENCH_RECORD/command.XXXXXX")
printf '%s\0' "$PWD" "$CAUSEWAY_BENCH_CXX" "$@" >"$record"
exec "$CAUSEWAY_BENCH_CXX" "$@"
EOF
chmod +x "$OUT/bin/cxx-record"

# record_build FAMILY JOBS: an untimed build of the causeway graph through the
# wrapper, kept in its own target directory (it also warms the caches).
record_build() {
    local dir=$OUT/instructions/$1.$2
    mkdir -p "$dir"
    (cd "$OUT/graphs/causeway" && env CARGO_INCREMENTAL=0 CXX="$OUT/bin/cxx-record" \
        CAUSEWAY_BENCH_CXX="$(family_cxx "$1")" CAUSEWAY_BENCH_RECORD="$dir" \
        cargo build -q $(jobs_flag "$2") --target-dir "$dir/target")
}

# count_instructions DIR CMD...: runs CMD under cachegrind (instruction counts
# only, every child process followed); DIR/instructions gets the total when
# CMD succeeds.
count_instructions() {
    local dir=$1
    shift
    if ! valgrind --tool=cachegrind --cache-sim=no --branch-sim=no --trace-children=yes \
        --cachegrind-out-file="$dir/cachegrind.%p" "$@" >/dev/null 2>"$dir/valgrind.log"; then
        log "failed under valgrind: $*; see $dir/valgrind.log"
        return 1
    fi
    awk '/^summary:/ { total += $2 } END { printf "%.0f\n", total }' "$dir"/cachegrind.* \
        >"$dir/instructions"
}

# replay_compiles DIR: runs every recorded compile (`-c`) again under
# cachegrind, all at once, one directory each; DIR/units and
# DIR/instructions get the number of compiles and their total, DIR/flags the
# first one's flags.
replay_compiles() {
    local dir=$1 record index=0 fields
    for record in "$dir"/command.*; do
        mapfile -t -d '' fields <"$record"
        printf '%s\n' "${fields[@]:2}" | grep -qx -- -c || continue
        index=$((index + 1))
        mkdir -p "$dir/compile.$index"
        if ((index == 1)); then
            # The flags alone: no paths, sources or outputs.
            printf '%s\n' "${fields[@]:2}" | grep -- '^-' | grep -v -- '^-[Ico]' | tr '\n' ' ' >"$dir/flags"
        fi
        (cd "${fields[0]}" && count_instructions "$dir/compile.$index" "${fields[@]:1}") &
    done
    echo "$index" >"$dir/units"
    wait
    # A compile that failed under valgrind leaves no count, and so no total.
    (($(compgen -G "$dir/compile.*/instructions" | wc -l) == index)) || return 0
    cat "$dir"/compile.*/instructions | awk '{ s += $1 } END { printf "%.0f\n", s }' \
        >"$dir/instructions"
}

log "recording the engine's compile commands (untimed builds, -j1 and default jobs)"
for family in "${FAMILIES[@]}"; do
    for jobs in j1 jN; do
        record_build "$family" "$jobs"
    done
done
if ((MARGINAL)); then
    (cd "$OUT/graphs/serde_derive_more" && CARGO_INCREMENTAL=0 cargo build -q)
fi

# rotated K ITEMS...: the items starting from the K-th, wrapping around.
rotated() {
    local k=$1
    shift
    local items=("$@")
    k=$((k % ${#items[@]}))
    printf '%s\n' "${items[@]:k}" "${items[@]:0:k}"
}

STACK_BUILDS=(derive_more)
MARGINAL_BUILDS=(serde serde_derive_more)
for family in "${FAMILIES[@]}"; do
    STACK_BUILDS+=("causeway.$family")
    MARGINAL_BUILDS+=("serde_causeway.$family")
done
log "cold builds: $RUNS runs of ${#STACK_BUILDS[@]} stacks$( ((MARGINAL)) &&
    echo " and ${#MARGINAL_BUILDS[@]} serde_derive graphs"), at -j1 and default jobs"
for ((run = 0; run < RUNS; run++)); do
    for jobs in j1 jN; do
        for build in $(rotated "$run" "${STACK_BUILDS[@]}"); do
            cold_build "$build" "$jobs"
        done
        if ((MARGINAL)); then
            for build in $(rotated "$run" "${MARGINAL_BUILDS[@]}"); do
                cold_build "$build" "$jobs"
            done
        fi
    done
    log "  run $((run + 1)) of $RUNS done (load $(cut -d' ' -f1-3 /proc/loadavg))"
done

if ((INSTRUCTIONS)); then
    log "counting the engine compile's instructions (cachegrind, in parallel)"
    for family in "${FAMILIES[@]}"; do
        for jobs in j1 jN; do
            replay_compiles "$OUT/instructions/$family.$jobs" &
        done
    done
    wait
fi
if ((VALGRIND)); then
    log "counting the whole -j1 builds' instructions (cachegrind, in parallel)"
    VALGRIND_BUILDS=("${STACK_BUILDS[@]}")
    ((MARGINAL)) && VALGRIND_BUILDS+=("${MARGINAL_BUILDS[@]}")
    for build in "${VALGRIND_BUILDS[@]}"; do
        dir=$OUT/instructions/stack.$build
        mkdir -p "$dir"
        (cd "$OUT/graphs/${build%%.*}" && count_instructions "$dir" env $(build_env "$build") \
            CARGO_INCREMENTAL=0 cargo build -q -j1 --target-dir "$dir/target") &
    done
    wait
fi

# The check of CHECK_N derives, the flavours alternating run by run.
CHECK_FLAVOURS=(causeway hand derive_more)
if ((CHECK_N > 0)); then
    log "check of $CHECK_N derives: generating (seed $SEED)"
    python3 "$BENCH/gen_crate.py" --n "$CHECK_N" --seed "$SEED" --out "$OUT/check" --expand "$EXPAND"
    for mode in 1 0; do
        log "check of $CHECK_N derives, CARGO_INCREMENTAL=$mode: $RUNS runs"
        for flavour in "${CHECK_FLAVOURS[@]}"; do
            (cd "$OUT/check/$flavour" && CARGO_INCREMENTAL=$mode cargo check -q)
        done
        for ((run = 0; run < RUNS; run++)); do
            for flavour in $(rotated "$run" "${CHECK_FLAVOURS[@]}"); do
                (cd "$OUT/check/$flavour" &&
                    check_once "$RESULTS/check$mode.$flavour" CARGO_INCREMENTAL="$mode")
            done
        done
    done
fi

# The report.

# paired OP FILE_A FILE_B: per run, A - B (OP diff) or A / B (OP ratio), both
# columns (wall, cpu).
paired() {
    paste -d' ' "$2" "$3" | awk -v op="$1" '{
        if (op == "diff") printf "%.3f %.3f\n", $1 - $3, $2 - $4
        else printf "%s %s\n", ($3 ? $1 / $3 : "nan"), ($4 ? $2 / $4 : "nan")
    }'
}
# paired_ratio FILE_A FILE_B COLUMN: the median of the per-run ratios.
paired_ratio() {
    local tmp
    tmp=$(mktemp)
    paired ratio "$1" "$2" >"$tmp"
    awk -v m="$(median "$tmp" "$3")" 'BEGIN { if (m == "nan") print "-"; else printf "%.2f", m }'
    rm -f "$tmp"
}
# giga N: N instructions in G ("-" for nan).
giga() { awk -v n="$1" 'BEGIN { if (n == "nan") print "-"; else printf "%.2f G", n / 1e9 }'; }
# instructions DIR: the count in DIR, in G ("-" without one).
instructions() { giga "$(cat "$1/instructions" 2>/dev/null || echo nan)"; }
# count BUILD: the whole -j1 build's instruction count ("nan" without one).
count() { cat "$OUT/instructions/stack.$1/instructions" 2>/dev/null || echo nan; }
# added BUILD: the instructions BUILD's graph adds to serde_derive's alone.
added() {
    awk -v a="$(count "$1")" -v b="$(count serde)" \
        'BEGIN { if (a == "nan" || b == "nan") print "nan"; else printf "%.0f\n", a - b }'
}

if ((MARGINAL)); then
    for jobs in j1 jN; do
        for build in "${MARGINAL_BUILDS[@]:1}"; do
            paired diff "$RESULTS/$build.$jobs" "$RESULTS/serde.$jobs" >"$RESULTS/marginal.$build.$jobs"
        done
    done
fi

locked_version() {
    awk -v name="$1" '$1 == "name" && $3 == "\"" name "\"" { getline; gsub("\"", "", $3); print $3; exit }' \
        "$OUT/graphs/$2/Cargo.lock"
}
# The commit, and the top-level paths with uncommitted changes, if any.
tree=$(git -C "$ROOT" rev-parse --short HEAD)
changed=$(git -C "$ROOT" status --porcelain --untracked-files=no | cut -c4- | cut -d/ -f1 | sort -u | tr '\n' ' ')
[[ -z $changed ]] || tree="$tree (uncommitted changes in ${changed% })"
load=$(sort -g "$RESULTS/load" | awk '{ v[NR] = $1 } END { printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR] }')

{
    echo
    echo "causeway $VERSION packaged from $tree; derive_more $(locked_version derive_more derive_more)," \
        "syn $(locked_version syn derive_more)$( ((MARGINAL)) &&
            echo ", serde_derive $(locked_version serde_derive serde)")"
    echo "$(rustc --version); $(c++ --version | head -1); $(clang++ --version | head -1)"
    echo "$(nproc) cores; load average (1 min) before each timed build: min / median / max = $load"
    echo "$RUNS runs per figure, builds alternating; medians in seconds; CPU = user+sys of cargo and all it ran"
    echo "ratio = causeway / derive_more of the medians; paired = median of the per-run ratios"
    echo
    header="%-22s %12s"
    for family in "${FAMILIES[@]}"; do
        header+=" %16s %7s %7s"
    done
    labels=()
    for family in "${FAMILIES[@]}"; do
        labels+=("causeway $(family_label "$family")" ratio paired)
    done
    # figure_rows TITLE BASE BASE_LABEL [PREFIX]: one table of the results
    # PREFIX.BASE against PREFIX.causeway.FAMILY, at -j1 and default jobs.
    figure_rows() {
        local key jobs column family value base
        echo "$1"
        # shellcheck disable=SC2059 # the format is built above
        printf "$header\n" "" "$3" "${labels[@]}"
        for jobs in j1 jN; do
            for column in 2 1; do
                base=${4:-}$2.$jobs
                printf '%-22s %12s' "$([[ $jobs == j1 ]] && echo "-j1" || echo "default jobs")" \
                    "$(median "$RESULTS/$base" "$column")"
                for family in "${FAMILIES[@]}"; do
                    key=${4:-}causeway.$family.$jobs
                    value=$(median "$RESULTS/$key" "$column")
                    printf ' %16s %7s %7s' "$value" "$(ratio "$value" "$(median "$RESULTS/$base" "$column")")" \
                        "$(paired_ratio "$RESULTS/$key" "$RESULTS/$base" "$column")"
                done
                printf '  %s\n' "$([[ $column == 2 ]] && echo CPU || echo wall)"
            done
        done
        echo
    }
    figure_rows "cold build of the derive stack" derive_more derive_more
    if ((MARGINAL)); then
        printf '%-22s %12s %12s\n' "serde_derive alone" CPU wall
        for jobs in j1 jN; do
            printf '%-22s %12s %12s\n' "$([[ $jobs == j1 ]] && echo "-j1" || echo "default jobs")" \
                "$(median "$RESULTS/serde.$jobs" 2)" "$(median "$RESULTS/serde.$jobs" 1)"
        done
        echo
        # The marginal files are named marginal.serde_causeway.FAMILY.JOBS.
        figure_rows "marginal cost beside serde_derive (its graph with the stack, minus without)" \
            derive_more "+derive_more" marginal.serde_
    fi
    if ((INSTRUCTIONS)); then
        echo "engine compile, instructions (cachegrind; the build script's compiler commands, run again)"
        printf '%-22s %6s %14s  %s\n' "" units instructions flags
        for family in "${FAMILIES[@]}"; do
            for jobs in j1 jN; do
                dir=$OUT/instructions/$family.$jobs
                printf '%-22s %6s %14s  %s\n' "$(family_label "$family") $([[ $jobs == j1 ]] && echo "-j1" || echo "default jobs")" \
                    "$(cat "$dir/units")" "$(instructions "$dir")" "$(cat "$dir/flags" 2>/dev/null)"
            done
        done
        echo
    fi
    if ((VALGRIND)); then
        echo "whole stack build -j1, instructions (cachegrind; cargo and all it ran)"
        base=$OUT/instructions/stack.derive_more
        printf '%-22s %14s\n' derive_more "$(instructions "$base")"
        for family in "${FAMILIES[@]}"; do
            dir=$OUT/instructions/stack.causeway.$family
            printf '%-22s %14s  ratio %s\n' "causeway $(family_label "$family")" "$(instructions "$dir")" \
                "$(ratio "$(count "causeway.$family")" "$(count derive_more)")"
        done
        echo
        if ((MARGINAL)); then
            echo "marginal cost beside serde_derive -j1, instructions (its graph with the stack, minus without)"
            printf '%-22s %14s\n' "serde_derive alone" "$(instructions "$OUT/instructions/stack.serde")"
            printf '%-22s %14s\n' "+derive_more" "$(giga "$(added serde_derive_more)")"
            for family in "${FAMILIES[@]}"; do
                printf '%-22s %14s  ratio %s\n' "+causeway $(family_label "$family")" \
                    "$(giga "$(added "serde_causeway.$family")")" \
                    "$(ratio "$(added "serde_causeway.$family")" "$(added serde_derive_more)")"
            done
            echo
        fi
    fi
    if ((CHECK_N > 0)); then
        declare -A V
        echo "check of $CHECK_N derives (touch src/lib.rs, cargo check; the stack built)"
        printf '%-22s %12s %12s %12s %14s %14s\n' "" causeway hand derive_more causeway/hand causeway/dm
        for mode in 1 0; do
            for column in 2 1; do
                for flavour in "${CHECK_FLAVOURS[@]}"; do
                    V[$flavour]=$(median "$RESULTS/check$mode.$flavour" "$column")
                done
                printf '%-22s %12s %12s %12s %14s %14s  %s\n' \
                    "$([[ $mode == 1 ]] && echo incremental || echo CARGO_INCREMENTAL=0)" \
                    "${V[causeway]}" "${V[hand]}" "${V[derive_more]}" \
                    "$(ratio "${V[causeway]}" "${V[hand]}")" "$(ratio "${V[causeway]}" "${V[derive_more]}")" \
                    "$([[ $column == 2 ]] && echo CPU || echo wall)"
            done
        done
        echo
    fi
    echo "raw runs: $RESULTS"
} | tee "$OUT/report.txt"
