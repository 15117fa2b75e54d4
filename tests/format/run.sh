#!/usr/bin/env bash
# Every C++ file that git tracks is formatted as .clang-format says, with
# clang-format 14 (other versions format some constructs differently), and
# the workspace's Rust as rustfmt formats it. Prints each place that differs;
# formatting them in place fixes it:
#   git ls-files -z -- '*.cpp' '*.h' '*.def' | xargs -0 clang-format-14 -i
#   cargo fmt --all
set -euo pipefail
cd "$(dirname "$0")/../.."

git ls-files -z -- '*.cpp' '*.h' '*.def' |
    xargs -0 clang-format-14 --dry-run -Werror --ferror-limit=0
cargo fmt --all --check
