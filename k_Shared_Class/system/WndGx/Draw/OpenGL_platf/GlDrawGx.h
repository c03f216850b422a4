// GlDrawGx: the OpenGL 3.2 core-profile drawer with its four built-in programs.
//
//   lit          3D triangles lit by one directional light (renderMode 0 and 2)
//   3D           3D edges in their own colours (renderMode 1 and 2)
//   2D textured  2D triangles: texture unit 0 times the vertex colour
//   2D coloured  2D edges in their own colours
//
// The program in use and the scissor and depth states change only when they differ from
// what is in force, so a long list of small 2D meshes costs few state changes. The render
// list owns its entries (not their meshes) and grows by the caller's step.
#pragma once

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlCommon.h"

class GlMeshGx;

// What one pass of DrawMeshes draws.
enum e_RenderPhase : s32 {
  RenderPhase_LitTriangles = 1,  // triangles of every entry, lit program
  RenderPhase_Edges3D = 2,       // edges of every entry, 3D program
  RenderPhase_Triangles2D = 3,   // triangles of every entry, 2D textured program
  RenderPhase_Edges2D = 4,       // edges of every entry, 2D coloured program
  RenderPhase_Mixed2D = 5,       // per entry triangles then edges, switching 3 and 4 as needed
};

class GlDrawGx : public DrawGx {
public:
  // One entry of the render list.
  struct s_RenderMesh {
    MeshGx* mesh = nullptr;
    Mat4<float> world;
    bool hasClip = false;  // the clip stack was not empty when the entry was added
    FltBox2 clip;        // its top box then, validity flag included
    bool depthTest = false;
  };

  // Lit program.
  GLuint litProgram = 0;
  GLint litWorld = -1, litViewProj = -1, litAmbient = -1, litLight = -1;
  // 3D program.
  GLuint program3D = 0;
  GLint world3D = -1, viewProj3D = -1;
  // 2D textured program.
  GLuint texProgram = 0;
  GLint texTransform = -1, texSampler = -1;
  // 2D coloured program.
  GLuint colProgram = 0;
  GLint colTransform = -1;

  Container<s_RenderMesh> renderList;
  SSlave<RenderTargetGx> currentTarget;
  GLint worldLocation = -1;  // of the program in use; -1 when it has none
  GLuint programInUse = 0;
  bool scissorOn = false;
  FltBox2 scissorBox;      // the clip box last applied
  bool depthFlag = false;    // for entries added next
  bool depthTestOn = false;  // in force
  GlContextRef context;

  // Needs the window's OpenGL context current.
  GlDrawGx();
  ~GlDrawGx() override;

  void AddToList(MeshGx* mesh, int step) override;
  void AddToList(MeshGx* mesh, Mat4<float>& world, int step) override;
  void ResetList() override { renderList.Reset(); }
  void EnableDepthTest(bool on) override { depthFlag = on; }
  void SetTarget(SSlave<RenderTargetGx> target) override;
  void ClearTarget(bool colour, bool depth, bool stencil) override;
  void DrawToScreen(const ViewportGx& viewport, const CameraGx* camera) override;
  bool ReadPixels(int x, int y, int w, int h, void* out, e_ColorChannelsOrder order) override;

  // A compiled stage, or 0 (logged) when it does not compile.
  GLuint CompileShader(const char* source, unsigned stage);
  // A linked program of the two stages, or 0 (logged) when it does not link.
  GLuint LinkProgram(unsigned vertex, unsigned fragment);
  void DeleteShader(unsigned shader);
  void PrepareDraw(e_RenderPhase phase, const ViewportGx& viewport, const CameraGx* camera);
  void DrawMeshes(e_RenderPhase phase, const ViewportGx& viewport, const CameraGx* camera);
  // Applies an entry's clip box; false when the mesh is to be skipped.
  bool UpdateScissor(bool has, const FltBox2& box);
  void UpdateDepthTest(bool on);

private:
  void AddEntry(MeshGx* mesh, const Mat4<float>* world, int step);
  void SetScissorRect(const FltBox2& box);
};
