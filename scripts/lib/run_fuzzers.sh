#!/usr/bin/env bash
# CI's fuzz stage: runs every libFuzzer target for SECONDS on its seed corpus. The targets are
# those of the fuzz_<name>.cpp files of SOURCES and of the folders of SOURCES/corpus (the folder
# <name> is the corpus of fuzz_<name>), each built as PROGRAMS/fuzz_<name>, and any other program
# fuzz_* there. A target runs on a copy of its corpus (which must hold a file) in a folder made
# below $TMPDIR, with -timeout=10 (an input that runs longer fails), -rss_limit_mb=2048, the final
# statistics on and the flags of SOURCES/fuzz_<name>.options (one line); the inputs that fail are
# kept in ARTIFACTS, named after their target. fuzz_banner_png runs on a private X display (it
# reads on an OpenGL context).
#
# Every target runs; each one at fault gets a line "FAILED <target>: <why>" and fails the run: one
# not built, one without a seed corpus, one that ends with an exit code other than 0 (a crash, a
# sanitizer's report, a slow input) and one that ran no input (it ended without libFuzzer's final
# statistics, as when its LLVMFuzzerInitialize exits, or they count no executed unit). A run with
# no target to run fails too.
#
#   run_fuzzers.sh <sources> <programs> <artifacts> <seconds>
set -u
if [ $# -ne 4 ]; then
  echo "usage: run_fuzzers.sh <sources> <programs> <artifacts> <seconds>" >&2
  exit 2
fi
sources=$1 programs=$2 artifacts=$3 seconds=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
display=$here/../../tests/window/run_with_display.sh
work=""
trap 'rm -rf ${work:+"$work"}' EXIT
trap 'exit 143' TERM INT

mkdir -p "$artifacts" || exit 1
mapfile -t names < <(
  {
    for file in "$sources"/fuzz_*.cpp; do [ -f "$file" ] && basename "$file" .cpp; done
    for folder in "$sources"/corpus/*/; do [ -d "$folder" ] && echo "fuzz_$(basename "$folder")"; done
    for file in "$programs"/fuzz_*; do [ -f "$file" ] && [ -x "$file" ] && basename "$file"; done
  } | LC_ALL=C sort -u
)

faults=()
fault() {  # target, why
  echo "FAILED $1: $2" >&2
  faults+=("$1")
}
started=0
for name in ${names[@]+"${names[@]}"}; do
  program=$programs/$name
  corpus=$sources/corpus/${name#fuzz_}
  if [ ! -f "$program" ] || [ ! -x "$program" ]; then
    fault "$name" "not built (no program $program)"
    continue
  fi
  if [ -z "$(find "$corpus" -type f -print -quit 2>/dev/null)" ]; then
    fault "$name" "no seed corpus in $corpus"
    continue
  fi
  work=$(mktemp -d) || exit 1
  mkdir "$work/corpus" && cp -r "$corpus"/. "$work/corpus"/ || exit 1
  options=()
  if [ -f "$sources/$name.options" ]; then read -r -a options <"$sources/$name.options"; fi
  launcher=()
  case "$name" in
    fuzz_banner_png) launcher=("$display") ;;
  esac
  echo "== $name (${seconds}s) ${options[*]}"
  started=$((started + 1))
  ${launcher[@]+"${launcher[@]}"} "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" ${options[@]+"${options[@]}"} "$work/corpus" \
    </dev/null 2>&1 | tee "$work/log"
  rc=${PIPESTATUS[0]}
  units=$(sed -n 's/^stat::number_of_executed_units: *\([0-9][0-9]*\)$/\1/p' "$work/log" | tail -n 1)
  if [ "$rc" -ne 0 ]; then
    fault "$name" "ended with exit code $rc (its failing input, if any, is kept as $artifacts/$name-*)"
  elif [ -z "$units" ]; then
    fault "$name" "ran no input: it ended without libFuzzer's final statistics"
  elif [ "$units" -eq 0 ]; then
    fault "$name" "ran no input: stat::number_of_executed_units: 0"
  fi
  rm -rf "$work"
  work=""
done

if [ "$started" -eq 0 ]; then
  echo "FAILED: no fuzz target ran (programs in $programs, sources in $sources)" >&2
  exit 1
fi
if [ ${#faults[@]} -ne 0 ]; then
  echo "FAILED: ${#faults[@]} of ${#names[@]} fuzz targets: ${faults[*]}" >&2
  exit 1
fi
echo "fuzzed ${#names[@]} targets for ${seconds}s each"
