// Registry and byte helpers for the value-cell and container-cell tests.
#pragma once

#include <gtest/gtest.h>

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
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

namespace valuetest {

using Bytes = std::vector<u8>;

// A FloatCell-derived class, standing for the cells other parts derive from FloatCell.
class DerivedFloat : public FloatCell {
  CELL_CLASS_KEYS(DerivedFloat, FloatCell)
};
inline Cell* DerivedFloat::Create() { return new DerivedFloat(); }

// An IdxCell-derived class.
class DerivedIdx : public IdxCell {
  CELL_CLASS_KEYS(DerivedIdx, IdxCell)
};
inline Cell* DerivedIdx::Create() { return new DerivedIdx(); }

// A DblCell-derived class that is never registered.
class UnlistedDbl : public DblCell {
  CELL_CLASS_KEYS(UnlistedDbl, DblCell)
};
inline Cell* UnlistedDbl::Create() { return new UnlistedDbl(); }

// The system's classes, the value and container cells and the derived test classes.
inline void RegisterValueCells() {
  RegisterCellClasses({&AddCellsClasses});
  Cell::RegisterClass<AngleCell>();
  Cell::RegisterClass<BoolCell>();
  Cell::RegisterClass<CSysDCell>();
  Cell::RegisterClass<ContCell>();
  Cell::RegisterClass<ContVec2DCell>();
  Cell::RegisterClass<ContVec2FCell>();
  Cell::RegisterClass<ContVec3DCell>();
  Cell::RegisterClass<ContVec4DCell>();
  Cell::RegisterClass<DADCell>();
  Cell::RegisterClass<DAV3DCell>();
  Cell::RegisterClass<DblBox>();
  Cell::RegisterClass<DblBox2>();
  Cell::RegisterClass<DblCell>();
  Cell::RegisterClass<FloatCell>();
  Cell::RegisterClass<FltBox>();
  Cell::RegisterClass<FltBox2>();
  Cell::RegisterClass<IdxCell>();
  Cell::RegisterClass<IntBox>();
  Cell::RegisterClass<IntBox2>();
  Cell::RegisterClass<IntCell>();
  Cell::RegisterClass<PathCell>();
  Cell::RegisterClass<PolysCell>();
  Cell::RegisterClass<RayDCell>();
  Cell::RegisterClass<StringCell>();
  Cell::RegisterClass<StringCellContCell>();
  Cell::RegisterClass<StringContCell>();
  Cell::RegisterClass<U64Cell>();
  Cell::RegisterClass<UVMapsCell>();
  Cell::RegisterClass<Vec2DCell>();
  Cell::RegisterClass<Vec2FCell>();
  Cell::RegisterClass<Vec2ICell>();
  Cell::RegisterClass<Vec3DCell>();
  Cell::RegisterClass<Vec3DIoCell>();
  Cell::RegisterClass<Vec4DCell>();
  Cell::RegisterClass<DerivedFloat>();
  Cell::RegisterClass<DerivedIdx>();
}

class ValueRegistryEnvironment : public ::testing::Environment {
public:
  void SetUp() override { RegisterValueCells(); }
};

template <class T>
void Put(Bytes& out, const T& v) {
  const u8* p = reinterpret_cast<const u8*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

// The bytes of the values in order.
template <class... T>
Bytes Raw(const T&... v) {
  Bytes out;
  (Put(out, v), ...);
  return out;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes Content(const MemBlock& block) {
  Bytes out(block.Size());
  MemBlockReader r(block);
  EXPECT_TRUE(r.ReadNextRaw(out.data(), out.size()));
  return out;
}

// The payload a cell exports; `ok` receives Export's answer.
inline Bytes ExportBytes(const Cell& cell, bool* ok = nullptr) {
  MemBlock block;
  MemBlockWriter w(block);
  const bool done = cell.Export(w, true);
  if (ok) *ok = done;
  return Content(block);
}

// Imports `bytes` into `cell`; `left` receives the bytes the import did not read.
inline bool ImportBytes(Cell& cell, const Bytes& bytes, u64* left = nullptr) {
  MemBlock block;
  MemBlockWriter w(block);
  w.AddRaw(bytes.data(), bytes.size());
  MemBlockReader r(block);
  const bool ok = cell.Import(r, 5.5, nullptr);
  if (left) *left = r.RemainingBytes();
  return ok;
}

// A new cell of class `key` from the registry, owned by the caller.
template <class C>
C* Make() {
  return static_cast<C*>(Cell::CreateFromKey(C::kShortKey));
}

}  // namespace valuetest

inline ::testing::Environment* const g_value_registry_environment =
    ::testing::AddGlobalTestEnvironment(new valuetest::ValueRegistryEnvironment);
