// UiButton: the push button, and the two value cells of its tags.
//
//   fc_UiButtMode  mode flags of a button (not stored)
//   ec_UiSymbol    the symbol drawn on a button
//   UiButton       a box that runs its script tags when pressed and released
//
// A button does nothing by itself. Pressing it evaluates "ButtonDown_Script", releasing it
// "ButtonUp_Script"; the cell a script yields is handed to the cells linked to the script's
// tag. "IsDown_Script" and "IsVisible_Script" yield question cells that are processed
// against the one cell linked to their tag; "StartDrag_Script" yields the cell a drag from
// the button carries.
//
// `state`: bit 0 the pointer is over the button, bit 1 it is shown down; -1 before Alloc.
// The button OWNS its three meshes (and, as a box, its tags); it never calls OpenGL itself.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumICell.h"
#include "k_Shared_Class/_KTL_/EnumFlag/FlagsCell.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class fc_UiButtMode : public FlagsCellOf<fc_UiButtMode> {
  CELL_CLASS_KEYS(fc_UiButtMode, FlagsCell)

public:
  static constexpr u32 kHoverRepeat = 1;  // pressed while the pointer is over it; clicks ignored
  static constexpr u32 kShowState = 2;    // a refresh of "Flags" sets the title "TRUE" or "FALSE"
  static constexpr u32 kToggle = 4;       // a click flips the down state
  static constexpr u32 kFlat = 8;         // no background while idle

  using FlagsCellOf::FlagsCellOf;
};

// 0 none, 1 corner triangle, 2 right-pointing triangle, 3 two grip lines, 4 down-pointing
// triangle; stored as 4 bytes, -1 at creation.
class ec_UiSymbol : public EnumCell<ec_UiSymbol, Cell> {
  CELL_CLASS_KEYS(ec_UiSymbol, Cell)

public:
  static constexpr s32 kNone = 0;
  static constexpr s32 kCorner = 1;
  static constexpr s32 kRightTriangle = 2;
  static constexpr s32 kGrip = 3;
  static constexpr s32 kDownTriangle = 4;

  using EnumCell::EnumCell;
};

class UiButton : public UiBox {
  CELL_CLASS_KEYS(UiButton, UiBox)

public:
  // Tag indexes after the box tags.
  static constexpr s32 kTagTitle = 5;
  static constexpr s32 kTagTitleAlignX = 6;
  static constexpr s32 kTagTitleAlignY = 7;
  static constexpr s32 kTagSymbol = 8;
  static constexpr s32 kTagFlags = 9;
  static constexpr s32 kTagButtonDown = 10;
  static constexpr s32 kTagButtonUp = 11;
  static constexpr s32 kTagStartDrag = 12;
  static constexpr s32 kTagIsDown = 13;
  static constexpr s32 kTagIsVisible = 14;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 10, kTagsEnd = kTagsBegin + kTagCount;

  // States.
  static constexpr s32 kIdle = 0;
  static constexpr s32 kHover = 1;
  static constexpr s32 kShownDown = 2;
  static constexpr s32 kHeld = 3;

  SObject<MeshGx> backMesh;    // the two background triangles
  SObject<MeshGx> textMesh;    // the title's glyphs
  SObject<MeshGx> symbolMesh;  // the symbol's triangles or edges
  s32 state = -1;
  // A LeftDown reached the button: it was there for the first press of a double click.
  bool sawLeftDown = false;

  // A default box (child layout 1, Flexible), then Alloc("", 0, right, centre).
  UiButton();
  // A box of child layout 0 and the given size, then Alloc.
  UiButton(const wchar_t* title, e_UiBoxSize size, fc_UiButtMode mode, ec_LRC alignX, ec_DUC alignY);
  ~UiButton() override;

  // Background, title and symbol meshes of a dirty button, then the box's refresh.
  void Refresh() override;
  // The frame-time act goes to ProcessTime; everything else to the box.
  SSlave<Cell> Processing(const Cell& action) override;
  bool IsProcess(u64 key) const override;
  void AllocTags() override;
  void DefaultTags() override;
  // (unit, unit) whatever the title.
  void RefreshMinSize() override;
  void Draw() override;
  // Pointer events on the button; never passed to children. True for a valid, visible box.
  bool ProcessWndEvent(const WndEvent& e) override;
  // With one live link on "IsVisible_Script": "Visible" when it answers true, else collapsed.
  ec_UiBoxVisibility CalculateVisibility() const override;

  // Title, alignments, symbol 0 and flags into the tags, new meshes, state 0.
  void Alloc(const wchar_t* title, fc_UiButtMode mode, ec_LRC alignX, ec_DUC alignY);
  // Runs "ButtonDown_Script" (down) or "ButtonUp_Script" and hands its cell to the tag's
  // links; nothing when the tag has no link or the script yields nothing.
  void PressButton(bool down);
  // Writes the cell of "StartDrag_Script" into the drag-and-drop gate, the title on the cursor.
  void StartDragButton();
  // The hover-repeat tick: presses again while held; the time is not used.
  void ProcessTime(float frameTime);
  // The answer of "IsDown_Script" (false without exactly one live link).
  bool IsDown() const;
  // (background, text) colours of the current state and flags.
  Vec2<u32> Colours() const;
  // Appends the geometry of `symbol` in `box`.
  static void AddSymbol(DynamicArray<s_GxVert_PosCol>& triangles, DynamicArray<s_GxVert_PosCol>& edges,
                        const FltBox2& box, ec_UiSymbol symbol, int step);

  // ---- tag access ----
  DynamicString<wchar_t>& Title() const { return static_cast<StringCell&>(*TagP(kTagTitle)->value).value; }
  s32& TitleAlignX() const { return static_cast<ec_LRC&>(*TagP(kTagTitleAlignX)->value).value; }
  s32& TitleAlignY() const { return static_cast<ec_DUC&>(*TagP(kTagTitleAlignY)->value).value; }
  s32& Symbol() const { return static_cast<ec_UiSymbol&>(*TagP(kTagSymbol)->value).value; }
  u32& Flags() const { return static_cast<fc_UiButtMode&>(*TagP(kTagFlags)->value).value; }
  ScriptCell& Script(s32 tagIndex) const { return static_cast<ScriptCell&>(*TagP(tagIndex)->value); }
  bool HasFlag(u32 flag) const { return (Flags() & flag) != 0; }

private:
  // The cell of the tag's only link when it has exactly one link and that cell lives.
  Cell* SoleLink(s32 tagIndex) const;
  // Evaluates a question script against its sole linked cell; false when there is no such
  // link or the script yields nothing, otherwise `answer` is the yielded BoolCell's value
  // (false for any other cell).
  bool Ask(s32 tagIndex, bool& answer) const;
  // Whether the pointer of `e` is on the button: one pixel less on the right and top edges.
  bool IsInside(const WndEvent& e) const;
};
