#!/usr/bin/env bash
# Compile-time comparison of three flavours of the same N error types:
# causeway's derive, the derive's expansion written out by hand, and
# derive_more 0.99. Builds all three side by side, each in its own directory
# under bench/out/ with its own target directory, and prints:
#
#   stack   cold build of the derive stack alone, from an empty target
#           directory (CPU = user+sys seconds, and wall seconds): with
#           cargo's default jobs, with -j1, and for causeway with
#           CXX=clang++ (against the others' default builds)
#   check   `cargo check` of the user crate with the stack already built:
#           touch src/lib.rs, check again; median of RUNS runs, both with
#           cargo's default incremental mode and with CARGO_INCREMENTAL=0
#   expand  `expand_crate` from nightly's `-Z time-passes` on the user crate
#           (median of TP_RUNS runs)
#
# Usage: bench/compare.sh [N]        (default N=1000)
# Environment:
#   RUNS=5          check runs per flavour and mode
#   STACK_RUNS=3    cold stack builds per flavour
#   TP_RUNS=3       time-passes runs per flavour (0 skips the nightly part)
#   SEED=1          generator seed
#   VERIFY=1        build and run each flavour's examples/display.rs and
#                   compare the outputs (0 skips)
#   CAUSEWAY_EXPAND path to causeway-expand (default: build/release's, built
#                   with the release preset if missing)
set -euo pipefail

N=${1:-1000}
RUNS=${RUNS:-5}
STACK_RUNS=${STACK_RUNS:-3}
TP_RUNS=${TP_RUNS:-3}
SEED=${SEED:-1}
VERIFY=${VERIFY:-1}

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"
OUT=$BENCH/out
FLAVOURS=(causeway hand derive_more)

require_debian_crate 'derive_more-0.99*' librust-derive-more-dev
find_expand
NIGHTLY=0
if ((TP_RUNS > 0)) && rustc +nightly --version >/dev/null 2>&1; then
    NIGHTLY=1
elif ((TP_RUNS > 0)); then
    log "no nightly toolchain: skipping -Z time-passes"
fi

log "generating N=$N types (seed $SEED)"
python3 "$BENCH/gen_crate.py" --n "$N" --seed "$SEED" --out "$OUT" --expand "$EXPAND"

# The package at the root of each flavour's derive stack.
stack_package() {
    case $1 in
    causeway) echo causeway ;;   # causeway-derive (C++ engine) and the runtime
    hand) echo causeway ;;       # the local copy of the runtime's __private module
    derive_more) echo derive_more ;; # derive_more, syn, quote, proc-macro2, unicode-ident
    esac
}

RESULTS=$OUT/results
rm -rf "$RESULTS"
mkdir -p "$RESULTS"

for flavour in "${FLAVOURS[@]}"; do
    dir=$OUT/$flavour
    stack=$(stack_package "$flavour")
    cd "$dir"
    rm -rf target target-nightly
    log "$flavour: cold build of the derive stack (-p $stack), $STACK_RUNS runs each" \
        "with cargo's default jobs, with -j1$([[ $flavour == causeway ]] && echo ", with CXX=clang++")"
    for ((run = 0; run < STACK_RUNS; run++)); do
        rm -rf target
        timed "$RESULTS/$flavour.stack" cargo build -q -p "$stack"
        rm -rf target
        timed "$RESULTS/$flavour.stack_j1" cargo build -q -j1 -p "$stack"
        if [[ $flavour == causeway ]]; then
            rm -rf target
            timed "$RESULTS/$flavour.stack_clang" env CXX=clang++ cargo build -q -p "$stack"
        fi
    done

    log "$flavour: cargo check, $RUNS runs incremental and $RUNS runs CARGO_INCREMENTAL=0"
    cargo check -q
    check_runs "$RESULTS/$flavour.check" CARGO_INCREMENTAL=1
    CARGO_INCREMENTAL=0 cargo check -q
    check_runs "$RESULTS/$flavour.check0" CARGO_INCREMENTAL=0

    if ((NIGHTLY)); then
        log "$flavour: -Z time-passes, $TP_RUNS runs"
        export CARGO_TARGET_DIR=$dir/target-nightly
        if [[ $flavour == derive_more ]]; then
            # proc-macro2 1.0.47 turns on a nightly feature that today's
            # nightly no longer has; refusing it keeps it on the stable API.
            export RUSTFLAGS=-Zallow-features=proc_macro_span
        fi
        cargo +nightly build -q -p "$stack"
        # The first compile of the crate fills its incremental cache: not timed.
        cargo +nightly rustc -q --lib --profile=check
        for ((run = 0; run < TP_RUNS; run++)); do
            touch src/lib.rs
            cargo +nightly rustc -q --lib --profile=check -- -Z time-passes 2>&1 |
                awk '/\texpand_crate$/ { e = $2 } /\ttotal$/ { t = $2 } END {
                    gsub(";", "", e); gsub(";", "", t); print e, t }' >>"$RESULTS/$flavour.passes"
        done
        unset CARGO_TARGET_DIR RUSTFLAGS
    fi
