#!/bin/sh
# Builds the installer and the window benchmarks in Release, then under a private Xvfb:
# 1. the start-up of the installed program (the application bundle in build-rel/dist, so the
#    welcome panel shows its agreement and banner) from the exec to the first frame that shows
#    the welcome panel, and its resident memory then, beside a bare GLFW window started the
#    same way, in VORNA_STARTUP_ROUNDS (default 8, at least 5) interleaved rounds, warm (Mesa's
#    shader cache on in the comparison's scratch folder, warmed first) and then cold (cache
#    off); the ratios' minimum, median and maximum with their goals (bench/startup_compare.cpp);
# 2. the built-in fonts' share of an in-process start-up (bench/bench_window_startup.cpp), in
#    a process of its own with HOME and the working folder in a scratch folder; extra
#    arguments go to that benchmark program.
# The exit code is that of the comparison.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=${VORNA_STARTUP_ROUNDS:-8}
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel -j"$(nproc)" --target vorna_installer vorna_bench_startup vorna_bench_startup_bare \
  vorna_bench_startup_compare >/dev/null
program="$root/build-rel/dist/VORNA Installer.app/Contents/MacOS/vorna_installer"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
env -u DISPLAY "$root/tests/window/run_with_display.sh" "$root/build-rel/bench/vorna_bench_startup_compare" \
  "$program" "$root/build-rel/bench/vorna_bench_startup_bare" "$rounds" || status=$?
mkdir -p "$work/home"
(cd "$work/home" && HOME="$work/home" env -u DISPLAY "$root/tests/window/run_with_display.sh" \
  "$root/build-rel/bench/vorna_bench_startup" "$@")
exit "$status"
