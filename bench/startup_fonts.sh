#!/bin/sh
# Builds the window benchmarks in Release and runs the start-up benchmark a few times, each in
# a process of its own under a private Xvfb, with HOME and the working folder in a scratch
# folder: start-up to the first frame, resident memory afterwards, and the time to read both
# built-in fonts and upload their atlases with its share of the start-up. Extra arguments go to
# the benchmark program.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${VORNA_STARTUP_RUNS:-5}
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel -j8 --target vorna_bench_startup >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  mkdir -p "$work/home$i"
  (cd "$work/home$i" && HOME="$work/home$i" "$root/tests/window/run_with_display.sh" \
    "$root/build-rel/bench/vorna_bench_startup" "$@")
done
