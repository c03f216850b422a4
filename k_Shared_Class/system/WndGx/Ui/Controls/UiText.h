// UiText: a static text in a box, set directly or mirrored from a string tag of another cell.
//
// Tags after the five of UiBox:
//   5  "Text"             StringCell     the shown text; wrapping stores its soft breaks in it
//   6  "SrcText"          ExTag          optional source tag whose StringCell is copied into "Text"
//   7  "TextAlignX"       ec_LRC         0 left, 1 right, 2 centre
//   8  "TextAlignY"       ec_DUC         0 top, 1 bottom, 2 centre
//   9  "IsTitle"          BoolCell       drawn and measured in the root's title font
//   10 "Type"             ec_UiTextType  colour: theme text colour 0..3, any other value as 0
//   11 "WordWrapEnabled"  BoolCell       wrap to the box width
//   12 "IsVisible_Script" ScriptCell     yields a BoolCell: whether the text is shown
//
// Line breaks in the text: 10 is a hard break; wrapping inserts 13 in place of a space and 1
// inside a cut word, and removes them again before each new wrap, so wrapping the same text
// at the same width gives the same string. With wrapping on, the minimum size follows the
// wrapped text. Spaces that end a line need no room, so a break is never put next to a hard
// break (where unwrapping would take it for a line end of its own).
//
// The text is laid out with the font that draws it; outside a root tree there is no font
// and nothing is laid out, wrapped or measured. OWNS its text mesh (and, as a box, its tags).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumCells.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/ec_UiTextType.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class FontGx;

class UiText : public UiBox {
  CELL_CLASS_KEYS(UiText, UiBox)

public:
  static constexpr s32 kTagText = 5;
  static constexpr s32 kTagSrcText = 6;
  static constexpr s32 kTagTextAlignX = 7;
  static constexpr s32 kTagTextAlignY = 8;
  static constexpr s32 kTagIsTitle = 9;
  static constexpr s32 kTagType = 10;
  static constexpr s32 kTagWordWrapEnabled = 11;
  static constexpr s32 kTagIsVisibleScript = 12;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 8, kTagsEnd = kTagsBegin + kTagCount;

  // Soft breaks made by wrapping.
  static constexpr wchar_t kBreakAtSpace = 13;
  static constexpr wchar_t kBreakInWord = 1;
  // A word longer than this after the last fitting space is cut instead of moved.
  static constexpr s32 kLongWord = 15;
  // The text is laid out 2 px inside both sides of its box, so it wraps this much narrower.
  static constexpr s32 kWrapMargin = 4;

  SObject<MeshGx> textMesh;  // the glyph triangles
  s32 wrapWidth = -1;  // whole box width at the last layout; -1 before the first
  // What the wrapped minimum size was last measured with: the wrap width and the font.
  s32 measuredWidth = -1;
  const FontGx* measuredFont = nullptr;

  // Child layout 1, Flexible; empty text, left, vertically centred.
  UiText();
  // Child layout 0 and `size`.
  UiText(const wchar_t* text, e_UiBoxSize size, ec_LRC alignX, ec_DUC alignY, bool isTitle);
  // The same with an empty text mirrored from `source`.
  UiText(SSlave<Tag> source, e_UiBoxSize size, ec_LRC alignX, ec_DUC alignY, bool isTitle);
  ~UiText() override;

  // A dirty "Box" or "Text" copies the source (when "Text" is dirty) and lays the text out
  // again, when the box overlaps the root's: only the lines inside the window and the boxes
  // of the scroll views around the text get glyphs. Then the box refresh.
  void Refresh() override;
  void AllocTags() override;
  void DefaultTags() override;
  // (unit, unit) unless the box is valid and wrapping is on; then the extent of the text
  // wrapped at the box width.
  void RefreshMinSize() override;
  // As the box; a new validity, minX or maxX also marks the text dirty (wrap again).
  void SetBox(const FltBox2& box) override;
  // A wrapping text's height limits follow its wrapped height both ways, down to the limits
  // it had before they were first raised; everything else as the box (limits only grow).
  bool RaiseSizeLimits(s32 parentLayout) override;
  // The mesh when visible and not clipped away; then the box.
  void Draw() override;
  // "Visible", collapsed when the script yields a false BoolCell.
  ec_UiBoxVisibility CalculateVisibility() const override;

  // Sets text, alignments and title flag, turns wrapping off, mirrors a live `source` and
  // links it to "Text" (so that its changes mark the text dirty), makes the mesh.
  void Alloc(const wchar_t* text, SSlave<Tag> source, ec_LRC alignX, ec_DUC alignY, bool isTitle);
  // "SrcText" releases its tag and refers to `source`, which gets a link to it.
  void SetSrcText(Tag& source);
  // Wraps `text` in place at `width` pixels; nothing when wrapping is off, when there is no
  // font, or when `force` is false and `width` equals wrapWidth.
  void RefreshTextWordWrap(DynamicString<wchar_t>& text, bool force, int width) const;
  // The wrapping itself: removes earlier soft breaks, then breaks the lines wider than
  // `width` as measured with `font`.
  static void WrapText(const FontGx& font, DynamicString<wchar_t>& text, int width);
  // Whether the last layout wrapped "Text" at `width` (box width less the margin).
  bool IsWrappedAt(int width) const;

  // The root's title font when "IsTitle" is set, else its text font; null outside a root.
  FontGx* MeasuringFont() const;
  // The theme colour of "Type".
  u32 TypeColour() const;

  // ---- tag access ----
  Tag* TextTag() const { return textTag; }
  StringCell& TextCell() const { return *textValue; }
  DynamicString<wchar_t>& Text() const { return TextCell().value; }
  ExTag& SrcText() const { return static_cast<ExTag&>(*tags.items[kTagSrcText]); }
  s32& TextAlignX() const { return static_cast<ec_LRC&>(*TagP(kTagTextAlignX)->value).value; }
  s32& TextAlignY() const { return static_cast<ec_DUC&>(*TagP(kTagTextAlignY)->value).value; }
  u8& IsTitle() const { return isTitleValue->value; }
  s32& Type() const { return static_cast<ec_UiTextType&>(*TagP(kTagType)->value).value; }
  u8& WordWrapEnabled() const { return wordWrapValue->value; }
  ScriptCell& IsVisibleScript() const { return *visibleScriptValue; }

private:
  // The tags every layout reads, found once (see UiBox).
  Tag* textTag = nullptr;
  StringCell* textValue = nullptr;
  BoolCell* isTitleValue = nullptr;
  BoolCell* wordWrapValue = nullptr;
  ScriptCell* visibleScriptValue = nullptr;

  void FindTextTags();

  // The "Layout" limits a wrapping text's height grows from, and the limits it last set; a
  // change by anyone else makes the current limits the new base.
  struct GrownLimits {
    float value = 0, weight = 0, lo = 0, hi = 0;
  };
  GrownLimits heightBase, heightSet;
  bool heightGrown = false;
};
