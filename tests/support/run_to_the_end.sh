#!/usr/bin/env bash
# Runs a GoogleTest program and takes its verdict from the tests, not from how the program ends.
# Our test main (tests/support/test_main.cpp) writes "<pid> <verdict>" into the file named by
# VORNA_TEST_VERDICT once its tests have ended, from the process that started them; the file is
# made in a scratch folder here, below $TMPDIR, and goes away with this script. The run fails
# when there is no verdict (a test called exit() or _exit(), with whatever code, or the program
# ended before its tests), when the verdict comes from another process than the one started
# here, when it says "failed" or "none" (no test ran), and when the exit code is not the one
# the verdict goes with (an atexit handler or a static destructor ended the program with another
# code, a sanitizer's report at exit). Otherwise it returns that code: 0 passed, 77 skipped.
#
# The program runs the cases its arguments select, whatever GoogleTest variables this script's
# environment holds: those through which GoogleTest is told what to run, how often and where to
# report (every GTEST_* variable, Bazel's TESTBRIDGE_* filter and fail-fast, XML_OUTPUT_FILE,
# TEST_PREMATURE_EXIT_FILE, TEST_TMPDIR) are dropped. ctest -R selects tests; GoogleTest's flags
# go on the command line.
#
# Every sanitizer's report fails the program, whatever sanitizer variables the environment holds
# (scripts/lib/sanitizer_env.sh): the flags that decide it are appended to ASAN_OPTIONS,
# LSAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS so that they win, and a variable that names a
# suppressions file or a file of more flags fails the run, named.
#
#   run_to_the_end.sh <test program> [arguments...]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/sanitizer_env.sh"
for name in $(compgen -e); do
  case "$name" in
    GTEST_* | TESTBRIDGE_* | XML_OUTPUT_FILE | TEST_PREMATURE_EXIT_FILE | TEST_TMPDIR)
      unset "$name" || { echo "run_to_the_end: cannot drop $name from the environment" >&2; exit 1; } ;;
  esac
done
keep_sanitizer_verdicts || { echo "run_to_the_end: $1 not run" >&2; exit 1; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 143' TERM INT

verdict="$work/verdict"
# The subshell becomes the program (exec), so its pid is the program's.
(
  echo "$BASHPID" >"$work/pid" || exit 1
  VORNA_TEST_VERDICT="$verdict" exec "$@"
)
rc=$?
started=$(cat "$work/pid" 2>/dev/null)
if [ ! -s "$verdict" ]; then
  echo "run_to_the_end: $1 ended before its tests did (exit code $rc)" >&2
  exit 1
fi
read -r pid outcome <"$verdict"
if [ "$pid" != "$started" ]; then
  echo "run_to_the_end: the verdict of $1 was written by another process ($pid, not $started)" >&2
  exit 1
fi
case "$outcome" in
  passed) code=0 ;;
  skipped) code=77 ;;
  failed) code=1 ;;
  none) echo "run_to_the_end: $1 ran no test" >&2; exit 1 ;;
  *) echo "run_to_the_end: $1 left an unknown verdict: $outcome" >&2; exit 1 ;;
esac
if [ "$rc" -ne "$code" ]; then
  echo "run_to_the_end: $1 ended with exit code $rc after its tests had $outcome" >&2
  exit 1
fi
exit $rc
