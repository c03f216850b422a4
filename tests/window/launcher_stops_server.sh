#!/usr/bin/env bash
# The launcher does not wait for ever for a server that ignores SIGTERM: a stub Xvfb first on
# PATH announces a display, ignores SIGTERM and sleeps; the launcher must still end, with the
# program's exit code, and leave no server behind. The time limit only guards against a hang.
set -u
here=$(cd "$(dirname "$0")" && pwd)
stub=$(mktemp -d)
cleanup() {
  [ -s "$stub/pid" ] && kill -KILL "$(cat "$stub/pid")" 2>/dev/null
  rm -rf "$stub"
}
trap cleanup EXIT
cat >"$stub/Xvfb" <<'STUB'
#!/usr/bin/env bash
trap '' TERM
echo $$ >"$STUB_DIR/pid"
echo 77 >&3
exec sleep 300
STUB
chmod +x "$stub/Xvfb"

STUB_DIR="$stub" PATH="$stub:$PATH" timeout -k 5 120 "$here/run_with_display.sh" \
  sh -c 'test "$DISPLAY" = :77 && exit 3'
rc=$?
fail=0
if [ ! -s "$stub/pid" ]; then echo "the stub server was not started" >&2; fail=1; fi
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then echo "the launcher hung on the server" >&2; fail=1
elif [ "$rc" -ne 3 ]; then echo "exit code $rc, not the program's 3" >&2; fail=1; fi
if [ -s "$stub/pid" ] && kill -0 "$(cat "$stub/pid")" 2>/dev/null; then echo "the server is still running" >&2; fail=1; fi
exit $fail
