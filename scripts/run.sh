#!/usr/bin/env bash
# Sets up, builds and runs the installer. The program is laid out as an application bundle with its
# data folder beside it: build/dist/VORNA Installer.app/Contents/MacOS/vorna_installer.
#
# By default it runs on a sandbox of sample hosts (scripts/make_sample_hosts.sh): a new temporary
# HOME and applications folder, printed at start and left in place afterwards for inspection.
# With --real-folders it runs on the user's own HOME and VORNA_APPLICATIONS_DIR (or /Applications/).
set -euo pipefail
cd "$(dirname "$0")/.."
real=0
if [ "${1:-}" = "--real-folders" ]; then
  real=1
  shift
fi
./scripts/setup.sh
build=${VORNA_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target vorna_installer
program="$build/dist/VORNA Installer.app/Contents/MacOS/vorna_installer"
if [ "$real" = 1 ]; then
  exec "$program" "$@"
fi
sandbox=$(./scripts/make_sample_hosts.sh)
echo "Sandbox (left in place): $sandbox"
echo "  HOME=$sandbox/home"
echo "  VORNA_APPLICATIONS_DIR=$sandbox/Applications/"
HOME="$sandbox/home" VORNA_APPLICATIONS_DIR="$sandbox/Applications/" exec "$program" "$@"
