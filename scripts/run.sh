#!/usr/bin/env bash
# Sets up, builds and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
build=${VORNA_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
# Until the installer's window exists, this runs the foundation benchmarks.
exec "$build/bench/vorna_bench" "$@"
