#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Extra arguments go to cmake's configure step.
# A build folder configured without the tests before gets them; a build that still holds none
# (-DVORNA_TESTS=OFF among the arguments) fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/run_tests.sh
./scripts/setup.sh
build=${VORNA_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNA_TESTS=ON "$@"
cmake --build "$build" -j"$(nproc)"
run_tests ctest "$build"
