#!/usr/bin/env bash
# CI's fuzz stage (scripts/lib/run_fuzzers.sh) fails when it fuzzes nothing and names each target
# at fault: builds tiny libFuzzer targets with clang in a scratch folder below $TMPDIR that goes
# away; for each case, lays out there a folder of sources (fuzz_<name>.cpp, corpus/<name>,
# fuzz_<name>.options) and one of programs, runs the stage on them for a second a target and
# compares its exit code, the targets its "FAILED <target>:" lines name and the inputs it kept
# with the case's. The stage must leave nothing in its TMPDIR. Then every flag an options file
# could undo the stage's bounds or verdict with, every word that is no "-flag=value" and every
# -dict= that is no regular file below the sources, each in the options file of a target that
# crashes: the stage must name each target with its word, run none of them and keep nothing.
# Then targets built with AddressSanitizer that overflow a heap block and leak, under sanitizer
# variables that would pass them: the stage must fail each, or fail before running any, naming
# the variable. Skipped (77) without clang's libFuzzer.
#
#   check_fuzz_stage.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/script_verdict.sh"
stage=$here/../../scripts/lib/run_fuzzers.sh
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 143' TERM INT

clang=$(command -v clang++) || skip "no clang++ (Debian package clang)"

# The targets, each a program of its own. "quits" ends in its LLVMFuzzerInitialize, before any
# input; "reports_none" ends there too, after printing the final statistics of a run that
# executed no unit; "crashes" dies on its first input; "ascii" dies on a byte that is neither
# printable nor a space, which libFuzzer never makes with -only_ascii=1; "keyword" dies on an
# input that starts with the word of its dictionary (compared by a hash, which libFuzzer's
# comparison tracing cannot undo: the word comes from the dictionary only).
mkdir "$scratch/targets"
cat >"$scratch/targets/good.cpp" <<'EOF'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  volatile unsigned sum = 0;
  for (size_t i = 0; i < size; ++i) sum = sum + data[i];
  return 0;
}
EOF
cat >"$scratch/targets/quits.cpp" <<'EOF'
#include <cstddef>
#include <cstdint>
#include <cstdlib>
extern "C" int LLVMFuzzerInitialize(int*, char***) { std::exit(0); }
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
EOF
cat >"$scratch/targets/reports_none.cpp" <<'EOF'
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::fprintf(stderr, "Done 0 runs in 0 second(s)\nstat::number_of_executed_units: 0\n");
  std::exit(0);
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
EOF
cat >"$scratch/targets/crashes.cpp" <<'EOF'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { __builtin_trap(); }
EOF
cat >"$scratch/targets/ascii.cpp" <<'EOF'
#include <cctype>
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (!std::isprint(data[i]) && !std::isspace(data[i])) __builtin_trap();
  return 0;
}
EOF
cat >"$scratch/targets/keyword.cpp" <<'EOF'
#include <cstddef>
#include <cstdint>
static uint64_t Hash(const uint8_t* bytes) {
  uint64_t h = 14695981039346656037ull;
  for (int i = 0; i < 8; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 8 && Hash(data) == Hash(reinterpret_cast<const uint8_t*>("Qz7#kW!p"))) __builtin_trap();
  return 0;
}
EOF
# Built as the fuzz build does, with AddressSanitizer and UndefinedBehaviorSanitizer:
# "overflows" writes past a heap block, "leaks" loses a block, on every input.
cat >"$scratch/targets/overflows.cpp" <<'EOF'
#include <cstddef>
#include <cstdint>
#include <cstdlib>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t size) {
  char* volatile block = static_cast<char*>(std::malloc(16));
  block[16 + size % 4] = 1;
  std::free(block);
  return 0;
}
EOF
cat >"$scratch/targets/leaks.cpp" <<'EOF'
#include <cstddef>
#include <cstdint>
#include <cstdlib>
void* volatile lost;
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t size) {
  lost = std::malloc(16 + size);
  lost = nullptr;
  return 0;
}
EOF
sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=all)
for target in good quits reports_none crashes ascii keyword overflows leaks; do
  flags=()
  case "$target" in overflows | leaks) flags=("${sanitize[@]}") ;; esac
  if ! "$clang" -fsanitize=fuzzer ${flags[@]+"${flags[@]}"} -O1 -o "$scratch/targets/$target" \
       "$scratch/targets/$target.cpp" >"$scratch/targets/$target.log" 2>&1; then
    cat "$scratch/targets/$target.log"
    skip "$clang cannot build a libFuzzer target (-fsanitize=fuzzer ${flags[*]})"
  fi
