#!/usr/bin/env bash
# ctest's verdicts follow how our test programs end, never what they print: builds the small
# project in tests/support/verdicts (made with cmake/VornaTargets.cmake, in a scratch folder
# below $TMPDIR that goes away), runs its tests as scripts/test.sh does and compares ctest's own
# results (its JUnit file) with the verdict each test must have. Before that run, its programs
# are linked again under environments that tell GoogleTest to run fewer tests or to report
# elsewhere (a filter, sharding, an output file...): ctest's list of tests must still hold every
# case after each, so the run that follows runs them all. The run must leave nothing in its
# TMPDIR. Then the cases that note having run (NoteRun) are run under environments that tell
# GoogleTest to run fewer, more or none of them, or to report elsewhere: each run must pass with
# every enabled case run once. The run's output must end with each skipped test and table row and
# its reason. The project built with -DVORNA_SANITIZE=ON: cases whose sanitizer report comes after
# their test passed must fail under sanitizer variables that would pass them, run by the test
# command and by ctest alone. A test without a time limit must fail the configuration wherever it
# is added. As root, a run in a TMPDIR that "nobody" cannot reach must fail before any test runs.
# A run of the folder configured again without tests must fail.
#
#   check_verdicts.sh <cmake> <ctest> <c++ compiler> <generator> [make program]
set -u
cmake=$1 ctest=$2 cxx=$3 generator=$4 make=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/run_tests.sh"
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
# The runs' TMPDIR is below it: as root, the user "nobody" must reach it.
chmod 0711 "$scratch"
trap 'exit 143' TERM INT

# Test name and the status ctest must give it in its JUnit file ("run" is passed, "notrun"
# skipped, "disabled" not run for its DISABLED property).
expected='
Verdicts.Passes run
Verdicts.FailsAfterPrintingTheSkipMarker fail
Verdicts.Skips notrun
Verdicts.FailsThenSkips fail
Verdicts.TableWithASkippedRowAndAPassingRow run
Verdicts.TableWithASkippedRowAndAFailingRow fail
Verdicts.TableWhoseRowsAllSkip notrun
Verdicts.PassesAfterItsOwnProgramSkippedIt run
display_all_skip notrun
display_one_skips run
display_one_fails fail
EarlyEnds.FailsThenExits fail
EarlyEnds.FailsThenEndsAtOnce fail
EarlyEnds.FailsThenExitsWithTheSkipCode fail
EarlyEnds.Passes run
EarlyEnds.RunsItsProgramAgainThenFailsAndExits fail
display_exits fail
display_ends_at_once fail
display_exits_with_skip_code fail
AfterTheTests.FailsThenAnAtexitHandlerEndsAtOnce fail
AfterTheTests.FailsThenAStaticDestructorEndsAtOnce fail
AfterTheTests.FailsWhileAForkedChildRunsToTheEnd fail
AfterTheTests.ANinthFailingCheckFails fail
display_only_disabled disabled
verdicts_filter_matches_nothing fail
display_filter_matches_nothing fail
verdicts_repeat_zero fail
display_repeat_zero fail
verdicts_filter_on_the_command_line run
EveryCase.First run
EveryCase.Second run
EveryCase.Third run
display_every_case run
script_fails_then_skips fail
script_skips notrun
'

