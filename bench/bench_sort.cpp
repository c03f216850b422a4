// Sorting folder-listing-like records by name: SortCont against std::sort on the same pointers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cwchar>
#include <random>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Sort.h"

// Goals: on names already in order SortCont stays close to linear (well ahead of std::sort);
// on shuffled names it takes no more than three times as long as std::sort.
namespace {

struct Rec {
  wchar_t name[32];
};

std::vector<Rec>& Records(size_t n) {
  static std::vector<Rec> recs;
  if (recs.size() != n) {
    recs.resize(n);
    for (size_t i = 0; i < n; ++i) std::swprintf(recs[i].name, 32, L"file_%08zu.cfg", i);
  }
  return recs;
}

std::vector<Rec*> Pointers(size_t n, bool shuffled) {
  std::vector<Rec*> items;
  for (Rec& r : Records(n)) items.push_back(&r);
  if (shuffled) std::shuffle(items.begin(), items.end(), std::mt19937(7));
  return items;
}

void BM_SortCont(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::vector<Rec*> input = Pointers(n, state.range(1) != 0);
  std::vector<Rec*> items;
  for (auto _ : state) {
    items = input;
    SortCont(items.data(), 0, static_cast<s32>(n) - 1);
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SortCont)->ArgsProduct({{12, 1000, 100000}, {0, 1}});

void BM_StdSort(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::vector<Rec*> input = Pointers(n, state.range(1) != 0);
  std::vector<Rec*> items;
  for (auto _ : state) {
    items = input;
    std::sort(items.begin(), items.end(), SortByName<Rec>());
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StdSort)->ArgsProduct({{12, 1000, 100000}, {0, 1}});

}  // namespace
