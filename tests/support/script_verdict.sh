# Verdict of a script test that ctest runs with SKIP_RETURN_CODE 77 (source it). A script that
# failed a step never ends skipped: once a failure is noted, a skip ends it failed.
#
#   note_failure     notes that a step failed; the script goes on
#   skip REASON      ends the script: skipped (77), or failed (1) after a noted failure
#   end_script       ends it: failed after a noted failure, else passed
failures=0
note_failure() { failures=$((failures + 1)); }
skip() {
  if [ "$failures" -ne 0 ]; then
    echo "not skipped ($*): $failures step(s) failed before"
    exit 1
  fi
  echo "skipped: $*"
  exit 77
}
end_script() { [ "$failures" -eq 0 ]; exit $?; }
