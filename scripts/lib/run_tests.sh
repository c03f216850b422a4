# Shell functions that run a build's tests as scripts/test.sh does. Source it; it sets no options.
#
#   run_tests CTEST BUILD [ctest arguments...]   every test of the build folder BUILD, one job
#                            per core, with the output of the tests that fail, then each test
#                            and each row of a table of cases that was skipped, with its reason.
#                            A build that holds no tests fails (one configured with
#                            -DVORNA_TESTS=OFF, say). The tests run with the sanitizer variables
#                            of keep_sanitizer_verdicts (scripts/lib/sanitizer_env.sh), and not
#                            at all when one is in the way or when check_test_tmpdir fails.
#   check_test_tmpdir        as root, fails saying so when the user "nobody", as whom the tests
#                            that check as another user run, cannot reach $TMPDIR (else /tmp),
#                            where every test makes its scratch folder.
. "$(dirname "${BASH_SOURCE[0]}")/sanitizer_env.sh"

check_test_tmpdir() {
  local tmp=${TMPDIR:-/tmp}
  [ "$(id -u)" -eq 0 ] || return 0
  if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$tmp" 2>/dev/null; then
    echo "TMPDIR=$tmp cannot be reached by the user \"nobody\" (uid 65534): as root, the tests that" \
      "check as another user run as nobody in scratch folders below it, and would fail. Run with a" \
      "TMPDIR that nobody can enter (TMPDIR=/tmp, or chmod o+x on it and every folder above it)." >&2
    return 1
  fi
}

run_tests() {
  local ctest="$1" build="$2" started rc log
  shift 2
  check_test_tmpdir || return 1
  (keep_sanitizer_verdicts) || return 1
  started=$(date +%s.%N) rc=0
  (keep_sanitizer_verdicts && exec "$ctest" --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)" "$@") ||
    rc=$?
  # The log of this run, not one left by an earlier run.
  log=$build/Testing/Temporary/LastTest.log
  if [ -f "$log" ] && awk -v written="$(stat -c %.9Y "$log")" -v started="$started" 'BEGIN { exit !(written >= started) }'; then
    skipped_tests "$log"
  fi
  return $rc
}

# skipped_tests LOG: each skipped test of ctest's LOG (a GoogleTest case, a script test) and each
# skipped row of a table (tests/support/table_rows.h) with its reason, as the tests printed them.
# A case run under its own name counts as skipped when the last word on it is GoogleTest's
# "[  SKIPPED ]": one that skipped only in a run of its program that the test started itself,
# and then passed, did not.
skipped_tests() {
  local found
  found=$(awk '
    function out(kind, name, why) {
      if (why == "") why = "(no reason given)"
      print kind "\t" name "\t" why
    }
    function flush() { if (pending != "" && last == "SKIPPED") print pending; pending = "" }
    /^[0-9]+\/[0-9]+ Test: / { flush(); test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); skip = 0; last = ""; next }
    /^\[ +(OK|FAILED|SKIPPED) +\] / && $4 == test { last = $2 }
    skip && /^\[  SKIPPED \] / {
      name = $4
      if (reason == "") reason = "(no reason given)"
      if (name == test) pending = "test\t" test "\t" reason
      else out("test", test " (" name ")", reason)
      skip = 0
      next
    }
    skip { if ($0 != "") reason = reason (reason == "" ? "" : " ") $0; next }
    /:[0-9]+: Skipped$/ { skip = 1; reason = ""; next }
    /^row ".*" skipped: / {
      row = $0; sub(/" skipped: .*/, "\"", row); sub(/^row /, "", row)
      why = $0; sub(/^row ".*" skipped: /, "", why)
      out("row", test ", row " row, why)
      next
    }
    /^skipped: / { why = $0; sub(/^skipped: /, "", why); out("test", test, why) }
    END { flush() }
  ' "$1" | LC_ALL=C sort -u)
  if [ -z "$found" ]; then
    echo "No test and no table row was skipped."
    return 0
  fi
  echo "Skipped, with the reasons the tests gave (all output: $1):"
  awk -F '\t' '$1 == "test" { print "  " $2 ": " $3 }' <<<"$found"
  awk -F '\t' '$1 == "row" { print "  " $2 ": " $3 }' <<<"$found"
}
