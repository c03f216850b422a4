// Container value cells over vectors, polygons, UV maps and plain arrays.
//
//   ContVec2FCell  Container<Vec2FCell>   elements: the cell payload, 8 bytes
//   ContVec2DCell  Container<Vec2DCell>   16 bytes
//   ContVec3DCell  Container<Vec3DCell>   24 bytes
//   ContVec4DCell  Container<Vec4DCell>   32 bytes
//   PolysCell      Container<PolygonRawData>
//   UVMapsCell     Container<UVMapRawData>
//   DADCell        DynamicArray<double>                 array form, 8 bytes per double
//   DAV3DCell      VectorArray<Vec3<double>, double>    array form, 24 bytes per vector
//
// All start empty. The behaviour is ContainerCell's.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ContainerCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/VectorCells.h"
#include "k_Shared_Class/_KTL_/Geometry/MeshRawData.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"
#include "k_Shared_Class/_KTL_/Geometry/VectorArray.h"

class ContVec2FCell : public ContainerCell<ContVec2FCell, Container<Vec2FCell>> {
  CELL_CLASS_KEYS(ContVec2FCell, Cell)

public:
  ContVec2FCell() = default;
  ~ContVec2FCell() override = default;
};

class ContVec2DCell : public ContainerCell<ContVec2DCell, Container<Vec2DCell>> {
  CELL_CLASS_KEYS(ContVec2DCell, Cell)

public:
  ContVec2DCell() = default;
  ~ContVec2DCell() override = default;
};

class ContVec3DCell : public ContainerCell<ContVec3DCell, Container<Vec3DCell>> {
  CELL_CLASS_KEYS(ContVec3DCell, Cell)

public:
  ContVec3DCell() = default;
  ~ContVec3DCell() override = default;
};

class ContVec4DCell : public ContainerCell<ContVec4DCell, Container<Vec4DCell>> {
  CELL_CLASS_KEYS(ContVec4DCell, Cell)

public:
  ContVec4DCell() = default;
  ~ContVec4DCell() override = default;
};

class PolysCell : public ContainerCell<PolysCell, Container<PolygonRawData>> {
  CELL_CLASS_KEYS(PolysCell, Cell)

public:
  PolysCell() = default;
  ~PolysCell() override = default;
};

class UVMapsCell : public ContainerCell<UVMapsCell, Container<UVMapRawData>> {
  CELL_CLASS_KEYS(UVMapsCell, Cell)

public:
  UVMapsCell() = default;
  ~UVMapsCell() override = default;
};

class DADCell : public ContainerCell<DADCell, DynamicArray<double>> {
  CELL_CLASS_KEYS(DADCell, Cell)

public:
  DADCell() = default;
  ~DADCell() override = default;
};

class DAV3DCell : public ContainerCell<DAV3DCell, VectorArray<Vec3<double>, double>> {
  CELL_CLASS_KEYS(DAV3DCell, Cell)

public:
  DAV3DCell() = default;
  ~DAV3DCell() override = default;
};
