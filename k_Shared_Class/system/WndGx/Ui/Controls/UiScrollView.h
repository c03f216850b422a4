// UiScrollView: a vertical view onto one taller child, and the cells its arrows send.
//
//   UiScrollView                 lays out its only child (the content) at the content's full
//                                minimum height, shifted up by "ViewOffsetY", and clips the
//                                drawing to its own box
//   UiScrollView_ScrollUp_Msg    scroll one step up (no payload)
//   UiScrollView_ScrollDown_Msg  scroll one step down (no payload)
//   UiScrollView_Button_Vis_Act  question cell: true while the content does not fit
//
// Tag after the five of UiBox: 5 "ViewOffsetY" (FloatCell), pixels the content is shifted up,
// kept within [0, content height - view height] by the layout. A view with no child or more
// than one ignores offsets and lays out nothing. Like every box it OWNS its children and tags.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class UiScrollView : public UiBox {
  CELL_CLASS_KEYS(UiScrollView, UiBox)

public:
  static constexpr s32 kTagViewOffsetY = 5;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 1, kTagsEnd = kTagsBegin + kTagCount;

  // Asked to show the end of the content (an offset at or past the greatest one): each layout
  // then shows the end, as the content grows or shrinks and the view is resized, until an
  // offset before the end is set (arrows, wheel, bar).
  bool followsEnd = false;
  // ProcessSetPos has decided followsEnd for the offset written since the last layout.
  bool endDecided = false;

  // Child layout 1, Flexible, then Alloc.
  UiScrollView();
  // A leaf of `size`, then Alloc.
  explicit UiScrollView(e_UiBoxSize size);
  ~UiScrollView() override;

  // The scroll messages move the offset; everything else goes to the box.
  SSlave<Cell> Processing(const Cell& action) override;
  void AllocTags() override;
  void DefaultTags() override;
  // The content spans the view's width at max(view height, content minimum), shifted up by
  // the clamped offset (the greatest one while the view follows the end).
  void RefreshLayout() override;
  // (unit, unit) whatever the content; then the children's minima.
  void RefreshMinSize() override;
  // The children clipped to the view's box.
  void Draw() override;
  // The wheel scrolls; presses, drag starts and drops reach the content only inside the box.
  bool ProcessWndEvent(const WndEvent& e) override;

  // Tags, offset 0; a ratio "Layout" gets a lower bound of one unit.
  void Alloc();
  // Moves the offset by steps x (unit + gap).
  void ProcessScrollPos(int steps);
  // With exactly one child: stores `offset` (clamped when the box is valid) and marks the
  // box for a new layout. An offset at or past the greatest one keeps the view at the end.
  void ProcessSetPos(float offset);
  // True unless there is exactly one child, the box is valid and the content fits.
  bool IsButtonVisible() const;
  // The only child as a box; null without exactly one.
  UiBox* Content() const;

  float& ViewOffsetY() const { return static_cast<FloatCell&>(*TagP(kTagViewOffsetY)->value).value; }

  // Adds to `parent` a composite of `size`: "[ up ]", a view holding `content`, "[ down ]" and
  // a vertical scroll bar beside them. The view, or null when `parent` refuses the composite
  // (which is then deleted) or is null.
  static UiScrollView* CreateWithControls(e_UiBoxSize size, UiBox* parent, UiBox* content);
};

class UiScrollView_ScrollUp_Msg : public Cell {
  CELL_CLASS_KEYS(UiScrollView_ScrollUp_Msg, Cell)

public:
  UiScrollView_ScrollUp_Msg() = default;
  ~UiScrollView_ScrollUp_Msg() override = default;
};

class UiScrollView_ScrollDown_Msg : public Cell {
  CELL_CLASS_KEYS(UiScrollView_ScrollDown_Msg, Cell)

public:
  UiScrollView_ScrollDown_Msg() = default;
  ~UiScrollView_ScrollDown_Msg() override = default;
};

// Processed against a scroll view it takes IsButtonVisible(); against anything else it acts
// as a BoolCell. Payload: the value's byte.
class UiScrollView_Button_Vis_Act : public BoolCell {
  CELL_CLASS_KEYS(UiScrollView_Button_Vis_Act, BoolCell)

public:
  UiScrollView_Button_Vis_Act() = default;
  ~UiScrollView_Button_Vis_Act() override = default;

  SSlave<Cell> Processing(const Cell& c) override;
  // Only UiScrollView's key.
  bool IsProcess(u64 key) const override;
};
