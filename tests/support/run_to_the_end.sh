#!/usr/bin/env bash
# Runs a GoogleTest program and fails it when it ended before its tests did: a test that calls
# exit() or _exit() (with 0, the skip code or anything else) leaves gtest's premature-exit file
# behind, and so does a program that ends before it starts its tests, since the file is made
# here before the program starts and only gtest removes it, once all its tests have run.
# Otherwise the program's exit code is returned. The file lives in a scratch folder below
# $TMPDIR that goes away with this script.
#
#   run_to_the_end.sh <test program> [arguments...]
set -u
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 143' TERM INT

marker="$work/premature-exit"
: >"$marker" || exit 1
TEST_PREMATURE_EXIT_FILE="$marker" "$@"
rc=$?
if [ -e "$marker" ]; then
  echo "run_to_the_end: $1 ended before its tests did (exit code $rc)" >&2
  exit 1
fi
exit $rc
