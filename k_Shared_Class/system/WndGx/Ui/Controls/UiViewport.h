// UiViewport: a box that renders a 3D scene into its own render target and shows that
// picture as a textured quad over the box.
//
// Tag after the five of UiBox: 5 "RefreshMesh_Script" (ScriptCell). Every refresh of a dirty
// viewport evaluates the script, when its tag has links, and hands the product to those links,
// so the owning code can fill `sceneMesh`, `pendingEdges` and the labels. The control handles
// no input.
//
// A draw renders, through the root's second drawer, the scene mesh (lit triangles, depth
// tested) and the pending edges (not depth tested; drawn once, then the list is emptied) with
// the camera, then the labels in target pixels (white text on a translucent black box) over
// it. The picture, the background and the optional outline go to the root's 2D drawer.
//
// Like every box it builds its meshes and its target only below a root. OWNS all its meshes,
// the image material, the camera, the viewport and the render target; `pendingEdges` holds
// values and grows by the caller's step; `labels` OWNS the texts of its entries (add and
// remove them with AddLabel and ResetLabels only), growing one entry at a time.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/system/WndGx/Draw/CameraGx.h"
#include "k_Shared_Class/system/WndGx/Draw/MaterialGx.h"
#include "k_Shared_Class/system/WndGx/Draw/RenderTargetGx.h"
#include "k_Shared_Class/system/WndGx/Draw/ViewportGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class DrawGx;
class FontGx;

class UiViewport : public UiBox {
  CELL_CLASS_KEYS(UiViewport, UiBox)

public:
  static constexpr s32 kTagRefreshMeshScript = 5;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 1, kTagsEnd = kTagsBegin + kTagCount;

  static constexpr u32 kLabelTextColour = 0xFFFFFFFF;
  static constexpr u32 kLabelBackColour = 0x33000000;
  static constexpr float kLabelZ = 0.5f;
  static constexpr int kLabelWidth = 1000;  // width of the rectangle a label's text is laid into

  // One label: its position in target pixels and its text.
  struct s_TextData {
    double x = 0;
    double y = 0;
    DynamicString<wchar_t> text;
  };

  SObject<MeshGx> backMesh;    // the box in the theme's edit background
  SObject<MeshGx> imageMesh;   // the target's picture over the box
  SObject<MaterialGx> imageMaterial;  // its texture is the target's
  SObject<MeshGx> borderMesh;  // outline 1 pixel inside the box, when `outline` is set
  SObject<MeshGx> labelTextMesh;
  SObject<MeshGx> labelBackMesh;
  SObject<MeshGx> edgeMesh;    // the pending edges, uploaded by Draw
  SObject<ViewportGx> viewport;  // (0, 0) to the target's size
  SObject<CameraGx> camera;
  SObject<RenderTargetGx> target;  // with a depth buffer; sized to the box
  DynamicArray<s_GxVert_PosCol> pendingEdges;  // 3D lines for the next draw
  bool outline = false;
  DynamicArray<s_TextData> labels;
  SObject<MeshGx> sceneMesh;  // lit 3D triangles (and edges) filled by the owning code

  // Child layout 1, Flexible; every resource made, the camera looking from (1, 1, 0.5) at the
  // origin, orthographic with half extents 1 and 1.
  UiViewport();
  ~UiViewport() override;

  // When dirty: background and image meshes, target size, viewport, the script, the outline,
  // then the box refresh.
  void Refresh() override;
  void AllocTags() override;
  // The script is emptied, then the box defaults.
  void DefaultTags() override;
  // Renders the scene and the labels into the target, then adds the background, the picture
  // and the outline to the 2D drawer; then the box.
  void Draw() override;

  // Appends a label whose text is a copy of `text` (null: empty).
  void AddLabel(double x, double y, const wchar_t* text);
  // Removes every label, releasing the texts.
  void ResetLabels();

  ScriptCell& RefreshMeshScript() const { return static_cast<ScriptCell&>(*TagP(kTagRefreshMeshScript)->value); }

private:
  // Target of `drawer2`, cleared (colour and depth).
  void TargetAndClear(DrawGx& d);
  void DrawScene(DrawGx& d);
  void DrawLabels(DrawGx& d, FontGx& font, MaterialGx* white);
};
