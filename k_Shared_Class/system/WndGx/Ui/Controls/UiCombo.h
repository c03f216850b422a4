// UiCombo: the face of a combo box, and the state cell that chooses its colours.
//
//   ec_UiComboState  0 to 3 select a colour pair of the theme; any other value that of 0
//   UiCombo          a filled rectangle with an aligned title, coloured by its "State" tag
//
// The combo takes no input: whatever writes its "State" tag decides how it looks. Tags after
// the five of UiBox: 5 "Title" (StringCell), 6 "TitleAlignX" (ec_LRC), 7 "TitleAlignY"
// (ec_DUC), 8 "State" (ec_UiComboState). The control OWNS its two meshes (and, as a box, its
// tags); like every box it builds them only below a root.
#pragma once

#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

// One int32 choice, -1 at creation; stored as 4 bytes little-endian.
class ec_UiComboState : public EnumCell<ec_UiComboState, Cell> {
  CELL_CLASS_KEYS(ec_UiComboState, Cell)

public:
  using EnumCell::EnumCell;
};

class UiCombo : public UiBox {
  CELL_CLASS_KEYS(UiCombo, UiBox)

public:
  static constexpr s32 kTagTitle = 5;
  static constexpr s32 kTagTitleAlignX = 6;
  static constexpr s32 kTagTitleAlignY = 7;
  static constexpr s32 kTagState = 8;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 4, kTagsEnd = kTagsBegin + kTagCount;

  SObject<MeshGx> backMesh;   // two triangles over the box
  SObject<MeshGx> textMesh;  // the title's glyphs

  // Child layout 1, Flexible, then Alloc("", centre, centre).
  UiCombo();
  // Child layout 1 and `size`, then Alloc.
  UiCombo(const wchar_t* title, e_UiBoxSize size, ec_LRC alignX, ec_DUC alignY);
  ~UiCombo() override;

  // Rebuilds the meshes of what changed, then the box's refresh.
  void Refresh() override;
  void AllocTags() override;
  void DefaultTags() override;
  // (unit, unit) whatever the title.
  void RefreshMinSize() override;
  // The face, the title, then the box and its children.
  void Draw() override;
  // Takes no events and passes none on.
  bool ProcessWndEvent(const WndEvent& e) override;

  // Title and alignments into the tags, state 0, new meshes.
  void Alloc(const wchar_t* title, ec_LRC alignX, ec_DUC alignY);
  // (background, text) of the current state.
  Vec2<u32> Colours() const;

  DynamicString<wchar_t>& Title() const { return static_cast<StringCell&>(*TagP(kTagTitle)->value).value; }
  s32& TitleAlignX() const { return static_cast<ec_LRC&>(*TagP(kTagTitleAlignX)->value).value; }
  s32& TitleAlignY() const { return static_cast<ec_DUC&>(*TagP(kTagTitleAlignY)->value).value; }
  s32& State() const { return static_cast<ec_UiComboState&>(*TagP(kTagState)->value).value; }
};
