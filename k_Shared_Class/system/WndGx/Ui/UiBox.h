// UiBox: the base of every control and the unit of the layout.
//
// A user interface is a tree of boxes below the window's root control (UiRoot). Each box is a
// hierarchical cell whose tags hold, in this order:
//   0 "Box"              FltBox2       the rectangle in window pixels (origin bottom left, y up)
//   1 "ChildLayoutType"  ec_LayHV      0 children left to right, 1 top to bottom, else a leaf
//   2 "Layout"           FltParamCell  the size along the parent's direction: value, weight
//                                      (default), bounds (first and last of `allowed`), mode
//   3 "BoxTitle"         StringCell    the title shown in the title strip
//   4 "Visible"          ec_UiBoxVisibility  1 visible, 0 collapsed, -1 unset
// Derived controls append their own tags from index 5.
//
// Layout is lazy: a change marks the "Box" tag of a box and of the boxes above it dirty
// (DirtyBox); the root's refresh then refreshes only dirty boxes. Refreshing a box rebuilds its
// title and outline meshes, raises its size limits to what its content needs, shares its size
// among its children (RefreshParamCellInterval) and refreshes them. Size limits only grow.
//
// Drawing adds the meshes of the tree, in tree order, to the root's drawer; a box never calls
// OpenGL. A box outside a root tree has no drawer and no fonts: it lays out but builds no
// meshes, so layout runs without a window.
//
// The box OWNS its children and tags (HCell) and its two meshes; the root reference is weak.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/BoxCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ParamCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumCells.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec2.h"
#include "k_Shared_Class/system/WndGx/Draw/GxVertex.h"
#include "k_Shared_Class/system/WndGx/Draw/MeshGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxSize.h"
#include "k_Shared_Class/system/WndGx/Ui/UiLayout.h"
#include "k_Shared_Class/system/WndGx/Ui/ec_UiBoxVisibility.h"
#include "k_Shared_Class/system/WndGx/WndEvent.h"

class UiRoot;

class UiBox : public HCell {
  CELL_CLASS_KEYS(UiBox, HCell)

public:
  // Tag indexes.
  static constexpr s32 kTagBox = 0;
  static constexpr s32 kTagChildLayoutType = 1;
  static constexpr s32 kTagLayout = 2;
  static constexpr s32 kTagBoxTitle = 3;
  static constexpr s32 kTagVisible = 4;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 5, kTagsEnd = kTagsBegin + kTagCount;

  // Outline colour: white with alpha 0x0F.
  static constexpr u32 kOutlineColour = 0x0FFFFFFF;

  SSlave<HCell> root;  // the UiRoot above, cached by RootDefer; weak
  SObject<MeshGx> titleMesh;
  SObject<MeshGx> outlineMesh;
  Vec2<float> minSize;  // computed by RefreshMinSize
  // Set by a SetBox that only moved a clean box: its children moved with it, so its next
  // refresh rebuilds its meshes without solving the layout again. Cleared by DirtyBox.
  bool moveOnly = false;
  // The number of children the last layout placed one after the other along `placedLayout`
  // (0 or 1), which lets drawing find the children inside a clip by bisection; -1 when they
  // may be out of that order (a child added, or placed by someone else).
  s32 placedCount = -1;
  s32 placedLayout = -1;

  // Child layout 1 (top to bottom), size Flexible.
  UiBox();
  UiBox(ec_LayHV layout, e_UiBoxSize size);
  ~UiBox() override;

  // ---- HCell operations ----
  void Dirty() override;
  // Title mesh, outline, size limits and layout of a dirty box, then tags and children.
  void Refresh() override;
  // Messages and actions sent to the box (UiBoxInput::Processing).
  SSlave<Cell> Processing(const Cell& action) override;
  bool IsProcess(u64 key) const override;
  void AllocTags() override;
  void DefaultTags() override;
  // Append or insert, then Dirty(), DirtyBox() here and DirtyBox() on the child.
  void ConnectChild(HCell* child, int step) override;
  void ConnectChild(HCell* child, int index, int step) override;
  // Only boxes may become children.
  bool IsConnectable(u64 key) const override;

  // ---- box operations ----
  // Shares the box's size among its children and sets their boxes.
  virtual void RefreshLayout();
  // minSize of a dirty box from its content.
  virtual void RefreshMinSize();
  // Marks "Box" dirty, then copies the coordinates and the validity flag.
  virtual void SetBox(const FltBox2& box);
  // Adds the meshes of this box and, unless collapsed, of its children to the root's drawer.
  virtual void Draw();
  // Input dispatch (UiBoxInput::ProcessWndEvent): true when the event was consumed.
  virtual bool ProcessWndEvent(const WndEvent& e);
  // The "Visible" value; controls override it with their visibility scripts.
  virtual ec_UiBoxVisibility CalculateVisibility() const;
  virtual bool IsDropPossible(const WndEvent& e) const;
  virtual bool IsDragPossible(const WndEvent& e) const;
  // For a splitter child: whether it is being dragged, which freezes the parent's layout at
  // the sizes the children hold. Boxes are never dragged this way.
  virtual bool IsSplitterDragged() const { return false; }
  // Moves the box and its subtree by (dx, dy) after its parent moved. A box that can be seen
  // in `window` before or after (or has changes of its own) gets SetBox; the others only have
  // their rectangles moved, as they show nothing.
  virtual void ShiftBox(float dx, float dy, const FltBox2& window);

