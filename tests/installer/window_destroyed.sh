#!/usr/bin/env bash
# The installer's window destroyed by another program (as a window manager or xdotool may do):
# the program ends on its own instead of running on without a window. Needs a display (the
# test runs under run_with_display.sh) and xdotool.
set -u
. "$(dirname "$0")/../../scripts/lib/xvfb.sh"
program="$1"
home=$(mktemp -d)
pid=""
cleanup() {
  stop_process "$pid"
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/Library/Preferences/Korvimo"

# In the sanitizer build the OpenGL driver's lasting allocations would fail every exit of a
# program that drew (an ordinary "Exit" too): this test is about ending, not about leaks.
# LSAN_OPTIONS is read after ASAN_OPTIONS and the test command sets detect_leaks there too.
HOME="$home" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}detect_leaks=0" "$program" >"$home/out" 2>"$home/err" </dev/null &
pid=$!
window=""
# Generous limits: a loaded machine (a parallel test run, a sanitizer build) starts slowly.
for _ in $(seq 1 300); do
  window=$(xdotool search --name "VORNA installation" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then echo "the installer's window did not appear" >&2; exit 1; fi
sleep 0.3
xdotool windowclose "$window"

for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then echo "still running 15 s after its window was destroyed" >&2; exit 1; fi
wait "$pid"
rc=$?
pid=""
if [ "$rc" -ne 0 ]; then echo "exit code $rc" >&2; cat "$home/err" >&2; exit 1; fi
exit 0
