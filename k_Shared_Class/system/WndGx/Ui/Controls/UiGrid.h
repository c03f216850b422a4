// UiGrid: a box that lays its children out as equal cells in rows, from the top left, and
// lets the user resize all cells by dragging any grid line.
//
// Tag after the five of UiBox: 5 "GridCellSize" (Vec2FCell), cell width and height in pixels,
// three units each at construction. Cells are spaced by the theme's gap; the lines run in the
// gaps. A press on a line that has been hovered long enough starts a drag; during the drag the
// layout is frozen, the cells stay square and follow the pointer, and the next move or release
// ends it. Children receive no events.
//
// Each line list is a Container that OWNS its entries; it is cut or extended to the lines in
// view at every refresh. The grid OWNS its two meshes (and, as a box, its tags and children).
// It joins the root's timer while a line's colour fades.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/VectorCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Geometry/BBox2D.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"
#include "k_Shared_Class/system/WndGx/Ui/UiColorInterp.h"

// One grid line: 0 idle, 1 hovered, 2 dragged; its colour; where it reacts to the pointer.
struct s_UiGridSplitter {
  s32 state = 0;
  UiColorInterp fader;
  BBox2D<float, false> box;
};

class UiGrid : public UiBox {
  CELL_CLASS_KEYS(UiGrid, UiBox)

public:
  static constexpr s32 kTagGridCellSize = 5;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 1, kTagsEnd = kTagsBegin + kTagCount;

  SObject<MeshGx> backMesh;
  SObject<MeshGx> lineMesh;
  DynamicArray<s_GxVert_PosCol> lineVertices;  // the edges last put in lineMesh
  Container<s_UiGridSplitter> rowLines;
  Container<s_UiGridSplitter> columnLines;
  Index hovered{-1};     // hovered line, -1 for none
  bool hoveredRow = false;  // whether it is a row line
  bool dragging = false;
  float pressIndex = 0;  // cell steps between the reference edge and the pointer at the press
  float rowShift = 0;    // vertical offset of the drawn row lines during a drag

  // Child layout 1, Flexible; cells of three units.
  UiGrid();
  ~UiGrid() override;

  // Fades, background and lines; then the box refresh.
  void Refresh() override;
  void AllocTags() override;
  void DefaultTags() override;
  // Children in rows of cells; nothing while dragging.
  void RefreshLayout() override;
  // Background, children, then the lines over them.
  void Draw() override;
  // Line hover, press, drag and release; always true.
  bool ProcessWndEvent(const WndEvent& e) override;

  // Tags, meshes, no drag, cells of three units.
  void Alloc();

  Vec2<float>& CellSize() const { return static_cast<Vec2FCell&>(*TagP(kTagGridCellSize)->value).value; }

private:
  // The box intersected with the parent's box.
  FltBox2 VisibleBox() const;
  void RebuildLines(UiRoot* r);
};
