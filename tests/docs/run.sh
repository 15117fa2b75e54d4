#!/usr/bin/env bash
# What a user reads first works as written.
#
# 1. Both crates' documentation builds without a rustdoc warning, and every
#    section of the runtime crate's documentation that the derive's doc (the
#    IDE hover) links to exists: rustdoc derives a section's anchor from its
#    heading, so renaming a heading breaks the link silently.
# 2. A crate outside the repository that follows the runtime crate's README
#    word for word builds and runs: the README's path dependency (with the
#    repository's place filled in) and its tour as main.rs. The derive's doc
#    example, which its own crate cannot run, builds there too.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
target_dir=${CARGO_TARGET_DIR:-$root/target}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

echo "== rustdoc"
RUSTDOCFLAGS="-D warnings" cargo doc -q -p causeway -p causeway-derive --no-deps
docs_url='https://docs.rs/causeway/latest/causeway/'
anchors=$(grep -o "$docs_url#[A-Za-z0-9_-]*" bridge/lib.rs | sed 's/.*#//' | sort -u)
[[ -n "$anchors" ]] || fail "bridge/lib.rs links to no section of $docs_url"
for anchor in $anchors; do
    grep -q "id=\"$anchor\"" "$target_dir/doc/causeway/index.html" ||
        fail "the derive's doc links to $docs_url#$anchor, a section the runtime crate's doc lacks"
done

echo "== a crate that follows crates/causeway/README.md"
readme=crates/causeway/README.md
dependency=$(grep -m 1 '^causeway = { path = "/path/to/causeway/crates/causeway" }$' "$readme") ||
    fail "$readme gives no path dependency of the form causeway = { path = \"/path/to/causeway/crates/causeway\" }"
mkdir "$scratch/user" "$scratch/user/src"
cat >"$scratch/user/Cargo.toml" <<TOML
[package]
name = "readme-user"
version = "0.1.0"
edition = "2021"
publish = false

[dependencies]
${dependency//\/path\/to\/causeway/$root}
TOML
# The README's one Rust block, and the derive's example without its `/// `.
awk '/^```rust$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$readme" >"$scratch/user/src/main.rs"
sed -n '/^\/\/\/ ```ignore$/,/^\/\/\/ ```$/{/```/d;s/^\/\/\/ \{0,1\}//;p}' bridge/lib.rs >"$scratch/user/src/derive_doc.rs"
[[ -s "$scratch/user/src/main.rs" ]] || fail "$readme has no rust block"
[[ -s "$scratch/user/src/derive_doc.rs" ]] || fail "bridge/lib.rs has no example in the derive's doc"
printf '\n#[allow(dead_code)]\nmod derive_doc;\n' >>"$scratch/user/src/main.rs"
(cd "$scratch/user" && cargo run -q --target-dir "$target_dir/readme") >/dev/null ||
    fail "the crate that follows $readme does not build or run"

if ((failures > 0)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "ok"
