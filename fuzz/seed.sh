#!/usr/bin/env bash
# Seeds the fuzz corpora from the test cases: every item that derives
# `Error` in tests/golden/*.rs and crates/causeway/tests/**/*.rs becomes a
# seed of each target (its text for lex_derive_fuzz, its token records for
# capi_fuzz), and each whole file a seed of lex_derive_fuzz. The corpora, fuzz/corpus-<target>/, are not tracked;
# seeding again overwrites the seeds and keeps what fuzzing added.
#
#   fuzz/seed.sh [BUILD_DIR]    BUILD_DIR holds fuzz/seed_corpus (default build/fuzz)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/fuzz}"
seeder="$build/fuzz/seed_corpus"
if [[ ! -x "$seeder" ]]; then
    echo "seed.sh: $seeder is missing; build the fuzz preset first" >&2
    exit 2
fi

lex_corpus="$root/fuzz/corpus-lex_derive_fuzz"
capi_corpus="$root/fuzz/corpus-capi_fuzz"
mkdir -p "$lex_corpus" "$capi_corpus"

cd "$root"
mapfile -t sources < <(find tests/golden crates/causeway/tests -name '*.rs' | sort)
"$seeder" "$lex_corpus" "$capi_corpus" "${sources[@]}"
for file in "${sources[@]}"; do
    cp "$file" "$lex_corpus/file_${file//\//_}"
done
