#!/usr/bin/env bash
# ctest's verdicts follow how our test programs end, never what they print: builds the small
# project in tests/support/verdicts (made with cmake/VornaTargets.cmake, in a scratch folder
# below $TMPDIR that goes away), runs ctest on it and compares ctest's own results (its JUnit
# file) with the verdict each test must have.
#
#   check_verdicts.sh <cmake> <ctest> <c++ compiler> <generator> [make program]
set -u
cmake=$1 ctest=$2 cxx=$3 generator=$4 make=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 143' TERM INT

# Test name and the status ctest must give it in its JUnit file ("run" is passed, "notrun"
# skipped).
expected='
Verdicts.Passes run
Verdicts.FailsAfterPrintingTheSkipMarker fail
Verdicts.Skips notrun
Verdicts.FailsThenSkips fail
Verdicts.TableWithASkippedRowAndAPassingRow run
Verdicts.TableWithASkippedRowAndAFailingRow fail
Verdicts.TableWhoseRowsAllSkip notrun
display_all_skip notrun
display_one_skips run
display_one_fails fail
'

configure=(-S "$here/verdicts" -B "$scratch/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx")
[ -n "$make" ] && configure+=(-DCMAKE_MAKE_PROGRAM="$make")
if ! "$cmake" "${configure[@]}" >"$scratch/configure.log" 2>&1 ||
   ! "$cmake" --build "$scratch/build" --parallel 4 >"$scratch/build.log" 2>&1; then
  echo "the verdicts project does not build:" >&2
  cat "$scratch/configure.log" "$scratch/build.log" >&2
  exit 1
fi
"$ctest" --test-dir "$scratch/build" --output-junit "$scratch/results.xml" >"$scratch/ctest.log" 2>&1
ran=$?

# One "name status" line per <testcase> element of ctest's results.
results=$(sed -n 's/.*<testcase name="\([^"]*\)".* status="\([a-z]*\)".*/\1 \2/p' "$scratch/results.xml" 2>/dev/null | sort)
fail=0
if [ "$ran" -eq 0 ]; then echo "ctest passed a run with failing tests" >&2; fail=1; fi
if [ "$results" != "$(echo "$expected" | sed '/^$/d' | sort)" ]; then
  echo "ctest's verdicts differ from the expected ones (< expected, > ctest's):" >&2
  diff <(echo "$expected" | sed '/^$/d' | sort) <(echo "$results") >&2
  fail=1
fi
if [ "$fail" -ne 0 ]; then echo "ctest's output:" >&2; cat "$scratch/ctest.log" >&2; fi
exit $fail
