// fuzz-libs: cells
// Reads a chunk stream from arbitrary bytes and rebuilds it with GCell::Create on a detached
// root. A rebuilt hierarchy is cut and saved; loading and rebuilding that stream must give a
// hierarchy that saves to the same bytes. Linked hierarchies of other channels enter the table of gated cells
// (their gates hold no data); the table is torn down after every input.
//
// The classes carry the names of the cell tests' classes, so that the streams those tests
// write are valid seeds: the root's channel is "s".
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

namespace {

using Bytes = std::vector<u8>;

Bytes g_channel;  // the bytes of channel "s"

std::wstring Text(const DynamicString<wchar_t>& s) { return s.count > 1 ? std::wstring(s.data) : std::wstring(); }

class MemGateKey : public GateKey {
  CELL_CLASS_KEYS(MemGateKey, GateKey)

public:
  DynamicString<wchar_t> name;

  MemGateKey() = default;
  explicit MemGateKey(const wchar_t* n) : name(n) {}
  u64 GateShortKey() const override { return CellClassKey("MemGate"); }
  u64 KeyShort() const override { return GateKey::KeyShort() ^ Fnv1a64(name.TextOrEmpty()); }
  void Copy(const Cell& other) override {
    if (other.ShortKey() == kShortKey) name = static_cast<const MemGateKey&>(other).name;
  }
  bool operator==(const Cell& other) const override {
    return other.ShortKey() == kShortKey && Text(static_cast<const MemGateKey&>(other).name) == Text(name);
  }
  bool Import(MemBlockReader& reader, double, CellLinkList*) override {
    DynamicString<wchar_t> read;
    if (!ImportString(read, reader)) return false;
    name = read;
    return true;
  }
  bool Export(MemBlockWriter& writer, bool) const override { return ExportString(name, writer); }
};
Cell* MemGateKey::Create() { return new MemGateKey(); }

// Names a gate class that does not exist.
class LostGateKey : public GateKey {
  CELL_CLASS_KEYS(LostGateKey, GateKey)

public:
  u64 GateShortKey() const override { return CellClassKey("NoSuchGate"); }
};
Cell* LostGateKey::Create() { return new LostGateKey(); }

// Channel "s" is g_channel; every other channel is empty and swallows writes.
class MemGate : public VirtualGate {
  CELL_CLASS_KEYS(MemGate, VirtualGate)

public:
  MemGateKey key;
  e_RW mode = e_RW_Closed;
  size_t pos = 0;

  bool Own() const { return Text(key.name) == L"s"; }
  void IniKey(const GateKey& k) override { key.Copy(k); }
  bool Open(e_RW m) override {
    if (mode != e_RW_Closed) return false;
    mode = m;
    pos = 0;
    if (m == e_RW_Write && Own()) g_channel.clear();
    return true;
  }
  bool Close() override {
    mode = e_RW_Closed;
    return true;
  }
  bool Write(const void* data, u64 size) override {
    if (mode != e_RW_Write) return false;
    const u8* p = static_cast<const u8*>(data);
    if (Own()) g_channel.insert(g_channel.end(), p, p + size);
    return true;
  }
  bool Read(void* buffer, u64 size) override {
    if (mode != e_RW_Read || !Own() || size > g_channel.size() - pos) return false;
    if (size > 0) std::memcpy(buffer, g_channel.data() + pos, size);
    pos += size;
    return true;
  }
  bool IsOpen() const override { return mode != e_RW_Closed; }
  const GateKey& Key() const override { return key; }
};
Cell* MemGate::Create() { return new MemGate(); }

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

// Rebuilds the stream in g_channel into `target`; false when loading or rebuilding fails.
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
  g_channel.assign(data, data + size);
  {
    SObject<GCell> first(new GCell(MemGateKey(L"s"), GCell::Detached{}));
    if (Rebuild(first) && Save(*first.object)) {
      const Bytes once = g_channel;
      SObject<GCell> second(new GCell(MemGateKey(L"s"), GCell::Detached{}));
      if (!Rebuild(second) || !Save(*second.object)) std::abort();
      if (g_channel != once) std::abort();
    }
  }
  GCell::s_gcelltable.DestroyAll();
  return 0;
}