configure=(-S "$here/verdicts" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx")
[ -n "$make" ] && configure+=(-DCMAKE_MAKE_PROGRAM="$make")
if ! "$cmake" "${configure[@]}" -B "$scratch/build" >"$scratch/configure.log" 2>&1 ||
   ! "$cmake" --build "$scratch/build" --parallel 4 >"$scratch/build.log" 2>&1; then
  echo "the verdicts project does not build:" >&2
  cat "$scratch/configure.log" "$scratch/build.log" >&2
  exit 1
fi
fail=0

# Environments a build may run in, one a row: each variable GoogleTest reads there would fail the
# listing or shorten a program's list of cases, were it left to the listing. @blocked@ is a file:
# nothing can be made below it, not by root either. The first row holds those that change nothing
# in the list today (GTEST_FLAGFILE names a file with a filter); the last, a filter that matches
# one case, is the build the run below follows.
hostile='
GTEST_FLAGFILE=@flags@ GTEST_ALSO_RUN_DISABLED_TESTS=1 GTEST_LIST_TESTS=1 GTEST_REPEAT=2 GTEST_SHUFFLE=1 GTEST_FAIL_FAST=1 GTEST_BRIEF=1 VORNA_TEST_VERDICT=@blocked@/verdict
TESTBRIDGE_TEST_ONLY=EarlyEnds.Passes
GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=2
GTEST_SHARD_STATUS_FILE=@blocked@/status
GTEST_OUTPUT=xml:@blocked@/listing.xml
XML_OUTPUT_FILE=@blocked@/listing.xml
TEST_PREMATURE_EXIT_FILE=@blocked@/running
GTEST_FILTER=Verdicts.Passes
'
: >"$scratch/blocked"
echo "--gtest_filter=Verdicts.Passes:EveryCase.First:DisplayEveryCase.First" >"$scratch/flags"
# assign ROW: the words of ROW into the array assignments, with @blocked@, @flags@, @leaks@ and
# @options@ the files.
assign() {
  local word words
  read -r -a words <<<"$1"
  assignments=()
  for word in "${words[@]}"; do
    word=${word//@blocked@/$scratch/blocked}
    word=${word//@leaks@/$scratch/leaks.supp}
    word=${word//@options@/$scratch/sanitizer_options}
    assignments+=("${word//@flags@/$scratch/flags}")
  done
}
# ctest's list: "name" or "name (Disabled)" a line, as the expected verdicts have it.
listed() { "$ctest" --test-dir "$scratch/build" -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }
every=$(echo "$expected" | sed '/^$/d; s/ disabled$/ (Disabled)/; s/ [a-z]*$//' | sort)
folders=("$scratch/build/plain" "$scratch/build/display")
if [ -z "$(find "${folders[@]}" -maxdepth 1 -type f -perm -u=x -print -quit)" ]; then
  echo "no test program in ${folders[*]}" >&2
  exit 1
fi
while read -r row; do
  [ -n "$row" ] || continue
  assign "$row"
  # Every test program goes, so that the build links it again and lists its cases.
  find "${folders[@]}" -maxdepth 1 -type f -perm -u=x -delete
  if ! env "${assignments[@]}" "$cmake" --build "$scratch/build" --parallel 4 </dev/null >"$scratch/rebuild.log" 2>&1; then
    echo "the verdicts project does not build under $row:" >&2
    cat "$scratch/rebuild.log" >&2
    fail=1
  elif [ "$(listed)" != "$every" ]; then
    echo "ctest's list after a build under $row differs from every case (< every case, > ctest's):" >&2
    diff <(echo "$every") <(listed) >&2
    fail=1
  fi
done <<<"$hostile"

mkdir "$scratch/tmp"
TMPDIR="$scratch/tmp" run_tests "$ctest" "$scratch/build" --output-junit "$scratch/results.xml" >"$scratch/ctest.log" 2>&1
ran=$?
left=$(find "$scratch/tmp" -mindepth 1 -maxdepth 1)

# One "name status" line per <testcase> element of ctest's results.
results=$(sed -n 's/.*<testcase name="\([^"]*\)".* status="\([a-z]*\)".*/\1 \2/p' "$scratch/results.xml" 2>/dev/null | sort)
if [ "$ran" -eq 0 ]; then echo "ctest passed a run with failing tests" >&2; fail=1; fi
if [ -n "$left" ]; then echo "the run left in its TMPDIR:" >&2; echo "$left" >&2; fail=1; fi
if [ "$results" != "$(echo "$expected" | sed '/^$/d' | sort)" ]; then
  echo "ctest's verdicts differ from the expected ones (< expected, > ctest's):" >&2
  diff <(echo "$expected" | sed '/^$/d' | sort) <(echo "$results") >&2
  fail=1
fi
# The run's output ends with what was skipped and why, as the tests told it.
skips='Skipped, with the reasons the tests gave (all output: @build@/Testing/Temporary/LastTest.log):
  Verdicts.Skips: skips on purpose
  Verdicts.TableWhoseRowsAllSkip: every row of the table was skipped: skipped on purpose
  display_all_skip (DisplayVerdicts.SkipsOnce): skips on purpose
  display_all_skip (DisplayVerdicts.SkipsTwice): skips on purpose
  display_one_fails (DisplayVerdicts.Skips): skips on purpose
  display_one_skips (DisplayVerdicts.Skips): skips on purpose
  script_skips: the first try cannot start
  Verdicts.TableWhoseRowsAllSkip, row "first": skipped on purpose
  Verdicts.TableWhoseRowsAllSkip, row "second": skipped on purpose
  Verdicts.TableWithASkippedRowAndAFailingRow, row "first": skipped on purpose
  Verdicts.TableWithASkippedRowAndAPassingRow, row "first": skipped on purpose'
skips=${skips//@build@/$scratch/build}
if [ "$(tail -n "$(echo "$skips" | wc -l)" "$scratch/ctest.log")" != "$skips" ]; then
  echo "the run's output does not end with what was skipped (< expected, > its end):" >&2
  diff <(echo "$skips") <(tail -n "$(echo "$skips" | wc -l)" "$scratch/ctest.log") >&2
  fail=1
fi
if [ "$fail" -ne 0 ]; then echo "ctest's output:" >&2; cat "$scratch/ctest.log" >&2; fi

# Environments a run may be started in, one a row: each GoogleTest variable there would make a
# program run fewer of its cases, more or none, or end it early for want of a file it cannot
# write, were it left to the programs. The cases that note having run, run through ctest under
# each, must pass, every enabled one run once and the disabled one never.
runtime='
GTEST_FILTER=-EveryCase.Second:DisplayEveryCase.Second
GTEST_FILTER=NoSuchSuite.*
TESTBRIDGE_TEST_ONLY=EveryCase.First:DisplayEveryCase.First
GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=0
GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1
GTEST_REPEAT=0
GTEST_REPEAT=2
GTEST_ALSO_RUN_DISABLED_TESTS=1 GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=7 GTEST_FAIL_FAST=1 TESTBRIDGE_TEST_RUNNER_FAIL_FAST=1
GTEST_FLAGFILE=@flags@ GTEST_SHARD_STATUS_FILE=@blocked@/status
GTEST_OUTPUT=xml:@blocked@/run.xml
XML_OUTPUT_FILE=@blocked@/run.xml
TEST_PREMATURE_EXIT_FILE=@blocked@/running TEST_TMPDIR=@blocked@
'
every_case=$(printf '%s\n' EveryCase.First EveryCase.Second EveryCase.Third \
  DisplayEveryCase.First DisplayEveryCase.Second DisplayEveryCase.Third | sort)
while read -r row; do
  [ -n "$row" ] || continue
  assign "$row"
  rm -f "$scratch/ran"
  (
    export "${assignments[@]}" VERDICTS_RAN="$scratch/ran" TMPDIR="$scratch/tmp"
    run_tests "$ctest" "$scratch/build" -R '^(EveryCase\.|display_every_case$)'
  ) </dev/null >"$scratch/runtime.log" 2>&1
  ran=$?
  noted=$(sort "$scratch/ran" 2>/dev/null)
  left=$(find "$scratch/tmp" -mindepth 1 -maxdepth 1)
  wrong=""
  [ "$ran" -eq 0 ] || wrong+=" ctest failed (exit code $ran);"
  [ "$noted" = "$every_case" ] || wrong+=" the cases that ran differ from every case once (< every case, > those run):
$(diff <(echo "$every_case") <(echo "$noted"))
"
  [ -z "$left" ] || wrong+=" left in its TMPDIR: $(echo "$left" | paste -sd ' ');"
  if [ -n "$wrong" ]; then
    echo "a run under $row:$wrong ctest's output:" >&2
    cat "$scratch/runtime.log" >&2
    fail=1
  fi
done <<<"$runtime"

# As root, a TMPDIR that "nobody" cannot reach fails the run before any test (those that check as
# another user would fail); an ordinary user's own TMPDIR runs.
mkdir -m 0700 "$scratch/closed"
TMPDIR="$scratch/closed" run_tests "$ctest" "$scratch/build" -R '^Verdicts\.Passes$' </dev/null >"$scratch/closed.log" 2>&1
ran=$?
if [ "$(id -u)" -eq 0 ]; then
  if [ "$ran" -eq 0 ] || ! grep -q "^TMPDIR=$scratch/closed cannot be reached by the user \"nobody\"" "$scratch/closed.log" ||
     grep -q "Test *#" "$scratch/closed.log"; then
    echo "a run as root in a TMPDIR that nobody cannot reach did not fail at once, naming it (exit code $ran):" >&2
    cat "$scratch/closed.log" >&2
    fail=1
  fi
elif [ "$ran" -ne 0 ]; then
  echo "a run in the user's own TMPDIR failed (exit code $ran):" >&2
  cat "$scratch/closed.log" >&2
  fail=1
fi

# A test without a time limit fails the configuration: at the end of the top directory, after a
# directory's check, and in a directory that checks none.
for where in top script unchecked; do
  if "$cmake" "${configure[@]}" -B "$scratch/untimed" -DVERDICTS_UNTIMED=$where >"$scratch/untimed.log" 2>&1 ||
     ! grep -q "test untimed has no.*TIMEOUT" "$scratch/untimed.log"; then
    echo "a test without a time limit ($where) did not fail the configuration, naming it:" >&2
    cat "$scratch/untimed.log" >&2
    fail=1
  fi
  rm -rf "$scratch/untimed"
done

# The sanitizer build: every sanitizer report fails its case whatever sanitizer variables the
# environment holds, run by the test command and by ctest alone. One row an environment: the
# cases must end as in sanitized, or, for a variable after "|" (one that names a file of
# suppressions or of flags), all fail or none run, the output naming it.
sanitized='
Sanitized.Passes run
Sanitized.LosesABlock fail
Sanitized.AStaticDestructorWritesPastAHeapBlock fail
Sanitized.AStaticDestructorOverflowsAnInt fail'
environments='
VERDICTS_NONE=1
ASAN_OPTIONS=exitcode=0
ASAN_OPTIONS=detect_leaks=0
ASAN_OPTIONS=leak_check_at_exit=0
LSAN_OPTIONS=exitcode=0
LSAN_OPTIONS=detect_leaks=0:leak_check_at_exit=0
UBSAN_OPTIONS=exitcode=0
ASAN_OPTIONS=exitcode=77 LSAN_OPTIONS=exitcode=0 UBSAN_OPTIONS=exitcode=0:detect_leaks=0 TSAN_OPTIONS=exitcode=0
LSAN_OPTIONS=suppressions=@leaks@ | LSAN_OPTIONS
ASAN_OPTIONS=verbosity=0,include=@options@ | ASAN_OPTIONS
UBSAN_OPTIONS=include_if_exists=@options@ | UBSAN_OPTIONS
'
echo "leak:test_reports" >"$scratch/leaks.supp"
echo "detect_leaks=0:exitcode=0" >"$scratch/sanitizer_options"
if ! "$cmake" "${configure[@]}" -B "$scratch/asan" -DVORNA_SANITIZE=ON >"$scratch/asan.log" 2>&1 ||
   ! "$cmake" --build "$scratch/asan" --parallel 4 --target sanitized_reports >>"$scratch/asan.log" 2>&1; then
  echo "the verdicts project does not build with -DVORNA_SANITIZE=ON:" >&2
  cat "$scratch/asan.log" >&2
  exit 1
fi
while IFS='|' read -r row variable; do
  [ -n "$row" ] || continue
  assign "$row"
  variable=${variable//[[:space:]]/}
  for way in run_tests "$ctest"; do
    rm -f "$scratch/sanitized.xml"
    (
      export "${assignments[@]}" TMPDIR="$scratch/tmp"
      if [ "$way" = run_tests ]; then
        run_tests "$ctest" "$scratch/asan" -R '^Sanitized\.' --output-junit "$scratch/sanitized.xml"
      else
        "$ctest" --test-dir "$scratch/asan" --output-on-failure -R '^Sanitized\.' --output-junit "$scratch/sanitized.xml"
      fi
    ) </dev/null >"$scratch/sanitized.log" 2>&1
    ran=$?
    results=$(sed -n 's/.*<testcase name="\([^"]*\)".* status="\([a-z]*\)".*/\1 \2/p' "$scratch/sanitized.xml" 2>/dev/null | sort)
    wrong=""
    if [ -z "$variable" ]; then
      [ "$results" = "$(echo "$sanitized" | sed '/^$/d' | sort)" ] || wrong+=" the cases ended as [$(echo "$results" | paste -sd ' ')];"
    else
      [ "$ran" -ne 0 ] || wrong+=" the run passed;"
      grep -q " run$" <<<"$results" && wrong+=" a case passed;"
      grep -q "$variable holds " "$scratch/sanitized.log" || wrong+=" no line names $variable;"
    fi
    if [ -n "$wrong" ]; then
      echo "the sanitizer build run by ${way##*/} under $row:$wrong its output:" >&2
      cat "$scratch/sanitized.log" >&2
      fail=1
    fi
  done
done <<<"$environments"

# The same build folder configured again without its tests: the run finds none (not the tests of
# the build before) and fails.
if ! "$cmake" "${configure[@]}" -B "$scratch/build" -DVORNA_TESTS=OFF >"$scratch/empty.log" 2>&1; then
  echo "the verdicts project does not configure without tests:" >&2
  cat "$scratch/empty.log" >&2
  exit 1
fi
run_tests "$ctest" "$scratch/build" >>"$scratch/empty.log" 2>&1
ran=$?
if [ "$ran" -eq 0 ] || ! grep -q "No tests were found" "$scratch/empty.log"; then
  echo "a run of a build without tests did not fail for want of tests (exit code $ran):" >&2
  cat "$scratch/empty.log" >&2
  fail=1
fi
exit $fail
