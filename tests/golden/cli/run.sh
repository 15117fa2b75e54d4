#!/usr/bin/env bash
# Golden tests of causeway-expand's command line: its modes, flags, inputs
# that cannot be read and the module walk of `--crate` over crate/.
#
# Each case runs the tool once and compares a transcript of the run (the
# command, stdout, stderr and exit status) with expected/NAME.txt, exactly.
# The runs start in this directory with relative paths, as diagnostics and
# headers name files as given; cases that need a FIFO or an unreadable file
# make them in a temporary directory and run there.
#
#   run.sh            compare, print a diff for each failure, exit 1 on any
#   run.sh --update   rewrite expected/NAME.txt from the current runs
set -uo pipefail

# shellcheck source=tests/golden/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
# Colour is decided by the flag alone in these runs: stderr is a file, and an
# inherited NO_COLOR must not matter.
unset NO_COLOR

failures=0
cases=0

# check NAME [ARG...]: runs the tool with ARGs in the current directory, with
# stdin from $STDIN (default /dev/null), through the command in $AS_USER
# (default none) and under an address-space limit of $MEMORY_KB (default
# none), and compares or updates NAME.txt. A hang is a failure, not a stuck
# test run.
check() {
    local name="$1"
    shift
    local expected="$here/expected/$name.txt"
    cases=$((cases + 1))
    (
        if [[ -n "${MEMORY_KB:-}" ]]; then
            ulimit -v "$MEMORY_KB"
        fi
        # shellcheck disable=SC2086 # AS_USER is a command and its words.
        exec timeout 20 ${AS_USER:-} "$expand" "$@"
    ) <"${STDIN:-/dev/null}" >"$tmp/stdout" 2>"$tmp/stderr"
    local status=$?
    {
        echo "\$ causeway-expand $*${STDIN:+ < $STDIN}"
        echo "--- stdout"
        cat "$tmp/stdout"
        echo "--- stderr"
        cat "$tmp/stderr"
        echo "--- exit $status"
    } >"$tmp/transcript"
    if ((update)); then
        cp "$tmp/transcript" "$expected"
        echo "updated $name (exit $status)"
        return
    fi
    if [[ ! -f "$expected" ]]; then
        echo "FAIL $name: expected/$name.txt does not exist (run.sh --update writes it)"
        failures=$((failures + 1))
        return
    fi
    if ! diff -u --label "expected/$name.txt" --label "$name (actual)" "$expected" \
        "$tmp/transcript"; then
        echo "FAIL $name"
        failures=$((failures + 1))
    fi
}

cd "$here" || exit 2

# The conventions of a command line.
check help --help
check version --version
check unknown_option --frob inputs/clean.rs

# Inputs that cannot be read are one message and exit status 2; so is
# source that does not lex.
check directory crate
check missing_file no/such/file.rs
check not_utf8 inputs/not_utf8.rs
check lex_error inputs/unclosed.rs
# Items before the fault are not expanded either.
check late_lex_error inputs/late_lex_error.rs

# Several inputs in order, stdin among them, with a header before each item;
# an unreadable one does not stop the others.
STDIN=inputs/refused.rs check several inputs/clean.rs no_such.rs - inputs/inline.rs
STDIN=inputs/clean.rs check stdin -
check tokens --tokens inputs/clean.rs inputs/inline.rs
check item_in_file --item outer::inner::Deep inputs/inline.rs

# A crate: modules in declaration order, `#[path]` files and their
# children, inline modules with file children, a `#[path]` cycle and a
# missing module file (warnings), a refused item.
check crate --crate crate/src/lib.rs
check crate_directory_items --crate crate --item ConfigError \
    --item net::tls::BadCertificate --item crate::NotReady
check item_not_found --crate crate --item Nowhere
check colour --color=always --crate crate/src/lib.rs --item special::Refused

# A FIFO is read to its end, whenever its writer closes it: after writing
# an item, or at once (an empty input, which holds no item).
cd "$tmp" || exit 2
mkfifo pipe.rs
cat "$here/inputs/clean.rs" >pipe.rs &
check fifo pipe.rs
wait
: >pipe.rs &
check fifo_closed_at_once pipe.rs
wait

# Fifteen files, each the module of two declarations in the one before it,
# make 2^15 modules: the walk stops at its limit instead of running on.
for ((k = 0; k < 15; k++)); do
    printf '#[path = "f%d.rs"]\nmod a;\n#[path = "f%d.rs"]\nmod b;\n' $((k + 1)) $((k + 1)) >"f$k.rs"
done
: >f15.rs
check module_limit --crate f0.rs

# A long line shows as a window around the span, with `...` where it is
# cut; long indentation is cut too, and a span longer than two windows shows
# its two ends. Control characters show as their pictures, a tab as four
# spaces, a text direction control as U+FFFD and a zero-width joiner not at
# all.
x300=$(printf '%300s' '' | tr ' ' x)
{
    printf 'const A: &str = "%s"; #[derive(Error)] union Middle { a: u8 } const B: &str = "%s";\n' \
        "$x300" "$x300"
    printf '%40s#[derive(Error)] union Indented { a: u8 }\n' ''
    printf '#[derive(Error)] union Long { a: u8, /* %s */ }\n' "$x300"
} >long_lines.rs
check long_lines long_lines.rs
printf '/* \0 \r \x1b \x7f \t \xe2\x80\xae \xe2\x80\x8d */ #[derive(Error)] union Control { a: u8 }\n' \
    >control.rs
check control_characters control.rs

# Memory that runs out in the engine is one message and an abort, as a Rust
# allocation that fails: one item of two million variants needs far more
# than 200 MB. A build that cannot even start
# under the limit (the address sanitizer reserves terabytes) skips the case;
# `&& true` keeps the probe's subshell from turning into the tool, so that
# the shell reports its abort into /dev/null.
if (ulimit -v 200000 && "$expand" --version && true) >/dev/null 2>&1; then
    {
        echo '#[derive(Error)]'
        echo 'enum Huge {'
        yes '#[error("{0}")] V(u8),' | head -n 2000000
        echo '}'
    } >huge.rs
    MEMORY_KB=200000 check out_of_memory huge.rs
    rm huge.rs
else
    echo "skip out_of_memory: causeway-expand does not start under a 200 MB address limit"
fi

# A file without read permission. Root reads it all the same, so root runs
# this case as nobody.
chmod 755 "$tmp"
cp "$here/inputs/clean.rs" locked.rs
chmod 000 locked.rs
if [[ ! -r locked.rs ]]; then
    check permission_denied locked.rs
elif command -v setpriv >/dev/null && ((EUID == 0)); then
    AS_USER="setpriv --reuid=65534 --regid=65534 --clear-groups" check permission_denied locked.rs
else
    echo "skip permission_denied: this user reads a file of mode 000 and cannot become another"
fi
cd "$here" || exit 2

if ((update)); then
    exit 0
fi
if ((failures > 0)); then
    echo "$failures command-line failure(s) in $cases case(s)"
    exit 1
fi
echo "all $cases command-line case(s) passed"
