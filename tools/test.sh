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

# The sale road once more under AddressSanitizer and UBSan (the `asan` presets: the sale,
# payment, sync, end-to-end, kill-loop and walkthrough tests, label "sanitize"). Its build costs
# about as much as the one above, so it runs only when asked for (TOVIX_SANITIZE_TESTS=1).
if [ "${TOVIX_SANITIZE_TESTS:-0}" = 1 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  sanitized=$(date +%s)
  ctest --preset asan -j "$jobs" || status=$?
  echo "sanitizer build: $((sanitized - finished)) s, sanitizer tests: $(($(date +%s) - sanitized)) s"
else
  echo "sanitizer run skipped (TOVIX_SANITIZE_TESTS=1 runs it)"
fi
exit $status
