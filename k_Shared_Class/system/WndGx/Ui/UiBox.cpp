/*
 * Measures, lays out and draws nested boxes, each placing its children one after the other along
 * one axis. Refresh of a dirty box rebuilds its title and outline, measures its minimum, raises
 * its size limits and places its children through SetBox, which marks them dirty in turn. A box
 * that merely moves skips the measuring and placing: SetBox shifts its children at once and
 * moveOnly tells the next Refresh. placedCount and placedLayout record that the children lie in
 * order, which lets DrawChildren bisect, so code that reorders or moves children on its own must
 * set placedCount to -1.
 */
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

#include <cmath>

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxInput.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"

namespace {

constexpr u64 kScrollViewKey = CellClassKey("UiScrollView");
constexpr u64 kSplitterKey = CellClassKey("UiSplitter");

// Keys the box declares it processes.
constexpr u64 kProcessedKeys[] = {
    CellClassKey("UiBox_Process_TimeDelta_Act"),
    CellClassKey("UiBox_Set_ChildLayout_Horizontal_Msg"),
    CellClassKey("UiBox_Generate_CellsList_Msg"),
    CellClassKey("UiBox_Delete_Msg"),
    CellClassKey("HCell_Replace_Act"),
    CellClassKey("UiBox_SplitTo3_Msg"),
    CellClassKey("HCell_AddChild_Act"),
    CellClassKey("UiBox_Set_ChildLayout_Vertical_Msg"),
    CellClassKey("UiBox_Visibility"),
    CellClassKey("UiBox_Title"),
    CellClassKey("UiBox_DeleteAllChildren_Msg"),
    CellClassKey("UiBox_SplitTo2_Msg"),
};

// The result is marked valid whatever the input, so a caller that derives it from another box must
// carry the flag over, as ShiftBox does.
FltBox2 MakeBox(float x0, float y0, float x1, float y1) {
  FltBox2 b;
  b.minX = x0;
  b.minY = y0;
  b.maxX = x1;
  b.maxY = y1;
  b.valid = true;
  return b;
}

// The box whose children are being placed one after the other (by its layout or its move).
UiBox* g_placing = nullptr;

// The box whose RefreshSizeLimits is running.
const UiBox* g_sizing = nullptr;

// Names the box that is placing its children while this object lives, then restores the earlier
// one. Placements nest, because SetBox on a child may shift that child's own children.
struct Placing {
  UiBox* saved;
  explicit Placing(UiBox* box) : saved(g_placing) { g_placing = box; }
  ~Placing() { g_placing = saved; }
};

// Places the children of `box` one after the other, each as long as its "Layout" value: from
// `start` downward when Down (top to bottom), else rightward, each spanning [acrossLo, acrossHi]
// across. Whether every child is a box with a size of at least 0.
template <bool Down>
bool PlaceChildren(UiBox& box, float start, float acrossLo, float acrossHi) {
  bool ordered = true;
  float at = start;
  for (HCell* c : box.children) {
    UiBox* child = UiBox::AsBox(c);
    if (!child) {
      // A child that is no box takes no room, but it rules out the ordered drawing, which casts
      // the children to UiBox unchecked.
      ordered = false;
      continue;
    }
    const float s = child->Layout().value;
    // Written as a negation so that a NaN size also counts as unordered.
    if (!(s >= 0)) ordered = false;
    // Going down from 100 with sizes 30 and 20, the children span 70 to 100 and 50 to 70.
    const float next = Down ? at - s : at + s;
    child->SetBox(Down ? MakeBox(acrossLo, next, acrossHi, at) : MakeBox(at, acrossLo, next, acrossHi));
    at = next;
  }
  return ordered;
}

// All four sides are inclusive, so a point on a shared edge lies in both neighbours.
bool InBox(const FltBox2& b, const Vec2<float>& p) {
  return b.minX <= p.x && p.x <= b.maxX && b.minY <= p.y && p.y <= b.maxY;
}

}  // namespace

