// UiSplitter: the divider between two boxes, a fixed 5 px leaf drawn as one line across it.
//
// `state`: 0 idle, 1 hovered, 2 dragged; -1 while it is constructed. While it is dragged the
// parent lays its children out with the sizes they already hold (IsSplitterDragged), and the
// drag position follows the pointer. The reference edge is the top edge (box y1) when the
// parent stacks top to bottom (the line lies horizontally), the left edge (x0) otherwise.
// Only the five box tags.
//
// OWNS its line mesh (and, as a box, its tags). Joins the root's timer while its colour fades.
#pragma once

#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"
#include "k_Shared_Class/system/WndGx/Ui/UiColorInterp.h"

class UiSplitter : public UiBox {
  CELL_CLASS_KEYS(UiSplitter, UiBox)

public:
  static constexpr s32 kIdle = 0;
  static constexpr s32 kHovered = 1;
  static constexpr s32 kDragged = 2;

  SObject<MeshGx> lineMesh;
  DynamicArray<s_GxVert_PosCol> lineVertices;  // the two vertices last put in lineMesh
  UiColorInterp fader;
  s32 state = -1;
  float grabOffset = 0;  // pointer minus the reference edge at the press
  float dragPos = 0;     // where the reference edge would be if it followed the pointer

  // A leaf of size Gap, idle.
  UiSplitter();
  ~UiSplitter() override;

  // Advances a running fade and rebuilds the line; then the box refresh.
  void Refresh() override;
  // The gap each way.
  void RefreshMinSize() override;
  // The line, then the box.
  void Draw() override;
  bool ProcessWndEvent(const WndEvent& e) override;
  // Whether the splitter is dragged (state 2); then also computes the drag offset.
  bool IsSplitterDragged() const override;

  // State 0, a new mesh, the idle colour at once.
  void Alloc();
  // Whether the parent stacks top to bottom.
  bool IsHorz() const;
  // Distance of the drag position from the parent's reference edge (top or left).
  float CalcualteDragRelPos() const;

  // ClrAdd(panelColour, panelColour).
  static u32 IdleColour();
  // ClrAdd(scrollColour, hoverTextAdd).
  static u32 HighlightColour();

private:
  void SetState(s32 next);
};
