#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it. Extra arguments go to the
# program (for example --screenshot out.png).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup_deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "${TOVIX_JOBS:-$(nproc)}"
exec ./build/release/bin/tovix_desktop "$@"
