// fuzz-libs: window cells foundation
// Stored payloads of the enumeration control's question acts and of the combo's state cell.
// The first byte picks the class, the rest is the payload. A failed import leaves the cell as
// it was made; a successful one exports the canonical form (index, then 0 or 1; or the int32
// state), which imports back to the same bytes. An imported act is then asked against a
// control without labels or target, which must answer without touching anything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiCombo.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEnum.h"

namespace {

std::vector<uint8_t> Exported(const Cell& c) {
  MemBlock block;
  MemBlockWriter w(block);
  if (!c.Export(w, false)) std::abort();
  std::vector<uint8_t> out(block.Size());
  MemBlockReader r(block);
  if (!out.empty() && !r.ReadNextRaw(out.data(), out.size())) std::abort();
  return out;
}

Cell* Make(uint8_t pick) {
  switch (pick % 3) {
    case 0: return new UiEnum_Button_State_Act();
    case 1: return new UiEnum_Button_Visibility_Act();
    default: return new ec_UiComboState();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool registered = [] {
    Cell::RegisterClass<Cell>();
    Cell::RegisterClass<HCell>();
    Cell::RegisterClass<BoolCell>();
    Cell::RegisterClass<UiBox>();
    Cell::RegisterClass<UiEnum>();
    Cell::RegisterClass<UiEnum_Button_State_Act>();
    Cell::RegisterClass<UiEnum_Button_Visibility_Act>();
    return Cell::RegisterClass<ec_UiComboState>();
  }();
  (void)registered;
  std::unique_ptr<Cell> cell(Make(data[0]));
  std::unique_ptr<Cell> fresh(Make(data[0]));
  MemBlock block;
  MemBlockWriter w(block);
  if (size > 1 && !w.AddRaw(data + 1, size - 1)) return 0;
  MemBlockReader r(block);
  if (!cell->Import(r, 5.5, nullptr)) {
    if (Exported(*cell) != Exported(*fresh)) std::abort();
    return 0;
  }
  const std::vector<uint8_t> first = Exported(*cell);
  const size_t want = data[0] % 3 == 2 ? 4 : 5;
  if (first.size() != want || size - 1 < want || std::memcmp(first.data(), data + 1, 4) != 0) std::abort();
  if (want == 5 && first[4] > 1) std::abort();
  MemBlock again;
  MemBlockWriter aw(again);
  aw.AddRaw(first.data(), first.size());
  MemBlockReader ar(again);
  if (!fresh->Import(ar, 5.5, nullptr) || Exported(*fresh) != first) std::abort();
  if (want == 5) {
    UiEnum control;
    cell->Processing(control);
    const u8 v = static_cast<BoolCell&>(*cell).value;
    // No target: never down; no visibility script: always shown.
    if (v != (data[0] % 3 == 1 ? 1 : 0) || control.children.count != 0) std::abort();
  }
  return 0;
}
