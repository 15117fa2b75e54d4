#!/usr/bin/env bash
# How long `causeway-expand --crate` takes over a crate of N derived items in
# about F files, against references run in the same session over the same
# files: `causeway-expand --tokens` (read, lex and print every file, no
# derive) and `cat` (read every file).
#
# The crate is the causeway flavour of gen_crate.py's types, dealt out to
# F/10 directories of 9 files each under their `mod.rs`, beside a `lib.rs`
# that declares the directories: every way of reaching a module file but
# `#[path]`.
#
# Usage: bench/tool_crate.sh [N] [F]       (default N=1000 items, F=100 files)
# Environment:
#   RUNS=11          timed runs of each command; the median is reported
#   SEED=1           generator seed
#   CAUSEWAY_EXPAND  path to causeway-expand (default: build/release's, built
#                    with the release preset if missing)
set -euo pipefail

N=${1:-1000}
F=${2:-100}
RUNS=${RUNS:-11}
SEED=${SEED:-1}

BENCH=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$BENCH")
OUT=$BENCH/out/tool_crate
EXPAND=${CAUSEWAY_EXPAND:-$ROOT/build/release/causeway-expand}
if [[ ! -x $EXPAND ]]; then
    echo "== building causeway-expand (release preset)" >&2
    (cd "$ROOT" && cmake --preset release >/dev/null &&
        cmake --build --preset release --target causeway-expand >/dev/null)
fi

rm -rf "$OUT"
python3 - "$BENCH" "$OUT" "$N" "$F" "$SEED" <<'PY'
import os, sys
bench, out, n, files, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
sys.path.insert(0, bench)
from gen_crate import Generator, render_item

items = Generator(n, seed).generate()
dirs = max(1, files // 10)
parts = [(d, p) for d in range(dirs) for p in range(9)]
def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
# Every directory's mod.rs holds items too, so items spread over all files.
slots = [("mod", d) for d in range(dirs)] + parts
chunks = {slot: [] for slot in slots}
for i, item in enumerate(items):
    chunks[slots[i % len(slots)]].append(render_item(item, "causeway"))
src = os.path.join(out, "src")
write(os.path.join(src, "lib.rs"), "".join(f"mod area{d};\n" for d in range(dirs)))
for d in range(dirs):
    decls = "".join(f"mod part{p};\n" for p in range(9))
    write(os.path.join(src, f"area{d}", "mod.rs"),
          decls + "use causeway::Error;\n\n" + "\n".join(chunks[("mod", d)]))
    for p in range(9):
        write(os.path.join(src, f"area{d}", f"part{p}.rs"),
              "use causeway::Error;\n\n" + "\n".join(chunks[(d, p)]))
PY

cd "$OUT"
mapfile -t FILES < <(find src -name '*.rs' | LC_ALL=C sort)
items=$("$EXPAND" --crate src/lib.rs | grep -c '^// ' || true)
echo "crate: ${#FILES[@]} files, $items derived items (asked for $N)"

# The median wall time of RUNS runs of a command, in milliseconds.
median_ms() {
    local times=() start end
    for ((r = 0; r < RUNS; r++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk -v n="$RUNS" 'NR == int((n + 1) / 2) { printf "%.1f", $1 / 1000 }'
}

expand_ms=$(median_ms "$EXPAND" --crate src/lib.rs)
tokens_ms=$(median_ms "$EXPAND" --tokens "${FILES[@]}")
cat_ms=$(median_ms cat "${FILES[@]}")
# The ratio is the crate expansion's time over each command's.
printf '%-36s %9s %9s\n' "command (median of $RUNS)" "ms" "crate/it"
printf '%-36s %9s %9s\n' "causeway-expand --crate src/lib.rs" "$expand_ms" "1.00"
awk -v e="$expand_ms" -v t="$tokens_ms" -v c="$cat_ms" 'BEGIN {
    printf "%-36s %9.1f %9.2f\n", "causeway-expand --tokens FILES", t, e / t
    printf "%-36s %9.1f %9.2f\n", "cat FILES", c, e / c
}'
