# Shell function that keeps a sanitizer's report a failure, whatever sanitizer variables the
# environment holds. Source it; it sets no options.
#
#   keep_sanitizer_verdicts   appends to ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS (each read
#       by a program built with ASan and UBSan, in that order) the flags that decide whether a
#       report fails the program, after what they hold so that they win: a report ends it with
#       exit code 1 (exitcode=1) and the leak check runs at exit (detect_leaks=1,
#       leak_check_at_exit=1); and to TSAN_OPTIONS exitcode=66 and report_bugs=1. Other flags
#       stay as given. Returns 1, naming the variable and the word on stderr, when one of them
#       names a file the runtime reads suppressions or more flags from (suppressions=, include=,
#       include_if_exists=): what that file holds could hide a report.
keep_sanitizer_verdicts() {
  local variable value word words forced
  for variable in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    value=${!variable-}
    # The runtime splits flags at blanks, commas and colons.
    IFS=$' \t\n\r,:' read -r -d '' -a words <<<"$value" || true
    for word in ${words[@]+"${words[@]}"}; do
      case "$word" in
        suppressions=* | include=* | include_if_exists=*)
          echo "$variable holds $word: the file it names could hide a sanitizer's report; unset $variable or take that flag out" >&2
          return 1 ;;
      esac
    done
    forced="exitcode=1:detect_leaks=1:leak_check_at_exit=1"
    [ "$variable" = TSAN_OPTIONS ] && forced="exitcode=66:report_bugs=1"
    export "$variable=${value:+$value:}$forced"
  done
}
