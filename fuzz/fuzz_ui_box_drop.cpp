// fuzz-libs: window services cells foundation
// A cell dropped onto a box: the first byte picks a message class, the rest is its stored
// payload as the exchange file would hold it. A payload that imports is processed by a small
// box tree, which must stay consistent (every child still a box, the tree refreshable).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxInput.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"

namespace {

Cell* (*const kMakers[])() = {
    &UiBox_SplitTo2_Msg::Create,
    &UiBox_SplitTo3_Msg::Create,
    &UiBox_Title::Create,
    &UiBox_Set_ChildLayout_Vertical_Msg::Create,
    &UiBox_Set_ChildLayout_Horizontal_Msg::Create,
    &UiBox_Visibility::Create,
    &UiBox_DeleteAllChildren_Msg::Create,
    &UiBox_Delete_Msg::Create,
    &UiBox_Generate_CellsList_Msg::Create,
    &UiBox_Process_TimeDelta_Act::Create,
};
constexpr size_t kMakerCount = sizeof(kMakers) / sizeof(kMakers[0]);

FltBox2 Square() {
  FltBox2 b;
  b.maxX = 100;
  b.maxY = 100;
  b.valid = true;
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    Cell::RegisterClass<Cell>();
    Cell::RegisterClass<HCell>();
    Cell::RegisterClass<UiBox>();
  }
  if (size < 1 || size > 1 << 12) return 0;
  std::unique_ptr<Cell> act(kMakers[data[0] % kMakerCount]());
  MemBlock block;
  MemBlockWriter writer(block);
  writer.AddRaw(data + 1, size - 1);
  MemBlockReader reader(block);
  if (!act->Import(reader, 5.5, nullptr)) return 0;

  UiBox top(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
  UiBox* middle = new UiBox(ec_LayHV(0), e_UiBoxSize(e_UiBoxSize::Flexible));
  top.ConnectAdd(middle);
  middle->ConnectAdd(new UiBox());
  top.SetBox(Square());
  top.Refresh();
  // The middle box may delete itself; the top box never can (it has no parent).
  UiBoxInput::Processing(*middle, *act);
  UiBoxInput::Processing(top, *act);
  for (HCell* c : top.children)
    if (!UiBox::AsBox(c)) __builtin_trap();
  for (int i = 0; i < 3 && top.dirty; ++i) top.Refresh();
  return 0;
}
