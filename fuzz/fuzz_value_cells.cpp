// fuzz-libs: cells
// Imports the payload of every value and container cell class from arbitrary bytes. The first
// byte picks the class, the second the chunk size of the block holding the rest. A failed
// import must leave the cell as the registry made it; a successful one must export, import
// again and export to the same bytes, and copies and clones must export them too. Import
// problems are logged in the program's scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/BoxCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ContCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ContainerCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/Vec3DIoCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/VectorCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "fuzz/FuzzScratch.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

namespace {

struct ClassEntry {
  u64 key;
  Cell* (*create)();
  u64 (*base)();
};

template <class C>
constexpr ClassEntry Entry() {
  return ClassEntry{C::kShortKey, &C::Create, &C::BaseShortKeyStat};
}

const ClassEntry kClasses[] = {
    Entry<AngleCell>(),     Entry<BoolCell>(),      Entry<CSysDCell>(),          Entry<ContVec2DCell>(),
    Entry<ContVec2FCell>(), Entry<ContVec3DCell>(), Entry<ContVec4DCell>(),      Entry<DADCell>(),
    Entry<DAV3DCell>(),     Entry<DblBox>(),        Entry<DblBox2>(),            Entry<DblCell>(),
    Entry<FloatCell>(),     Entry<FltBox>(),        Entry<FltBox2>(),            Entry<IdxCell>(),
    Entry<IntBox>(),        Entry<IntBox2>(),       Entry<IntCell>(),            Entry<PathCell>(),
    Entry<PolysCell>(),     Entry<RayDCell>(),      Entry<StringCell>(),         Entry<StringCellContCell>(),
    Entry<StringContCell>(), Entry<U64Cell>(),      Entry<UVMapsCell>(),         Entry<Vec2DCell>(),
    Entry<Vec2FCell>(),     Entry<Vec2ICell>(),     Entry<Vec3DCell>(),          Entry<Vec3DIoCell>(),
    Entry<Vec4DCell>(),
};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

std::vector<u8> Bytes(const MemBlock& b) {
  std::vector<u8> out(b.Size());
  MemBlockReader r(b);
  if (!r.ReadNextRaw(out.data(), out.size())) std::abort();
  return out;
}

std::vector<u8> Exported(const Cell& cell, u64 chunk) {
  MemBlock block(chunk);
  MemBlockWriter w(block);
  if (!cell.Export(w, false)) std::abort();
  return Bytes(block);
}

void Register() {
  FuzzScratch();  // import problems go to the scratch folder's log
  RegisterCellClasses({&AddCellsClasses});
  for (const ClassEntry& e : kClasses) Cell::RegisterClass(e.key, e.create, e.base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (Register(), true);
  (void)registered;
  if (size < 2) return 0;
  const ClassEntry& entry = kClasses[data[0] % kClassCount];
  const u64 chunk = 1 + data[1];

  std::unique_ptr<Cell> cell(Cell::CreateFromKey(entry.key));
  std::unique_ptr<Cell> fresh(Cell::CreateFromKey(entry.key));
  if (!cell || !fresh) std::abort();
  const std::vector<u8> untouched = Exported(*fresh, chunk);

  MemBlock in(chunk);
  MemBlockWriter w(in);
  w.AddRaw(data + 2, size - 2);
  MemBlockReader r(in);
  if (!cell->Import(r, 0.0, nullptr)) {
    if (Exported(*cell, chunk) != untouched) std::abort();  // nothing half-written
    return 0;
  }

  const std::vector<u8> first = Exported(*cell, chunk);
  MemBlock again(chunk + 7);
  MemBlockWriter wa(again);
  wa.AddRaw(first.data(), first.size());
  MemBlockReader ra(again);
  if (!fresh->Import(ra, 0.0, nullptr) || ra.RemainingBytes() != 0) std::abort();
  if (Exported(*fresh, chunk) != first) std::abort();

  std::unique_ptr<Cell> clone(cell->Clone());
  if (!clone || Exported(*clone, chunk) != first) std::abort();
  std::unique_ptr<Cell> copy(Cell::CreateFromKey(entry.key));
  copy->Copy(*cell);
  if (Exported(*copy, chunk) != first) std::abort();
  return 0;
}
