#!/usr/bin/env bash
# Sets up, builds and runs the installer. The program is laid out as an application bundle with its
# data folder beside it: build/dist/VORNA Installer.app/Contents/MacOS/vorna_installer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
build=${VORNA_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target vorna_installer
exec "$build/dist/VORNA Installer.app/Contents/MacOS/vorna_installer" "$@"
