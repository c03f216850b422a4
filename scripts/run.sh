#!/usr/bin/env bash
# Sets up, builds and runs the installer. The program is laid out as an application bundle with its
# data folder beside it: build/dist/VORNA Installer.app/Contents/MacOS/vorna_installer.
#
# By default it runs on a sandbox of sample hosts (scripts/make_sample_hosts.sh): a new temporary
# HOME and applications folder, made and printed first, before the setup and the build, and left in
# place afterwards for inspection. With --real-folders it runs on the user's own HOME and
# VORNA_APPLICATIONS_DIR (or /Applications/).
#
# The window needs an X display (GLFW here is built for X11 only). Without DISPLAY it says so and how
# to run on a virtual one, and ends with 1 before anything is set up or built. When the program could
# not make its window, it adds the cause from the program's log and the log's path. The exit code is
# the program's.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  {
    if [ -n "${DISPLAY+set}" ]; then
      echo "run.sh: no display: DISPLAY is set but empty, and the installer's window needs an X display."
    else
      echo "run.sh: no display: DISPLAY is not set, and the installer's window needs an X display."
    fi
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
environment=()
if [ "$real" = 1 ]; then
  # The program's home: HOME when it is absolute, else the password database's.
  home=${HOME:-}
  case "$home" in
    /*) ;;
    *) home=$(getent passwd "$(id -u)" | cut -d: -f6) ;;
  esac
else
  sandbox=$(./scripts/make_sample_hosts.sh)
  echo "Sandbox (left in place): $sandbox"
  echo "  HOME=$sandbox/home"
  echo "  VORNA_APPLICATIONS_DIR=$sandbox/Applications/"
  home="$sandbox/home"
  environment=(HOME="$home" VORNA_APPLICATIONS_DIR="$sandbox/Applications/")
fi
./scripts/setup.sh
build=${VORNA_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target vorna_installer
program="$build/dist/VORNA Installer.app/Contents/MacOS/vorna_installer"

# The program runs as a child, so that its end can be looked at. A child started with & would ignore
# Ctrl+C and read /dev/null: both are put back. A signal sent to this script alone is passed on.
pid=""
pass_on() { [ -z "$pid" ] || kill "-$1" "$pid" 2>/dev/null || true; }
trap 'pass_on INT' INT
trap 'pass_on TERM' TERM
trap 'pass_on HUP' HUP
exec 3<&0
(
  trap - INT QUIT
  [ ${#environment[@]} -eq 0 ] || export "${environment[@]}"
  exec "$program" "$@" <&3 3<&-
) &
pid=$!
exec 3<&-
rc=0
wait "$pid" || rc=$?
# A wait cut short by a signal: the program's own exit code comes with the next one.
while kill -0 "$pid" 2>/dev/null; do
  rc=0
  wait "$pid" || rc=$?
done
trap - INT TERM HUP

log="$home/Library/Preferences/Korvimo/vorna.log"
if [ "$rc" -ne 0 ] && grep -qF "OpenGL 3.2 is required!" "$log" 2>/dev/null; then
  {
    echo "run.sh: the installer could not make its window on display $DISPLAY. The cause, from its log:"
    causes=$(sed -n 's/^Glfw error ([0-9]*) : /    /p' "$log")
    if [ -n "$causes" ]; then
      echo "$causes"
    else
      echo "    (the log names none)"
    fi
    echo "The log: $log"
  } >&2
fi
exit "$rc"
