// Raw records of polygon meshes carried by value cells.
//
//   PolygonRawData   one polygon: its vertex indices and two int32 values kept as they are.
//   UVMapRawData     one UV map: a name, the UV coordinates and, per polygon, indices into them.
//
// Both hold their arrays by value (exact growth); UVMapRawData owns its per-polygon arrays
// through a Container, whose slots may be null after an import that said so. Copies are deep.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec2.h"
#include "k_Shared_Class/_KTL_/Geometry/VectorArray.h"

class PolygonRawData {
public:
  DynamicArray<int> indices;
  s32 value1 = 0;
  s32 value2 = 0;

  bool operator==(const PolygonRawData& o) const {
    return IsEqualArrayFwd(indices, o.indices) && value1 == o.value1 && value2 == o.value2;
  }

  // The index array in the array form, then the two values.
  bool Import(MemBlockReader& r) { return ArrayImport(indices, r) && r.ReadNext(value1) && r.ReadNext(value2); }
  bool Export(MemBlockWriter& w) const {
    return ArrayExport(indices, w) && w.AddRaw(&value1, sizeof(value1)) && w.AddRaw(&value2, sizeof(value2));
  }
};

class UVMapRawData {
public:
  DynamicString<wchar_t> name;
  VectorArray<Vec2<double>, double> uvs;
  Container<DynamicArray<int>> polys;

  UVMapRawData() = default;
  UVMapRawData(const UVMapRawData& o) : name(o.name), uvs(o.uvs) { CopyContToCont(polys, o.polys); }
  UVMapRawData& operator=(const UVMapRawData& o) {
    if (this != &o) {
      name = o.name;
      uvs = o.uvs;
      polys.Reset();
      CopyContToCont(polys, o.polys);
    }
    return *this;
  }

  // Equal names, exactly equal coordinates and equal index arrays polygon by polygon (two null
  // slots are equal, a null and an array are not).
  bool operator==(const UVMapRawData& o) const {
    if (!(name == o.name) || !IsEqualArrayFwd(uvs, o.uvs) || polys.count != o.polys.count) return false;
    for (s32 i = 0; i < polys.count; ++i) {
      const DynamicArray<int>* a = polys.items[i];
      const DynamicArray<int>* b = o.polys.items[i];
      if (!a || !b) {
        if (a != b) return false;
        continue;
      }
      if (!IsEqualArrayFwd(*a, *b)) return false;
    }
    return true;
  }

  // The name in the string form, the coordinates in the array form, then the per-polygon
  // arrays in the container form.
  bool Import(MemBlockReader& r) { return ImportString(name, r) && ArrayImport(uvs, r) && ContImport(polys, r); }
  bool Export(MemBlockWriter& w) const { return ExportString(name, w) && ArrayExport(uvs, w) && ContExport(polys, w); }
};
