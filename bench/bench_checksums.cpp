/*
 * Measures the throughput of the checksum, hash and cipher routines with Google Benchmark. The
 * inputs come from one shared buffer of repeatable pseudo-random bytes, which each benchmark
 * fetches before its loop, so that filling it is not timed. Results pass through DoNotOptimize to
 * keep the compiler from dropping the work.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Aes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Sha256.h"

// Goals: CRC-32 and CRC-64/WE at 400 MB/s or more; SHA-256 at no less than 0.8 times the
// system's sha256sum; AES-256 single blocks as the ciphers' callers use them.
namespace {
// Returns at least n bytes, often more, so callers must use their own n as the length. Growing can
// move the buffer, which makes pointers from earlier calls invalid.
const std::vector<u8>& Data(size_t n) {
  static std::vector<u8> buf;
  if (buf.size() < n) {
    // The fixed seed and the refill from the start give the same leading bytes whatever size was
    // asked for first.
    std::mt19937 rng(1);
    buf.resize(n);
    for (auto& b : buf) b = static_cast<u8>(rng());
  }
  return buf;
}

void BM_Crc32(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const u8* p = Data(n).data();
  for (auto _ : state) benchmark::DoNotOptimize(CalcCrc32(p, n));
  // The total over all iterations gives bytes per second: 1,000 iterations of 4,096 bytes count as
  // 4,096,000.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_Crc32)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_Crc64WE(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const u8* p = Data(n).data();
  for (auto _ : state) benchmark::DoNotOptimize(CalcCrc64WE(p, n));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_Crc64WE)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_Sha256(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const u8* p = Data(n).data();
  // One object serves all iterations, so its construction is not timed.
  Sha256 sha;
  for (auto _ : state) {
    sha.Calculate(p, n);
    benchmark::DoNotOptimize(sha.digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
// The last size, 64 << 20, is 67,108,864 bytes, well beyond the largest input of the two CRC runs.
BENCHMARK(BM_Sha256)->Arg(64)->Arg(4096)->Arg(1 << 20)->Arg(64 << 20);

void BM_Aes256Blocks(benchmark::State& state) {
  const bool decrypt = state.range(0) != 0;
  const u8* key = Data(4096).data();
  s_AesState st;
  // The key is the first 32 bytes of the shared data, and the block size is 16 bytes. The set-up
  // is done once, outside the timing.
  Aes::MakeKey(st, reinterpret_cast<const char*>(key), nullptr, 32, 16);
  char block[16] = {};
  for (auto _ : state) {
    // Each block is worked in place, so every result is the next input and the calls depend on
    // each other. One iteration covers 256 * 16 = 4,096 bytes, the figure used for the throughput
    // below.
    for (int i = 0; i < 256; ++i) {
      if (decrypt)
        Aes::DecryptBlock(st, block, block);
      else
        Aes::EncryptBlock(st, block, block);
    }
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256 * 16);
}
BENCHMARK(BM_Aes256Blocks)->Arg(0)->Arg(1)->ArgName("decrypt");

// Times the key set-up alone; no byte count is set, so the result is time per key.
void BM_Aes256MakeKey(benchmark::State& state) {
  const char* key = reinterpret_cast<const char*>(Data(4096).data());
  s_AesState st;
  for (auto _ : state) {
    Aes::MakeKey(st, key, nullptr, 32, 16);
    benchmark::DoNotOptimize(st.Kd);
  }
}
BENCHMARK(BM_Aes256MakeKey);
}  // namespace
