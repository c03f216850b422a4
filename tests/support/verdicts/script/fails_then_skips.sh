# A script whose first try fails and whose second cannot start (power_cut_ext4.sh, say).
. "$(dirname "$0")/../../script_verdict.sh"
note_failure
skip "the second try cannot start"
