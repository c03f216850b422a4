// UiSKey: shows a class key as its class name and takes a class by drag-and-drop.
//
// Tag after the five of UiBox: 5 "SKey_Script" (ScriptCell). The key shown is read through
// the script: with exactly one live link on the tag, the script's cell processes the linked
// cell and, when it is a U64Cell, its value is the key (0 otherwise). A linked tag stands
// for its value. Dropping a cell on the control has the script's cell process a U64Cell of
// the dropped cell's class key and then hands it to every linked cell.
//
// The text is "<class name> (0x<16 hex digits>)", "no cell" for key 0 and "invalid key" for
// a key the registry cannot make. Drawn as a background and the text only. OWNS its two
// meshes (and, as a box, its tags).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class UiSKey : public UiBox {
  CELL_CLASS_KEYS(UiSKey, UiBox)

public:
  static constexpr s32 kTagScript = 5;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 1, kTagsEnd = kTagsBegin + kTagCount;

  SObject<MeshGx> backMesh;  // two triangles over the box
  SObject<MeshGx> textMesh;  // the text's glyphs

  // A leaf box of size Flexible, then Alloc.
  UiSKey();
  ~UiSKey() override;

  // A dirty "Box" or "SKey_Script" rebuilds both meshes from the current key; then the box.
  void Refresh() override;
  void AllocTags() override;
  void DefaultTags() override;
  // One unit each way.
  void RefreshMinSize() override;
  // The background and the text; no children, outline or title.
  void Draw() override;
  // Drops inside the box set the linked cells; every other event goes to the box.
  bool ProcessWndEvent(const WndEvent& e) override;
  // The pointer inside the box, borders included.
  bool IsDropPossible(const WndEvent& e) const override;

  // Tags and both meshes.
  void Alloc();
  // The key read through the script (see above).
  u64 CurrentKey() const;
  // The text shown for `key`.
  static void KeyText(u64 key, DynamicString<wchar_t>& out);

  ScriptCell& Script() const { return static_cast<ScriptCell&>(*TagP(kTagScript)->value); }
};
