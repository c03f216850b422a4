// fuzz-libs: cells
// Scripts and parameter cells read from arbitrary bytes. The first byte picks the class (a
// script or one of the three parameter cells), the second the chunk size of the block holding
// the rest. A refused import must leave the cell as it was; an accepted one must write, read
// back and copy to the same bytes. Scripts are then evaluated and handed to hierarchical
// receivers; parameter cells keep their bounds and step invariants and take requests.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ParamCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCellActions.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumCells.h"
#include "k_Shared_Class/_KTL_/EnumFlag/FlagsCell.h"

namespace {

// Runs once per process, from the static in the entry point, because the cells tested there are
// made by key through the registry.
void Register() {
  RegisterCellClasses({&AddCellsClasses});
  Cell::RegisterClass<BoolCell>();
  Cell::RegisterClass<DblCell>();
  Cell::RegisterClass<DblParamCell>();
  Cell::RegisterClass<EnumICell>();
  Cell::RegisterClass<FlagsCell>();
  Cell::RegisterClass<FloatCell>();
  Cell::RegisterClass<FltParamCell>();
  Cell::RegisterClass<HCell_AddChild_Act>();
  Cell::RegisterClass<HCell_Replace_Act>();
  Cell::RegisterClass<IdxCell>();
  Cell::RegisterClass<IntCell>();
  Cell::RegisterClass<IntParamCell>();
  Cell::RegisterClass<ScriptCell>();
  Cell::RegisterClass<StringCell>();
  Cell::RegisterClass<U64Cell>();
  Cell::RegisterClass<ec_LRC>();
  Cell::RegisterClass<ec_LayHV>();
  g_log_path = Path<wchar_t>(L"/dev/null");  // import problems of stored hierarchies
}

// Flattens what the cell exports into one vector, so that results can be compared with == whatever
// the chunk size of the block they passed through. A failed export or a short read aborts.
std::vector<u8> Exported(const Cell& cell, u64 chunk) {
  MemBlock block(chunk);
  MemBlockWriter w(block);
  if (!cell.Export(w, false)) std::abort();
  std::vector<u8> out(block.Size());
  MemBlockReader r(block);
  if (!r.ReadNextRaw(out.data(), out.size())) std::abort();
  return out;
}

// Reads `bytes` into a new cell of class `key`; aborts unless it reads all of them.
std::unique_ptr<Cell> ReadBack(u64 key, const std::vector<u8>& bytes, u64 chunk) {
  std::unique_ptr<Cell> cell(Cell::CreateFromKey(key));
  MemBlock block(chunk);
  MemBlockWriter w(block);
  w.AddRaw(bytes.data(), bytes.size());
  MemBlockReader r(block);
  // The null test comes first because the import goes through the pointer. Bytes left over also
  // abort: a cell has to consume exactly what it exported.
  if (!cell || !cell->Import(r, 0.0, nullptr) || r.RemainingBytes() != 0) std::abort();
  return cell;
}

// Nothing is compared here: the script only has to get through evaluation and both kinds of
// receiver. An empty result is accepted and skips the export.
void CheckScript(const ScriptCell& script) {
  SMaster<Cell> result = script.ExeSM();
  if (Cell* cell = result.Get()) {
    MemBlock block;
    MemBlockWriter w(block);
    cell->Export(w, false);
  }
  HCell plain;
  ScriptCell::ProcessInHCell(plain, script);
  HCell_AddChild_Act act;
  ScriptCell::ProcessInHCell(act, script);
  act.Processing(script);
}

// Expects a cell whose import succeeded. The first two checks apply to each parameter class, the
// requests to FltParamCell alone.
template <class C>
void CheckParam(const C& cell, const u8* data, size_t size) {
  if (cell.allowed.count < 1) std::abort();
  // Written as a negation so that a NaN step aborts too; `step <= 0` would let it through.
  if (cell.mode == e_ParamCellMode::Step && !(cell.step > 0)) std::abort();
  if constexpr (std::is_same_v<C, FltParamCell>) {
    // Requests go to a probe, since `cell` is const. Mode, step and allowed values are set to
    // those of `cell`, against which the results are judged.
    C probe;
    probe.Copy(cell);
    probe.mode = cell.mode;
    probe.step = cell.step;
    probe.allowed = cell.allowed;
    // The last index is valid only because a count below 1 has already aborted.
    const float first = cell.allowed[0], last = cell.allowed[cell.allowed.count - 1];
    // Takes four bytes at offsets 0, 7, 14 and so on, while they fit: 12 bytes give two requests,
    // fewer than four give none. The offsets are often unaligned, hence the memcpy. The probe is
    // kept between requests, so each one meets the value the previous one left.
    for (size_t at = 0; at + sizeof(float) <= size; at += 7) {
      float request;
      std::memcpy(&request, data + at, sizeof(request));
      probe.SetParam(request);
      const float v = probe.value;
      // NaN or reversed bounds define no range to test against, and a NaN value would fail each
      // comparison, so these cases are passed over.
      if (std::isnan(v) || std::isnan(first) || std::isnan(last) || first > last) continue;
      // List mode demands an exact match with an entry; the other modes accept anything from first
      // to last, both included.
      if (cell.mode == e_ParamCellMode::List) {
        bool listed = false;
        for (float a : cell.allowed) listed = listed || a == v;
        if (!listed) std::abort();
      } else if (v < first || v > last) {
        std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (Register(), true);
  (void)registered;
  if (size < 2) return 0;
  static const u64 kKeys[] = {ScriptCell::kShortKey, FltParamCell::kShortKey, IntParamCell::kShortKey,
                              DblParamCell::kShortKey};
  const u64 key = kKeys[data[0] % 4];
  // Ranges from 1 to 256, so the chunk size is never zero.
  const u64 chunk = 1 + data[1];

  std::unique_ptr<Cell> cell(Cell::CreateFromKey(key));
  if (!cell) std::abort();
  // Must be taken before the import, as the reference for a refused one.
  const std::vector<u8> untouched = Exported(*cell, chunk);
  MemBlock in(chunk);
  MemBlockWriter w(in);
  w.AddRaw(data + 2, size - 2);
  MemBlockReader r(in);
  if (!cell->Import(r, 0.0, nullptr)) {
    if (Exported(*cell, chunk) != untouched) std::abort();
    return 0;
  }

  const std::vector<u8> first = Exported(*cell, chunk);
  // A different chunk size moves the chunk boundaries, so the result must not depend on where they
  // cut the data.
  std::unique_ptr<Cell> back = ReadBack(key, first, chunk + 5);
  if (Exported(*back, chunk) != first) std::abort();

  if (key == ScriptCell::kShortKey) {
    std::unique_ptr<Cell> clone(cell->Clone());
    if (!clone || Exported(*clone, chunk) != first) std::abort();
    CheckScript(static_cast<const ScriptCell&>(*cell));
  } else if (key == FltParamCell::kShortKey) {
    // The payload just imported serves again as the source of requests.
    CheckParam(static_cast<const FltParamCell&>(*cell), data + 2, size - 2);
  } else if (key == IntParamCell::kShortKey) {
    CheckParam(static_cast<const IntParamCell&>(*cell), data + 2, size - 2);
  } else {
    CheckParam(static_cast<const DblParamCell&>(*cell), data + 2, size - 2);
  }
  return 0;
}
