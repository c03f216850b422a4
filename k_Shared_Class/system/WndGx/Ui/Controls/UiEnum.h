// UiEnum: the choices of an enum cell as a row of push buttons, and its two question cells.
//
//   UiEnum                        a box whose buttons write their index into an enum cell
//   UiEnum_Button_State_Act       asks a UiEnum whether button `index` is shown down
//   UiEnum_Button_Visibility_Act  asks a UiEnum whether button `index` is shown
//
// The control keeps no selection: the value lives in the enum cell whose tag "ExEnum" stands
// for. Each new box rebuilds the buttons (the same rectangle again does not); every button
// carries three one-item scripts linked back to the control: an IdxCell (pressed), a state
// act ("IsDown_Script") and a visibility act ("IsVisible_Script").
//
// `labels` OWNS its strings, in button order, and grows by 16 entries; it is filled only by
// the constructor with labels and not stored. The control OWNS its buttons (children) and,
// as a box, its tags; the enum tag is referenced weakly through "ExEnum".
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class UiEnum : public UiBox {
  CELL_CLASS_KEYS(UiEnum, UiBox)

public:
  static constexpr s32 kTagItemIsVisible = 5;
  static constexpr s32 kTagExEnum = 6;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 2, kTagsEnd = kTagsBegin + kTagCount;

  Container<DynamicString<wchar_t>> labels;

  // Child layout 0, Flexible, no labels.
  UiEnum();
  // Child layout 0 and `size`; "ExEnum" stands for `enumTag`; the variable arguments are
  // wide-string labels (const wchar_t*) up to the first null pointer. `unused` carries nothing.
  UiEnum(e_UiBoxSize size, Tag& enumTag, int unused, ...);
  ~UiEnum() override;

  // On a new box (one that differs from the box the buttons were built for), the buttons are
  // rebuilt from the labels; then the box's refresh.
  void Refresh() override;
  // An IdxCell selects its index; anything else goes to the box.
  SSlave<Cell> Processing(const Cell& action) override;
  void AllocTags() override;
  void DefaultTags() override;
  // (labels x unit, unit); the buttons are not consulted.
  void RefreshMinSize() override;

  // Releases a live previous target, then stands for `tag`.
  void SetExEnum(Tag& tag);
  // Writes `index` into the linked enum cell (marking its tag dirty); nothing without one.
  void ProcessUiButtonSetBool(int index);
  // Whether the linked enum cell's value is `index`; false without one.
  bool UiButtonGetState(int index) const;
  // What "ItemIsVisible_Script" answers for `index`; true when it cannot answer.
  bool UiButtonGetVisibility(int index) const;

  ExTag* ExEnum() const;
  // The enum cell of a live "ExEnum" target; null otherwise.
  EnumICell* TargetEnum() const;
  ScriptCell& ItemIsVisibleScript() const {
    return static_cast<ScriptCell&>(*TagP(kTagItemIsVisible)->value);
  }

private:
  FltBox2 builtBox;  // the box the buttons were last built for

  bool IsBuiltFor(const FltBox2& b) const;
  void RebuildButtons();
};

// Common shape of the two question acts: a BoolCell with a button index.
// Payload: the index as int32, then the value as one byte (0 or 1); 5 bytes.
class UiEnum_Button_State_Act : public BoolCell {
  CELL_CLASS_KEYS(UiEnum_Button_State_Act, BoolCell)

public:
  Index index{-1};

  UiEnum_Button_State_Act() = default;
  UiEnum_Button_State_Act(s32 i, bool v) : index(i) { value = v ? 1 : 0; }
  ~UiEnum_Button_State_Act() override = default;

  // Against a UiEnum: whether its enum value is `index`; a BoolCell's value is copied.
  SSlave<Cell> Processing(const Cell& c) override;
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
};

class UiEnum_Button_Visibility_Act : public BoolCell {
  CELL_CLASS_KEYS(UiEnum_Button_Visibility_Act, BoolCell)

public:
  Index index{-1};

  UiEnum_Button_Visibility_Act() = default;
  UiEnum_Button_Visibility_Act(s32 i, bool v) : index(i) { value = v ? 1 : 0; }
  ~UiEnum_Button_Visibility_Act() override = default;

  // Against a UiEnum: its UiButtonGetVisibility(index); a BoolCell's value is copied.
  SSlave<Cell> Processing(const Cell& c) override;
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
};
