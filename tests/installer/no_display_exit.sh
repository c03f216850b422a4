#!/usr/bin/env bash
# The installer started without a display: its message on stderr, a non-zero exit code, and
# the message once in the log (no run of errors from a window layer that never started).
set -u
program="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Library/Preferences/Korvimo"

env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" "$program" >"$home/out" 2>"$home/err" </dev/null
rc=$?
log="$home/Library/Preferences/Korvimo/vorna.log"
message="Cannot create window! OpenGL 3.2 is required!"
fail=0
if [ "$rc" -eq 0 ]; then echo "exit code 0 without a window" >&2; fail=1; fi
if ! grep -qF "$message" "$home/err"; then echo "no message on stderr:" >&2; cat "$home/err" >&2; fail=1; fi
count=$(grep -cF "$message" "$log" 2>/dev/null || true)
if [ "${count:-0}" -ne 1 ]; then echo "message $count times in the log" >&2; fail=1; fi
if grep -qF "not initialized" "$log" 2>/dev/null; then
  echo "the log reports calls into the window layer that never started:" >&2
  cat "$log" >&2
  fail=1
fi
exit $fail
