# The start that the golden runners share; source it from a runner:
# reads `--update` into $update, finds the tool as $expand, makes a
# temporary directory $tmp that goes away on exit.
here="$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)"
update=0
case "${1:-}" in
    --update) update=1 ;;
    "") ;;
    *)
        echo "usage: $(basename "${BASH_SOURCE[1]}") [--update]" >&2
        exit 2
        ;;
esac

if [[ -z "${CAUSEWAY_EXPAND:-}" || ! -x "${CAUSEWAY_EXPAND}" ]]; then
    echo "$(basename "${BASH_SOURCE[1]}"): set CAUSEWAY_EXPAND to the causeway-expand binary" >&2
    exit 2
fi
expand="$(cd "$(dirname "$CAUSEWAY_EXPAND")" && pwd)/$(basename "$CAUSEWAY_EXPAND")"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
