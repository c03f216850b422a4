// MeshGx: the vertices of one drawable thing, a triangle list and a separate line list
// ("edges"), each in one of the vertex layouts of GxVertex.h.
//
// Self-mastered drawing resource (see TextureGx). The material is not owned: its holder keeps
// it alive as long as the mesh is drawn. Controls rebuild their meshes when layout or colours
// change and add them to a drawer (DrawGx) every frame; they never draw them themselves.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"
#include "k_Shared_Class/system/WndGx/Draw/GxVertex.h"

class MaterialGx;

class MeshGx {
public:
  using SRefRootType = MeshGx;

  // Embedded; its block is made when the mesh is first watched (most meshes never are). A
  // mesh is never handed to SMaster::TakeOver.
  mutable SMaster<MeshGx> master;
  MaterialGx* material = nullptr;

  MeshGx() = default;
  MeshGx(const MeshGx&) = delete;
  MeshGx& operator=(const MeshGx&) = delete;

  virtual bool IsThisSM() const { return true; }
  virtual const SMaster<MeshGx>* ThisSMC() const { return &OwnMaster(); }
  virtual const SRef<MeshGx>* ThisSLC() const { return &OwnMaster(); }
  virtual SMaster<MeshGx>* ThisSM() { return &OwnMaster(); }
  virtual SRef<MeshGx>* ThisSL() { return &OwnMaster(); }
  virtual ~MeshGx() = default;

  // n vertices, three per triangle, drawn in order (any index buffer is dropped).
  virtual bool SetTriangles(const s_GxVert_PosNormCol* vertices, int n) = 0;
  virtual bool SetTriangles(const s_GxVert_PosColUV* vertices, int n) = 0;
  virtual bool SetTriangles(const s_GxVert_PosCol* vertices, int n) = 0;
  // n vertices and m indices into them, three per triangle; refused when an index is not
  // below n.
  virtual bool SetTriangles(const s_GxVert_PosNormCol* vertices, int n, int* indices, int m) = 0;
  // n vertices drawn as n / 2 separate lines.
  virtual bool SetEdges(const s_GxVert_PosCol* vertices, int n) = 0;
  // Nothing to draw; the buffers are kept for the next upload.
  virtual void ResetTriangles() = 0;
  virtual void ResetEdges() = 0;
  virtual bool HasTriangles() const = 0;
  virtual bool HasEdges() const = 0;

  static MeshGx* MakeNew();

private:
  SMaster<MeshGx>& OwnMaster() const { return master.OwnBlockFor(const_cast<MeshGx*>(this)); }
};
