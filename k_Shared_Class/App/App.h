// App: the base of a windowed application and its frame loop.
//
// The constructor prepares the process-wide services, in this order: the system-services
// object `sys`, the log file (g_log_path, emptied, first line "VORNA version: 5.5 (VORNA)"),
// 64 slots for the cell registry and for the table of gated cells, and the registration of
// the cell classes, which the concrete application hands over (the installer passes
// RegisterAllCells). A concrete application supplies the window (Ini), its tear-down (Destroy)
// and its title (AppTitle).
//
// The program entry constructs the application, calls Ini, runs MainLoop with the window Ini
// returned, releases that reference and destroys the application before it returns. The
// destructor of the base (which runs after that of the concrete application) destroys every
// gated cell still in the table, so that no gated cell, nor the worker threads it stops, is
// left to a static destructor; `sys`, g_log_path and the registry are still alive then.
//
// The frame loop runs on the main thread only. Of the window it uses GetNeedClose() alone, so
// any class that answers that question can stand for the window.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"
#include "k_Shared_Class/system/CmdLine/Arguments.h"
#include "k_Shared_Class/system/Thread/Thread.h"

class WndGx;

class App {
public:
  static constexpr double kFrameRate = 60.0;  // passes a second of MainLoop
  static constexpr double kMaxSleepMs = 1000.0;

  SObject<Arguments> arguments;  // the parsed command line, owned

  // Enters the application's cell classes into the registry.
  using RegisterCells = bool (*)();

  // Takes ownership of `arguments` (may be null) and runs the start-up steps; `registerCells`
  // (may be null) is the last of them.
  App(Arguments* arguments, RegisterCells registerCells);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  // Destroys every gated cell still registered, then the command line.
  virtual ~App();

  // Creates the main window and everything the application needs; a reference to the
  // window cell, empty when no window could be made.
  virtual SSlave<GCell> Ini() = 0;
  // Tears down what Ini made.
  virtual void Destroy(SSlave<GCell> window) = 0;
  // Title of the main window.
  virtual DynamicString<wchar_t> AppTitle() const = 0;

  // Runs the frame loop at kFrameRate on the window, then calls Destroy with the reference;
  // always 0. Without a window (an empty reference, a cell that is gone or that is no
  // Window) it returns at once, with no pass and no Destroy. A window cell that goes away
  // during the loop ends it as a close request would.
  template <class Window = WndGx>
  int MainLoop(SSlave<GCell> window);

  // Passes until window.GetNeedClose() answers true, tested before every pass. Each pass
  // calls Frame on every gated cell in slot order (FramePass) and then, except the first,
  // sleeps away the rest of the period of `frameRate` passes a second (FrameSleepMs).
  template <class Window>
  void AppLoop(Window& window, double frameRate);

  // Calls Frame() on the gated cell of every occupied slot of GCell::s_gcelltable, by index
  // from 0. The slots and their count are read again after every call: a cell entered
  // behind the current slot gets its Frame in this pass, one entered before it in the next.
  static void FramePass();
  // Whole milliseconds to sleep after a pass that took `elapsedMs` of a period of
  // `periodMs`: the remainder, at most kMaxSleepMs, truncated; 0 when nothing remains.
  static unsigned FrameSleepMs(double periodMs, double elapsedMs);
  // Milliseconds of the monotonic clock, with fractions.
  static double MonotonicMs();
};

namespace app_detail {
// The window that a reference watches, seen as a Window; none once the cell is gone.
template <class Window>
struct WatchedWindow {
  const SSlave<GCell>& ref;

  Window* Get() const { return dynamic_cast<Window*>(ref.Get()); }
  bool GetNeedClose() const {
    const Window* w = Get();
    return !w || w->GetNeedClose();
  }
};
}  // namespace app_detail

template <class Window>
int App::MainLoop(SSlave<GCell> window) {
  app_detail::WatchedWindow<Window> watched{window};
  if (!watched.Get()) return 0;
  AppLoop(watched, kFrameRate);
  Destroy(window);
  return 0;
}

template <class Window>
void App::AppLoop(Window& window, double frameRate) {
  const double periodMs = 1000.0 / frameRate;
  // The first pass only builds what the first drawn frame shows (the cells it creates draw
  // in the next pass), so the second follows it at once.
  for (bool first = true; !window.GetNeedClose(); first = false) {
    const double start = MonotonicMs();
    FramePass();
    const unsigned sleepMs = first ? 0 : FrameSleepMs(periodMs, MonotonicMs() - start);
    if (sleepMs > 0) Thread::Sleep(sleepMs);
  }
}
