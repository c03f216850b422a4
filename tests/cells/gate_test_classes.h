// The byte-buffer gate (mem_gate.h) and the cell classes that the chunk-stream and gated-cell
// tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cell_test_classes.h"
#include "mem_gate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"
#include "tests/support/scratch.h"

namespace gatetest {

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
    std::string pattern = test_support::TempTemplate("vorna_gates_");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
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
