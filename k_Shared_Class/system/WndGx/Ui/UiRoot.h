// UiRoot: the root control of a window, its only child.
//
// A box laid out top to bottom that also holds what every control of the window shares: the
// frame timer, the white material for flat-coloured meshes, the title and text fonts, the
// viewport and the drawers. It runs the refresh passes of the box tree (at most three a frame)
// and draws the tree once per frame. The window sets its "Box" to its client area.
//
// Made after the window's OpenGL context exists (the constructor uploads the white texture
// and the fonts). OWNS the timer, the texture, the material, the fonts, the viewport and the
// drawers; `focus` is weak. Destroyed in the order drawers, viewport, fonts, material,
// texture, timer links, focus, then the box.
#pragma once

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Draw/MaterialGx.h"
#include "k_Shared_Class/system/WndGx/Draw/TextureGx.h"
#include "k_Shared_Class/system/WndGx/Draw/ViewportGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"
#include "k_Shared_Class/system/WndGx/Ui/UiTimer.h"

class UiRoot : public UiBox {
  CELL_CLASS_KEYS(UiRoot, UiBox)

public:
  static constexpr s32 kMaxRefreshPasses = 3;
  static constexpr u32 kWhiteSide = 16;

  SSlave<Cell> focus;  // the control with the keyboard focus
  UiTimer timer;
  SObject<TextureGx> whiteTexture;  // 16 x 16 opaque white
  SObject<MaterialGx> whiteMaterial;  // its texture is whiteTexture
  SObject<FontGx> titleFont;  // built-in 12-point bold
  SObject<FontGx> textFont;   // built-in 10-point regular
  SObject<ViewportGx> viewport;  // the client area
  SObject<DrawGx> drawer;   // all 2D drawing
  SObject<DrawGx> drawer2;  // the 3D viewport control's

  // UiBox(), then Alloc(). An OpenGL context must be current.
  UiRoot();
  ~UiRoot() override;

  // Up to three refresh passes of a dirty tree, then minSize from the children; a new "Box"
  // also resizes the viewport.
  void Refresh() override;
  // minSize: what the children need, as a box adds them up (the window keeps at least this
  // size).
  void MeasureChildren();
  // One frame: the tree's meshes (not the root's own) into `drawer`, drawn in 2D.
  void Draw() override;
  // A LeftDrop resets the window's cursor to the arrow, then the box dispatch.
  bool ProcessWndEvent(const WndEvent& e) override;

  // White texture and material, the two fonts, the viewport and the two drawers.
  void Alloc();
  // Unlinks from the timer every linked box that is no longer shown (hidden, collapsed or
  // below a collapsed box, or without a valid box) and every dead link; called before the
  // frame time goes out, so that nothing hidden animates.
  void DropHiddenTimerLinks();

  // Cursor operations of the parent window; nothing without one.
  void SetCursorArrow();
  void SetCursorSizingHorizontal();
  void SetCursorSizingVertical();
  void SetCursorText(const DynamicString<wchar_t>& text);
};