const s_TagDecl UiBox::kTags[] = {
    DeclareTag<FltBox2>(L"Box"),
    DeclareTag<ec_LayHV>(L"ChildLayoutType"),
    DeclareTag<FltParamCell>(L"Layout"),
    DeclareTag<StringCell>(L"BoxTitle"),
    DeclareTag<ec_UiBoxVisibility>(L"Visible"),
};

Cell* UiBox::Create() { return new UiBox(); }

UiBox::UiBox() {
  // The order matters: the tags must exist before FindBoxTags looks them up, and Alloc then fills
  // in their values.
  AllocTags();
  FindBoxTags();
  Alloc(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
}

UiBox::UiBox(ec_LayHV layout, e_UiBoxSize size) {
  AllocTags();
  FindBoxTags();
  Alloc(layout, size);
}

// Keeps plain pointers to the tags' cells, so they have to be looked up again if one of those
// cells is ever replaced.
void UiBox::FindBoxTags() {
  boxTag = TagP(kTagBox);
  boxValue = TagValue<FltBox2>(kTagBox);
  childLayoutValue = TagValue<ec_LayHV>(kTagChildLayoutType);
  layoutValue = TagValue<FltParamCell>(kTagLayout);
  titleValue = TagValue<StringCell>(kTagBoxTitle);
  visibleValue = TagValue<ec_UiBoxVisibility>(kTagVisible);
}

UiBox::~UiBox() = default;

const UiBox* UiBox::SizingBox() { return g_sizing; }

float UiBox::Unit() { return ui_options.ObjDefer()->unit; }

float UiBox::GapSize() { return ui_options.ObjDefer()->gap; }

void UiBox::Alloc(ec_LayHV layout, e_UiBoxSize size) {
  FltParamCell& p = Layout();
  // With a unit of 20, HalfLine is fixed at 10, Line at 20 and DoubleLine at 40.
  switch (size.kind) {
    case e_UiBoxSize::HalfLine: p.IniFixed(Unit() * 0.5f); break;
    case e_UiBoxSize::Line: p.IniFixed(Unit()); break;
    case e_UiBoxSize::DoubleLine: p.IniFixed(Unit() * 2.0f); break;
    case e_UiBoxSize::Pixel: p.IniFixed(1.0f); break;
    case e_UiBoxSize::Gap: p.IniFixed(GapSize()); break;
    case e_UiBoxSize::Custom:
      e_UiBoxSize::CopyParam(p, size.param);
      // The bounds always have a first and a last entry.
      if (p.allowed.count == 0) {
        // An empty list comes to mean 0 up to kLargest. RaiseSizeLimits reads and writes the first
        // and last entries without checking the count.
        p.allowed.Add(0.0f, 2);
        p.allowed.Add(FltParamCell::kLargest, 2);
      } else if (p.allowed.count == 1) {
        p.allowed.Add(p.allowed.data[0], 1);
      }
      break;
    // Flexible and every other kind without a case of its own end up here as a ratio of 100.
    default: p.IniRatio(100.0f); break;
  }
  ChildLayoutType() = layout.value;
  Visible() = ec_UiBoxVisibility::kVisible;
  minSize = Vec2<float>(0, 0);
  titleMesh.Reset(MeshGx::MakeNew());
  outlineMesh.Reset(MeshGx::MakeNew());
}

float UiBox::LayoutLo() const {
  const FltParamCell& p = Layout();
  return p.allowed.count > 0 ? p.allowed.data[0] : 0.0f;
}

float UiBox::LayoutHi() const {
  const FltParamCell& p = Layout();
  return p.allowed.count > 0 ? p.allowed.data[p.allowed.count - 1] : FltParamCell::kLargest;
}

UiBox* UiBox::AsBox(Cell* cell) {
  return CellCast<UiBox>(cell);
}

const UiBox* UiBox::AsBox(const Cell* cell) {
  return CellCast<UiBox>(cell);
}

// ---- HCell operations ----

void UiBox::Dirty() { HCell::Dirty(); }

SSlave<Cell> UiBox::Processing(const Cell& action) { return UiBoxInput::Processing(*this, action); }

bool UiBox::IsProcess(u64 key) const {
  for (u64 k : kProcessedKeys)
    if (k == key) return true;
  return false;
}

void UiBox::AllocTags() {
  // A derived class's AllocTags calls this again after the base constructor has already made these
  // tags; without the test they would be added twice.
  if (tags.count > kTagsEnd - 1) return;
  HCell::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiBox::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  HCell::DefaultTags();
}

void UiBox::ConnectChild(HCell* child, int step) {
  children.Move(child, step);
  // The recorded order no longer describes the list. Until RefreshLayout runs again, DrawChildren
  // looks at every child instead of bisecting.
  placedCount = -1;
  Dirty();
  DirtyBox();
  // A child that was clean in its old place would otherwise not be measured and laid out again.
  if (UiBox* box = AsBox(child)) box->DirtyBox();
}

void UiBox::ConnectChild(HCell* child, int index, int step) {
  // Out-of-range positions are clamped: -3 inserts at the front, and anything past the count
  // appends.
  if (index < 0) index = 0;
  if (index > children.count) index = children.count;
  children.Include(child, index, step);
  placedCount = -1;
  Dirty();
  DirtyBox();
  if (UiBox* box = AsBox(child)) box->DirtyBox();
}

bool UiBox::IsConnectable(u64 key) const { return Cell::IsInherited(key, UiBox::kShortKey); }

// ---- tree helpers ----

UiRoot* UiBox::RootDefer() {
  // A root once found is reused without climbing again. A failed search is not remembered, so a
  // box that joins a tree later still finds its root.
  if (HCell* cached = root.Get()) return static_cast<UiRoot*>(cached);
  for (HCell* c = this; c; c = c->ParentHCell()) {
    // Starts at this box, so a root finds itself. The key must match exactly; a class derived from
    // UiRoot would be passed over.
    if (c->ShortKey() == UiRoot::kShortKey) {
      root = c;
      return static_cast<UiRoot*>(c);
    }
  }
  return nullptr;
}

void UiBox::DirtyBox() {
  // Marks this box and its ancestors up to the first parent that is not a box, because a new size
  // here can change the layout at each of those levels.
  for (UiBox* b = this; b; b = AsBox(b->parent.Get())) {
    // Left set, it would make Refresh skip the size limits and the placing despite the dirty tag.
    b->moveOnly = false;
    if (Tag* t = b->TagP(kTagBox)) t->Dirty();
  }
}

bool UiBox::HasTitle() const {
  const DynamicString<wchar_t>& t = BoxTitle();
  return t.count > 0 && t.data && t.data[0] != 0;
}

ec_UiBoxVisibility UiBox::CalculateVisibility() const { return ec_UiBoxVisibility(Visible()); }

bool UiBox::IsShown() const {
  if (!Box().valid) return false;
  // The box itself is tested too. Collapsed is the one state that hides; a box in another
  // non-visible state still counts as shown.
  for (const UiBox* b = this; b; b = AsBox(b->parent.Get()))
    if (b->CalculateVisibility().value == ec_UiBoxVisibility::kCollapsed) return false;
  return true;
}

void UiBox::LinkTimer(bool link) {
  UiRoot* r = RootDefer();
  if (!r) return;
  SSlave<Cell> self(static_cast<Cell*>(this));
  const bool linked = r->timer.Find(self);
  // Linking twice has no effect, and a box that is not shown is not linked. Unlinking does not ask
  // for visibility, so a box that has since been collapsed can still leave the timer.
  if (link && !linked && IsShown()) {
    r->timer.DropDeadLinks();
    r->timer.Link(*this);
  } else if (!link && linked) {
    r->timer.DeleteFast(self);
  }
}

bool UiBox::IsPntInside(const Vec2<float>& p) const {
  const FltBox2& b = Box();
  if (!b.valid || !InBox(b, p)) return false;
  // A point over a direct child belongs to that child, so only the uncovered part of the box
  // counts. Children without a valid box cover nothing.
  for (const HCell* c : children) {
    const UiBox* child = AsBox(c);
    if (child && child->Box().valid && InBox(child->Box(), p)) return false;
  }
  return true;
}

void UiBox::AddRectToVertices(DynamicArray<s_GxVert_PosCol>& out, const FltBox2& box, u32 colour, int step) {
  // Eight end points taken in pairs make four separate lines: bottom, right, top, left.
  const float xs[8] = {box.minX, box.maxX, box.maxX, box.maxX, box.maxX, box.minX, box.minX, box.minX};
  const float ys[8] = {box.minY, box.minY, box.minY, box.maxY, box.maxY, box.maxY, box.maxY, box.minY};
  for (int i = 0; i < 8; ++i) out.Add(s_GxVert_PosCol{xs[i], ys[i], 0.0f, colour}, step);
}

void UiBox::SetFormat(const FltParamCell& p) {
  if (CalculateVisibility().value != ec_UiBoxVisibility::kVisible) return;
  FltParamCell& l = Layout();
  // Both values are clamped to this box's own bounds; the mode and bounds of `p` are not taken
  // over. Nothing is marked dirty here.
  l.value = l.Clamp(p.value);
  l.defaultValue = l.Clamp(p.defaultValue);
}

void UiBox::EnableBoxTitle() {
  if (HasTitle()) return;
  BoxTitle().SetString(FullKey());
  // The title takes a line away from the children, so a pending move is no longer enough and the
  // layout has to run.
  moveOnly = false;
  boxTag->Dirty();
}

void UiBox::DisableBoxTitle() {
  if (!HasTitle()) return;
  // Setting the count to 0 is enough, as HasTitle tests it before looking at the characters.
  BoxTitle().count = 0;
  moveOnly = false;
  boxTag->Dirty();
}

bool UiBox::IsFlexible() const {
  const UiBox* b = this;
  // Climbs as long as the boxes are not fixed, and gives true when a scroll view is reached that
  // way. A fixed box, the root, or a parent that is missing, collapsed or not a box ends the climb
  // with false.
  while (b->Layout().mode != e_ParamCellMode::Fixed) {
    if (b->ShortKey() == UiRoot::kShortKey) return false;
    const Cell* p = b->parent.Get();
    if (!p) return false;
    if (Cell::IsInherited(p->ShortKey(), kScrollViewKey)) return true;
    const UiBox* pb = AsBox(p);
    if (!pb || pb->CalculateVisibility().value == ec_UiBoxVisibility::kCollapsed) return false;
    b = pb;
  }
  return false;
}

bool UiBox::IsFixedSize() const {
  if (CalculateVisibility().value == ec_UiBoxVisibility::kCollapsed) return true;
  return Layout().mode == e_ParamCellMode::Fixed;
}

// ---- refresh ----

void UiBox::Refresh() {
  if (!dirty) return;
  // Read once at the start, because RefreshSizeLimits below may mark the tag dirty itself.
  const bool boxDirty = boxTag->IsDirty();
  if (boxDirty || TagP(kTagBoxTitle)->IsDirty()) RefreshTitleMesh();
  if (boxDirty) {
    RefreshOutlineMesh();
    // A box that only moved keeps its size limits and its children's places (they moved with
    // it in SetBox).
    if (!moveOnly) {
      // A box without a parent box, such as the root, has no limits to raise. When limits do rise,
      // the ancestors are marked dirty and place this box again later; its children are still
      // placed now, within the present box.
      if (AsBox(parent.Get())) RefreshSizeLimits();
      RefreshLayout();
    }
    moveOnly = false;
  }
  HCell::Refresh();
}

void UiBox::RefreshTitleMesh() {
  UiRoot* r = RootDefer();
  if (!r || !titleMesh) return;
  FontGx* font = r->textFont.object;
  if (!font || !HasTitle() || CalculateVisibility().value != ec_UiBoxVisibility::kVisible) {
    titleMesh->ResetTriangles();
    return;
  }
  const FltBox2& b = Box();
  const UiOptions& o = *ui_options.ObjDefer();
  // The font's vertex buffer is shared, so leftovers from other texts must go first.
  font->vertices.ReAlloc(0);
  // The title fills the top line of the box: with maxY 300 and a unit of 20 it lies between 300
  // and 280.
  font->Draw(static_cast<int>(b.minX), static_cast<int>(b.maxY), static_cast<int>(b.maxX),
             static_cast<int>(b.maxY - o.unit), o.textColour0, BoxTitle().data, LRC_Left, DUC_Centre, 0.5f);
  if (font->vertices.count > 0) {
    titleMesh->SetTriangles(font->vertices.data, font->vertices.count);
    titleMesh->material = font->material.object;
  } else {
    titleMesh->ResetTriangles();
  }
}

void UiBox::RefreshOutlineMesh() {
  UiRoot* r = RootDefer();
  if (!outlineMesh || !r) return;
  // Outside the window there is nothing to see; a box that moves in is laid out again.
  if (!Box().IsBoxOverlap(r->Box(), 0.0f)) {
    outlineMesh->ResetEdges();
    return;
  }
  DynamicArray<s_GxVert_PosCol> v;
  AddRectToVertices(v, Box(), kOutlineColour, 8);
  outlineMesh->SetEdges(v.data, v.count);
}

void UiBox::RefreshSizeLimits() {
  const UiBox* p = AsBox(parent.Get());
  if (!p) return;
  const UiBox* saved = g_sizing;
  // SizingBox reports this box while the measuring below runs; the previous value is put back
  // right after.
  g_sizing = this;
  RefreshMinSize();
  g_sizing = saved;
  // The parent's child layout picks the axis that counts. Marking the ancestors dirty makes the
  // parent share out its room with the new limits.
  if (RaiseSizeLimits(p->ChildLayoutType())) DirtyBox();
}

bool UiBox::RaiseSizeLimits(s32 parentLayout) {
  const float h = parentLayout == 0 ? minSize.x : minSize.y;
  FltParamCell& l = Layout();
  bool changed = false;
  // For a fixed size of 20 and a minimum of 35, the last bound becomes 35 first, since Clamp would
  // otherwise hold the value at the old bound. Then the value and default become 35, and the lower
  // bound follows below. A ratio box gets only its lower bound raised here; its value is set when
  // the parent shares out the room.
  if (l.mode == e_ParamCellMode::Fixed && h > l.value) {
    l.allowed.data[l.allowed.count - 1] = h;
    l.value = l.Clamp(h);
    l.defaultValue = l.Clamp(h);
    changed = true;
  }
  if (h > l.allowed.data[0]) {
    l.allowed.data[0] = h;
    changed = true;
  }
  if (changed) TagP(kTagLayout)->Dirty();
  return changed;
}

void UiBox::RefreshMinSize() {
  // A clean box keeps its last result, so the recursion goes down only into dirty branches.
  if (!dirty) return;
  minSize = Vec2<float>(0, 0);
  if (Visible() == ec_UiBoxVisibility::kCollapsed) return;
  const s32 layout = ChildLayoutType();
  // Without a layout direction the minimum is one unit each way, whatever the children need.
  if (layout == -1) {
    minSize = Vec2<float>(Unit(), Unit());
    return;
  }
  // Each child is measured and added up in one pass, while its cells are at hand.
  for (HCell* c : children) {
    UiBox* child = AsBox(c);
    if (!child) continue;
    child->RefreshMinSize();
    if (layout == 0 || layout == 1) AddChildMinimum(minSize, *child, layout);
  }
}

void UiBox::RefreshLayout() {
  const s32 n = children.count;
  if (n == 0) return;
  const FltBox2& box = Box();
  float minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
  // The title line and a gap come off the top: with maxY 300, a unit of 20 and a gap of 4, the
  // children start at 276.
  if (HasTitle()) maxY -= Unit() + GapSize();
  // A splitter being dragged freezes the sizes.
  bool frozen = false;
  for (const HCell* c : children)
    if (c && c->ShortKey() == kSplitterKey && static_cast<const UiBox*>(c)->IsSplitterDragged()) frozen = true;
  const s32 layout = ChildLayoutType();
  // The children's minimums measured with this box are applied before they are placed, so
  // that a child that needs more room than it asks for is not placed twice.
  if (layout == 0 || layout == 1)
    for (HCell* c : children)
      if (UiBox* child = AsBox(c)) child->RaiseSizeLimits(layout);
  // Tells SetBox that the calls come from the parent's layout; otherwise each would reset
  // placedCount.
  Placing placing(this);
  bool ordered = false;  // every child a box with a size of at least 0
  if (layout == 1) {
    // Shares the height among the children by writing their "Layout" values, which PlaceChildren
    // then reads. While frozen, the values stay as they are but the children are still placed by
    // them.
    if (!frozen) RefreshParamCellInterval<UiBox, float>(*this, 0, n - 1, maxY - minY);
    ordered = PlaceChildren<true>(*this, maxY, minX, maxX);
  } else if (layout == 0) {
    if (!frozen) RefreshParamCellInterval<UiBox, float>(*this, 0, n - 1, maxX - minX);
    ordered = PlaceChildren<false>(*this, minX, minY, maxY);
  }
  // Another layout type places nobody and leaves -1, so drawing then goes through all children.
  placedCount = ordered ? n : -1;
  placedLayout = layout;
}

void UiBox::SetBox(const FltBox2& box) {
  // Placed by someone else than its parent's layout: the parent's order may be broken.
  if (g_placing == nullptr || parent.Get() != g_placing)
    if (UiBox* p = AsBox(parent.Get())) p->placedCount = -1;
  FltBox2& b = Box();
  // Moving (0, 0)-(100, 20) to (0, 5)-(100, 25) gives dx 0 and dy 5 on both corners, hence a pure
  // move. The comparison is exact: a rounding difference counts as a resize, which merely costs a
  // full layout.
  const float dx = box.minX - b.minX, dy = box.minY - b.minY;
  // A clean box moved without a change of size: nothing inside it needs a new layout.
  UiRoot* r = !dirty && b.valid && box.valid && (dx != 0 || dy != 0) && box.maxX - b.maxX == dx &&
                      box.maxY - b.maxY == dy
                  ? RootDefer()
                  : nullptr;
  // Must come after the test above, which needs to know whether the box was clean before this
  // call.
  boxTag->Dirty();
  b.minX = box.minX;
  b.minY = box.minY;
  b.maxX = box.maxX;
  b.maxY = box.maxY;
  b.valid = box.valid;
  moveOnly = r != nullptr;
  // After a resize the children keep their old places until the next Refresh lays them out; only a
  // pure move goes on to shift them here.
  if (!r) return;
  const FltBox2 window = r->Box();
  Placing placing(this);
  for (HCell* c : children)
    if (UiBox* child = AsBox(c)) child->ShiftBox(dx, dy, window);
}

void UiBox::ShiftBox(float dx, float dy, const FltBox2& window) {
  const FltBox2& b = Box();
  FltBox2 moved = MakeBox(b.minX + dx, b.minY + dy, b.maxX + dx, b.maxY + dy);
  moved.valid = b.valid;
  // Going through SetBox marks the box dirty so that its meshes are rebuilt, which is needed if it
  // can be seen before or after the move. With a window 600 high, a box at 700 to 720 shifted by
  // 10 needs none of this.
  if (dirty || !b.valid || b.IsBoxOverlap(window, 0.0f) || moved.IsBoxOverlap(window, 0.0f)) {
    SetBox(moved);
    return;
  }
  // Outside the window before and after: its meshes are empty and stay so.
  FltBox2& m = Box();
  // Written directly, without marking the tag, so no refresh follows from this move.
  m.minX = moved.minX;
  m.minY = moved.minY;
  m.maxX = moved.maxX;
  m.maxY = moved.maxY;
  // The children have to move as well, and each decides anew, since one may reach into the window
  // where its parent does not. The guard keeps this box's placedCount intact.
  Placing placing(this);
  for (HCell* c : children)
    if (UiBox* child = AsBox(c)) child->ShiftBox(dx, dy, window);
}

// ---- drawing and input ----

void UiBox::Draw() {
  UiRoot* r = RootDefer();
  if (r && r->drawer) {
    r->drawer->AddToList(titleMesh.object, 1);
    r->drawer->AddToList(outlineMesh.object, 1);
  }
  DrawChildren();
}

void UiBox::DrawChildren() {
  if (children.count == 0 || CalculateVisibility().value == ec_UiBoxVisibility::kCollapsed) return;
  // Children wholly outside the current clip (a scroll view's box) draw nothing.
  UiRoot* r = RootDefer();
  const FltBox2* clip = r && r->drawer && r->drawer->clipStack.count > 0
                            ? r->drawer->clipStack.items[r->drawer->clipStack.count - 1]
                            : nullptr;
  const s32 n = children.count;
  s32 first = 0;
  // The count must still match the list, and only a run of boxes with sizes of at least 0 sets it.
  // That also justifies the unchecked cast below.
  const bool ordered = clip && placedCount == n && (placedLayout == 0 || placedLayout == 1);
  if (ordered) {
    // Children placed one after the other: bisect for the first that can reach the clip
    // (top to bottom: the first whose bottom is not above the clip's top).
    s32 lo = 0, hi = n;
    // With bottoms at 70, 50 and 30 and a clip top of 60, mid 1 reaches the clip and mid 0 does
    // not, so drawing starts at child 1.
    while (lo < hi) {
      const s32 mid = lo + (hi - lo) / 2;
      const FltBox2& cb = static_cast<UiBox*>(children.items[mid])->Box();
      const bool reaches = placedLayout == 1 ? cb.minY <= clip->maxY : cb.maxX >= clip->minX;
      if (reaches)
        hi = mid;
      else
        lo = mid + 1;
    }
    first = lo;
  }
  for (s32 i = first; i < n; ++i) {
    UiBox* child = AsBox(children.items[i]);
    if (!child) continue;
    const FltBox2& cb = child->Box();
    // The rest lie wholly past the clip.
    if (ordered && (placedLayout == 1 ? cb.maxY < clip->minY : cb.minX > clip->maxX)) break;
    // A child whose box is not valid is drawn without the clip test, as its coordinates say
    // nothing about where it lies.
    if (!clip || !cb.valid || cb.IsBoxOverlap(*clip, 0.0f)) child->Draw();
  }
}

bool UiBox::ProcessWndEvent(const WndEvent& e) { return UiBoxInput::ProcessWndEvent(*this, e); }

bool UiBox::IsDragPossible(const WndEvent& e) const {
  // Only a plain UiBox with a title can be dragged, not a derived control, and only by its title
  // line: with maxY 300 and a unit of 20, y from 280 to 300.
  if (ShortKey() != UiBox::kShortKey || !HasTitle()) return false;
  const FltBox2& b = Box();
  return b.minX <= e.x && e.x <= b.maxX && b.maxY - Unit() <= e.y && e.y <= b.maxY;
}

bool UiBox::IsDropPossible(const WndEvent& e) const {
  if (ShortKey() != UiBox::kShortKey && ShortKey() != UiRoot::kShortKey) return false;
  const FltBox2& b = Box();
  const Vec2<float> p(e.x, e.y);
  // An empty box takes a drop anywhere. With children, an untitled box takes it only where no
  // child lies, and a titled one only on its title line.
  if (children.count == 0) return InBox(b, p);
  if (!HasTitle()) return IsPntInside(p);
  return b.minX <= e.x && e.x <= b.maxX && b.maxY - Unit() <= e.y && e.y <= b.maxY;
}
