// GlMeshGx: a MeshGx in OpenGL buffers. The triangles have a vertex-array object, a vertex
// buffer and an optional index buffer; the edges a vertex-array object and a vertex buffer.
// Buffers are made on the first upload and deleted with the mesh. The attribute layout of a
// vertex array is rebuilt only when a different vertex layout is uploaded.
#pragma once

#include "k_Shared_Class/system/WndGx/Draw/MeshGx.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlCommon.h"

class GlMeshGx : public MeshGx {
public:
  // Triangles.
  GLuint triVao = 0;
  GLuint triBuffer = 0;
  GLuint triIndexBuffer = 0;  // 0 when the triangles are not indexed
  int triStride = 0;
  u32 triAttr = 0;
  int triCount = 0;
  int triIndexCount = 0;
  // Edges.
  GLuint edgeVao = 0;
  GLuint edgeBuffer = 0;
  int edgeStride = 0;
  u32 edgeAttr = 0;
  int edgeCount = 0;
  GlContextRef context;

  GlMeshGx() = default;
  ~GlMeshGx() override;

  bool SetTriangles(const s_GxVert_PosNormCol* vertices, int n) override;
  bool SetTriangles(const s_GxVert_PosColUV* vertices, int n) override;
  bool SetTriangles(const s_GxVert_PosCol* vertices, int n) override;
  bool SetTriangles(const s_GxVert_PosNormCol* vertices, int n, int* indices, int m) override;
  bool SetEdges(const s_GxVert_PosCol* vertices, int n) override;
  void ResetTriangles() override { triCount = 0; }
  void ResetEdges() override { edgeCount = 0; }
  bool HasTriangles() const override { return triCount != 0 && triBuffer != 0; }
  bool HasEdges() const override { return edgeCount != 0 && edgeBuffer != 0; }

  // Drawn by the drawer with its program in use; the material's texture goes to unit 0.
  void DrawTriangles() const;
  void DrawEdges() const;

  void AllocTriangleBuffers(bool withIndices);
  void BindTriangleBuffers() const;
  void RefreshTrianglesAttr() const;
  void AllocEdgeBuffers();
  void BindEdgeBuffers() const;
  void RefreshEdgesAttr() const;
  void UnbindBuffers() const;
  // Store new attribute flags; true when they differ from the stored ones.
  bool ChangeTrianglesAttr(u32 flags);
  bool ChangeEdgesAttr(u32 flags);

private:
  bool UploadTriangles(const void* vertices, int n, int stride, u32 flags, const int* indices, int m);
};
