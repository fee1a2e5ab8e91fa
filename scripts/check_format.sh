#!/usr/bin/env bash
# check_format.sh: every C and C++ source is laid out as .clang-format says.
# Fix with: clang-format -i $(git ls-files '*.cpp' '*.hpp' '*.c')
set -euo pipefail
cd "$(dirname "$0")/.."
find assets app game platform replay tools tests bench \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' \) -print0 |
  xargs -0 clang-format --dry-run --Werror
