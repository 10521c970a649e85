#!/usr/bin/env bash
# Checks that every tracked C++ file follows .clang-format and prints the ones that do not.
# Exit status 1 when a file differs, 2 when clang-format is missing.
#   bash tools/format_check.sh          check
#   bash tools/format_check.sh --fix    reformat the files that differ, in place
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (bash tools/setup_deps.sh installs it)" >&2
  exit 2
fi

jobs="${TOVIX_JOBS:-$(nproc)}"
# One clang-format per batch of files, batches in parallel; each batch keeps only the names of its
# differing files (--ferror-limit=1: one report a file), so parallel output never interleaves.
batch='clang-format --dry-run --Werror --ferror-limit=1 "$@" 2>&1 | sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p"'
differing=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -P "$jobs" -n 40 sh -c "$batch" sh | sort -u)

if [[ -z "$differing" ]]; then
  exit 0
fi
if [[ "${1:-}" == "--fix" ]]; then
  echo "$differing" | tr '\n' '\0' | xargs -0 -P "$jobs" -n 40 clang-format -i
  echo "Reformatted $(echo "$differing" | wc -l) files."
  exit 0
fi
echo "$differing"
echo "$(echo "$differing" | wc -l) files do not follow .clang-format (bash tools/format_check.sh --fix reformats them)." >&2
exit 1
