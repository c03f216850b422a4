// Test support for boxes: the registry entries boxes rely on, rectangles, and small boxes
// whose content or bookkeeping a test controls.
//
//   RegisterWindowLayerCells  the registry of a program of the window layer
//   RegisterUiTestClasses  enters Cell, HCell, the box classes and the test boxes below
//   Rect                   a valid FltBox2
//   MinBox                 a box whose content minimum is `want`
//   CountingBox            counts its refreshes, layouts and the events it receives
#pragma once

#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/system/ServicesClasses.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WindowClasses.h"

class MinBox : public UiBox {
  CELL_CLASS_KEYS(MinBox, UiBox)

public:
  Vec2<float> want;
  float growBy = 0;  // added to want.y at every refresh of the minimum

  MinBox() = default;
  MinBox(e_UiBoxSize size, Vec2<float> w) : UiBox(ec_LayHV(-1), size), want(w) {}
  void RefreshMinSize() override {
    if (!dirty) return;
    want.y += growBy;
    minSize = want;
  }
};
inline Cell* MinBox::Create() { return new MinBox(); }

class CountingBox : public UiBox {
  CELL_CLASS_KEYS(CountingBox, UiBox)

public:
  int refreshes = 0;  // refreshes while dirty
  int layouts = 0;
  std::vector<s32> events;

  CountingBox() = default;
  CountingBox(ec_LayHV layout, e_UiBoxSize size) : UiBox(layout, size) {}
  void Refresh() override {
    if (dirty) ++refreshes;
    UiBox::Refresh();
  }
  void RefreshLayout() override {
    ++layouts;
    UiBox::RefreshLayout();
  }
  bool ProcessWndEvent(const WndEvent& e) override {
    if (Box().valid) events.push_back(e.type);
    return UiBox::ProcessWndEvent(e);
  }
};
inline Cell* CountingBox::Create() { return new CountingBox(); }

// The cell, services and window classes, with 64 slots in the registry and in the table of
// gated cells, as a program that links the window layer has them. Once per process.
inline void RegisterWindowLayerCells() {
  static bool done = false;
  if (done) return;
  done = true;
  Cell::s_cell_table.ResizeAndRehash(64);
  GCell::s_gcelltable.ResizeAndRehash(64);
  RegisterCellClasses({&AddCellsClasses, &AddServicesClasses, &AddWindowClasses});
}

inline void RegisterUiTestClasses() {
  Cell::RegisterClass<Cell>();
  Cell::RegisterClass<HCell>();
  Cell::RegisterClass<UiBox>();
  Cell::RegisterClass<UiRoot>();
  Cell::RegisterClass<MinBox>();
  Cell::RegisterClass<CountingBox>();
}

inline FltBox2 Rect(float x0, float y0, float x1, float y1) {
  FltBox2 b;
  b.minX = x0;
  b.minY = y0;
  b.maxX = x1;
  b.maxY = y1;
  b.valid = true;
  return b;
}

// Adds `child` to `parent` and returns it.
template <class B>
B* AddChild(UiBox& parent, B* child) {
  parent.ConnectAdd(child);
  return child;
}

// Refreshes a top box until it is clean, at most `passes` times; the passes used.
inline int RefreshUntilClean(UiBox& top, int passes = 5) {
  int used = 0;
  while (top.dirty && used < passes) {
    top.Refresh();
    ++used;
  }
  return used;
}
