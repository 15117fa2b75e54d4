#!/usr/bin/env bash
# Every C++ file that git tracks is formatted as .clang-format says, with
# clang-format 14 (other versions format some constructs differently).
# Prints each place that differs; formatting them in place fixes it:
#   git ls-files -z -- '*.cpp' '*.h' '*.def' | xargs -0 clang-format-14 -i
set -euo pipefail
cd "$(dirname "$0")/../.."

git ls-files -z -- '*.cpp' '*.h' '*.def' |
    xargs -0 clang-format-14 --dry-run -Werror --ferror-limit=0
