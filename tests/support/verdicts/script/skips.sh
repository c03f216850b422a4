# A script that cannot start its first try.
. "$(dirname "$0")/../../script_verdict.sh"
skip "the first try cannot start"
