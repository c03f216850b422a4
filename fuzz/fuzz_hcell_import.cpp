// fuzz-libs: cells
// Reads tag records from arbitrary bytes into a hierarchical cell connected under a gated
// root. The first byte picks the class, the second the data version, the third whether the
// stored links are collected (and then resolved in the root's hierarchy and walked). Any cell
// that imports must export, import at the current version and export to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/Vec3DIoCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellLocation.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/DataVersion.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdHCell.h"

namespace {

// A gate key without payload and a gate that moves nothing: stored locations name it.
class FuzzGateKey : public GateKey {
  CELL_CLASS_KEYS(FuzzGateKey, GateKey)

public:
  u64 GateShortKey() const override;
};
Cell* FuzzGateKey::Create() { return new FuzzGateKey(); }

class FuzzGate : public VirtualGate {
  CELL_CLASS_KEYS(FuzzGate, VirtualGate)

public:
  FuzzGateKey key;
  void IniKey(const GateKey&) override {}
  bool Open(e_RW) override { return false; }
  bool Close() override { return true; }
  bool Write(const void*, u64) override { return false; }
  bool Read(void*, u64) override { return false; }
  bool IsOpen() const override { return false; }
  const GateKey& Key() const override { return key; }
};
Cell* FuzzGate::Create() { return new FuzzGate(); }
u64 FuzzGateKey::GateShortKey() const { return FuzzGate::kShortKey; }

Cell* (*const kClasses[])() = {&HCell::Create, &StdHCell::Create, &Vec3DIoCell::Create, &GCell::Create};
const double kVersions[] = {kDataVersion, kDataVersionNone, 5.2035, 5.2030, 5.3, 5.6, 0.0, 5.2037};

std::vector<u8> Exported(const HCell& cell) {
  MemBlock block;
  MemBlockWriter writer(block);
  if (!cell.Export(writer, false)) std::abort();
  std::vector<u8> out(block.Size());
  MemBlockReader reader(block);
  if (!out.empty() && !reader.ReadNextRaw(out.data(), out.size())) std::abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Cell::s_cell_table.ResizeAndRehash(256);
  RegisterCellClasses({&AddCellsClasses});
  Cell::RegisterClass<FuzzGateKey>();
  Cell::RegisterClass<FuzzGate>();
  g_log_path = L"/dev/null";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Cell* (*create)() = kClasses[data[0] % (sizeof(kClasses) / sizeof(kClasses[0]))];
  const double version = kVersions[data[1] % (sizeof(kVersions) / sizeof(kVersions[0]))];
  const bool collect = (data[2] & 1) != 0;

  std::unique_ptr<GCell> root(new GCell(FuzzGateKey(), GCell::Detached{}));
  if (!root->GateP()) std::abort();
  HCell* cell = static_cast<HCell*>(create());
  root->ConnectAdd(cell);
  if (root->children.count != 1) std::abort();

  MemBlock block;
  MemBlockWriter writer(block);
  writer.AddRaw(data + 3, size - 3);
  MemBlockReader reader(block);
  CellLinkList links;
  const bool ok = cell->Import(reader, version, collect ? &links : nullptr);
  if (collect) {
    for (auto* pair : links)
      if (pair) pair->second = root->GetCellFromHierarchy(pair->first);
  }
  if (!ok) return 0;
  root->ConfirmPendingLinks();
  links.Reset();
  cell->DirtyRecur();
  root->Refresh();
  {
    MemBlock withLinks;
    MemBlockWriter w(withLinks);
    cell->Export(w, true);  // links may lead anywhere; only the result varies
  }

  const std::vector<u8> first = Exported(*cell);
  std::unique_ptr<HCell> again(static_cast<HCell*>(create()));
  MemBlock copy;
  MemBlockWriter copyWriter(copy);
  copyWriter.AddRaw(first.data(), first.size());
  MemBlockReader copyReader(copy);
  if (!again->Import(copyReader, kDataVersion, nullptr)) std::abort();
  if (Exported(*again) != first) std::abort();
  return 0;
}
