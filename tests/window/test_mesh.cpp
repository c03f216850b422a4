// Meshes: uploads of every vertex layout, the attribute layout of their vertex arrays,
// indexed triangles, edges and resets.
#include <gtest/gtest.h>

#include <vector>

#include "k_Shared_Class/system/WndGx/Draw/MeshGx.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlMeshGx.h"
#include "tests/window/gl_test_context.h"

namespace {

// Which of the attribute locations 0 to 3 a vertex array has enabled, as flag bits.
u32 EnabledAttributes(GLuint vao) {
  // The enabled flags belong to the bound vertex array, so it must be bound before the queries.
  glBindVertexArray(vao);
  u32 flags = 0;
  for (GLuint i = 0; i < 4; ++i) {
    GLint on = 0;
    glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    // Location i sets bit i: locations 0, 2 and 3 enabled give 1 + 4 + 8 = 13.
    if (on) flags |= 1u << i;
  }
  // The caller is left with no vertex array bound, whatever was bound before.
  glBindVertexArray(0);
  return flags;
}

// Six floats and a 32-bit colour make 28 bytes a vertex, the stride expected for this layout
// below.
const s_GxVert_PosNormCol kNorm[3] = {{0, 0, 0, 0, 0, 1, 0xFFFFFFFFu}, {1, 0, 0, 0, 0, 1, 0xFFFFFFFFu},
                                      {0, 1, 0, 0, 0, 1, 0xFFFFFFFFu}};
// Three floats, a colour and two floats make 24 bytes. There is no normal, so location 1 stays
// off.
const s_GxVert_PosColUV kUV[3] = {{0, 0, 0, 0xFFFFFFFFu, 0, 0}, {1, 0, 0, 0xFFFFFFFFu, 1, 0},
                                  {0, 1, 0, 0xFFFFFFFFu, 0, 1}};
// At 16 bytes this is the smallest of the three layouts. It serves for triangles and also for
// edges.
const s_GxVert_PosCol kCol[3] = {{0, 0, 0, 0xFFFFFFFFu}, {1, 0, 0, 0xFFFFFFFFu}, {0, 1, 0, 0xFFFFFFFFu}};

using MeshTest = GlTest;

// A count of zero is accepted and returns true, unlike a negative count, but it leaves nothing
// that the Has methods or the drawer would count.
TEST_F(MeshTest, EmptyUploadsLeaveNothingToDraw) {
  SObject<MeshGx> mesh(MeshGx::MakeNew());
  EXPECT_FALSE(mesh->HasTriangles());
  EXPECT_FALSE(mesh->HasEdges());
  EXPECT_TRUE(mesh->SetTriangles(kUV, 0));
  EXPECT_TRUE(mesh->SetEdges(kCol, 0));
  EXPECT_FALSE(mesh->HasTriangles());
  EXPECT_FALSE(mesh->HasEdges());
  // The drawer ignores such a mesh.
  SObject<DrawGx> drawer(DrawGx::MakeNew());
  drawer->AddToList(mesh.object, 1);
  EXPECT_EQ(static_cast<GlDrawGx&>(*drawer).renderList.count, 0);
}

// A reset forgets the contents but keeps the GL buffers, so the next upload fills the same names
// again.
TEST_F(MeshTest, ResetsKeepTheBuffers) {
  SObject<MeshGx> owner(MeshGx::MakeNew());
  GlMeshGx& mesh = static_cast<GlMeshGx&>(*owner);
  ASSERT_TRUE(mesh.SetTriangles(kUV, 3));
  ASSERT_TRUE(mesh.SetEdges(kCol, 2));
  EXPECT_TRUE(mesh.HasTriangles());
  EXPECT_TRUE(mesh.HasEdges());
  const GLuint tri = mesh.triBuffer, edge = mesh.edgeBuffer;
  mesh.ResetTriangles();
  mesh.ResetEdges();
  EXPECT_FALSE(mesh.HasTriangles());
  EXPECT_FALSE(mesh.HasEdges());
  EXPECT_EQ(mesh.triBuffer, tri);
  EXPECT_EQ(mesh.edgeBuffer, edge);
  // The stored number alone would not prove this; GL is asked whether the name is still alive.
  EXPECT_TRUE(glIsBuffer(tri));
  // The refill uses the 16-byte layout where the first upload used 24 bytes, so even a change of
  // layout keeps the buffer.
  ASSERT_TRUE(mesh.SetTriangles(kCol, 3));
  EXPECT_EQ(mesh.triBuffer, tri);
  EXPECT_TRUE(mesh.HasTriangles());
}

TEST_F(MeshTest, UploadsRecordLayoutCountAndStride) {
  struct Case {
    const char* name;
    // The lambdas capture nothing and so convert to plain function pointers. The array passed in
    // each one picks the SetTriangles overload.
    bool (*upload)(MeshGx&);
    u32 attr;
    int stride, count, indices;
  } cases[] = {
      {"lit", [](MeshGx& m) { return m.SetTriangles(kNorm, 3); }, 7, 28, 3, 0},
      {"textured", [](MeshGx& m) { return m.SetTriangles(kUV, 3); }, 13, 24, 3, 0},
      {"coloured", [](MeshGx& m) { return m.SetTriangles(kCol, 2); }, 5, 16, 2, 0},
      {"indexed",
       [](MeshGx& m) {
         // Two triangles share three vertices, so the vertex count stays 3 while the index count
         // is 6.
         int idx[6] = {0, 1, 2, 2, 1, 0};
         return m.SetTriangles(kNorm, 3, idx, 6);
       },
       7, 28, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new mesh, so no layout or index buffer is left over from the case before.
    SObject<MeshGx> owner(MeshGx::MakeNew());
    GlMeshGx& mesh = static_cast<GlMeshGx&>(*owner);
    ASSERT_TRUE(c.upload(mesh));
    EXPECT_EQ(mesh.triAttr, c.attr);
    EXPECT_EQ(mesh.triStride, c.stride);
    EXPECT_EQ(mesh.triCount, c.count);
    EXPECT_EQ(mesh.triIndexCount, c.indices);
    EXPECT_EQ(mesh.triIndexBuffer != 0, c.indices > 0);
    // The recorded flags must also match what GL really has enabled on the vertex array.
    EXPECT_EQ(EnabledAttributes(mesh.triVao), c.attr);
  }
}

TEST_F(MeshTest, TheAttributeLayoutIsRebuiltOnlyForAnotherLayout) {
  SObject<MeshGx> owner(MeshGx::MakeNew());
  GlMeshGx& mesh = static_cast<GlMeshGx&>(*owner);
  ASSERT_TRUE(mesh.SetTriangles(kUV, 3));
  EXPECT_EQ(EnabledAttributes(mesh.triVao), 13u);

  // A mark on the vertex array: location 3 turned off behind the mesh's back. The same
  // layout again only replaces the contents, so the mark stays.
  glBindVertexArray(mesh.triVao);
  // Clearing bit 3 turns 13 into 13 - 8 = 5, a state the mesh does not know about.
  glDisableVertexAttribArray(3);
  glBindVertexArray(0);
  ASSERT_TRUE(mesh.SetTriangles(kUV, 3));
  EXPECT_EQ(EnabledAttributes(mesh.triVao), 5u);

  // Another layout rebuilds it: 13 then 5, then 13 again.
  ASSERT_TRUE(mesh.SetTriangles(kCol, 3));
  EXPECT_EQ(mesh.triAttr, 5u);
  EXPECT_EQ(EnabledAttributes(mesh.triVao), 5u);
  // The change to 5 alone could not show a rebuild, because the mark had already left 5 enabled.
  // Going back to 13 needs location 3 turned on again.
  ASSERT_TRUE(mesh.SetTriangles(kUV, 3));
  EXPECT_EQ(EnabledAttributes(mesh.triVao), 13u);
}

// The Change methods store the new flags and return true when these differ from the ones held.
TEST_F(MeshTest, AttributeFlagChangesAreReported) {
  GlMeshGx mesh;
  EXPECT_TRUE(mesh.ChangeTrianglesAttr(13));
  EXPECT_FALSE(mesh.ChangeTrianglesAttr(13));
  EXPECT_TRUE(mesh.ChangeTrianglesAttr(5));
  // Triangles and edges keep separate flags: this counts as a change although the triangles
  // already hold 5.
  EXPECT_TRUE(mesh.ChangeEdgesAttr(5));
  EXPECT_FALSE(mesh.ChangeEdgesAttr(5));
  EXPECT_EQ(mesh.triAttr, 5u);
}

TEST_F(MeshTest, IndexedUploadsCheckTheirIndices) {
  SObject<MeshGx> owner(MeshGx::MakeNew());
  GlMeshGx& mesh = static_cast<GlMeshGx&>(*owner);
  // With 3 vertices the valid indices are 0 to 2, so 3 is the first one past the end.
  int outOfRange[3] = {0, 1, 3};
  int negative[3] = {0, -1, 2};
  EXPECT_FALSE(mesh.SetTriangles(kNorm, 3, outOfRange, 3));
  EXPECT_FALSE(mesh.SetTriangles(kNorm, 3, negative, 3));
  EXPECT_FALSE(mesh.SetTriangles(kNorm, 3, nullptr, 3));
  EXPECT_FALSE(mesh.HasTriangles());
  int good[3] = {2, 1, 0};
  ASSERT_TRUE(mesh.SetTriangles(kNorm, 3, good, 3));
  // The name is copied because the plain upload below sets the mesh's own field to 0.
  const GLuint indexBuffer = mesh.triIndexBuffer;
  ASSERT_NE(indexBuffer, 0u);
  // A plain upload drops the index buffer.
  ASSERT_TRUE(mesh.SetTriangles(kNorm, 3));
  EXPECT_EQ(mesh.triIndexBuffer, 0u);
  EXPECT_EQ(mesh.triIndexCount, 0);
  EXPECT_FALSE(glIsBuffer(indexBuffer));
}

TEST_F(MeshTest, RefusesNegativeCountsAndMissingVertices) {
  SObject<MeshGx> mesh(MeshGx::MakeNew());
  EXPECT_FALSE(mesh->SetTriangles(kUV, -1));
  // The cast names the vertex type, since a bare nullptr would not tell the SetTriangles overloads
  // apart.
  EXPECT_FALSE(mesh->SetTriangles(static_cast<const s_GxVert_PosCol*>(nullptr), 3));
  EXPECT_FALSE(mesh->SetEdges(nullptr, 2));
  EXPECT_FALSE(mesh->SetEdges(kCol, -2));
  EXPECT_FALSE(mesh->HasTriangles());
  EXPECT_FALSE(mesh->HasEdges());
}

TEST_F(MeshTest, DestroyingAMeshDeletesItsBuffers) {
  // The names are copied out of the block so that they can be checked after the mesh is gone.
  GLuint names[5];
  {
    SObject<MeshGx> owner(MeshGx::MakeNew());
    GlMeshGx& mesh = static_cast<GlMeshGx&>(*owner);
    int idx[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetTriangles(kNorm, 3, idx, 3));
    ASSERT_TRUE(mesh.SetEdges(kCol, 2));
    // Buffers come first, at 0 to 2, then the vertex arrays, at 3 and 4; the checks after the
    // block rely on this order.
    const GLuint n[5] = {mesh.triBuffer, mesh.triIndexBuffer, mesh.edgeBuffer, mesh.triVao, mesh.edgeVao};
    for (int i = 0; i < 5; ++i) names[i] = n[i];
    // GL answers false for name 0, so a zero here would make the checks after the block pass
    // without proving anything.
    for (GLuint name : names) ASSERT_NE(name, 0u);
  }
  EXPECT_FALSE(glIsBuffer(names[0]));
  EXPECT_FALSE(glIsBuffer(names[1]));
  EXPECT_FALSE(glIsBuffer(names[2]));
  EXPECT_FALSE(glIsVertexArray(names[3]));
  EXPECT_FALSE(glIsVertexArray(names[4]));
}

TEST_F(MeshTest, NothingIsDeletedWhenItsContextIsNotCurrent) {
  SObject<MeshGx> owner(MeshGx::MakeNew());
  GlMeshGx& mesh = static_cast<GlMeshGx&>(*owner);
  ASSERT_TRUE(mesh.SetTriangles(kUV, 3));
  const GLuint buffer = mesh.triBuffer;
  glfwMakeContextCurrent(nullptr);
  owner.Reset();  // no context: the names are left alone
  // The context has to be current again before GL can be asked about the buffer.
  glfwMakeContextCurrent(window);
  EXPECT_TRUE(glIsBuffer(buffer));
  // The mesh is gone and did not delete its buffer, so the test does it.
  glDeleteBuffers(1, &buffer);
}

}  // namespace