done

# Parts of a case's layout, each a target fuzz_<name>:
#   <name>          source, corpus and program, made from targets/<name>
#   <name>=<t>      the same, made from targets/<t>
#   <name>!<flags>  the same, with fuzz_<name>.options holding the flags (a "," between two
#                   is a space, a ";" a new line, @src@ the folder of sources)
#   -<name>         source and corpus, no program
#   +<name>         source and program, no corpus
#   ~<name>         source and program, a corpus of one empty file
#   /<name>         a corpus only
# and src/keyword.dict, the dictionary of "keyword".
layout() {  # case folder, parts...
  local dir=$1 part name target program source corpus flags
  shift
  mkdir -p "$dir/src/corpus" "$dir/build"
  echo '"Qz7#kW!p"' >"$dir/src/keyword.dict"
  for part in "$@"; do
    name=${part#[-/+~]} program=1 source=1 corpus=1 flags=""
    case "$part" in
      -*) program="" ;;
      /*) program="" source="" ;;
      +*) corpus="" ;;
      ~*) corpus=empty ;;
    esac
    if [[ "$name" == *'!'* ]]; then flags=${name#*!} name=${name%%!*}; fi
    target=${name#*=} name=${name%%=*}
    [ -n "$source" ] && cp "$scratch/targets/$target.cpp" "$dir/src/fuzz_$name.cpp"
    [ -n "$corpus" ] && mkdir "$dir/src/corpus/$name" && printf 'seed %s\n' "$name" >"$dir/src/corpus/$name/seed"
    [ "$corpus" = empty ] && : >"$dir/src/corpus/$name/seed"
    [ -n "$program" ] && cp "$scratch/targets/$target" "$dir/build/fuzz_$name"
    [ -n "$flags" ] && echo "${flags//@src@/$dir/src}" | tr ',;' ' \n' >"$dir/src/fuzz_$name.options"
  done
  return 0
}

# Case: its layout | the stage's exit code | the targets it must name ("none": and the line
# saying no target ran) | the inputs it must keep (their names up to the hash).
cases='
good                                          | 0 | -                                 | -
                                              | 1 | none                              | -
-good                                         | 1 | fuzz_good none                    | -
good quits                                    | 1 | fuzz_quits                        | -
quits                                         | 1 | fuzz_quits                        | -
good reports_none                             | 1 | fuzz_reports_none                 | -
good silent=good!-print_final_stats=0         | 1 | fuzz_silent                       | -
good ~empty=good                              | 1 | fuzz_empty                        | -
good ascii=ascii!-only_ascii=1,-max_len=64;-use_value_profile=1 | 0 | -                | -
keyword!-dict=src/keyword.dict,-seed=1        | 1 | fuzz_keyword                      | fuzz_keyword-crash
slow=good!-mutate_depth=2000000000            | 1 | fuzz_slow                         | -
good crashes                                  | 1 | fuzz_crashes                      | fuzz_crashes-crash
crashes quits good                            | 1 | fuzz_crashes fuzz_quits           | fuzz_crashes-crash
good -unbuilt=good /orphan +uncorpused=good   | 1 | fuzz_orphan fuzz_unbuilt fuzz_uncorpused | -
'
# run_stage DIR CODE NAMED KEPT: the stage on the layout in DIR, from there, for a second a target
# (a minute in all), with the variables of stage_env; wrong says how its exit code, the targets it named, the inputs it kept or what
# it left in its TMPDIR differ from CODE, NAMED and KEPT (one a line).
run_stage() {
  local dir=$1 got got_kept left
  mkdir "$dir/tmp"
  (cd "$dir" && TMPDIR="$dir/tmp" env ${stage_env[@]+"${stage_env[@]}"} timeout -k 5 60 "$stage" "$dir/src" "$dir/build" "$dir/artifacts" 1) \
    </dev/null >"$dir/log" 2>&1
  rc=$?
  got=$( {
    sed -n 's/^FAILED \(fuzz_[^:]*\):.*/\1/p' "$dir/log"
    grep -q '^FAILED: no fuzz target ran' "$dir/log" && echo none
  } | sort)
  got_kept=$(find "$dir/artifacts" -type f -printf '%f\n' 2>/dev/null | sed 's/-[0-9a-f]*$//' | sort -u)
  wrong=""
  [ "$rc" -eq "$2" ] || wrong+=" exit code $rc, not $2;"
  [ "$got" = "$3" ] || wrong+=" named [$(echo "$got" | paste -sd ' ')], not [$(echo "$3" | paste -sd ' ')];"
  [ "$got_kept" = "$4" ] || wrong+=" kept [$(echo "$got_kept" | paste -sd ' ')], not [$(echo "$4" | paste -sd ' ')];"
  left=$(find "$dir/tmp" -mindepth 1 -maxdepth 1)
  [ -z "$left" ] || wrong+=" left in its TMPDIR: $(echo "$left" | paste -sd ' ');"
  return 0
}
stage_env=()
words() { printf '%s' "$1" | tr -s ' \t' '\n' | sed '/^$/d' | sort; }  # one a line, sorted
n=0
while IFS='|' read -r parts code named kept; do
  [ -n "${parts//[[:space:]]/}${code//[[:space:]]/}" ] || continue
  n=$((n + 1))
  read -r -a parts_list <<<"$parts"
  code=${code//[[:space:]]/}
  named=$(words "$named" | sed '/^-$/d') kept=$(words "$kept" | sed '/^-$/d')
  dir=$scratch/case$n
  layout "$dir" ${parts_list[@]+"${parts_list[@]}"}
  run_stage "$dir" "$code" "$named" "$kept"
  if [ -n "$wrong" ]; then
    echo "case [${parts_list[*]}]:$wrong the stage's output:"
    cat "$dir/log"
    note_failure
  fi
done <<<"$cases"
[ "$n" -gt 0 ] || { echo "no case ran"; note_failure; }

# Options that would undo the stage's time limit, per-input timeout or memory limits, its final
# statistics or its verdict on a crash, or write elsewhere, and words that are no "-flag=value"
# (a second dash, none, no value, a file or folder libFuzzer would run instead of fuzzing), and
# dictionaries that are no regular file below the sources (@src@: a device, a descriptor, a
# file beside the sources, a link that leads there, a folder, none), one a line, each the options
# file of a target that crashes ("," a space, ";" a new line: the word must be named wherever it
# stands). Each target is named with its word, none runs.
refused='
-max_total_time=0
-runs=0
-timeout=0
-rss_limit_mb=0
-malloc_limit_mb=0
-error_exitcode=0
-timeout_exitcode=0
-handle_segv=0
-handle_ill=0
-handle_abrt=0
-handle_fpe=0
-handle_bus=0
-handle_term=0
-handle_int=0
-handle_xfsz=0
-detect_leaks=0
-close_fd_mask=3
-fork=1
-ignore_crashes=1
-ignore_timeouts=1
-ignore_ooms=1
-jobs=2
-workers=2
-merge=1
-set_cover_merge=1
-minimize_crash=1
-cleanse_crash=1
-exact_artifact_path=kept
-artifact_prefix=elsewhere-
-print_final_stats=0
-help=1
-verbosity=0
-ignore_remaining_args=1
-stop_file=stop
-seed_inputs=seed
-exit_on_src_pos=fuzz.cpp:1
-create_missing_dirs=1
--runs=0
-runs
runs=0
corpus
-max_len=64,-error_exitcode=0
-only_ascii=1;-max_total_time=0
-dict=/dev/zero
-dict=/proc/self/fd/1
-dict=@src@/../beside.dict
-dict=@src@/leads-out.dict
-dict=@src@/corpus
-dict=@src@/missing.dict
'
dir=$scratch/refused
parts=(good) expect=() i=0
while read -r option; do
  [ -n "$option" ] || continue
  i=$((i + 1))
  parts+=("refused$i=crashes!$option")
  option=${option##*[,;]}
  expect+=("fuzz_refused$i ${option//@src@/$dir/src}")
done <<<"$refused"
layout "$dir" "${parts[@]}"
echo '"word"' >"$dir/beside.dict" && ln -s ../beside.dict "$dir/src/leads-out.dict"
mkdir "$dir/corpus" && echo seed >"$dir/corpus/seed"
run_stage "$dir" 1 "$(printf '%s\n' "${expect[@]}" | cut -d' ' -f1 | sort)" ""
for pair in "${expect[@]}"; do
  target=${pair%% *} option=${pair#* }
  grep "^FAILED $target: " "$dir/log" | grep -qF -- " $option " ||
    wrong+=" no line \"FAILED $target: ...\" naming $option;"
done
if [ -n "$wrong" ]; then
  echo "options that undo the stage's bounds:$wrong the stage's output:"
  cat "$dir/log"
  note_failure
fi

# Sanitizer variables that would pass a heap overflow or a leak, one row each: the stage must
# fail both targets, named, keeping their inputs; or, for the variable after "|", fail before
# running any target, naming it. @leaks@ suppresses every leak, @flags@ holds detect_leaks=0.
sanitized='
ASAN_OPTIONS=exitcode=0
ASAN_OPTIONS=detect_leaks=0
ASAN_OPTIONS=leak_check_at_exit=0,exitcode=0
LSAN_OPTIONS=exitcode=0
LSAN_OPTIONS=detect_leaks=0
UBSAN_OPTIONS=exitcode=0:detect_leaks=0
ASAN_OPTIONS=exitcode=0 LSAN_OPTIONS=exitcode=0 UBSAN_OPTIONS=exitcode=0:leak_check_at_exit=0
LSAN_OPTIONS=suppressions=@leaks@ | LSAN_OPTIONS
ASAN_OPTIONS=verbosity=0:include=@flags@ | ASAN_OPTIONS
UBSAN_OPTIONS=include_if_exists=@flags@ | UBSAN_OPTIONS
'
echo "leak:LLVMFuzzerTestOneInput" >"$scratch/leaks.supp"
echo "detect_leaks=0" >"$scratch/flags.txt"
n=0
while IFS='|' read -r row variable; do
  [ -n "$row" ] || continue
  n=$((n + 1))
  row=${row//@leaks@/$scratch/leaks.supp}
  read -r -a stage_env <<<"${row//@flags@/$scratch/flags.txt}"
  variable=${variable//[[:space:]]/}
  dir=$scratch/sanitized$n
  layout "$dir" overflows leaks
  if [ -z "$variable" ]; then
    run_stage "$dir" 1 "$(printf '%s\n' fuzz_leaks fuzz_overflows)" "$(printf '%s\n' fuzz_leaks-leak fuzz_overflows-crash)"
  else
    run_stage "$dir" 1 "" ""
    grep -q "^$variable holds " "$dir/log" || wrong+=" no line naming $variable;"
    grep -q '^== ' "$dir/log" && wrong+=" a target ran;"
  fi
  if [ -n "$wrong" ]; then
    echo "under $row:$wrong the stage's output:"
    cat "$dir/log"
    note_failure
  fi
done <<<"$sanitized"
stage_env=()
end_script
