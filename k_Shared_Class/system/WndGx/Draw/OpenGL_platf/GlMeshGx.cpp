/*
 * Keeps a mesh's triangles and edges in separate OpenGL vertex arrays and buffers, and draws them.
 * An upload makes missing names, binds the vertex array, replaces the buffer contents and
 * describes the attributes again only if the layout flags changed. Drawing then needs little more
 * than binding the vertex array. Uploads and draws finish by unbinding, so later buffer calls do
 * not alter the mesh's arrays.
 */
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlMeshGx.h"

#include <cstdint>

#include "k_Shared_Class/system/WndGx/Draw/MaterialGx.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlTextureGx.h"

namespace {

// With a buffer bound, OpenGL reads the pointer argument as a byte offset into that buffer, hence
// the cast.
const void* Offset(int bytes) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes)); }

// Describes the attributes of the bound vertex array: every array off, then position and,
// as the flags say, normal, colour and texture coordinates at consecutive offsets.
void SetAttributeLayout(u32 flags, int stride) {
  GLint maxAttribs = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
  for (GLint i = 0; i < maxAttribs; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));
  // Offsets follow the flag order. For s_GxVert_PosColUV the position is at 0, the colour at 12
  // and the texture coordinates at 16, within a stride of 24.
  int offset = 0;
  glEnableVertexAttribArray(0);
  // The call records the buffer now bound to GL_ARRAY_BUFFER along with the offset, so the right
  // vertex buffer must be bound beforehand.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offset));
  offset += 12;
  if (flags & VertexAttr_Normal) {
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(offset));
    offset += 12;
  }
  if (flags & VertexAttr_Colour) {
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, Offset(offset));
    offset += 4;
  }
  if (flags & VertexAttr_UV) {
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, Offset(offset));
  }
}

}  // namespace

GlMeshGx::~GlMeshGx() {
  // Without the owning context the names are left alone, since the same numbers may belong to
  // other objects.
  if (!context.IsCurrent()) return;
  const GLuint buffers[3] = {triBuffer, triIndexBuffer, edgeBuffer};
  for (GLuint b : buffers)
    if (b) glDeleteBuffers(1, &b);
  if (triVao) glDeleteVertexArrays(1, &triVao);
  if (edgeVao) glDeleteVertexArrays(1, &edgeVao);
}

bool GlMeshGx::SetTriangles(const s_GxVert_PosNormCol* vertices, int n) {
  return UploadTriangles(vertices, n, sizeof(*vertices), s_GxVert_PosNormCol::kAttr, nullptr, 0);
}

bool GlMeshGx::SetTriangles(const s_GxVert_PosColUV* vertices, int n) {
  return UploadTriangles(vertices, n, sizeof(*vertices), s_GxVert_PosColUV::kAttr, nullptr, 0);
}

bool GlMeshGx::SetTriangles(const s_GxVert_PosCol* vertices, int n) {
  return UploadTriangles(vertices, n, sizeof(*vertices), s_GxVert_PosCol::kAttr, nullptr, 0);
}

bool GlMeshGx::SetTriangles(const s_GxVert_PosNormCol* vertices, int n, int* indices, int m) {
  // Zero indices with a null pointer are accepted and mean a plain list: all n vertices are then
  // drawn in order.
  if (m < 0 || (m > 0 && !indices)) return false;
  for (int i = 0; i < m; ++i)
    if (indices[i] < 0 || indices[i] >= n) return false;
  return UploadTriangles(vertices, n, sizeof(*vertices), s_GxVert_PosNormCol::kAttr, indices, m);
}

bool GlMeshGx::UploadTriangles(const void* vertices, int n, int stride, u32 flags, const int* indices, int m) {
  if (n < 0 || (n > 0 && !vertices)) return false;
  // The pointer decides, not m: a non-null array with m = 0 still counts as indexed.
  const bool indexed = indices != nullptr;
  AllocTriangleBuffers(indexed);
  if (!indexed && triIndexBuffer) {
    // Deleted while its vertex array is bound, so that the array lets go of it.
    glBindVertexArray(triVao);
    glDeleteBuffers(1, &triIndexBuffer);
    triIndexBuffer = 0;
    triIndexCount = 0;
  }
  // Must precede the index upload below, which writes to whichever element buffer the bound vertex
  // array holds.
  BindTriangleBuffers();
  glBindBuffer(GL_ARRAY_BUFFER, triBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * stride, vertices, GL_STATIC_DRAW);
  if (indexed) glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m) * 4, indices, GL_STATIC_DRAW);
  triCount = n;
  triIndexCount = indexed ? m : 0;
  // Set before the refresh, which reads triStride.
  triStride = stride;
  // glBufferData keeps the buffer's name, so the recorded attributes stay valid when only the data
  // changes. Comparing flags alone is enough because each flag set comes with one stride: 7 with
  // 28, 13 with 24 and 5 with 16.
  if (ChangeTrianglesAttr(flags)) RefreshTrianglesAttr();
  UnbindBuffers();
  return true;
}

