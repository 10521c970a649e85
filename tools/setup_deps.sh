#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the application need.
# Safe to run again: it does nothing when everything is already installed.
set -euo pipefail

packages=(
  # toolchain; python3 writes the benchmark table and checks the docs, curl seeds the demo run
  g++ cmake ninja-build ccache pkg-config lld python3 curl
  # the formatting check of the test command (tools/format_check.sh)
  clang-format
  # Qt and QCoro
  qt6-base-dev qt6-svg-dev qt6-websockets-dev
  qt6-httpserver-dev qcoro-qt6-dev qtkeychain-qt6-dev qt6-pdf-dev qt6-serialport-dev
  # the toolkit's own texts (file dialogs, calendars) in the program's language
  qt6-translations-l10n
  # libraries
  nlohmann-json3-dev libboost1.81-dev libsqlite3-dev libxlsxwriter-dev libzip-dev
  libzint-dev libxxhash-dev libzstd-dev zstd
  # overlay windows ask the X server whether a compositing manager runs; keys sent to a window
  # a modal one blocks are named with the server's keymap
  libxcb1-dev libxkbcommon-x11-dev
  # the thermal-printer plug-in's Windows build
  g++-mingw-w64-x86-64
  # tests and benchmarks; the walkthrough also runs on a private X server without a compositor
  libgtest-dev libgmock-dev libbenchmark-dev unzip xvfb
  # the walkthrough's step pictures are written with libpng itself
  libpng-dev
  # the date-sensitive tests run once more with the machine clock past the shop's midnight
  faketime
  # fonts shipped beside the program (the emoji one draws what the text faces lack)
  fonts-roboto-unhinted fonts-inter fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
