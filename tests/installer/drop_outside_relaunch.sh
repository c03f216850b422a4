#!/usr/bin/env bash
# A left drag released outside the installer's window, while the drag-and-drop exchange file
# holds the "create a new window" message, starts a second instance of the program from its
# bundle, as the build lays it out, with "-drop -window_pos X Y" (the release point on the
# screen), and that instance opens its own window. Needs a display (the test runs under
# run_with_display.sh) and xdotool.
#   drop_outside_relaunch.sh PROGRAM WRITER   (WRITER: drag_drop_writer, fills the exchange file)
set -u
. "$(dirname "$0")/../../scripts/lib/xvfb.sh"
program="$1"
writer="$2"
title="VORNA installation"
home=$(mktemp -d)
pid=""
second=""
cleanup() {
  stop_process "$second"
  stop_process "$pid"
  rm -rf "$home"
}
trap cleanup EXIT

fail() {
  echo "$1" >&2
  echo "--- the first instance's stderr:" >&2
  cat "$home/err" >&2 2>/dev/null
  echo "--- the log:" >&2
  cat "$home/Library/Preferences/Korvimo/vorna.log" >&2 2>/dev/null
  exit 1
}

# In the sanitizer build the OpenGL driver's lasting allocations would fail every exit of a
# program that drew: this test is about starting, not about leaks. LSAN_OPTIONS is read after
# ASAN_OPTIONS and the test command sets detect_leaks there too.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}detect_leaks=0"

mkdir -p "$home/Library/Preferences/Korvimo"
exchange=$(HOME="$home" "$writer") || fail "the writer could not fill the exchange file"
[ -s "$exchange" ] || fail "no exchange file at '$exchange'"
case "$exchange" in "$home"/*) ;; *) fail "the exchange file '$exchange' is not below the scratch home" ;; esac

# The program's own processes with the scratch home, other than the first instance.
real_program=$(readlink -f "$program")
others() {
  local dir p
  for dir in /proc/[0-9]*; do
    p=${dir#/proc/}
    [ "$p" = "$pid" ] && continue
    [ "$(readlink "$dir/exe" 2>/dev/null)" = "$real_program" ] || continue
    tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qxF "HOME=$home" || continue
    echo "$p"
  done
}
windows() { xdotool search --name "$title" 2>/dev/null | wc -l; }

HOME="$home" "$program" >"$home/out" 2>"$home/err" </dev/null &
pid=$!
window=""
# Generous limits: a loaded machine (a parallel test run, a sanitizer build) starts slowly.
for _ in $(seq 1 600); do
  window=$(xdotool search --name "$title" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "the installer's window did not appear"
[ -z "$(others)" ] || fail "a second instance runs before any drag"
sleep 1  # the first frames: the wizard's first panel is laid out

eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
# Press on the banner at the left (nothing there starts a drag of its own), move a little with
# the button held (the drag starts), then leave the window and release on the bare screen.
press_x=$((X + 40))
press_y=$((Y + HEIGHT / 2))
screen_w=$(xdotool getdisplaygeometry | cut -d' ' -f1)
if [ $((X + WIDTH + 40)) -lt "$screen_w" ]; then
  drop_x=$((X + WIDTH + 40))
elif [ "$X" -ge 40 ]; then
  drop_x=$((X - 40))
else
  fail "no room for a drop beside the window ($X,$Y ${WIDTH}x$HEIGHT)"
fi
drop_y=$press_y

xdotool mousemove "$press_x" "$press_y"
sleep 0.3
xdotool mousedown 1
sleep 0.3
xdotool mousemove "$((press_x + 10))" "$((press_y + 5))"
sleep 0.3
xdotool mousemove "$((press_x + 20))" "$((press_y + 10))"
sleep 0.3
xdotool mousemove "$drop_x" "$drop_y"
sleep 0.3
xdotool mouseup 1

for _ in $(seq 1 600); do
  second=$(others | head -1)
  [ -n "$second" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the first instance ended after the drop"
  sleep 0.1
done
[ -n "$second" ] || fail "no second instance started within 60 s of the drop outside the window"

# It was started from the bundle, with the release point on the screen. (Between its spawn
# and its exec the new process still shows the first one's command line.)
expected=("$real_program" -drop -window_pos "$drop_x" "$drop_y")
lines() { printf '%s\n' "$@"; }
words=()
for _ in $(seq 1 100); do
  mapfile -d '' words <"/proc/$second/cmdline" 2>/dev/null
  [ "$(lines "${words[@]}")" = "$(lines "${expected[@]}")" ] && break
  sleep 0.1
done
if [ "$(lines "${words[@]}")" != "$(lines "${expected[@]}")" ]; then
  fail "second instance's command line: '${words[*]}', expected '${expected[*]}'"
fi

for _ in $(seq 1 600); do
  [ "$(windows)" -ge 2 ] && break
  kill -0 "$second" 2>/dev/null || fail "the second instance ended without a window"
  sleep 0.1
done
[ "$(windows)" -ge 2 ] || fail "the second instance opened no window \"$title\" within 60 s"
kill -0 "$pid" 2>/dev/null || fail "the first instance ended"
exit 0
