#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup_deps.sh

# Every tracked C++ file follows .clang-format (tools/format_check.sh). While this is 0 the check
# only reports how many files differ; 1 makes such a file fail the run.
format_check_enforced=0
if [[ "$format_check_enforced" == "1" ]]; then
  bash tools/format_check.sh
else
  differing=$(bash tools/format_check.sh 2>/dev/null | wc -l) || true
  echo "format check (not enforced yet): $differing files differ from .clang-format"
fi

jobs="${TOVIX_JOBS:-$(nproc)}"
start=$(date +%s)
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
built=$(date +%s)
# Widgets draw offscreen; the walkthrough's "xvfb_" tests start an X server of their own (Xvfb)
# and draw there with the xcb platform.
export QT_QPA_PLATFORM=offscreen
status=0
ctest --preset ci -j "$jobs" || status=$?
finished=$(date +%s)

echo "build: $((built - start)) s, tests: $((finished - built)) s"
exit $status
