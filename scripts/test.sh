#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Extra arguments go to cmake's configure step;
# those after "--" go to ctest (./scripts/test.sh -- -R FixtureHelpers runs the tests whose
# names match). A build folder configured without the tests before gets them; a build that
# still holds none (-DVORNA_TESTS=OFF among the arguments) fails. The run ends with each test and
# each table row that was skipped, with its reason. As root, a TMPDIR the user "nobody" cannot
# reach fails at once, before anything is set up or built (scripts/lib/run_tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/run_tests.sh
check_test_tmpdir
configure=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  configure+=("$1")
  shift
done
[ $# -gt 0 ] && shift
./scripts/setup.sh
build=${VORNA_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNA_TESTS=ON "${configure[@]}"
cmake --build "$build" -j"$(nproc)"
run_tests ctest "$build" "$@"
