/*
 * Sets up the process-wide state of an application, runs the per-frame work of its gated cells and
 * empties their table at the end. The constructor sets g_log_path before the first log line and
 * sizes both tables before registerCells runs. The static functions serve the loop template in the
 * header.
 */
#include "k_Shared_Class/App/App.h"

#include <chrono>
#include <cstdio>

#include "k_Shared_Class/PlatfLinux/WSysIO.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"

namespace {

constexpr const wchar_t* kVersionText = L"5.5";
constexpr s32 kTableSlots = 64;

// Truncates the log file, with the log's retries.
void EmptyLogFile(const wchar_t* path) {
  if (!path) return;
  if (FILE* f = OpenLogFile(path, L"wt")) std::fclose(f);
}

}  // namespace

App::App(Arguments* args, RegisterCells registerCells) : arguments(args) {
  WSysIO* services = sys.ObjDefer();

  Path<wchar_t> logFile;
  // A failed lookup resets the path, so nothing it may have left there reaches g_log_path.
  if (!SysIO::PathToUsersKorvimoLogFile(logFile, true)) logFile = Path<wchar_t>();
  g_log_path = logFile;
  EmptyLogFile(LogPath());
  const DynamicString<wchar_t> platform = services->PlatfFullName();
  LogTimePrintf(LogPath(), L"VORNA version: %ls (%ls)", kVersionText, platform.TextOrEmpty());

  Cell::s_cell_table.ResizeAndRehash(kTableSlots);
  GCell::s_gcelltable.ResizeAndRehash(kTableSlots);
  if (registerCells) registerCells();
}

App::~App() { GCell::s_gcelltable.DestroyAll(); }

void App::FramePass() {
  GCellTable& cells = GCell::s_gcelltable;
  for (s32 slot = 0; slot < cells.table.count; ++slot) {
    GCellTable::PairType* pair = cells.table.items[slot];
    if (pair && pair->second.object) pair->second.object->Frame();
  }
}

unsigned App::FrameSleepMs(double periodMs, double elapsedMs) {
  const double remaining = periodMs - elapsedMs;
  // The negated test also sends NaN to 0, before the cast. With a period of 16.67 and 5.2 elapsed,
  // 11.47 remains and 11 is returned.
  if (!(remaining > 0.0)) return 0;
  return static_cast<unsigned>(remaining < kMaxSleepMs ? remaining : kMaxSleepMs);
}

double App::MonotonicMs() {
  using Ms = std::chrono::duration<double, std::milli>;
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
