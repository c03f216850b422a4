// A byte-buffer gate and the cell classes that the chunk-stream and gated-cell tests use.
//
// MemGate keeps each channel's bytes in a process-wide store keyed by the channel name of its
// MemGateKey; a channel can refuse opening, fail writes past a byte limit and records the
// sizes of the reads made on it. SoleGateKey opens a MemGate on the one channel "" and carries
// no data; LostGateKey names a gate class that is not registered.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cell_test_classes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

namespace gatetest {

using Bytes = std::vector<u8>;

struct Channel {
  Bytes bytes;
  s64 writeLimit = -1;  // bytes accepted before writes fail; -1 for no limit
  bool refuseOpen = false;
  std::vector<u64> reads;  // size of every read made
};

inline std::map<std::wstring, Channel>& Channels() {
  static std::map<std::wstring, Channel> channels;
  return channels;
}
inline Channel& ChannelOf(const std::wstring& name) { return Channels()[name]; }

inline std::wstring Text(const DynamicString<wchar_t>& s) { return s.count > 1 ? std::wstring(s.data) : std::wstring(); }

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
inline Cell* MemGateKey::Create() { return new MemGateKey(); }

class SoleGateKey : public GateKey {
  CELL_CLASS_KEYS(SoleGateKey, GateKey)

public:
  u64 GateShortKey() const override { return CellClassKey("MemGate"); }
};
inline Cell* SoleGateKey::Create() { return new SoleGateKey(); }

class LostGateKey : public GateKey {
  CELL_CLASS_KEYS(LostGateKey, GateKey)

public:
  u64 GateShortKey() const override { return CellClassKey("NoSuchGate"); }
};
inline Cell* LostGateKey::Create() { return new LostGateKey(); }

class MemGate : public VirtualGate {
  CELL_CLASS_KEYS(MemGate, VirtualGate)

public:
  SObject<GateKey> key{new MemGateKey()};
  std::wstring channel;
  e_RW mode = e_RW_Closed;
  size_t pos = 0;
  u64 written = 0;

  void IniKey(const GateKey& k) override {
    key.Reset(static_cast<GateKey*>(k.Clone()));
    channel = k.ShortKey() == MemGateKey::kShortKey ? Text(static_cast<const MemGateKey&>(k).name) : L"";
  }
  bool Open(e_RW m) override {
    Channel& c = ChannelOf(channel);
    if (mode != e_RW_Closed || c.refuseOpen) return false;
    mode = m;
    pos = 0;
    written = 0;
    if (m == e_RW_Write) c.bytes.clear();
    return true;
  }
  bool Close() override {
    mode = e_RW_Closed;
    return true;
  }
  bool Write(const void* data, u64 size) override {
    if (mode != e_RW_Write) return false;
    Channel& c = ChannelOf(channel);
    if (c.writeLimit >= 0 && written + size > static_cast<u64>(c.writeLimit)) return false;
    const u8* p = static_cast<const u8*>(data);
    c.bytes.insert(c.bytes.end(), p, p + size);
    written += size;
    return true;
  }
  bool Read(void* buffer, u64 size) override {
    if (mode != e_RW_Read) return false;
    Channel& c = ChannelOf(channel);
    c.reads.push_back(size);
    if (size > c.bytes.size() - pos) return false;
    if (size > 0) std::memcpy(buffer, c.bytes.data() + pos, size);
    pos += size;
    return true;
  }
  bool IsOpen() const override { return mode != e_RW_Closed; }
  const GateKey& Key() const override { return *key; }
};
inline Cell* MemGate::Create() { return new MemGate(); }

// Refuses every write of its Export.
class FailingExport : public HCell {
  CELL_CLASS_KEYS(FailingExport, HCell)

public:
  bool Export(MemBlockWriter&, bool) const override { return false; }
};
inline Cell* FailingExport::Create() { return new FailingExport(); }

// Tags "Count" and "Link" (IntCell values) and the external tag "Out".
class Linker : public HCell {
  CELL_CLASS_KEYS(Linker, HCell)

public:
  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 3, kTagsEnd = kTagsBegin + kTagCount;
  static constexpr s32 kCount = 0, kLink = 1, kOut = 2;

