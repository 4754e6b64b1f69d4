#!/usr/bin/env bash
# Formats our own C++ sources with clang-format and the repository's .clang-format.
#   bash tools/format.sh          format every file in place
#   bash tools/format.sh --check  change nothing; list the files that differ, exit 1 if any
# Only files git knows in our own folders: build trees and system headers stay out.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: bash tools/format.sh [--check]" >&2; exit 2 ;;
esac

# Debian's clang-format 14; a different major version may wrap lines differently.
formatter=${CLANG_FORMAT:-}
if [ -z "$formatter" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then formatter=$candidate; break; fi
  done
fi
if [ -z "$formatter" ]; then
  echo "format.sh: clang-format is missing (bash tools/deps.sh installs it)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- \
  'Classes/*.cpp' 'Classes/*.h' 'engine/*.cpp' 'engine/*.h' 'desktop/*.cpp' 'desktop/*.h' \
  'sdk/*.cpp' 'sdk/*.h' 'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' 'tests/*.h' \
  'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' 'ranking/*.cpp' 'ranking/*.h' \
  'server/*.cpp' 'server/*.h')

if [ "$check" -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$formatter" -i --style=file
  exit 0
fi

# clang-format names each file that differs in a line "FILE:LINE:COL: error: ...".
mapfile -t differ < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 16 "$formatter" --style=file --dry-run -Werror 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' | sort -u)
if [ ${#differ[@]} -gt 0 ]; then
  echo "These files differ from .clang-format (bash tools/format.sh formats them):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
