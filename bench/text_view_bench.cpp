// Long texts in the installer's window: the report view of a reinstall over 10,000 presets
// (20,000 report lines) and the welcome panel with a 100 KB agreement, in the real 800 x 600
// window on the real panels. Each cost is measured beside a plain full redraw of the same
// window in the same run (the tree drawn and swapped, nothing laid out), and printed with its
// ratio to that redraw and its goal.
//
// Run under an X server (scripts/bench_text.sh starts a private Xvfb); writes only into a
// scratch folder of its own, which it removes. VORNA_BENCH_WHEEL_ONLY=1 measures only the
// wheel steps, 200 of them, and VORNA_BENCH_OPEN_ONLY=n only the report's opening, n + 1 times
// (both for a profiler).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlCommon.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiText.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "Utility/Installer/Installer.h"
#include "Utility/Installer/Panels/InstallPanel0_Welcome.h"
#include "Utility/Installer/Panels/InstallPanel5_InstallationComplete.h"
#include "Utility/Installer/RegisterAllCells.h"
#include "tests/support/scratch.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds of `step`, finished on the GPU.
double Time(const std::function<void()>& step) {
  const Clock::time_point t0 = Clock::now();
  step();
  glFinish();
  return Ms(t0, Clock::now());
}

double MedianOf(int n, const std::function<void()>& step) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(Time(step));
  return Median(v);
}

template <class C>
C* Find(HCell* cell, const wchar_t* text = nullptr) {
  if (!cell) return nullptr;
  if (cell->ShortKey() == C::kShortKey) {
    C* c = static_cast<C*>(cell);
    if constexpr (std::is_same_v<C, UiButton>) {
      if (c->Title().count > 0 && std::wcscmp(c->Title().data, text) == 0) return c;
    } else {
      return c;
    }
  }
  for (HCell* child : cell->children)
    if (C* found = Find<C>(child, text)) return found;
  return nullptr;
}

struct Bench {
  WndGx* wnd = nullptr;
  Installer* installer = nullptr;

  // Frames until nothing is left to lay out (at most `n`).
  void Settle(int n = 20) {
    for (int i = 0; i < n && wnd->IsDirty(); ++i) wnd->Frame();
  }
  // `panel` as the Installer's only panel, its controls built.
  void Show(InstallPanel* panel) {
    installer->DestroyPanel();
    installer->CreateChildAdd(panel);
    panel->Refresh();
  }
  double PlainRedraw() {
    Settle();
    return MedianOf(15, [&] { wnd->Draw(); });
  }
};

void Print(const char* what, double ms, double redraw, double goal) {
  std::printf("%-44s %9.2f ms  %7.1f x plain redraw  goal < %4.0f ms  %s\n", what, ms, ms / redraw, goal,
              ms < goal ? "met" : "MISSED");
}

}  // namespace

