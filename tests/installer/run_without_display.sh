#!/usr/bin/env bash
# scripts/run.sh and the display.
# - No display (DISPLAY not set, or set but empty, also in a Wayland-only session): it says which on
#   stderr, names the xvfb-run command and ends non-zero before setting up, building or starting
#   anything.
# - A display where the window cannot be made (no server there; a server without GLX): the real
#   program runs, and run.sh adds the cause from the program's log and the log's path, keeping the
#   program's message and exit code.
# - The sandbox's path is printed before the setup and the build.
# - A program that keeps running reads run.sh's input, and ends with Ctrl+C (SIGINT to the group)
#   and with SIGTERM sent to run.sh alone.
# The commands around the program are recording stubs first on PATH. The build step fails unless it
# is given a program, which it then links into place: the real one, or a stub that waits for a signal.
# Usage: run_without_display.sh <scripts/run.sh> <vorna_installer>
set -u
runsh="$1"
program="$2"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/xvfb.sh"
work=$(mktemp -d)
XVFB_PID=""
RUN_PID=""
cleanup() {
  [ -z "$RUN_PID" ] || kill -KILL -- "-$RUN_PID" 2>/dev/null
  stop_process "$XVFB_PID"
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/bin" "$work/tmp" "$work/home"
cat >"$work/bin/stub" <<'EOF'
#!/usr/bin/env bash
# Notes the command, and whether run.sh had printed the sandbox's path by then.
printed=no
if grep -q '^Sandbox (left in place): ' "$RUN_OUT" 2>/dev/null; then printed=yes; fi
echo "$(basename "$0") $* (sandbox printed: $printed)" >>"$STUB_LOG"
case "$(basename "$0")" in
  dpkg-query) echo "install ok installed" ;;
  locale) echo "de_DE.utf8" ;;
  cmake)
    [ -n "${STUB_DIST:-}" ] || exit 1
    if [ "$1" = --build ]; then mkdir -p "$2" && ln -s "$STUB_DIST" "$2/dist"; fi
    ;;
esac
exit 0
EOF
chmod +x "$work/bin/stub"
# zenity too: the program would show its message in a dialog on the test's server.
for name in cmake dpkg-query apt-get sudo locale localedef zenity; do ln -s stub "$work/bin/$name"; done

real_dist=$(cd "$(dirname "$program")/../../.." && pwd)
stub_dist="$work/stub-dist"
mkdir -p "$stub_dist/VORNA Installer.app/Contents/MacOS"
cat >"$stub_dist/VORNA Installer.app/Contents/MacOS/vorna_installer" <<'EOF'
#!/usr/bin/env bash
# Stands for the installer: notes its start, its folders and a line of its input, then waits.
trap 'echo "got INT" >>"$STUB_LOG"; kill "$s"; exit 130' INT
trap 'echo "got TERM" >>"$STUB_LOG"; kill "$s"; exit 143' TERM
read -r line
echo "started HOME=$HOME VORNA_APPLICATIONS_DIR=${VORNA_APPLICATIONS_DIR:-} read: $line" >>"$STUB_LOG"
sleep 60 &
s=$!
wait "$s"
EOF
chmod +x "$stub_dist/VORNA Installer.app/Contents/MacOS/vorna_installer"

fail=0
bad() {
  echo "$*" >&2
  fail=1
}

# A display number where no server runs.
free_display() {
  local n
  for ((n = 600; n < 1000; n++)); do
    if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] ||
      grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null; then
      continue
    fi
    echo ":$n"
    return 0
  done
  return 1
}

# A server without GLX, on a display number it picks itself.
start_private_xvfb "$work" -extension GLX || exit 1
noglx=$XVFB_DISPLAY
noserver=$(free_display) || { echo "no free display number" >&2; exit 1; }

# start NAME OPTION ENV...: starts run.sh (with OPTION unless it is "-") under ENV, in a process
# group of its own, with the input "hello"; its output and stub log in $work/NAME.*
start() {
  local name="$1" option="$2"
  shift 2
  local args=()
  [ "$option" = - ] || args=("$option")
  : >"$work/$name.log"
  echo hello >"$work/$name.in"
  set -m
  env "$@" PATH="$work/bin:$PATH" HOME="$work/home" STUB_LOG="$work/$name.log" RUN_OUT="$work/$name.out" \
    TMPDIR="$work/tmp" VORNA_BUILD_DIR="$work/build-$name" "$runsh" "${args[@]}" \
    >"$work/$name.out" 2>"$work/$name.err" <"$work/$name.in" &
  RUN_PID=$!
  set +m
}
finish() {
  local name="$1"
  wait "$RUN_PID"
  echo $? >"$work/$name.rc"
  RUN_PID=""
}
run() {
  start "$@"
  finish "$1"
}

