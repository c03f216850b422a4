// Writing and reading a few MiB through MemBlockWriter and MemBlockReader.
#include <benchmark/benchmark.h>

#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

namespace {

constexpr u64 kBytes = 4ull << 20;

void FillValues(MemBlock& block) {
  MemBlockWriter w(block);
  for (u64 i = 0; i < kBytes / sizeof(u64); ++i) w.AddRaw(&i, sizeof(i));
}

// 4 MiB as 8-byte scalars, the way cells write their fields.
void BM_WriteScalars(benchmark::State& state) {
  for (auto _ : state) {
    MemBlock block;
    FillValues(block);
    benchmark::DoNotOptimize(block.usedInLast);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_WriteScalars);

// 4 MiB in pieces of the given size.
void BM_WritePieces(benchmark::State& state) {
  const std::vector<u8> piece(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    MemBlock block;
    MemBlockWriter w(block);
    for (u64 at = 0; at < kBytes; at += piece.size()) w.AddRaw(piece.data(), piece.size());
    benchmark::DoNotOptimize(block.usedInLast);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_WritePieces)->Arg(100)->Arg(1024)->Arg(65536);

void BM_ReadScalars(benchmark::State& state) {
  MemBlock block;
  FillValues(block);
  for (auto _ : state) {
    MemBlockReader r(block);
    u64 v = 0, sum = 0;
    while (r.ReadNext(v)) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_ReadScalars);

// A memory block of 4 MiB exported and imported in the memory-block form.
void BM_BlockFormRoundTrip(benchmark::State& state) {
  MemBlock block;
  FillValues(block);
  for (auto _ : state) {
    MemBlock wire;
    MemBlockWriter w(wire);
    block.Export(w);
    MemBlock back;
    MemBlockReader r(wire);
    benchmark::DoNotOptimize(back.Import(r));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_BlockFormRoundTrip);

// About 4 MiB of short strings in the container form: each string read checks the bytes left.
void BM_StringContainerRoundTrip(benchmark::State& state) {
  Container<DynamicString<wchar_t>> strings;
  const s32 n = static_cast<s32>(kBytes / (1 + 4 + 2 * 16));
  for (s32 i = 0; i < n; ++i) strings.Move(new DynamicString<wchar_t>(L"sixteen chars ok"), 1024);
  for (auto _ : state) {
    MemBlock wire;
    MemBlockWriter w(wire);
    ContExport(strings, w);
    Container<DynamicString<wchar_t>> back;
    MemBlockReader r(wire);
    benchmark::DoNotOptimize(ContImport(back, r));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_StringContainerRoundTrip);

}  // namespace