  // Sets the layout, the "Layout" parameter from `size`, "Visible" 1, minSize (0, 0) and makes
  // the two meshes.
  void Alloc(ec_LayHV layout, e_UiBoxSize size);
  // The cached root while it lives; otherwise the first ancestor of class UiRoot, or null.
  UiRoot* RootDefer();
  // Marks the "Box" tag of this box and of every box above it dirty.
  void DirtyBox();
  // Valid, p inside (inclusive) and p in no valid child box.
  bool IsPntInside(const Vec2<float>& p) const;
  // The four edges of `box` as eight vertices at z 0.
  static void AddRectToVertices(DynamicArray<s_GxVert_PosCol>& out, const FltBox2& box, u32 colour, int step);
  void DrawChildren();
  // When visible: value and weight of "Layout" from `p`, each clamped to the current bounds.
  void SetFormat(const FltParamCell& p);
  void EnableBoxTitle();
  void DisableBoxTitle();
  // Whether a chain of non-fixed boxes leads up to a scroll view.
  bool IsFlexible() const;
  // Collapsed, or "Layout" in fixed mode.
  bool IsFixedSize() const;
  // A non-empty title whose first character is not 0.
  bool HasTitle() const;
  // Whether the box takes part in input and drawing: a valid "Box", and neither the box nor a
  // box above it collapsed.
  bool IsShown() const;
  // Links the box into its root's frame timer (dead links dropped first) or out of it. A box
  // that is not shown is never linked; the root's timer drops boxes that stop being shown.
  void LinkTimer(bool link);

  // ---- tag access ----
  Tag* TagAt(s32 index) const { return TagP(index); }
  Tag* BoxTag() const { return boxTag; }
  FltBox2& Box() const { return *boxValue; }
  s32& ChildLayoutType() const { return childLayoutValue->value; }
  FltParamCell& Layout() const { return *layoutValue; }
  DynamicString<wchar_t>& BoxTitle() const { return titleValue->value; }
  s32& Visible() const { return visibleValue->value; }
  // Lower and upper bound of "Layout".
  float LayoutLo() const;
  float LayoutHi() const;

  // `cell` as a box when its class derives from UiBox; null otherwise.
  static UiBox* AsBox(Cell* cell);
  static const UiBox* AsBox(const Cell* cell);

  // The box whose size limits are being refreshed (its RefreshMinSize and those it calls run),
  // or null outside of that.
  static const UiBox* SizingBox();

  // The theme's unit and gap.
  static float Unit();
  static float GapSize();

protected:
  // A value of the box's own tags, which outlive every use of it.
  template <class V>
  V* TagValue(s32 index) const {
    return static_cast<V*>(TagP(index)->value.object);
  }

  // Title strip text into titleMesh (needs the root's text font).
  void RefreshTitleMesh();
  // Outline edges into outlineMesh (needs a root).
  void RefreshOutlineMesh();
  // Raises the "Layout" limits to the content minimum along the parent's direction.
  void RefreshSizeLimits();
  // Raises the "Layout" limits to minSize along `parentLayout` (0 across, 1 down); whether
  // they changed.
  virtual bool RaiseSizeLimits(s32 parentLayout);
  // Adds a measured child to `sum` as a box of child layout `layout` (0 across, 1 down) adds
  // it up: along, the larger of its minimum and its lower limit; across, the widest shown one.
  static void AddChildMinimum(Vec2<float>& sum, const UiBox& child, s32 layout) {
    const Vec2<float>& m = child.minSize;
    const float lo = child.LayoutLo();
    const bool shown = child.Visible() == ec_UiBoxVisibility::kVisible;
    float& along = layout == 0 ? sum.x : sum.y;
    float& most = layout == 0 ? sum.y : sum.x;
    const float need = layout == 0 ? m.x : m.y;
    const float across = !shown ? 0.0f : layout == 0 ? m.y : m.x;
    along += need > lo ? need : lo;
    if (across > most) most = across;
  }

private:
  // The tags every layout reads, found once: a box's tags are only ever appended, and each
  // keeps its value cell for its whole life.
  Tag* boxTag = nullptr;
  FltBox2* boxValue = nullptr;
  ec_LayHV* childLayoutValue = nullptr;
  FltParamCell* layoutValue = nullptr;
  StringCell* titleValue = nullptr;
  ec_UiBoxVisibility* visibleValue = nullptr;

  void FindBoxTags();
};