  Linker() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
  Tag& TagAt(s32 i) const { return *TagP(i); }
  IntCell& Count() const { return static_cast<IntCell&>(*TagAt(kCount).value); }
  ExTag& Out() const { return static_cast<ExTag&>(*tags.items[kOut]); }
};
inline Cell* Linker::Create() { return new Linker(); }
inline const s_TagDecl Linker::kTags[] = {
    DeclareTag<IntCell>(L"Count"),
    DeclareTag<IntCell>(L"Link"),
    DeclareExTag(L"Out"),
};

// A gated class whose registry factory enters the table on its own (as no real factory may).
class Enlisting : public GCell {
  CELL_CLASS_KEYS(Enlisting, GCell)

public:
  explicit Enlisting(const GateKey& key) : GCell(key) {}
};
inline Cell* Enlisting::Create() { return new Enlisting(MemGateKey(L"enlisting")); }

inline void RegisterGateCells() {
  celltest::RegisterTestCells();
  Cell::RegisterClass<IntCell>();
  Cell::RegisterClass<GCell>();
  Cell::RegisterClass<GateKey>();
  Cell::RegisterClass<VirtualGate>();
  Cell::RegisterClass<VirtualGate_Get_GateMode_Msg>();
  Cell::RegisterClass<MemGateKey>();
  Cell::RegisterClass<SoleGateKey>();
  Cell::RegisterClass<LostGateKey>();
  Cell::RegisterClass<MemGate>();
  Cell::RegisterClass<FailingExport>();
  Cell::RegisterClass<Linker>();
  Cell::RegisterClass<Enlisting>();
}

class GateRegistryEnvironment : public ::testing::Environment {
public:
  void SetUp() override { RegisterGateCells(); }
};

// Every test starts with empty channels and a log in a temporary folder, and ends with an
// empty table.
class GateTest : public ::testing::Test {
protected:
  std::string folder;

  void SetUp() override {
    Channels().clear();
    char pattern[] = "/tmp/vorna_gates_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    const std::string log = folder + "/vorna.log";
    g_log_path = Path<wchar_t>(std::wstring(log.begin(), log.end()).c_str());
  }
  void TearDown() override {
    GCell::s_gcelltable.DestroyAll();
    Channels().clear();
    g_log_path = Path<wchar_t>();
    std::filesystem::remove_all(folder);
  }
};

template <class T>
void Put(Bytes& out, const T& v) {
  const u8* p = reinterpret_cast<const u8*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

inline Bytes Content(const MemBlock& block) {
  Bytes out(block.Size());
  MemBlockReader reader(block);
  if (!out.empty()) {
    EXPECT_TRUE(reader.ReadNextRaw(out.data(), out.size()));
  }
  return out;
}

// A detached gated root on channel `name`.
inline GCell* DetachedRoot(const wchar_t* name) { return new GCell(MemGateKey(name), GCell::Detached{}); }

// Cuts `root` into chunks and saves them on its own gate; the bytes of its channel.
inline Bytes SaveTree(const GCell& root, bool withLinks = true) {
  Container<Chunk> chunks;
  EXPECT_TRUE(ExportChunks(root, chunks, withLinks));
  EXPECT_TRUE(root.gate->SaveChunks(chunks));
  const MemGate& gate = static_cast<const MemGate&>(*root.gate);
  return ChannelOf(gate.channel).bytes;
}

// Loads the chunks stored on channel `name`.
inline bool LoadChannel(const wchar_t* name, Container<Chunk>& chunks) {
  MemGate gate;
  gate.IniKey(MemGateKey(name));
  return gate.LoadChunks(chunks);
}

}  // namespace gatetest

inline ::testing::Environment* const g_gate_registry_environment =
    ::testing::AddGlobalTestEnvironment(new gatetest::GateRegistryEnvironment);
