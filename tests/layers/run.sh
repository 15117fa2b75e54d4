#!/usr/bin/env bash
# The engine's layers include only downwards:
#   base < token < lex < parse < syntax < quote < derive < capi
# A file under src/LAYER/ includes ("layer/file.h") its own layer and those
# below it; the public C header (causeway/engine.h) counts as capi's. Of the
# standard headers (<...>) the engine includes only the C library's that it
# uses, <new> and <initializer_list>: its containers are its own (base/). The
# header itself includes nothing of the engine. The tool includes any layer
# and the headers beside it, and nothing else; the engine never includes it.
# Each offending include is printed as FILE:LINE.
#
# Then the check is run on a copy of the tree with a bad include injected in
# each of those places, and must find every one of them.
set -euo pipefail
cd "$(dirname "$0")/../.."

# check ROOT: the include rules over the C++ files below ROOT.
check() {
    local root=$1
    (cd "$root" && find src include tools -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.def' \) |
        LC_ALL=C sort | xargs awk '
        BEGIN {
            n = split("base token lex parse syntax quote derive capi", layers, " ")
            for (i = 1; i <= n; i++) rank[layers[i]] = i
            rank["causeway"] = rank["capi"]
            bad = 0
        }
        function offence(why) {
            printf "%s:%d: #include \"%s\": %s\n", FILENAME, FNR, path, why
            bad = 1
        }
        # The standard headers that the engine may include.
        BEGIN {
            n = split("cstddef cstdint cstdio cstdlib cstring initializer_list new", allowed, " ")
            for (i = 1; i <= n; i++) standard[allowed[i]] = 1
        }
        FNR == 1 {
            split(FILENAME, parts, "/")
            area = parts[1]
            own = parts[2]
            dir = FILENAME
            sub(/\/[^\/]*$/, "", dir)
            if (area == "src" && !(own in rank)) {
                printf "%s: src/%s is not an engine layer\n", FILENAME, own
                bad = 1
            }
        }
        /^[ \t]*#[ \t]*include[ \t]*</ && area == "src" {
            path = $0
            sub(/^[^<]*</, "", path)
            sub(/>.*$/, "", path)
            if (!(path in standard)) {
                printf "%s:%d: #include <%s>: the engine includes no standard header but %s\n",
                    FILENAME, FNR, path, "<cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <initializer_list> <new>"
                bad = 1
            }
        }
        /^[ \t]*#[ \t]*include[ \t]*"/ {
            path = $0
            sub(/^[^"]*"/, "", path)
            sub(/".*$/, "", path)
            top = index(path, "/") ? substr(path, 1, index(path, "/") - 1) : ""
            if (area == "src" && (own in rank)) {
                if (!(top in rank)) {
                    offence("the engine includes only its layers and causeway/engine.h")
                } else if (rank[top] > rank[own]) {
                    offence((top == "causeway" ? "capi (the public header)" : top) " is above " own)
                }
            } else if (area == "include" && top != "causeway") {
                offence("the public header includes nothing of the engine")
            } else if (area == "tools" && !(top in rank)) {
                beside = dir "/" path
                if (top != "" || (getline line < beside) < 0) {
                    offence("the tool includes engine layers and its own headers only")
                }
                close(beside)
            }
        }
        END { exit bad }')
}

check . || exit 1

# A copy with one bad include per rule, each on the file's first line.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r src include tools "$scratch"
injected=(
    'src/token/token.h|#include "derive/lib.h"'
    'src/parse/cursor.cpp|#include "causeway/engine.h"'
    'src/base/check.h|#include "items.h"'
    'src/derive/lib.cpp|#include "tools/causeway-expand/items.h"'
    'include/causeway/engine.h|#include "base/check.h"'
    'tools/causeway-expand/main.cpp|#include "tests/unit/item_fixture.h"'
    'tools/causeway-expand/print.cpp|#include "missing.h"'
    'src/base/vec.h|#include <vector>'
    'src/syntax/ty.h|#include <string_view>'
    'src/capi/engine.cpp|#include <stdexcept>'
)
for entry in "${injected[@]}"; do
    file=${entry%%|*}
    sed -i "1i ${entry#*|}" "$scratch/$file"
done
report=$(check "$scratch") && {
    echo "FAIL: the layering check passed a tree with bad includes"
    exit 1
}
missed=0
for entry in "${injected[@]}"; do
    if ! grep -qF "${entry%%|*}:1: ${entry#*|}:" <<<"$report"; then
        echo "FAIL: the layering check missed ${entry%%|*}:1: ${entry#*|}"
        missed=1
    fi
done
if ((missed)); then
    echo "$report"
    exit 1
fi
echo "ok: includes follow the layers"
