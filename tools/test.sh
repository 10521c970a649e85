#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup_deps.sh

jobs="${TOVIX_JOBS:-$(nproc)}"
start=$(date +%s)
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
built=$(date +%s)
export QT_QPA_PLATFORM=offscreen
status=0
ctest --preset ci -j "$jobs" || status=$?
finished=$(date +%s)

echo "build: $((built - start)) s, tests: $((finished - built)) s"
exit $status
