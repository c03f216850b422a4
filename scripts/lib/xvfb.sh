# Shell functions for the scripts that start a private X server. Source it; it sets no options.
#
#   start_private_xvfb DIR [OPTION...]  starts Xvfb (with the OPTIONs, such as -extension GLX)
#                            on a display number the server picks itself, its log and display
#                            file in DIR; sets XVFB_PID and XVFB_DISPLAY (":N"). Fails (with the
#                            server's log on stderr) when no display came.
#   stop_process PID [SECONDS]  SIGTERM, then up to SECONDS (default 5) for it to end, then
#                            SIGKILL; waits for it when it is this shell's child. Never hangs on
#                            a process that ignores SIGTERM.

stop_process() {
  local pid="$1" seconds="${2:-5}" i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  for ((i = 0; i < seconds * 20; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    # A child that ended is a zombie until it is waited for: kill -0 still finds it.
    if [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" = Z ]; then break; fi
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

start_private_xvfb() {
  local dir="$1" i
  shift
  XVFB_PID=""
  XVFB_DISPLAY=""
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset "$@" 3>"$dir/display" 2>"$dir/xvfb.log" &
  XVFB_PID=$!
  # The server writes its display number once it accepts connections.
  for ((i = 0; i < 200; i++)); do
    [ -s "$dir/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  local number
  number=$(tr -dc '0-9' <"$dir/display")
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  XVFB_DISPLAY=":$number"
}
