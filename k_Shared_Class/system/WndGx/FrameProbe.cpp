/*
 * Summarises a frame's pixels before the swap and writes the record after it. BeforeSwap sets
 * pending only after a successful read-back; AfterSwap then clears it, counts the frame and
 * writes, so a failed read uses up none of the kMaxFrames.
 */
#include "k_Shared_Class/system/WndGx/FrameProbe.h"

#include <cstdlib>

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

void FrameProbe::BeforeSwap(DrawGx& drawer, int w, int h) {
  pending = false;
  const long long begin = frame_record::MonotonicNs();
  if (frames >= kMaxFrames || w <= 0 || h <= 0) return;
  pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (!drawer.ReadPixels(0, 0, w, h, pixels.data(), ColorChannels_BGRA)) return;
  frame = frame_record::Summarise(pixels, begin);
  pending = true;
}

void FrameProbe::AfterSwap() {
  if (!pending) return;
  pending = false;
  ++frames;
  frame_record::Write(out, frame);
}
