#!/usr/bin/env bash
# Sets up, builds and runs the installer. The program is laid out as an application bundle with its
# data folder beside it: build/dist/VORNA Installer.app/Contents/MacOS/vorna_installer.
#
# By default it runs on a sandbox of sample hosts (scripts/make_sample_hosts.sh): a new temporary
# HOME and applications folder, printed at start and left in place afterwards for inspection.
# With --real-folders it runs on the user's own HOME and VORNA_APPLICATIONS_DIR (or /Applications/).
#
# The window needs an X display (GLFW here is built for X11 only). Without DISPLAY it says so and how
# to run on a virtual one, and ends with 1 before anything is set up or built.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  {
    echo "run.sh: no display: DISPLAY is not set, and the installer's window needs an X display."
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
      echo "  (WAYLAND_DISPLAY is set, but the window is drawn through X11 only; Xwayland sets DISPLAY.)"
    fi
    echo "Run it in a desktop session (or over ssh -X), or on a virtual X server, where the window"
    echo "is not seen and Ctrl+C ends it:"
    printf '    xvfb-run -a %q' "$0"
    [ $# -eq 0 ] || printf ' %q' "$@"
    echo
    if ! command -v xvfb-run >/dev/null 2>&1; then
      echo "xvfb-run is not installed: ./scripts/setup.sh installs it (Debian package xvfb)."
    fi
    echo "Nothing was set up or built."
  } >&2
  exit 1
fi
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
