#!/usr/bin/env bash
# scripts/run.sh without a display: it says so on stderr, names the xvfb-run command that runs it on
# a virtual display, and ends non-zero before setting up, building or starting anything. With a
# display set it goes on to the build. The commands it would run are recording stubs first on PATH
# (the build step fails, so nothing is ever started).
set -u
runsh="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/tmp"
cat >"$work/bin/stub" <<'EOF'
#!/usr/bin/env bash
echo "$(basename "$0") $*" >>"$STUB_LOG"
case "$(basename "$0")" in
  dpkg-query) echo "install ok installed" ;;
  locale) echo "de_DE.utf8" ;;
  cmake) exit 1 ;;
esac
exit 0
EOF
chmod +x "$work/bin/stub"
for name in cmake dpkg-query apt-get sudo locale localedef; do ln -s stub "$work/bin/$name"; done

fail=0
# run NAME ENV...: runs run.sh --real-folders under ENV; its output and stub log in $work/NAME.*
run() {
  local name="$1"
  shift
  : >"$work/$name.log"
  env "$@" PATH="$work/bin:$PATH" STUB_LOG="$work/$name.log" TMPDIR="$work/tmp" \
    VORNA_BUILD_DIR="$work/build" "$runsh" --real-folders >"$work/$name.out" 2>"$work/$name.err" </dev/null
  echo $? >"$work/$name.rc"
}
expect_refused() {
  local name="$1" suggested
  suggested="xvfb-run -a $(printf '%q' "$runsh") --real-folders"
  if [ "$(cat "$work/$name.rc")" -eq 0 ]; then echo "$name: exit code 0" >&2; fail=1; fi
  if ! grep -q "no display" "$work/$name.err" || ! grep -qxF "    $suggested" "$work/$name.err"; then
    echo "$name: no message naming \"$suggested\" on stderr:" >&2
    cat "$work/$name.err" >&2
    fail=1
  fi
  if [ -s "$work/$name.out" ]; then echo "$name: output on stdout:" >&2; cat "$work/$name.out" >&2; fail=1; fi
  if [ -s "$work/$name.log" ]; then echo "$name: commands run:" >&2; head -3 "$work/$name.log" >&2; fail=1; fi
  if [ -e "$work/build" ] || [ -n "$(ls -A "$work/tmp")" ]; then
    echo "$name: a build folder or sandbox was made" >&2
    fail=1
  fi
}

run unset -u DISPLAY -u WAYLAND_DISPLAY
expect_refused unset
# A Wayland session without Xwayland: GLFW here opens X11 displays only.
run wayland DISPLAY= WAYLAND_DISPLAY=wayland-0
expect_refused wayland
if ! grep -q WAYLAND_DISPLAY "$work/wayland.err"; then
  echo "wayland: the message does not say why WAYLAND_DISPLAY is not enough" >&2
  fail=1
fi

run display DISPLAY=:0
if grep -q "no display" "$work/display.err"; then
  echo "display: refused with DISPLAY set:" >&2
  cat "$work/display.err" >&2
  fail=1
fi
if ! grep -qF -- "cmake -S . -B $work/build " "$work/display.log"; then
  echo "display: run.sh did not go on to the build; commands run:" >&2
  cat "$work/display.log" >&2
  fail=1
fi
exit $fail
