// DrawGx: the drawer of a window. Controls never draw themselves: they add meshes to its
// render list, each entry taking the clip box and the depth-test choice in force when it is
// added; once per frame the list is drawn in one pass and then emptied.
//
// A frame of the user interface: EnableDepthTest(false), SetTarget(null), the controls add
// their meshes (pushing and popping clip boxes), ClearTarget(true, true, false),
// DrawToScreen(viewport, null), ResetList(); then the window swaps its buffers.
//
// All 2D drawing is in window pixels with the origin at the bottom left and y up; the clip
// boxes are in the same pixels. Self-mastered drawing resource (see TextureGx). The clip
// stack owns its boxes and grows by one box at a time.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/BoxCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"
#include "k_Shared_Class/_KTL_/Geometry/Mat4.h"
#include "k_Shared_Class/system/WndGx/Draw/RenderTargetGx.h"

class CameraGx;
class MeshGx;
class ViewportGx;

// Byte order asked of ReadPixels; the read always gives B, G, R, A.
enum e_ColorChannelsOrder : s32 { ColorChannels_BGRA = 0 };

class DrawGx {
public:
  using SRefRootType = DrawGx;

  SMaster<DrawGx> master{this};
  // What a draw with a camera runs: 0 lit triangles, 1 edges, 2 both.
  s32 renderMode = 0;
  SSlave<RenderTargetGx> defaultTarget;
  Container<FltBox2> clipStack;

  DrawGx() = default;
  DrawGx(const DrawGx&) = delete;
  DrawGx& operator=(const DrawGx&) = delete;

  virtual bool IsThisSM() const { return true; }
  virtual const SMaster<DrawGx>* ThisSMC() const { return &master; }
  virtual const SRef<DrawGx>* ThisSLC() const { return &master; }
  virtual SMaster<DrawGx>* ThisSM() { return &master; }
  virtual SRef<DrawGx>* ThisSL() { return &master; }
  virtual ~DrawGx() = default;

  // Adds an entry (identity world matrix, or a copy of `world`); `step` is the growth step
  // of the list. A mesh with neither triangles nor edges is ignored. The mesh is not owned
  // and must live until the list is reset.
  virtual void AddToList(MeshGx* mesh, int step) = 0;
  virtual void AddToList(MeshGx* mesh, Mat4<float>& world, int step) = 0;
  virtual void ResetList() = 0;
  // Depth-test flag of the entries added next.
  virtual void EnableDepthTest(bool on) = 0;
  // Pushes a copy of the box.
  virtual void PushScissor(const FltBox2& box);
  // Pushes the intersection of the box and the top box (with an empty stack, the box).
  virtual void PushIntScissor(const FltBox2& box);
  // Deletes the top box; nothing on an empty stack.
  virtual void PopScissor();
  virtual void ResetScissor();
  // Target of the next clear and draw; a null reference means the default target, or the
  // window when there is none.
  virtual void SetTarget(SSlave<RenderTargetGx> target) = 0;
  virtual void SetDefaultTarget(SSlave<RenderTargetGx> target);
  virtual void ClearTarget(bool colour, bool depth, bool stencil) = 0;
  // Draws the list into the viewport: in 3D through the camera, in 2D window pixels without.
  virtual void DrawToScreen(const ViewportGx& viewport, const CameraGx* camera) = 0;
  // Reads w x h pixels at (x, y) of the bound target, 4 bytes B, G, R, A a pixel, rows from
  // the bottom.
  virtual bool ReadPixels(int x, int y, int w, int h, void* out, e_ColorChannelsOrder order) = 0;

  static DrawGx* MakeNew();
};
