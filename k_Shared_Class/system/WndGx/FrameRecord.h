// The line that one frame of the start-up probe leaves in its file (FrameProbe):
//   "frame <monotonic ns> <resident KiB> <CRC-32 of the BGRA pixels> <pixels unlike the first>
//    <microseconds the read-back took>"
// Header-only, so that the bare window of the start-up benchmark, which links none of the
// window layer, records its frame the same way.
#pragma once

#include <time.h>

#include <cstdio>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"

namespace frame_record {

// CLOCK_MONOTONIC, comparable with that of the process that started this one.
inline long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Resident memory of this process in KiB (VmRSS), 0 when unknown.
inline long ResidentKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

struct Frame {
  u32 crc = 0;
  u64 unlike = 0;
  long long readNs = 0;
};

// The frame of `pixels`, read back from `beginNs` on.
inline Frame Summarise(const std::vector<u32>& pixels, long long beginNs) {
  Frame f;
  f.crc = CalcCrc32(pixels.data(), pixels.size() * sizeof(u32));
  for (u32 p : pixels) f.unlike += p != pixels[0];
  f.readNs = MonotonicNs() - beginNs;
  return f;
}

// Appends the frame's line, stamped now.
inline void Write(std::FILE* out, const Frame& f) {
  std::fprintf(out, "frame %lld %ld %08x %llu %lld\n", MonotonicNs(), ResidentKiB(), f.crc,
               static_cast<unsigned long long>(f.unlike), f.readNs / 1000);
  std::fflush(out);
}

}  // namespace frame_record
