// UiMasterCell: the invisible first child of every bundle of the cell browser, and the
// builder of the browser itself.
//
// A master cell is a leaf box of one line that takes no room (minimum 0 x 0, lower bound 0),
// lays out, draws and processes nothing, and accepts no events or drops. It has no tags of
// its own; any hierarchical cell may be its child.
//
// The browser lists every class of the cell registry as a "bundle": a box holding the master
// cell, a header row (class name, drag handles) and, for hierarchical classes with tags, a
// list of one row per tag showing the editor control of the tag's value class. Like every
// box, the browser OWNS what it builds through the box tree; it keeps no state of its own.
#pragma once

#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class UiMasterCell : public UiBox {
  CELL_CLASS_KEYS(UiMasterCell, UiBox)

public:
  // A bundle's tag list is wrapped into a scroll view from this many tags on.
  static constexpr s32 kScrolledTagCount = 21;

  // A leaf box of size Line.
  UiMasterCell();
  ~UiMasterCell() override;

  // A dirty cell becomes clean after refreshing its tags and children.
  void Refresh() override;
  SSlave<Cell> Processing(const Cell& action) override;
  bool IsProcess(u64 key) const override;
  // Any hierarchical cell.
  bool IsConnectable(u64 key) const override;
  void RefreshLayout() override;
  // 0 x 0, and a lower bound of 0 for "Layout".
  void RefreshMinSize() override;
  void Draw() override;
  bool ProcessWndEvent(const WndEvent& e) override;
  bool IsDropPossible(const WndEvent& e) const override;

  // Appends to `parent` the bundle of class `key` with the given size; a reference to its
  // master cell, empty for gated classes, classes the registry cannot make and a parent
  // that refuses the bundle.
  static SSlave<HCell> GenerateBundle(UiBox& parent, u64 key, e_UiBoxSize size);
  // Appends the browser to `box`: the new-window handle, "Expand all" / "Collapse all" and a
  // scrolled list of the bundles of every registered class, sorted by class name regardless
  // of case.
  static void GenerateCellList(UiBox& box);
};
