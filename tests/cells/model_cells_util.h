// Registry and byte helpers for the script, parameter and enum/flag cell tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ParamCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCellActions.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumCells.h"
#include "k_Shared_Class/_KTL_/EnumFlag/FlagsCell.h"

namespace modeltest {

using Bytes = std::vector<u8>;
using CellPtr = std::unique_ptr<Cell>;

// The system's classes with the value cells these tests use and the classes under test.
inline void RegisterModelCells() {
  RegisterCellClasses({&AddCellsClasses});
  Cell::RegisterClass<BoolCell>();
  Cell::RegisterClass<DblCell>();
  Cell::RegisterClass<FloatCell>();
  Cell::RegisterClass<IdxCell>();
  Cell::RegisterClass<IntCell>();
  Cell::RegisterClass<U64Cell>();

  Cell::RegisterClass<DblParamCell>();
  Cell::RegisterClass<EnumICell>();
  Cell::RegisterClass<FlagsCell>();
  Cell::RegisterClass<FltParamCell>();
  Cell::RegisterClass<HCell_AddChild_Act>();
  Cell::RegisterClass<HCell_Replace_Act>();
  Cell::RegisterClass<IntParamCell>();
  Cell::RegisterClass<ScriptCell>();
  Cell::RegisterClass<ec_2D3D>();
  Cell::RegisterClass<ec_Cage9>();
  Cell::RegisterClass<ec_Corn4>();
  Cell::RegisterClass<ec_DUC>();
  Cell::RegisterClass<ec_DistUnits>();
  Cell::RegisterClass<ec_Edg4>();
  Cell::RegisterClass<ec_HV>();
  Cell::RegisterClass<ec_LRC>();
  Cell::RegisterClass<ec_LayHV>();
  Cell::RegisterClass<ec_ScaleType>();
  Cell::RegisterClass<ec_SegFull>();
  Cell::RegisterClass<ec_SingleAll>();
  Cell::RegisterClass<ec_UVStretchMode>();
}

template <class T>
void Put(Bytes& out, const T& v) {
  const u8* p = reinterpret_cast<const u8*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

// The raw bytes of the values in order.
template <class... T>
Bytes Raw(const T&... v) {
  Bytes out;
  (Put(out, v), ...);
  return out;
}

inline Bytes Content(const MemBlock& block) {
  Bytes out(block.Size());
  MemBlockReader r(block);
  EXPECT_TRUE(r.ReadNextRaw(out.data(), out.size()));
  return out;
}

// A block holding `bytes`, in chunks of `chunk` bytes.
inline MemBlock* BlockOf(const Bytes& bytes, u64 chunk = MemBlock::kDefaultChunkSize) {
  MemBlock* block = new MemBlock(chunk);
  MemBlockWriter w(*block);
  w.AddRaw(bytes.data(), bytes.size());
  return block;
}

// The payload a cell exports; `ok` receives Export's answer.
inline Bytes ExportBytes(const Cell& cell, bool* ok = nullptr) {
  MemBlock block;
  MemBlockWriter w(block);
  const bool done = cell.Export(w, false);
  if (ok) *ok = done;
  return Content(block);
}

// Imports `bytes` into `cell`; `left` receives the bytes the import did not read.
inline bool ImportBytes(Cell& cell, const Bytes& bytes, u64* left = nullptr) {
  std::unique_ptr<MemBlock> block(BlockOf(bytes));
  MemBlockReader r(*block);
  const bool ok = cell.Import(r, 5.5, nullptr);
  if (left) *left = r.RemainingBytes();
  return ok;
}

// A new cell of class C from the registry, owned by the caller.
template <class C>
std::unique_ptr<C> Make() {
  return std::unique_ptr<C>(static_cast<C*>(Cell::CreateFromKey(C::kShortKey)));
}

class ModelRegistryEnvironment : public ::testing::Environment {
public:
  void SetUp() override { RegisterModelCells(); }
};

}  // namespace modeltest

inline ::testing::Environment* const g_model_registry_environment =
    ::testing::AddGlobalTestEnvironment(new modeltest::ModelRegistryEnvironment);
