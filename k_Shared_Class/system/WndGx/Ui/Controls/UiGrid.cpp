/*
 * Lays children out in a grid of equal cells and lets a drag on a grid line change the cell size.
 * Refresh advances the line fades and rebuilds the lines, and with them the boxes where they react
 * to the pointer. ProcessWndEvent tests the pointer against those boxes, so it works with the
 * lines of the last refresh. A drag writes a new cell size and marks the grid dirty, while
 * RefreshLayout leaves the children alone until the drag ends. The hovered index, its row flag and
 * the drag flag tie these steps together.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiGrid.h"

#include <algorithm>
#include <cmath>

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSplitter.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/Ui/UiUtils.h"

namespace {

// Most lines of one kind; bounds the lists for boxes far larger than the cells.
constexpr s32 kMaxLines = 1 << 16;

bool InBox(const BBox2D<float, false>& b, float x, float y) {
  return b.valid && b.minX <= x && x <= b.maxX && b.minY <= y && y <= b.maxY;
}

// Lines from `first` on, `step` apart, up to `last` (inclusive); 0 when `first` lies beyond.
s32 CountTo(float first, float last, float step) {
  // Written as negations so that a NaN also gives 0. From 10 to 35 in steps of 10 the count is
  // floor(2.5) + 1 = 3: lines at 10, 20 and 30.
  if (!(first <= last) || !(step > 0)) return 0;
  const double n = std::floor((static_cast<double>(last) - first) / step) + 1;
  // The limit is applied while n is still a double, since a value too large for s32 must not be
  // cast.
  return n > kMaxLines ? kMaxLines : static_cast<s32>(n);
}

}  // namespace

const s_TagDecl UiGrid::kTags[] = {
    DeclareTag<Vec2FCell>(L"GridCellSize"),
};

Cell* UiGrid::Create() { return new UiGrid(); }

UiGrid::UiGrid() { Alloc(); }

UiGrid::~UiGrid() = default;

void UiGrid::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiGrid::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

void UiGrid::Alloc() {
  // Must come first: CellSize() below reaches into the value of the "GridCellSize" tag.
  AllocTags();
  backMesh.Reset(MeshGx::MakeNew());
  lineMesh.Reset(MeshGx::MakeNew());
  dragging = false;
  const float cell = Unit() * 3.0f;
  CellSize() = Vec2<float>(cell, cell);
}

FltBox2 UiGrid::VisibleBox() const {
  FltBox2 v = Box();
  if (const UiBox* p = AsBox(parent.Get())) v.IntBBox(p->Box());
  return v;
}

// ---- layout ----

void UiGrid::RefreshLayout() {
  if (dragging) return;
  const Vec2<float> cell = CellSize();
  const float g = GapSize();
  const FltBox2& b = Box();
  // Each column counts with its gap, the last one too: cells of 100 with a gap of 10 give 3
  // columns in a width of 340 and 2 in 329.
  const float cols = std::trunc((b.maxX - b.minX) / (cell.x + g));
  // At least one column, even in a box narrower than a cell, because the loop divides by this
  // number.
  const s32 columns = cols >= 1 ? static_cast<s32>(cols < kMaxLines ? cols : kMaxLines) : 1;
  for (s32 i = 0; i < children.count; ++i) {
    UiBox* child = AsBox(children.items[i]);
    if (!child) continue;
    const float col = static_cast<float>(i % columns), row = static_cast<float>(i / columns);
    FltBox2 c;
    c.minX = b.minX + col * (cell.x + g);
    c.maxX = c.minX + cell.x;
    // Rows go down from maxY. With 3 columns, child 4 lands in column 1 of row 1.
    c.maxY = b.maxY - row * (cell.y + g);
    c.minY = c.maxY - cell.y;
    c.valid = true;
    child->SetBox(c);
  }
}

// ---- refresh and drawing ----

void UiGrid::Refresh() {
  if (!dirty) return;
  UiRoot* r = RootDefer();
  bool running = false;
  for (Container<s_UiGridSplitter>* list : {&columnLines, &rowLines})
    for (s_UiGridSplitter* l : *list) {
      if (!l || l->fader.IsIdle()) continue;
      if (r) l->fader.time += r->timer.frameTime;
      if (!l->fader.IsIdle()) running = true;
    }
  // Leaves the timer once no fade is running; ProcessWndEvent joins it again when a hover starts a
  // new one.
  if (!running) LinkTimer(false);

  if (BoxTag()->IsDirty() && r && backMesh)
    UiUtils::SetFlatRect(*backMesh, Box(), ui_options.ObjDefer()->gridBack, r->whiteMaterial.object);
  // Done at every dirty refresh and not just for a new box, as hover colours and the cell size
  // change without one.
  RebuildLines(r);
  UiBox::Refresh();
}

void UiGrid::RebuildLines(UiRoot* r) {
  const UiOptions& o = *ui_options.ObjDefer();
  const Vec2<float> cell = CellSize();
  const float g = o.gap;
  const FltBox2& b = Box();
  const FltBox2 v = VisibleBox();
  const UiBox* p = AsBox(parent.Get());
  // While dragging, the drawn lines span the parent's whole box instead of just the visible part.
  const FltBox2 e = dragging && p ? p->Box() : v;

  const float sx = cell.x + g, sy = cell.y + g;
  // Whole steps hidden before the visible edge. With b.minX 0, a step of 110 and v.minX 250, tx is
  // 2 and firstX is 330; at a gap of 10 the line is drawn at 325, the middle of the gap.
  const float tx = std::trunc((v.minX - b.minX) / sx);
  const float ty = std::trunc((b.maxY - v.maxY) / sy);
  const float firstX = b.minX + (tx + 1) * sx;
  const float firstY = b.maxY - (ty + 1) * sy;
  s32 columns = firstX < v.minX ? 0 : CountTo(firstX, v.maxX, sx);
  // Row lines descend, so both ends are negated to give CountTo a rising series. From 390 down to
  // 100 in steps of 110 it finds 3 lines: 390, 280 and 170.
  s32 rows = firstY < v.minY || firstY > v.maxY ? 0 : CountTo(-firstY, -v.minY, sy);
  if (hovered.value >= 0) {
    s32& n = hoveredRow ? rows : columns;
    if (n < hovered.value + 1) n = hovered.value + 1;
  }

  for (Container<s_UiGridSplitter>* list : {&columnLines, &rowLines}) {
    const s32 want = list == &columnLines ? columns : rows;
    const s32 had = list->count;
    list->ReAlloc(want);
    for (s32 i = had; i < want; ++i) list->items[i]->fader.SetCurrent(o.panelColour);
  }

  const u32 highlight = UiSplitter::HighlightColour();
  auto colour = [&](const s_UiGridSplitter& l) {
    return dragging && l.state != 2 ? highlight : l.fader.GetColor();
  };
  auto centre = [](float c) { return std::trunc(c) + 0.5f; };
  lineVertices.ReAlloc(0);
  for (s32 k = 0; k < columns; ++k) {
    s_UiGridSplitter& l = *columnLines.items[k];
    const float x = b.minX + (tx + 1 + static_cast<float>(k)) * sx - g / 2;
    // The line reacts over the full width of the gap, although it is drawn as a thin edge.
    l.box = BBox2D<float, false>(x - g / 2, b.minY, x + g / 2, b.maxY);
    const u32 c = colour(l);
    lineVertices.Add(s_GxVert_PosCol{centre(x), centre(e.minY), 0, c}, 64);
    lineVertices.Add(s_GxVert_PosCol{centre(x), centre(e.maxY), 0, c}, 64);
  }
  for (s32 k = 0; k < rows; ++k) {
    s_UiGridSplitter& l = *rowLines.items[k];
    float y = b.maxY - (ty + 1 + static_cast<float>(k)) * sy + g / 2;
    if (dragging) y += rowShift;
    l.box = BBox2D<float, false>(b.minX, y - g / 2, b.maxX, y + g / 2);
    const u32 c = colour(l);
    lineVertices.Add(s_GxVert_PosCol{centre(e.minX), centre(y), 0, c}, 64);
    lineVertices.Add(s_GxVert_PosCol{centre(e.maxX), centre(y), 0, c}, 64);
  }
  if (!r || !lineMesh) return;
  if (lineVertices.count > 0) {
    lineMesh->SetEdges(lineVertices.data, lineVertices.count);
    lineMesh->material = r->whiteMaterial.object;
  } else {
    lineMesh->ResetEdges();
  }
}

void UiGrid::Draw() {
  UiRoot* r = RootDefer();
  DrawGx* d = r ? r->drawer.object : nullptr;
  if (d && backMesh) d->AddToList(backMesh.object, 1);
  UiBox::Draw();
  if (d && lineMesh) d->AddToList(lineMesh.object, 1);
}

// ---- input ----

bool UiGrid::ProcessWndEvent(const WndEvent& e) {
  const UiOptions& o = *ui_options.ObjDefer();
  const float g = o.gap;
  const Vec2<float> cell = CellSize();
  const FltBox2& b = Box();
  const FltBox2 v = VisibleBox();
  const u32 highlight = UiSplitter::HighlightColour();
  bool faded = false;
  // Looks the line up at the time of the call: before the hover fields change it gives the old
  // line, afterwards the new one.
  auto line = [&]() -> s_UiGridSplitter* {
    const Container<s_UiGridSplitter>& list = hoveredRow ? rowLines : columnLines;
    return hovered.value >= 0 && hovered.value < list.count ? list.items[hovered.value] : nullptr;
  };

  // LeftDrag does no search, so the grabbed line stays current when the pointer leaves its box.
  if (e.type == e_WndEventType::Move || e.type == e_WndEventType::LeftDown) {
    s32 index = -1;
    bool row = false;
    for (s32 i = 0; i < columnLines.count && index < 0; ++i)
      if (columnLines.items[i] && InBox(columnLines.items[i]->box, e.x, e.y)) index = i;
    // Tested after the columns and overwriting their hit, so a row line wins at a crossing.
    for (s32 i = 0; i < rowLines.count; ++i)
      if (rowLines.items[i] && InBox(rowLines.items[i]->box, e.x, e.y)) {
        index = i;
        row = true;
        break;
      }
    if (index != hovered.value || (index >= 0 && row != hoveredRow)) {
      if (s_UiGridSplitter* old = line()) {
        old->state = 0;
        old->fader.SetLinear(o.panelColour);
        faded = true;
      }
      hovered.value = index;
      hoveredRow = row;
    }
  }

  s_UiGridSplitter* l = line();
  switch (e.type) {
    case e_WndEventType::LeftDown:
      // The press counts only when the fade is past half its length: with the last stop at 0.4,
      // the time must be above 0.2.
      if (l && l->fader.stops.count > 0 && l->fader.time > l->fader.stops.data[l->fader.stops.count - 1].position / 2) {
        l->state = 2;
        l->fader.SetCurrent(o.dragColour);
        pressIndex = hoveredRow ? (v.maxY - e.y) / (g + cell.y) : (e.x - v.minX) / (g + cell.x);
        rowShift = 0;
        dragging = true;
        Dirty();
      }
      break;
    case e_WndEventType::LeftUp:
      if (l) {
        l->state = 0;
        l->fader.SetCurrent(highlight);
      }
      // The layout stood still during the drag, so its end needs DirtyBox; otherwise a repaint
      // will do.
      if (dragging)
        DirtyBox();
      else if (l)
        Dirty();
      dragging = false;
      break;
    case e_WndEventType::Move:
      if (l) {
        l->state = 1;
        l->fader.SetStepLinear(highlight);
        faded = true;
      }
      if (dragging) DirtyBox();
      dragging = false;
      break;
    case e_WndEventType::LeftDrag:
      // A press exactly on the reference edge gives no cell step to scale by.
      if (l && l->state == 2 && pressIndex > 0) {
        float size;
        if (hoveredRow) {
          // Inverse of the formula for pressIndex, so the grabbed point follows the pointer. With
          // cells of 100 and a gap of 10, a press 330 below the visible top gives 3; at 390 the
          // size becomes 390 / 3 - 10 = 120. It never falls below the gap.
          size = std::max(g, (v.maxY - e.y) / pressIndex - g);
          const float d = static_cast<float>(hovered.value);
          // Rows are counted from the grid's top but the pointer from the visible top, so the
          // lines are shifted until the dragged one lies under the pointer.
          rowShift = (d + std::trunc((b.maxY - v.maxY) / (size + g)) + 1) * (size + g) + e.y - std::floor(g / 2) - b.maxY;
        } else {
          size = std::max(g, (e.x - v.minX) / pressIndex - g);
        }
        CellSize() = Vec2<float>(size, size);
        TagP(kTagGridCellSize)->Dirty();
        dragging = true;
        Dirty();
      }
      break;
    default: break;
  }
  if (faded) {
    LinkTimer(true);
    Dirty();
  }
  return true;
}
