// The messages and acts that boxes accept, each a registered cell class named after what it
// asks of the receiving box:
//
//   UiBox_SplitTo2_Msg, UiBox_SplitTo3_Msg           split the box into 2 or 3 parts
//   UiBox_Title                                      a text (a StringCell); boxes ignore it
//   UiBox_Set_ChildLayout_Vertical_Msg               children top to bottom
//   UiBox_Set_ChildLayout_Horizontal_Msg             children left to right
//   UiBox_Visibility                                 sets "Visible" to the carried value
//   UiBox_DeleteAllChildren_Msg, UiBox_Delete_Msg    remove the children, or the box itself
//   UiBox_Generate_CellsList_Msg                     fill the box with the cell browser
//   UiBox_Process_TimeDelta_Act                      the frame time (a FloatCell) handed to the
//                                                    cells linked in a root's frame timer
//
// All but the last three carry nothing and store nothing.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/system/WndGx/Ui/ec_UiBoxVisibility.h"

// A message without payload: the keys of `Name`, derived from Cell.
#define UI_BOX_PLAIN_MSG(Name)      \
  class Name : public Cell {        \
    CELL_CLASS_KEYS(Name, Cell)     \
                                    \
  public:                           \
    Name() = default;               \
    ~Name() override = default;     \
  };

UI_BOX_PLAIN_MSG(UiBox_SplitTo2_Msg)
UI_BOX_PLAIN_MSG(UiBox_SplitTo3_Msg)
UI_BOX_PLAIN_MSG(UiBox_Set_ChildLayout_Vertical_Msg)
UI_BOX_PLAIN_MSG(UiBox_Set_ChildLayout_Horizontal_Msg)
UI_BOX_PLAIN_MSG(UiBox_DeleteAllChildren_Msg)
UI_BOX_PLAIN_MSG(UiBox_Delete_Msg)
UI_BOX_PLAIN_MSG(UiBox_Generate_CellsList_Msg)

#undef UI_BOX_PLAIN_MSG

class UiBox_Title : public StringCell {
  CELL_CLASS_KEYS(UiBox_Title, StringCell)

public:
  UiBox_Title() = default;
  ~UiBox_Title() override = default;
};

// Carries a visibility value, -1 at creation; stored as that value's 4 bytes.
class UiBox_Visibility : public Cell {
  CELL_CLASS_KEYS(UiBox_Visibility, Cell)

public:
  ec_UiBoxVisibility visibility;

  UiBox_Visibility() = default;
  explicit UiBox_Visibility(s32 v) : visibility(v) {}
  ~UiBox_Visibility() override = default;

  // The carried value of another UiBox_Visibility; anything else changes nothing.
  void Copy(const Cell& other) override;
  // Four bytes; the value is unchanged when fewer are there.
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
};

class UiBox_Process_TimeDelta_Act : public FloatCell {
  CELL_CLASS_KEYS(UiBox_Process_TimeDelta_Act, FloatCell)

public:
  UiBox_Process_TimeDelta_Act() = default;
  ~UiBox_Process_TimeDelta_Act() override = default;
};
