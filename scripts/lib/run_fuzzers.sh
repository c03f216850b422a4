#!/usr/bin/env bash
# CI's fuzz stage: runs every libFuzzer target for SECONDS on its seed corpus. The targets are
# those of the fuzz_<name>.cpp files of SOURCES and of the folders of SOURCES/corpus (the folder
# <name> is the corpus of fuzz_<name>), each built as PROGRAMS/fuzz_<name>, and any other program
# fuzz_* there. A target runs on a copy of its corpus (which must hold a file that is not empty:
# libFuzzer reads no input from an empty one) in a folder made below $TMPDIR, with the flags of
# SOURCES/fuzz_<name>.options and then the stage's own: -max_total_time=SECONDS, -timeout=10 (an
# input that runs longer fails), -rss_limit_mb=2048 (one allocation too), the final statistics
# on; the inputs that fail are kept in ARTIFACTS, named after their target. Whatever its flags
# do, a target still running SECONDS + 15 s after it started is stopped (SIGTERM, then SIGKILL
# 5 s later) and fails. fuzz_banner_png runs on a private X display (it reads on an OpenGL
# context).
#
# An options file holds "-flag=value" words (on any number of lines) of the flags in `steering`
# below: they steer the search and cannot undo the stage's bounds, its statistics or its verdict
# on a crash. Any other word (-runs, -max_total_time, -error_exitcode, -handle_segv, -fork,
# -close_fd_mask, a corpus or a file, ...) fails its target, which does not run, and so does a
# -dict= that is not a regular file below SOURCES (a device, /proc/self/fd/1, a path outside,
# a link leading out); the target reads the dictionary by its resolved path.
#
# A sanitizer's report fails its target whatever sanitizer variables the environment holds
# (scripts/lib/sanitizer_env.sh: the flags that decide it are appended, so that they win); a
# variable that names a suppressions file or a file of more flags fails the run before any
# target runs, named.
#
# Every target runs; each one at fault gets a line "FAILED <target>: <why>" and fails the run: one
# not built, one without a seed corpus, one whose options file holds a flag that is not allowed,
# one that ends with an exit code other than 0 (a crash, a sanitizer's report, a slow input), one
# stopped at its bound and one that ran no input (it ended without libFuzzer's final
# statistics, as when its LLVMFuzzerInitialize exits, or they count no executed unit). A run
# with no target to run fails too.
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
. "$here/sanitizer_env.sh"
# How long past SECONDS a target may run (a slow last input, the leak check at exit), and how
# long it gets to end once told to.
margin=15 grace=5
# The libFuzzer flags an options file may give.
steering=(max_len len_control dict only_ascii use_value_profile use_cmp use_memmem mutate_depth
  cross_over prefer_small shuffle reduce_inputs keep_seed seed entropic)
work="" running=""
trap 'rm -rf ${work:+"$work"}' EXIT
# The target runs in a process group of its own (timeout's), out of reach of the terminal's
# Ctrl+C: it is stopped here.
trap '[ -n "$running" ] && kill -TERM "$running" 2>/dev/null && wait "$running"; exit 143' TERM INT

keep_sanitizer_verdicts || { echo "FAILED: no fuzz target run" >&2; exit 1; }
sources_dir=$(realpath -e -- "$sources") || exit 1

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
  if [ -z "$(find "$corpus" -type f -size +0c -print -quit 2>/dev/null)" ]; then
    fault "$name" "no seed corpus in $corpus (no file there that is not empty)"
    continue
  fi
  options=() words=() refused=""
  file=$sources/$name.options
  if [ -e "$file" ]; then
    if [ ! -f "$file" ] || [ ! -r "$file" ]; then
      fault "$name" "cannot read its options file $file"
      continue
    fi
    read -r -d '' -a words <"$file"
    for option in ${words[@]+"${words[@]}"}; do
      if ! [[ "$option" =~ ^-([a-z_]+)= && " ${steering[*]} " == *" ${BASH_REMATCH[1]} "* ]]; then
        refused+=" $option"
      elif [ "${BASH_REMATCH[1]}" = dict ]; then
        # A regular file below the sources, read through its resolved path.
        dict=$(realpath -e -- "${option#-dict=}" 2>/dev/null)
        if [ -z "$dict" ] || [ ! -f "$dict" ] || [[ "$dict" != "$sources_dir"/* ]]; then
          refused+=" $option (not a regular file below $sources_dir)"
        else
          option=-dict=$dict
        fi
      fi
      options+=("$option")
    done
  fi
  if [ -n "$refused" ]; then
    fault "$name" "$file holds what the stage does not allow:$refused (allowed:$(printf ' -%s=' "${steering[@]}"))"
    continue
  fi
  work=$(mktemp -d) || exit 1
  mkdir "$work/corpus" && cp -r "$corpus"/. "$work/corpus"/ || exit 1
  launcher=()
  case "$name" in
    fuzz_banner_png) launcher=("$display") ;;
  esac
  echo "== $name (${seconds}s) ${options[*]}"
  started=$((started + 1))
  # The output is shown as it comes (tail) and read from the log once the target has ended.
  timeout --kill-after="$grace" "$((seconds + margin))" \
    ${launcher[@]+"${launcher[@]}"} "$program" ${options[@]+"${options[@]}"} -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$work/corpus" </dev/null >"$work/log" 2>&1 &
  running=$!
  tail -n +1 -f --pid="$running" "$work/log" &
  follower=$!
  wait "$running"
  rc=$?
  running=""
  wait "$follower"
  units=$(sed -n 's/^stat::number_of_executed_units: *\([0-9][0-9]*\)$/\1/p' "$work/log" | tail -n 1)
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    fault "$name" "still running ${margin}s past its ${seconds}s: stopped"
  elif [ "$rc" -ne 0 ]; then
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
