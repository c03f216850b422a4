// UiScroll: the thin scroll bar whose thumb shows and sets a scrolled position.
//
// Tags after the five of UiBox:
//   5 "ActiveBox" (FltBox2)  the strip that reacts to the pointer: the right-hand
//                            scrollStripWidth pixels of the box
//   6 "Vertical"  (BoolCell) true for a vertical bar; false by default
//   7 "PosY"      (ExTag)    a FloatCell tag of another cell: the scrolled position
//   8 "Range"     (ExTag)    a FltBox2 tag whose height is the full length scrolled
//   9 "View"      (ExTag)    a FltBox2 tag whose height is the visible length
// Unlinked targets read as position 0, view 1 and range 1; a range below 0.001 counts as
// 0.001.
//
// `state`: 0 hidden, 1 pointer outside, 2 on the bar outside the strip, 3 on the strip,
// 4 thumb held. The bar is on the root's frame timer only while its colour fades.
// OWNS its thumb mesh (and, as a box, its tags); the targets of the external tags are weak.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"
#include "k_Shared_Class/system/WndGx/Ui/UiColorInterp.h"

class UiScroll : public UiBox {
  CELL_CLASS_KEYS(UiScroll, UiBox)

public:
  static constexpr s32 kTagActiveBox = 5;
  static constexpr s32 kTagVertical = 6;
  static constexpr s32 kTagPosY = 7;
  static constexpr s32 kTagRange = 8;
  static constexpr s32 kTagView = 9;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 5, kTagsEnd = kTagsBegin + kTagCount;

  static constexpr s32 kHidden = 0;
  static constexpr s32 kOutside = 1;
  static constexpr s32 kOnBar = 2;
  static constexpr s32 kOnStrip = 3;
  static constexpr s32 kHeld = 4;

  UiColorInterp fader;
  SObject<MeshGx> thumbMesh;
  s32 state = 0;
  float grabOffset = 0;  // pointer position minus thumb start at the press

  // Child layout 1, Flexible; vertical.
  UiScroll();
  // A fixed leaf one gap wide; a layout raises it to the unit a leaf needs.
  explicit UiScroll(bool vertical);
  ~UiScroll() override;

  // Advances a running fade; a dirty "Box" rebuilds the thumb.
  void Refresh() override;
  void AllocTags() override;
  void DefaultTags() override;
  // The box, then "ActiveBox" as its right-hand strip.
  void SetBox(const FltBox2& box) override;
  // The active strip moves with the box.
  void ShiftBox(float dx, float dy, const FltBox2& window) override;
  // The thumb unless fully transparent, then the box.
  void Draw() override;
  // Hover, press and drag on the strip. False only without a valid box.
  bool ProcessWndEvent(const WndEvent& e) override;

  // Colour at once the scroll colour, a new mesh, state and grab offset 0, "Vertical".
  void Alloc(bool vertical);
  // Point "PosY", "View" or "Range" at `tag`, releasing a previous target.
  void SetPosY(Tag& tag);
  void SetView(Tag& tag);
  void SetRange(Tag& tag);
  float ReadPos() const;
  float ReadView() const;
  float ReadRange() const;
  void Show(bool show);
  // Moves the position so that the thumb follows the pointer; a press (`dragging` false)
  // first takes the grab offset.
  void SetPosFromMouse(const Vec2<float>& p, bool dragging);
  // Writes the "PosY" target when it is a live FloatCell tag; then a new layout.
  void WritePos(float pos);
  // The thumb's rectangle from the current box, strip and targets.
  FltBox2 ThumbRect() const;

  FltBox2& ActiveBox() const { return static_cast<FltBox2&>(*TagP(kTagActiveBox)->value); }
  u8& Vertical() const { return static_cast<BoolCell&>(*TagP(kTagVertical)->value).value; }
  ExTag* ExTagAt(s32 index) const;

private:
  // "ActiveBox": the right-hand strip of `box`, scrollStripWidth wide.
  void PlaceActiveBox(const FltBox2& box);
  // Length along the bar: box height when vertical, width otherwise.
  float StripLength() const;
  // A fade (or an immediate colour) for a new state; true when the state changed.
  bool EnterState(s32 next, u32 colour, bool fade);
  void Point(s32 index, Tag& tag);
};
