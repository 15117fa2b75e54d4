#!/usr/bin/env bash
# Golden tests of causeway-expand.
#
# For every NAME.rs here, runs `$CAUSEWAY_EXPAND NAME.rs` and compares:
#   NAME.out  with stdout, token by token (both sides are lexed and printed
#             again by `causeway-expand --tokens`, so layout does not matter);
#   NAME.err  with stderr, exactly; the tool must then exit with status 1
#             (without NAME.err it must exit 0 and print nothing to stderr).
# Every line of messages.txt (when present) must appear as a diagnostic in
# some NAME.err, so that every message of the derive is seen at least once;
# and every message written in src/derive/*.cpp must be a line of
# messages.txt, so that a new message cannot be left out of the list.
#
#   run.sh            compare, print a diff for each failure, exit 1 on any
#   run.sh --update   rewrite NAME.out / NAME.err from the current output
set -uo pipefail

# shellcheck source=tests/golden/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Diagnostics name the file as given, so run from here with bare names.
cd "$here" || exit 2
shopt -s nullglob

failures=0
fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}

# Prints a file's tokens in the tool's layout; a text that does not lex is
# a failure of its own.
tokens_of() {
    "$expand" --tokens "$1" 2>&1
}

cases=0
for rs in *.rs; do
    name="${rs%.rs}"
    cases=$((cases + 1))
    "$expand" "$rs" >"$tmp/stdout" 2>"$tmp/stderr"
    status=$?

    if ((update)); then
        if ((status == 0)); then
            cp "$tmp/stdout" "$name.out"
            rm -f "$name.err"
        else
            cp "$tmp/stderr" "$name.err"
            if [[ -f "$name.out" ]]; then
                cp "$tmp/stdout" "$name.out"
            fi
        fi
        echo "updated $name (exit $status)"
        continue
    fi

    if [[ ! -f "$name.out" && ! -f "$name.err" ]]; then
        fail "$name" "neither $name.out nor $name.err exists (run.sh --update writes them)"
        continue
    fi

    expected_status=0
    if [[ -f "$name.err" ]]; then
        expected_status=1
    fi
    if ((status != expected_status)); then
        fail "$name" "exit status $status, expected $expected_status"
        sed 's/^/    /' "$tmp/stderr"
    fi

    if [[ -f "$name.out" ]]; then
        if ! tokens_of "$tmp/stdout" >"$tmp/actual.tokens"; then
            fail "$name" "the tool's output does not lex"
            sed 's/^/    /' "$tmp/actual.tokens"
        elif ! tokens_of "$name.out" >"$tmp/expected.tokens"; then
            fail "$name" "$name.out does not lex"
            sed 's/^/    /' "$tmp/expected.tokens"
        elif ! diff -u --label "$name.out" --label "$name (actual)" \
            "$tmp/expected.tokens" "$tmp/actual.tokens"; then
            fail "$name" "stdout differs from $name.out"
        fi
    fi

    if [[ -f "$name.err" ]]; then
        if ! diff -u --label "$name.err" --label "$name (actual stderr)" \
            "$name.err" "$tmp/stderr"; then
            fail "$name" "stderr differs from $name.err"
        fi
    elif [[ -s "$tmp/stderr" ]]; then
        fail "$name" "unexpected diagnostics (no $name.err)"
        sed 's/^/    /' "$tmp/stderr"
    fi
done

if ((update)); then
    exit 0
fi

if [[ -f messages.txt ]]; then
    err_files=(*.err)
    while IFS= read -r message || [[ -n "$message" ]]; do
        if [[ -z "$message" ]]; then
            continue
        fi
        if ((${#err_files[@]} == 0)) || ! grep -qF -- "error: $message" "${err_files[@]}"; then
            fail "messages.txt" "no golden .err shows: $message"
        fi
    done <messages.txt
fi

# The message literals of the derive's source: ordinary string literals
# (adjacent ones joined, raw template strings and comments left out) that
# hold a space and a word. `unsupported expression` is scan_expr's refusal,
# on which the format arguments fall back to the plain scan: no user sees it.
derive_messages() {
    perl -0777 -ne '
        s/R"(\w*)\(.*?\)\1"//gs;
        s{//[^\n]*}{}g;
        s/"\s*\n\s*"//g;
        while (/(?<![\w)])"((?:[^"\\\n]|\\.)*)"/g) {
            my $text = $1;
            $text =~ s/\\"/"/g;
            print "$text\n" if $text =~ / / && $text =~ /[a-z]{2}/;
        }' "$here"/../../src/derive/*.cpp | sort -u | grep -vxF 'unsupported expression'
}
if [[ -f messages.txt ]]; then
    while IFS= read -r message; do
        if ! grep -qxF -- "$message" messages.txt; then
            fail "messages.txt" "a message of src/derive is not listed: $message"
        fi
    done < <(derive_messages)
fi

if ((failures > 0)); then
    echo "$failures golden failure(s) in $cases case(s)"
    exit 1
fi
echo "all $cases golden case(s) passed"