done

if ((VERIFY)); then
    log "verifying: every flavour builds and runs examples/display.rs"
    for flavour in "${FLAVOURS[@]}"; do
        (cd "$OUT/$flavour" && cargo run -q --example display >"$RESULTS/$flavour.display")
    done
    # The pasted expansion must behave exactly as the derive; derive_more must
    # print the same Display text (its transparent forwarding reports the inner
    # error itself as the source, so source chains may differ).
    cmp -s "$RESULTS/causeway.display" "$RESULTS/hand.display" ||
        { log "FAIL: causeway and hand-written outputs differ"; exit 1; }
    cmp -s <(grep -v '^  caused by' "$RESULTS/causeway.display") \
        <(grep -v '^  caused by' "$RESULTS/derive_more.display") ||
        { log "FAIL: causeway and derive_more Display texts differ"; exit 1; }
    log "ok: $(grep -vc '^  caused by' "$RESULTS/causeway.display") Display texts agree"
fi

# The report.
declare -A V
for flavour in "${FLAVOURS[@]}"; do
    for stack in stack stack_j1 stack_clang; do
        V[$flavour.$stack.wall]=$(median "$RESULTS/$flavour.$stack" 1)
        V[$flavour.$stack.cpu]=$(median "$RESULTS/$flavour.$stack" 2)
    done
    V[$flavour.check.wall]=$(median "$RESULTS/$flavour.check" 1)
    V[$flavour.check.cpu]=$(median "$RESULTS/$flavour.check" 2)
    V[$flavour.check0.wall]=$(median "$RESULTS/$flavour.check0" 1)
    V[$flavour.check0.cpu]=$(median "$RESULTS/$flavour.check0" 2)
    if ((NIGHTLY)); then
        V[$flavour.expand]=$(median "$RESULTS/$flavour.passes" 1)
        V[$flavour.total]=$(median "$RESULTS/$flavour.passes" 2)
    else
        V[$flavour.expand]=nan
        V[$flavour.total]=nan
    fi
    V[$flavour.lines]=$(wc -l <"$OUT/$flavour/src/lib.rs")
done


echo
echo "N=$N types (seed $SEED); $(nproc) cores; $(rustc --version)"
echo "medians in seconds; CPU = user+sys"
echo
printf '%-34s %12s %12s %12s\n' "" causeway hand derive_more
row() {
    printf '%-34s %12s %12s %12s\n' "$1" "${V[causeway.$2]}" "${V[hand.$2]}" "${V[derive_more.$2]}"
}
row "lib.rs lines" lines
row "stack cold build, CPU" stack.cpu
row "stack cold build, wall" stack.wall
row "stack cold build -j1, CPU" stack_j1.cpu
row "stack cold build -j1, wall" stack_j1.wall
row "stack cold build clang++, CPU" stack_clang.cpu
row "stack cold build clang++, wall" stack_clang.wall
row "check (incremental), wall" check.wall
row "check (incremental), CPU" check.cpu
row "check (CARGO_INCREMENTAL=0), wall" check0.wall
row "check (CARGO_INCREMENTAL=0), CPU" check0.cpu
row "expand_crate (nightly)" expand
row "time-passes total (nightly)" total
echo
printf '%-34s %18s %18s %18s\n' ratios causeway/hand causeway/derive_more hand/derive_more
for key in stack.cpu stack.wall stack_j1.cpu stack_j1.wall stack_clang.cpu stack_clang.wall \
    check.wall check.cpu check0.wall check0.cpu expand total; do
    # causeway built with clang stands against the others' default builds.
    other=$key
    [[ $key == stack_clang.* ]] && other=stack.${key#stack_clang.}
    printf '%-34s %18s %18s %18s\n' "$key" \
        "$(ratio "${V[causeway.$key]}" "${V[hand.$other]}")" \
        "$(ratio "${V[causeway.$key]}" "${V[derive_more.$other]}")" \
        "$(ratio "${V[hand.$key]}" "${V[derive_more.$key]}")"
done
echo
echo "raw runs: $RESULTS"
