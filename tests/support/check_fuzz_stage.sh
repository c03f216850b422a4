#!/usr/bin/env bash
# CI's fuzz stage (scripts/lib/run_fuzzers.sh) fails when it fuzzes nothing and names each target
# at fault: builds tiny libFuzzer targets with clang in a scratch folder below $TMPDIR that goes
# away; for each case, lays out there a folder of sources (fuzz_<name>.cpp, corpus/<name>,
# fuzz_<name>.options) and one of programs, runs the stage on them for a second a target and
# compares its exit code, the targets its "FAILED <target>:" lines name and the inputs it kept
# with the case's. The stage must leave nothing in its TMPDIR. Skipped (77) without clang's
# libFuzzer.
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
# executed no unit; "crashes" dies on its first input.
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
for target in good quits reports_none crashes; do
  if ! "$clang" -fsanitize=fuzzer -O1 -o "$scratch/targets/$target" "$scratch/targets/$target.cpp" \
       >"$scratch/targets/$target.log" 2>&1; then
    cat "$scratch/targets/$target.log"
    skip "$clang cannot build a libFuzzer target (-fsanitize=fuzzer)"
  fi
done

# Parts of a case's layout, each a target fuzz_<name>:
#   <name>          source, corpus and program, made from targets/<name>
#   <name>=<t>      the same, made from targets/<t>
#   <name>!<flags>  the same, with fuzz_<name>.options holding the flags
#   -<name>         source and corpus, no program
#   +<name>         source and program, no corpus
#   /<name>         a corpus only
layout() {  # case folder, parts...
  local dir=$1 part name target program source corpus flags
  shift
  mkdir -p "$dir/src/corpus" "$dir/build"
  for part in "$@"; do
    name=${part#[-/+]} program=1 source=1 corpus=1 flags=""
    case "$part" in
      -*) program="" ;;
      /*) program="" source="" ;;
      +*) corpus="" ;;
    esac
    if [[ "$name" == *'!'* ]]; then flags=${name#*!} name=${name%%!*}; fi
    target=${name#*=} name=${name%%=*}
    [ -n "$source" ] && cp "$scratch/targets/$target.cpp" "$dir/src/fuzz_$name.cpp"
    [ -n "$corpus" ] && mkdir "$dir/src/corpus/$name" && printf 'seed %s\n' "$name" >"$dir/src/corpus/$name/seed"
    [ -n "$program" ] && cp "$scratch/targets/$target" "$dir/build/fuzz_$name"
    [ -n "$flags" ] && echo "$flags" >"$dir/src/fuzz_$name.options"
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
good crashes                                  | 1 | fuzz_crashes                      | fuzz_crashes-crash
crashes quits good                            | 1 | fuzz_crashes fuzz_quits           | fuzz_crashes-crash
good -unbuilt=good /orphan +uncorpused=good   | 1 | fuzz_orphan fuzz_unbuilt fuzz_uncorpused | -
'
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
  mkdir "$dir/tmp"
  TMPDIR="$dir/tmp" "$stage" "$dir/src" "$dir/build" "$dir/artifacts" 1 </dev/null >"$dir/log" 2>&1
  rc=$?
  got=$( {
    sed -n 's/^FAILED \(fuzz_[^:]*\):.*/\1/p' "$dir/log"
    grep -q '^FAILED: no fuzz target ran' "$dir/log" && echo none
  } | sort)
  got_kept=$(find "$dir/artifacts" -type f -printf '%f\n' 2>/dev/null | sed 's/-[0-9a-f]*$//' | sort -u)
  wrong=""
  [ "$rc" -eq "$code" ] || wrong+=" exit code $rc, not $code;"
  [ "$got" = "$named" ] || wrong+=" named [$(echo "$got" | paste -sd ' ')], not [$(echo "$named" | paste -sd ' ')];"
  [ "$got_kept" = "$kept" ] || wrong+=" kept [$(echo "$got_kept" | paste -sd ' ')], not [$(echo "$kept" | paste -sd ' ')];"
  left=$(find "$dir/tmp" -mindepth 1 -maxdepth 1)
  [ -z "$left" ] || wrong+=" left in its TMPDIR: $(echo "$left" | paste -sd ' ');"
  if [ -n "$wrong" ]; then
    echo "case [${parts_list[*]}]:$wrong the stage's output:"
    cat "$dir/log"
    note_failure
  fi
done <<<"$cases"
[ "$n" -gt 0 ] || { echo "no case ran"; note_failure; }
end_script
