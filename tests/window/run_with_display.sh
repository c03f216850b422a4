#!/usr/bin/env bash
# Runs a test program under a private Xvfb on a free display number (chosen by the server
# itself, so parallel runs never collide), whether or not DISPLAY is set: no test ever shares
# a display, or its clipboard, with another program or with the user's desktop. Mesa's shader
# cache is turned off (and pointed into the scratch folder), so nothing is written below the
# user's home. The server is stopped when the program ends, killed when it does not end within
# a few seconds; the program's exit code is returned.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/xvfb.sh"

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "run_with_display: no Xvfb (Debian package xvfb)" >&2
  exit 1
fi

work=$(mktemp -d)
XVFB_PID=""
cleanup() {
  stop_process "$XVFB_PID"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

start_private_xvfb "$work" || { echo "run_with_display: no display" >&2; exit 1; }

mkdir -p "$work/mesa-cache"
DISPLAY="$XVFB_DISPLAY" MESA_SHADER_CACHE_DISABLE=true MESA_GLSL_CACHE_DISABLE=true \
  MESA_SHADER_CACHE_DIR="$work/mesa-cache" "$@"
rc=$?
exit $rc
