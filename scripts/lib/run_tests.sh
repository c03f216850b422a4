# Shell function that runs a build's tests as scripts/test.sh does. Source it; it sets no options.
#
#   run_tests CTEST BUILD [ctest arguments...]   every test of the build folder BUILD, one job
#                            per core, with the output of the tests that fail. A build that holds
#                            no tests fails (one configured with -DVORNA_TESTS=OFF, say).
run_tests() {
  local ctest="$1" build="$2"
  shift 2
  "$ctest" --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)" "$@"
}
