#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup_deps.sh

# Every tracked C++ file follows .clang-format; a file that differs fails the run
# (bash tools/format_check.sh --fix reformats it).
bash tools/format_check.sh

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
