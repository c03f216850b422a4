#!/usr/bin/env bash
# Runs a test program under a private Xvfb on a free display number (chosen by the server
# itself, so parallel runs never collide), whether or not DISPLAY is set: no test ever shares
# a display, or its clipboard, with another program or with the user's desktop. The server is
# stopped when the program ends; the program's exit code is returned.
set -u

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "run_with_display: no Xvfb (Debian package xvfb)" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!

# The server writes its display number once it accepts connections.
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
display=$(tr -dc '0-9' <"$work/display")
if [ -z "$display" ]; then
  echo "run_with_display: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

DISPLAY=":$display" "$@"
rc=$?
exit $rc
