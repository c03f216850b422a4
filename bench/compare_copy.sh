#!/bin/sh
# Builds the benchmarks in Release, runs the tree copy and removal benchmarks (ours and `cp -r` /
# `rm -r` of the same generated tree, all in one temporary folder under /tmp) and prints the
# ratios against their goals. The runs are repeated in a shuffled order, so that the state one
# leaves behind falls on each side alike. Extra arguments go to the benchmark program.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel -j8 --target vorna_bench >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
./build-rel/bench/vorna_bench --benchmark_filter='^BM_Tree(Copy|Remove)_' \
  --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=false \
  --benchmark_out="$out" --benchmark_out_format=csv "$@"
# The CSV holds a header line after the context. A name's time is the median of its
# repetitions (a disturbance of the shared disk hits one of them, not the figure), or its one
# row without repetitions.
awk -F, '
  /^name,/ { csv = 1; next }
  !csv { next }
  {
    n = $1; gsub(/"/, "", n)
    agg = ""
    if (n ~ /_(mean|median|stddev|cv)$/) { agg = n; sub(/.*_/, "", agg) }
    sub(/\/.*/, "", n)
    if (agg == "median") med[n] = $3
    else if (agg == "") { t[n] += $3; c[n]++ }
  }
  function ms(n) { return (n in med) ? med[n] : c[n] ? t[n] / c[n] : 0 }
  function line(what, ours, base, goal,   r) {
    if (!ms(ours) || !ms(base)) { printf "%-34s missing\n", what; bad = 1; return }
    r = ms(ours) / ms(base)
    printf "%-34s %9.1f ms vs %9.1f ms  ratio %.2f (goal %.1f) %s\n", what, ms(ours), ms(base), r, goal,
           r <= goal ? "ok" : "SLOW"
    if (r > goal) bad = 1
  }
  END {
    line("CpyDirContent / cp -r", "BM_TreeCopy_CpyDirContent", "BM_TreeCopy_CpR", 1.1)
    line("install copy (staged) / cp -r", "BM_TreeCopy_Install", "BM_TreeCopy_CpR", 1.1)
    line("DelDirRecursive / rm -r", "BM_TreeRemove_DelDirRecursive", "BM_TreeRemove_RmR", 1.5)
    line("DelDirContentBySrc / rm -r", "BM_TreeRemove_DelDirContentBySrc", "BM_TreeRemove_RmR", 1.5)
    exit bad
  }' "$out"
