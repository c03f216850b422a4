#!/bin/sh
# Builds the benchmarks in Release and runs the tree copy and removal benchmarks (ours and
# `cp -r`, `cp -r` then `sync -f`, and `rm -r` of the same generated tree, all in one temporary
# folder below $TMPDIR, else /tmp) in rounds: each round is one run of all eight in a shuffled
# order, so that each of ours is paired with its counterpart of the same round. The install
# copy is compared twice: as installed, flushed to disk, against `cp -r` then `sync -f` of the
# same file system, and without its flushes against `cp -r` alone. Prints, for each
# comparison, the ratio of every round, their minimum, median and maximum against the goal
# (met when the median is), and the median CPU time of both sides, the waited-for `cp`, `sync`
# and `rm` included.
#
#   VORNA_COPY_ROUNDS (default 6)     rounds; extra arguments go to the benchmark program
set -eu
cd "$(dirname "$0")/.."
rounds=${VORNA_COPY_ROUNDS:-6}
jobs=$(nproc)
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel -j"$jobs" --target vorna_bench >/dev/null
filter='^BM_Tree(Copy_(CpyDirContent|Install|InstallNoFlush|CpR|CpRSync)|Remove_(DelDirRecursive|DelDirContentBySrc|RmR))/'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree"
r=0
while [ "$r" -lt "$rounds" ]; do
  r=$((r + 1))
  VORNA_BENCH_COPY_TREE="$work/tree" ./build-rel/bench/vorna_bench --benchmark_filter="$filter" \
    --benchmark_enable_random_interleaving=true --benchmark_out="$work/round$r.csv" --benchmark_out_format=csv \
    "$@" >/dev/null
done
# Each CSV holds a header line after the context; cpu_ms is a counter column named there.
for f in "$work"/round*.csv; do
  awk -F, -v round="$(basename "$f" .csv)" '
    /^name,/ { csv = 1; for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); if (h == "cpu_ms") cpucol = i }; next }
    csv { n = $1; gsub(/"/, "", n); sub(/\/.*/, "", n); print round, n, $3, (cpucol ? $cpucol : 0) }' "$f"
done >"$work/all.txt"
awk '
  { t[$1, $2] = $3; cpu[$1, $2] = $4; rounds[$1] = 1 }
  function sort(a, n,   i, j, x) {
    for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
  }
  function median(a, n) { return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  function line(what, ours, base, goal,   r, n, ratios, oc, bc, list) {
    n = 0; list = ""
    for (r in rounds) {
      if (!((r, ours) in t) || !((r, base) in t) || t[r, base] <= 0) continue
      n++
      ratios[n] = t[r, ours] / t[r, base]; oc[n] = cpu[r, ours]; bc[n] = cpu[r, base]
      list = list sprintf(" %.2f", ratios[n])
    }
    if (!n) { printf "%-48s missing\n", what; bad = 1; return }
    sort(ratios, n); sort(oc, n); sort(bc, n)
    printf "%-48s ratio %.2f / %.2f / %.2f (min / median / max of %d rounds; goal %.1f) %s\n", what,
           ratios[1], median(ratios, n), ratios[n], n, goal, median(ratios, n) <= goal ? "met" : "SLOW"
    printf "%-48s   rounds:%s; CPU %.1f ms vs %.1f ms (medians, children included)\n", "", list, median(oc, n),
           median(bc, n)
    if (median(ratios, n) > goal) bad = 1
  }
  END {
    line("CpyDirContent / cp -r", "BM_TreeCopy_CpyDirContent", "BM_TreeCopy_CpR", 1.1)
    line("install copy (staged, flushed) / cp -r + sync -f", "BM_TreeCopy_Install", "BM_TreeCopy_CpRSync", 1.1)
    line("install copy (no flush) / cp -r", "BM_TreeCopy_InstallNoFlush", "BM_TreeCopy_CpR", 1.1)
    line("DelDirRecursive / rm -r", "BM_TreeRemove_DelDirRecursive", "BM_TreeRemove_RmR", 1.5)
    line("DelDirContentBySrc / rm -r", "BM_TreeRemove_DelDirContentBySrc", "BM_TreeRemove_RmR", 1.5)
    exit bad
  }' "$work/all.txt"
