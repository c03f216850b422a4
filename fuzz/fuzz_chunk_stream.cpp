// fuzz-libs: cells
// Reads a chunk stream from arbitrary bytes and rebuilds it with GCell::Create on a detached
// root. A rebuilt hierarchy is cut and saved; loading and rebuilding that stream must give a
// hierarchy that saves to the same bytes. Linked hierarchies of other channels enter the table of gated cells
// (their gates hold no data); the table is torn down after every input.
//
// The gate is the cell tests' MemGate (tests/cells/mem_gate.h) and the other classes carry the
// names of the cell tests' classes, so that the streams those tests write are valid seeds: the
// root's channel is "s".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"
#include "tests/cells/mem_gate.h"

namespace {

using gatetest::Bytes;
using gatetest::LostGateKey;
using gatetest::MemGate;
using gatetest::MemGateKey;

// The bytes of channel "s"; the other channels start empty for every input.
Bytes& Channel() { return gatetest::ChannelOf(L"s").bytes; }

class Probe : public HCell {
  CELL_CLASS_KEYS(Probe, HCell)
};
Cell* Probe::Create() { return new Probe(); }

class Box : public HCell {
  CELL_CLASS_KEYS(Box, HCell)

public:
  bool IsConnectable(u64 key) const override { return IsInherited(key, Box::kShortKey); }
};
Cell* Box::Create() { return new Box(); }

// Tags with values, links, a hierarchical value and an external tag.
class Linker : public HCell {
  CELL_CLASS_KEYS(Linker, HCell)

public:
  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 3;

  Linker() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
};
Cell* Linker::Create() { return new Linker(); }
const s_TagDecl Linker::kTags[] = {
    DeclareTag<IntCell>(L"Count"),
    DeclareTag<IntCell>(L"Link"),
    DeclareExTag(L"Out"),
};

class Holder : public HCell {
  CELL_CLASS_KEYS(Holder, HCell)

public:
  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 2;

  Holder() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
};
Cell* Holder::Create() { return new Holder(); }
const s_TagDecl Holder::kTags[] = {
    DeclareTag<StringCell>(L"Name"),
    DeclareTag<Linker>(L"Inner"),
};

bool Setup() {
  RegisterCellClasses({&AddCellsClasses});
  Cell::RegisterClass<GCell>();
  Cell::RegisterClass<GateKey>();
  Cell::RegisterClass<VirtualGate>();
  Cell::RegisterClass<VirtualGate_Get_GateMode_Msg>();
  Cell::RegisterClass<IntCell>();
  Cell::RegisterClass<StringCell>();
  Cell::RegisterClass<MemGateKey>();
  Cell::RegisterClass<LostGateKey>();
  Cell::RegisterClass<MemGate>();
  Cell::RegisterClass<Probe>();
  Cell::RegisterClass<Box>();
  Cell::RegisterClass<Linker>();
  Cell::RegisterClass<Holder>();
  g_log_path = Path<wchar_t>(L"/dev/null");
  return true;
}

// Rebuilds the stream of channel "s" into `target`; false when loading or rebuilding fails.
bool Rebuild(SObject<GCell>& target) {
  Container<Chunk> chunks;
  const bool loaded = target->gate->LoadChunks(chunks);
  return GCell::Create(target, chunks) && loaded;
}

// Cuts and saves `root`; false when cutting fails.
bool Save(const GCell& root) {
  Container<Chunk> chunks;
  if (!ExportChunks(root, chunks, true)) return false;
  if (!root.gate->SaveChunks(chunks)) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size > (1u << 20)) return 0;
  gatetest::Channels().clear();
  Channel().assign(data, data + size);
  {
    SObject<GCell> first(new GCell(MemGateKey(L"s"), GCell::Detached{}));
    if (Rebuild(first) && Save(*first.object)) {
      const Bytes once = Channel();
      SObject<GCell> second(new GCell(MemGateKey(L"s"), GCell::Detached{}));
      if (!Rebuild(second) || !Save(*second.object)) std::abort();
      if (Channel() != once) std::abort();
    }
  }
  GCell::s_gcelltable.DestroyAll();
  return 0;
}