bool GlMeshGx::SetEdges(const s_GxVert_PosCol* vertices, int n) {
  if (n < 0 || (n > 0 && !vertices)) return false;
  AllocEdgeBuffers();
  BindEdgeBuffers();
  glBindBuffer(GL_ARRAY_BUFFER, edgeBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * sizeof(*vertices), vertices, GL_STATIC_DRAW);
  edgeCount = n;
  edgeStride = sizeof(*vertices);
  if (ChangeEdgesAttr(s_GxVert_PosCol::kAttr)) RefreshEdgesAttr();
  UnbindBuffers();
  return true;
}

void GlMeshGx::DrawTriangles() const {
  if (!HasTriangles()) return;
  BindTriangleBuffers();
  if (material && material->texture) {
    glActiveTexture(GL_TEXTURE0);
    // Unit 0 is the one the textured 2D program samples. The cast requires the texture to be a
    // GlTextureGx.
    static_cast<const GlTextureGx*>(material->texture)->Bind();
  }
  if (triIndexBuffer)
    glDrawElements(GL_TRIANGLES, triIndexCount, GL_UNSIGNED_INT, nullptr);
  else
    glDrawArrays(GL_TRIANGLES, 0, triCount);
  UnbindBuffers();
}

void GlMeshGx::DrawEdges() const {
  if (!HasEdges()) return;
  BindEdgeBuffers();
  // GL_LINES takes vertices in pairs and ignores an odd last one, so 5 vertices give 2 lines.
  glDrawArrays(GL_LINES, 0, edgeCount);
  UnbindBuffers();
}

void GlMeshGx::AllocTriangleBuffers(bool withIndices) {
  // Names are made at the first upload that needs them and reused afterwards; the context is
  // remembered before the first one exists.
  context.Capture();
  if (!triVao) glGenVertexArrays(1, &triVao);
  if (!triBuffer) glGenBuffers(1, &triBuffer);
  if (withIndices && !triIndexBuffer) glGenBuffers(1, &triIndexBuffer);
}

// The element buffer is part of the vertex array's state, so it is bound with it.
void GlMeshGx::BindTriangleBuffers() const {
  glBindVertexArray(triVao);
  if (triIndexBuffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, triIndexBuffer);
}

void GlMeshGx::RefreshTrianglesAttr() const {
  // Expects the mesh's vertex array to be bound already, since the layout is stored in it.
  glBindBuffer(GL_ARRAY_BUFFER, triBuffer);
  SetAttributeLayout(triAttr, triStride);
}

void GlMeshGx::AllocEdgeBuffers() {
  context.Capture();
  if (!edgeVao) glGenVertexArrays(1, &edgeVao);
  if (!edgeBuffer) glGenBuffers(1, &edgeBuffer);
}

void GlMeshGx::BindEdgeBuffers() const { glBindVertexArray(edgeVao); }

void GlMeshGx::RefreshEdgesAttr() const {
  glBindBuffer(GL_ARRAY_BUFFER, edgeBuffer);
  SetAttributeLayout(edgeAttr, edgeStride);
}

// The vertex array first: unbinding the element buffer while it is bound would detach it.
void GlMeshGx::UnbindBuffers() const {
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Stores the new flags as well as comparing them, so a true result must be followed by the
// refresh; a second call with the same flags returns false.
bool GlMeshGx::ChangeTrianglesAttr(u32 flags) {
  if (flags == triAttr) return false;
  triAttr = flags;
  return true;
}

bool GlMeshGx::ChangeEdgesAttr(u32 flags) {
  if (flags == edgeAttr) return false;
  edgeAttr = flags;
  return true;
}

MeshGx* MeshGx::MakeNew() { return new GlMeshGx(); }
