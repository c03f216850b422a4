#!/usr/bin/env bash
# Builds and runs the long-text benchmark of the installer's window (the 20,000-line report and
# the 100 KB agreement) on a private Xvfb with Mesa's llvmpipe.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORNA_BUILD_DIR:-build-rel}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target vorna_bench_text
env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe \
  ./tests/window/run_with_display.sh "$build/bench/vorna_bench_text"