int main() {
  std::string tmpl = test_support::TempTemplate("vorna_text_bench_");
  if (!mkdtemp(tmpl.data())) return 1;
  const std::string scratch = tmpl;
  setenv("HOME", scratch.c_str(), 1);
  const std::string log = scratch + "/vorna.log";
  g_log_path = Path<wchar_t>(std::wstring(log.begin(), log.end()).c_str());
  std::filesystem::current_path(scratch);

  Cell::s_cell_table.ResizeAndRehash(64);
  GCell::s_gcelltable.ResizeAndRehash(64);
  RegisterAllCells();
  if (!GxInit()) {
    std::fprintf(stderr, "no X display: run through scripts/bench_text.sh\n");
    return 1;
  }
  ui_options.Alloc();
  SSlave<GCell> window = WndGx::CreateEmptyWindow(L"VORNA installation", Vec2<int>(100, 100), Vec2<int>(800, 600));
  Bench b;
  b.wnd = static_cast<WndGx*>(window.Get());
  if (!b.wnd) {
    std::fprintf(stderr, "no OpenGL 3.2 window\n");
    return 1;
  }
  b.installer = new Installer();
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  // ---- the report of 20,000 lines ----
  Container<InstallBatch> none;
  InstallBatchProcessor finished(none);
  for (int i = 0; i < 10000; ++i) {
    const std::wstring preset = L"/home/someone/Library/Preferences/Korvimo/Presets/Group" + std::to_wstring(i / 100) +
                                L"/preset_" + std::to_wstring(i) + L".vorna";
    finished.AddReport(L"Deleting:", preset.c_str());
    finished.AddReport(L"Creating:", preset.c_str());
  }
  InstallPanel5_InstallationComplete* report = new InstallPanel5_InstallationComplete(finished);
  b.Show(report);
  b.Settle();
  const double redrawSummary = b.PlainRedraw();

  UiButton* show = Find<UiButton>(b.installer->uiRoot.Get(), L"Show report");
  if (!show) return 2;
  // "Show report": the button's action, the panel's rebuild and the frames until the view
  // is laid out and drawn.
  double build = 0;
  const double open = Time([&] {
    show->PressButton(false);
    build = Time([&] { b.installer->Frame(); });
    b.Settle();
  });
  if (const char* n = std::getenv("VORNA_BENCH_OPEN_ONLY")) {
    // Hides and opens the report again, `n` times more (for a profiler).
    std::vector<double> opens{open};
    for (int i = 0; i < std::atoi(n); ++i) {
      if (UiButton* hide = Find<UiButton>(b.installer->uiRoot.Get(), L"Hide report")) hide->PressButton(false);
      b.installer->Frame();
      b.Settle();
      show = Find<UiButton>(b.installer->uiRoot.Get(), L"Show report");
      if (!show) return 2;
      opens.push_back(Time([&] {
        show->PressButton(false);
        b.installer->Frame();
        b.Settle();
      }));
    }
    std::printf("report opens, median of %zu: %.2f ms\n", opens.size(), Median(opens));
    std::fflush(stdout);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(scratch);
    _exit(0);
  }
  UiScrollView* view = Find<UiScrollView>(b.installer->uiRoot.Get());
  if (!view || !view->Content() || view->Content()->children.count != 20000) return 3;
  const double redrawReport = b.PlainRedraw();
  const FltBox2 vb = view->Box();
  int sign = 1;
  const double wheel = MedianOf(std::getenv("VORNA_BENCH_WHEEL_ONLY") ? 200 : 21, [&] {
    WndEvent* e = new WndEvent();
    e->type = e_WndEventType::Scroll;
    e->x = (vb.minX + vb.maxX) / 2;
    e->y = (vb.minY + vb.maxY) / 2;
    e->scrollY = static_cast<float>(sign);
    sign = -sign;
    b.wnd->LockEvents();
    b.wnd->MoveEvent(e, 0);
    b.wnd->UnlockEvents();
    b.wnd->Frame();
  });

  if (std::getenv("VORNA_BENCH_WHEEL_ONLY")) {
    std::printf("wheel step %.2f ms\n", wheel);
    std::fflush(stdout);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(scratch);
    _exit(0);
  }

  // ---- the agreement of 100 KB ----
  std::wstring agreement;
  for (int i = 0; agreement.size() < 100 * 1024; ++i)
    agreement += L"Section " + std::to_wstring(i) +
                 L". The licensee may install and use the software on any number of computers that the licensee "
                 L"owns or controls, provided that every copy keeps this notice and the notices of its parts.\n";
  b.Show(new InstallPanel0_Welcome());
  UiText* text = Find<UiText>(b.installer->uiRoot.Get());
  if (!text) return 4;
  text->Text().SetString(agreement.c_str());
  text->TagP(UiText::kTagText)->Dirty();
  b.Settle();
  const double redrawWelcome = b.PlainRedraw();
  UiScrollView* agreementView = Find<UiScrollView>(b.installer->uiRoot.Get());
  if (!agreementView) return 5;
  // What a rested-on "[ down ]" sends every frame, then the frame.
  const double arrow = MedianOf(31, [&] {
    agreementView->Processing(UiScrollView_ScrollDown_Msg());
    b.wnd->Frame();
  });

  std::printf("plain redraw: summary %.2f ms, report %.2f ms, welcome %.2f ms\n", redrawSummary, redrawReport,
              redrawWelcome);
  // The opening is set beside the redraw of the report it opens.
  Print("20,000-line report opens", open, redrawReport, 300);
  std::printf("  of which building the controls %.2f ms, their layout and drawing %.2f ms\n", build, open - build);
  Print("20,000-line report, one wheel step", wheel, redrawReport, 33);
  Print("100 KB agreement, one arrow frame", arrow, redrawWelcome, 33);

  b.wnd->Destroy();
  GxDone();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(scratch);
  std::fflush(stdout);
  _exit(0);  // the gated cells go with the process
}
