// UiEdit: a single-line text field, and its style flags.
//
//   fc_UiEditStyle  style flags of a field (not stored)
//   UiEdit          a box that shows and edits a value held in a tag of another cell
//
// The value is the first of "StrValue" (StringCell), "IntValue" (IntCell) and "U64Value"
// (U64Cell) whose link reaches a tag with a value; a field without one does nothing. `text`
// is the working copy: read from the value while idle, edited while editing, and every
// change is written back at once (numbers parsed, 0 when the text is not a number).
//
// Tags after the five of UiBox:
//   5  "EditStyle"  fc_UiEditStyle
//   6  "CursorPos"  IntCell  the caret stands before this character
//   7  "SelStart"   IntCell  first selected character, -1 without a selection
//   8  "SelEnd"     IntCell  last selected character (inclusive), -1 without a selection
//   9  "ScrollX"    IntCell  horizontal text offset in pixels, never above 0
//   10 "StrValue"   ExTag
//   11 "IntValue"   ExTag
//   12 "U64Value"   ExTag
//
// `state`: 0 idle, 1 editing (holds the root's focus and is linked into the root's timer,
// which drives the caret blink); 2 and 3 ignore input, 2 draws with the third colour pair and
// 3 builds and draws nothing. Copy and paste go through the application's clipboard gate,
// found in the table of gated cells, and only under a root that sits in a window.
//
// OWNS its two meshes (and, as a box, its tags); it never calls OpenGL itself.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/EnumFlag/FlagsCell.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class FontGx;

class fc_UiEditStyle : public FlagsCellOf<fc_UiEditStyle> {
  CELL_CLASS_KEYS(fc_UiEditStyle, FlagsCell)

public:
  static constexpr u32 kSelectAllOnFocus = 1;  // the focusing click selects the whole text

  using FlagsCellOf::FlagsCellOf;
};

class UiEdit : public UiBox {
  CELL_CLASS_KEYS(UiEdit, UiBox)

public:
  static constexpr s32 kTagEditStyle = 5;
  static constexpr s32 kTagCursorPos = 6;
  static constexpr s32 kTagSelStart = 7;
  static constexpr s32 kTagSelEnd = 8;
  static constexpr s32 kTagScrollX = 9;
  static constexpr s32 kTagStrValue = 10;
  static constexpr s32 kTagIntValue = 11;
  static constexpr s32 kTagU64Value = 12;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 8, kTagsEnd = kTagsBegin + kTagCount;

  static constexpr s32 kIdle = 0;
  static constexpr s32 kEditing = 1;
  static constexpr s32 kDisabled = 2;
  static constexpr s32 kHidden = 3;

  // The caret is shown for the first kCaretShown seconds of every kBlinkPeriod.
  static constexpr float kBlinkPeriod = 0.5f;
  static constexpr float kCaretShown = 0.25f;

  // GLFW key codes the field handles.
  static constexpr s32 kKeyA = 65, kKeyC = 67, kKeyV = 86, kKeyX = 88;
  static constexpr s32 kKeyBackspace = 259, kKeyInsert = 260, kKeyDelete = 261;
  static constexpr s32 kKeyRight = 262, kKeyLeft = 263, kKeyHome = 268, kKeyEnd = 269;

  DynamicString<wchar_t> text;  // working copy of the value
  SObject<MeshGx> backMesh;  // background and selection triangles
  SObject<MeshGx> textMesh;  // glyph and caret triangles
  bool caretVisible = false;
  float blinkTime = 0;  // seconds into the blink period
  s32 state = kIdle;

  // Ratio size of weight 100, style 0.
  UiEdit();
  UiEdit(e_UiBoxSize size, const fc_UiEditStyle& style);
  ~UiEdit() override;

  // Meshes of a dirty field with a value, then the box refresh.
  void Refresh() override;
  void AllocTags() override;
  // The box defaults; the field's own tags keep their values.
  void DefaultTags() override;
  // (unit, unit).
  void RefreshMinSize() override;
  // Background, then the text clipped to the box; then the box.
  void Draw() override;
  // Mouse placement and selection, keys and characters; true when the field handled `e`.
  bool ProcessWndEvent(const WndEvent& e) override;

  // Tags, style, caret 0, scroll 0, no selection, the meshes, idle.
  void Alloc(const fc_UiEditStyle& style);

  // Binds the field to `tag` by the class of its value (U64Cell, StringCell or IntCell);
  // any other value is ignored.
  void IniExTag(Tag& tag);
  void SetStrValue(Tag& tag);
  void SetIntValue(Tag& tag);
  void SetU64Value(Tag& tag);
  // The tag holding the shown value, or null.
  Tag* ValueTag() const;
  // The value as text ("%d" for an IntCell, "%llu" for a U64Cell); empty without a value.
  void ReadValue(DynamicString<wchar_t>& out) const;
  // Marks the value's tag dirty, then stores `in` (parsed for the number cells).
  void WriteValue(const DynamicString<wchar_t>& in);

  // ---- editing, on a working string ----
  void SelectAll(const DynamicString<wchar_t>& work);
  void DeselectAll();
  // Extends the selection for a caret moved from `from` to `to`, anchored at the end that
  // the caret did not start from.
  void UpdateSelection(int from, int to);
  void EditDelete(DynamicString<wchar_t>& work);
  void EditCut(DynamicString<wchar_t>& work);
  void EditCopy(const DynamicString<wchar_t>& work);
  void EditPaste(DynamicString<wchar_t>& work);
  bool HasSelection() const { return SelStart() >= 0 && SelEnd() >= 0; }

  // Width in pixels of the first n characters in the root's text font; 0 without a font.
  int CalculateSizePx(const DynamicString<wchar_t>& s, int n) const;
  // Keeps the caret at `cursorPx` (caret `caretWidth` wide) inside the box.
  void UpdateScrolling(int cursorPx, int caretWidth);
  // Idle again: unlinked from the root's timer, box dirty.
  void LeaveEditing();
  // Leaves editing when the root's focus is no longer this field.
  void CheckFocus();

  // The root's text font, or null.
  FontGx* TextFont();

  // ---- tag access ----
  u32& EditStyle() const { return static_cast<fc_UiEditStyle&>(*TagP(kTagEditStyle)->value).value; }
  s32& CursorPos() const { return static_cast<IntCell&>(*TagP(kTagCursorPos)->value).value; }
  s32& SelStart() const { return static_cast<IntCell&>(*TagP(kTagSelStart)->value).value; }
  s32& SelEnd() const { return static_cast<IntCell&>(*TagP(kTagSelEnd)->value).value; }
  s32& ScrollX() const { return static_cast<IntCell&>(*TagP(kTagScrollX)->value).value; }
  ExTag& StrValue() const { return static_cast<ExTag&>(*tags.items[kTagStrValue]); }
  ExTag& IntValue() const { return static_cast<ExTag&>(*tags.items[kTagIntValue]); }
  ExTag& U64Value() const { return static_cast<ExTag&>(*tags.items[kTagU64Value]); }

private:
  // Sets both selection tags, marking them dirty when they change.
  void SetSelection(s32 s, s32 e);
  void SetCursor(s32 pos);
  bool IsInside(const WndEvent& e) const;
  // The caret position under the pointer at x.
  s32 CaretAt(const DynamicString<wchar_t>& work, float x) const;
  bool HandleKey(const WndEvent& e, DynamicString<wchar_t>& work, bool& commit);
  bool InWindow();
};