# refused NAME ENV... PHRASE: no display; the message says PHRASE about DISPLAY.
refused() {
  local name="$1" phrase="${*: -1}" suggested
  run "$name" --real-folders "${@:2:$#-2}"
  suggested="xvfb-run -a $(printf '%q' "$runsh") --real-folders"
  if [ "$(cat "$work/$name.rc")" -eq 0 ]; then bad "$name: exit code 0"; fi
  if ! grep -qF "no display: DISPLAY $phrase," "$work/$name.err" || ! grep -qxF "    $suggested" "$work/$name.err"; then
    bad "$name: no message saying \"DISPLAY $phrase\" and naming \"$suggested\" on stderr:"
    cat "$work/$name.err" >&2
  fi
  if [ -s "$work/$name.out" ]; then bad "$name: output on stdout:"; cat "$work/$name.out" >&2; fi
  if [ -s "$work/$name.log" ]; then bad "$name: commands run:"; head -3 "$work/$name.log" >&2; fi
  if [ -e "$work/build-$name" ] || [ -n "$(ls -A "$work/tmp")" ]; then bad "$name: a build folder or sandbox was made"; fi
}
refused unset -u DISPLAY -u WAYLAND_DISPLAY "is not set"
refused empty -u WAYLAND_DISPLAY DISPLAY= "is set but empty"
# A Wayland session without Xwayland: GLFW here opens X11 displays only.
refused wayland DISPLAY= WAYLAND_DISPLAY=wayland-0 "is set but empty"
if ! grep -q WAYLAND_DISPLAY "$work/wayland.err"; then bad "wayland: the message does not say why WAYLAND_DISPLAY is not enough"; fi

# With a display set, a failing build: run.sh goes on to the build, and starts nothing.
run display --real-folders DISPLAY="$noserver"
if grep -q "no display" "$work/display.err"; then bad "display: refused with DISPLAY set:"; cat "$work/display.err" >&2; fi
if ! grep -qF -- "cmake -S . -B $work/build-display " "$work/display.log"; then
  bad "display: run.sh did not go on to the build; commands run:"
  cat "$work/display.log" >&2
fi

# sandbox_of NAME: sets sandbox to the one a run NAME printed, checked to be in $TMPDIR and to
# come before every command run.
sandbox_of() {
  local name="$1"
  sandbox=$(sed -n 's/^Sandbox (left in place): //p' "$work/$name.out")
  case "$sandbox" in
    "$work/tmp/vorna_sandbox_"*) ;;
    *) bad "$name: no sandbox in \$TMPDIR printed: \"$sandbox\"" ;;
  esac
  if ! grep -q '^dpkg-query' "$work/$name.log" || grep -q '(sandbox printed: no)' "$work/$name.log"; then
    bad "$name: the sandbox's path was not printed before the setup and the build; commands run:"
    cat "$work/$name.log" >&2
  fi
}

# The window cannot be made: NAME OPTION DISPLAY CAUSE.
while read -r name option display cause; do
  run "$name" "$option" DISPLAY="$display" STUB_DIST="$real_dist"
  if [ "$option" = - ]; then
    sandbox_of "$name"
    home="$sandbox/home"
  else
    home="$work/home"
  fi
  rc=$(cat "$work/$name.rc")
  if [ "$rc" -ne 1 ]; then bad "$name: exit code $rc, not the program's 1"; fi
  if ! grep -qF -- "zenity --error --no-markup --title= --text=Cannot create window! OpenGL 3.2 is required! --ok-label=OK (" "$work/$name.log"; then
    bad "$name: the program did not show its own message; commands run:"
    cat "$work/$name.log" >&2
  fi
  if ! grep -qxF "    $cause" "$work/$name.err" ||
    ! grep -qxF "The log: $home/Library/Preferences/Korvimo/vorna.log" "$work/$name.err"; then
    bad "$name: the terminal does not show the cause \"$cause\" and the log $home/Library/Preferences/Korvimo/vorna.log:"
    cat "$work/$name.err" >&2
  fi
done <<EOF
noserver - $noserver X11: Failed to open display $noserver
noglx - $noglx GLX: GLX extension not found
noserver-real --real-folders $noserver X11: Failed to open display $noserver
EOF

# A program that runs: its input, its folders, and the signal that ends it. NAME SIGNAL TARGET CODE.
while read -r name signal target code; do
  start "$name" - DISPLAY="$noserver" STUB_DIST="$stub_dist"
  for ((i = 0; i < 400; i++)); do
    grep -q '^started' "$work/$name.log" && break
    sleep 0.05
  done
  sandbox_of "$name"
  if ! grep -qxF "started HOME=$sandbox/home VORNA_APPLICATIONS_DIR=$sandbox/Applications/ read: hello" "$work/$name.log"; then
    bad "$name: the program did not start on the sandbox with run.sh's input; commands run:"
    cat "$work/$name.log" "$work/$name.err" >&2
  fi
  if [ "$target" = group ]; then kill "-$signal" -- "-$RUN_PID"; else kill "-$signal" "$RUN_PID"; fi
  for ((i = 0; i < 200; i++)); do
    kill -0 "$RUN_PID" 2>/dev/null || break
    [ "$(ps -o stat= -p "$RUN_PID" 2>/dev/null | cut -c1)" = Z ] && break
    sleep 0.05
  done
  kill -KILL -- "-$RUN_PID" 2>/dev/null
  finish "$name"
  rc=$(cat "$work/$name.rc")
  if [ "$rc" -ne "$code" ] || ! grep -qxF "got $signal" "$work/$name.log"; then
    bad "$name: SIG$signal to the $target: exit code $rc (not $code); commands run:"
    cat "$work/$name.log" >&2
  fi
done <<EOF
ctrl-c INT group 130
term TERM run.sh 143
EOF
exit $fail
