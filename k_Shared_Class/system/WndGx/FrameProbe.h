// FrameProbe: opt-in record of the frames a window shows, for the start-up benchmark.
//
// Off unless the environment variable VORNA_FRAME_PROBE names a file when the first window
// draws. Then, for each of the first kMaxFrames frames, the frame's pixels are read back just
// before the swap and its line (FrameRecord.h) is appended to that file once the swap returns.
// Main thread only, with the window's context current.
#pragma once

#include <cstdio>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/system/WndGx/FrameRecord.h"

class DrawGx;

class FrameProbe {
public:
  static constexpr int kMaxFrames = 240;

  // The process's probe, or null when none was asked for (decided on the first call).
  static FrameProbe* Get();

  // Reads the w x h pixels of the bound framebuffer through `drawer`.
  void BeforeSwap(DrawGx& drawer, int w, int h);
  // Appends the line of the frame read by the last BeforeSwap.
  void AfterSwap();

private:
  explicit FrameProbe(std::FILE* out) : out(out) {}

  std::FILE* out;
  std::vector<u32> pixels;
  int frames = 0;
  bool pending = false;
  frame_record::Frame frame;
};
