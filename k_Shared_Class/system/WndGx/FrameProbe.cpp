#include "k_Shared_Class/system/WndGx/FrameProbe.h"

#include <time.h>

#include <cstdlib>

#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"

FrameProbe* FrameProbe::Get() {
  static FrameProbe* probe = [] () -> FrameProbe* {
    const char* path = std::getenv("VORNA_FRAME_PROBE");
    if (!path || !path[0]) return nullptr;
    std::FILE* out = std::fopen(path, "a");
    return out ? new FrameProbe(out) : nullptr;
  }();
  return probe;
}

namespace {
long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
}  // namespace

void FrameProbe::BeforeSwap(DrawGx& drawer, int w, int h) {
  pending = false;
  const long long begin = MonotonicNs();
  if (frames >= kMaxFrames || w <= 0 || h <= 0) return;
  pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (!drawer.ReadPixels(0, 0, w, h, pixels.data(), ColorChannels_BGRA)) return;
  crc = CalcCrc32(pixels.data(), pixels.size() * sizeof(u32));
  unlike = 0;
  for (u32 p : pixels) unlike += p != pixels[0];
  readNs = MonotonicNs() - begin;
  pending = true;
}

void FrameProbe::AfterSwap() {
  if (!pending) return;
  pending = false;
  ++frames;
  std::fprintf(out, "frame %lld %ld %08x %llu %lld\n", MonotonicNs(), ResidentKiB(), crc,
               static_cast<unsigned long long>(unlike), readNs / 1000);
  std::fflush(out);
}

long FrameProbe::ResidentKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}
