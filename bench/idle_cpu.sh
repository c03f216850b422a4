#!/usr/bin/env bash
# Idle cost of the installer window: CPU time of the whole process (all its threads, Mesa's
# included) while nothing happens, in every panel state a user reaches: the welcome panel,
# resized, quick settings without hosts, then on the sample hosts of scripts/make_sample_hosts.sh
# quick settings with their rows, the summary and the report after "Install into all", and the
# installing panel while another process holds the lock of runs, then the summary after it; in
# each state with the pointer resting on a grid of points that covers every control (arrows,
# bar, buttons). Goal: under 1 percent of a core everywhere. Runs on a private Xvfb with scratch
# folders of its own.
#
#   bench/idle_cpu.sh [build dir]      SAMPLE_SECONDS (default 1) per pointer position
set -u
cd "$(dirname "$0")/.."
build=${1:-build}
program="$build/dist/VORNA Installer.app/Contents/MacOS/vorna_installer"
[ -x "$program" ] || { echo "build the installer first: cmake --build $build --target vorna_installer" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "needs xdotool (scripts/setup.sh)" >&2; exit 2; }

if [ "${IDLE_CPU_INNER:-}" != 1 ]; then
  exec env -u DISPLAY IDLE_CPU_INNER=1 tests/window/run_with_display.sh "$0" "$@"
fi

sample=${SAMPLE_SECONDS:-1}
scratch=$(mktemp -d)
pid=""
stop_program() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null; fi
  pid=""
}
holder=""
stop_holder() {
  if [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null; then kill "$holder"; wait "$holder" 2>/dev/null; fi
  holder=""
}
cleanup() {
  stop_program
  stop_holder
  rm -rf "$scratch"
}
trap cleanup EXIT

window=""
# Starts the program with HOME=$1 and the applications folder $2 and waits for its window.
start_program() {
  HOME="$1" VORNA_APPLICATIONS_DIR="$2" "$program" >/dev/null 2>"$scratch/err" </dev/null &
  pid=$!
  window=""
  for _ in $(seq 1 100); do
    window=$(xdotool search --name "VORNA installation" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no installer window" >&2; exit 1; }
}

mkdir -p "$scratch/home/Library/Preferences/Korvimo" "$scratch/Applications"
start_program "$scratch/home" "$scratch/Applications/"

# Nanoseconds on a CPU of every thread of the process.
cpu_ns() {
  local total=0 t
  for t in /proc/"$pid"/task/*/schedstat; do
    read -r run _ <"$t" 2>/dev/null && total=$((total + run))
  done
  echo "$total"
}

worst_all=0
# Rests the pointer on a grid over the window and prints the worst and mean share of a core.
measure() {
  local state="$1" w h
  eval "$(xdotool getwindowgeometry --shell "$window")"
  w=$WIDTH h=$HEIGHT
  local xs=("5" "$((w / 4))" "$((w / 2))" "$((3 * w / 4))" "$((w - 5))")
  local ys=("10" "$((h / 4))" "$((h / 2))" "$((3 * h / 4))" "$((h - 30))" "$((h - 10))")
  local worst=0 sum=0 n=0 x y a b t0 t1 permille
  for y in "${ys[@]}"; do
    for x in "${xs[@]}"; do
      xdotool mousemove --window "$window" "$x" "$y"
      sleep 0.6  # the bar's fade (0.5 s) ends
      # Resting on an arrow scrolls until the end of the range: that is work, not idling, so
      # samples repeat (for at most 30 s) while they are over the goal.
      local tries=0
      while :; do
        a=$(cpu_ns); t0=$(date +%s%N)
        sleep "$sample"
        b=$(cpu_ns); t1=$(date +%s%N)
        permille=$(( (b - a) * 1000 / (t1 - t0) ))  # tenths of a percent of one core
        tries=$((tries + 1))
        [ "$permille" -lt 10 ] || [ "$tries" -ge 30 ] && break
      done
      sum=$((sum + permille)); n=$((n + 1))
      [ "$permille" -gt "$worst" ] && worst=$permille
    done
  done
  [ "$worst" -gt "$worst_all" ] && worst_all=$worst
  printf '%-34s worst %d.%d %%  mean %d.%d %% of a core (goal < 1 %%)\n' "$state" \
    $((worst / 10)) $((worst % 10)) $((sum / n / 10)) $((sum / n % 10))
}

sleep 1
measure "welcome, 800 x 600"
xdotool windowsize "$window" 420 320; sleep 0.5
measure "welcome, resized to 420 x 320"
xdotool windowsize "$window" 1000 700; sleep 0.5
measure "welcome, resized to 1000 x 700"
xdotool windowsize "$window" 800 600; sleep 0.5
# "I Agree" is the right half of the bottom row; without hosts quick settings follows.
xdotool mousemove --window "$window" 700 590 click 1; sleep 2
measure "quick settings (no hosts)"
kill -0 "$pid" 2>/dev/null || { echo "the installer ended early" >&2; cat "$scratch/err" >&2; exit 1; }
stop_program

# On the sample hosts: their rows, then "Install into all" (the first row) and its report.
sandbox=$(scripts/make_sample_hosts.sh "$scratch")
start_program "$sandbox/home" "$sandbox/Applications/"
sleep 1
xdotool mousemove --window "$window" 700 590 click 1; sleep 2
measure "quick settings (sample hosts)"
xdotool mousemove --window "$window" 400 40 click 1; sleep 3
measure "summary after installing"
# "Show report" is the left half of the bottom row.
xdotool mousemove --window "$window" 200 590 click 1; sleep 1
measure "report"
kill -0 "$pid" 2>/dev/null || { echo "the installer ended early" >&2; cat "$scratch/err" >&2; exit 1; }
stop_program

# Fresh sample hosts while a second process holds the lock of runs: after "Install into all"
# the installing panel waits for it; once it is free the run goes on to the summary.
sandbox=$(scripts/make_sample_hosts.sh "$scratch")
lock="$sandbox/home/Library/Preferences/Korvimo/vorna_install.lock"
mkdir -p "$(dirname "$lock")"
# The sleep itself holds the lock (its descriptor), so killing it frees the lock.
(exec 9>>"$lock" && flock 9 && exec sleep infinity) &
holder=$!
for _ in $(seq 1 50); do flock -n "$lock" true || break; sleep 0.1; done
flock -n "$lock" true && { echo "the lock of runs was not taken" >&2; exit 1; }
start_program "$sandbox/home" "$sandbox/Applications/"
sleep 1
xdotool mousemove --window "$window" 700 590 click 1; sleep 2
xdotool mousemove --window "$window" 400 40 click 1; sleep 1
measure "installing, waiting for the lock"
installed="$sandbox/home/Library/Preferences/MAXON/Cinema 4D R20_4FA5020E/plugins/Vorna5/vorna5.txt"
[ ! -e "$installed" ] || { echo "the run did not wait for the lock" >&2; exit 1; }
stop_holder
for _ in $(seq 1 100); do [ -e "$installed" ] && break; sleep 0.1; done
[ -e "$installed" ] || { echo "no run after the lock was freed" >&2; exit 1; }
sleep 2
measure "summary after the wait"
kill -0 "$pid" 2>/dev/null || { echo "the installer ended early" >&2; cat "$scratch/err" >&2; exit 1; }
[ "$worst_all" -lt 10 ] && echo "all states under 1 % of a core" || echo "OVER the goal somewhere"
