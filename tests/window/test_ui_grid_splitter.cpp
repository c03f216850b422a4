// The splitter and the grid under a real root: construction, the frozen layout while a
// splitter is dragged, the splitter's states and fades, the grid's cells and lines, and
// resizing the cells by dragging a grid line.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiGrid.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSplitter.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"
#include "tests/window/window_test.h"

namespace {
using T = e_WndEventType;

WndEvent Ev(s32 type, float x = 0, float y = 0) {
  WndEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  return e;
}

void ExpectBox(const UiBox& b, float x0, float y0, float x1, float y1) {
  EXPECT_FLOAT_EQ(b.Box().minX, x0);
  EXPECT_FLOAT_EQ(b.Box().minY, y0);
  EXPECT_FLOAT_EQ(b.Box().maxX, x1);
  EXPECT_FLOAT_EQ(b.Box().maxY, y1);
}

class UiGridSplitterTest
    : public UiRootFixture<UiSplitter, UiGrid, Vec2FCell, FloatCell, UiBox_Process_TimeDelta_Act> {
protected:
  bool OnTimer(Cell& c) { return root->timer.Find(SSlave<Cell>(&c)); }
  // One frame of `seconds` through the root's timer, then the refresh.
  void Frame(float seconds) {
    Tick(seconds);
    RefreshUntilClean(*root);
  }
};

// ---- splitter ----

TEST_F(UiGridSplitterTest, SplitterConstructionAndColours) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiSplitter::kShortKey));
  ASSERT_TRUE(made);
  UiSplitter& s = static_cast<UiSplitter&>(*made);
  EXPECT_STREQ(s.FullKey(), L"UiSplitter");
  EXPECT_EQ(UiSplitter::BaseShortKeyStat(), UiBox::kShortKey);
  EXPECT_EQ(s.tags.count, 5);
  EXPECT_EQ(s.ChildLayoutType(), -1);
  EXPECT_EQ(s.Layout().mode, e_ParamCellMode::Fixed);
  EXPECT_FLOAT_EQ(s.Layout().value, 5);
  EXPECT_EQ(s.state, 0);
  EXPECT_TRUE(s.lineMesh);
  EXPECT_EQ(UiSplitter::IdleColour(), 0xFF062C44u);
  EXPECT_EQ(UiSplitter::HighlightColour(), 0xEEFFFFFFu);
  EXPECT_EQ(s.fader.GetColor(), 0xFF062C44u);
  EXPECT_TRUE(s.fader.IsIdle());
  EXPECT_FALSE(s.IsSplitterDragged());
  EXPECT_FALSE(s.IsHorz());  // no parent
}

TEST_F(UiGridSplitterTest, SplitterLiesAcrossItsParentsDirection) {
  const struct {
    s32 layout;
    float v0x, v0y, v1x, v1y;  // line ends
    float sx0, sy0, sx1, sy1;  // splitter box
  } cases[] = {
      {1, 0, 102.5f, 100, 102.5f, 0, 100, 100, 105},
      {0, 102.5f, 0, 102.5f, 100, 100, 0, 105, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    UiBox* parent = AddChild(*root, new UiBox(ec_LayHV(c.layout), e_UiBoxSize::Flexible));
    AddChild(*parent, new UiBox());
    UiSplitter* s = AddChild(*parent, new UiSplitter());
    AddChild(*parent, new UiBox());
    root->SetBox(c.layout == 1 ? Rect(0, 0, 100, 205) : Rect(0, 0, 205, 100));
    RefreshUntilClean(*root);
    EXPECT_EQ(s->IsHorz(), c.layout == 1);
    ExpectBox(*s, c.sx0, c.sy0, c.sx1, c.sy1);
    EXPECT_FLOAT_EQ(s->minSize.x, 5);
    EXPECT_FLOAT_EQ(s->minSize.y, 5);
    ASSERT_EQ(s->lineVertices.count, 2);
    const s_GxVert_PosCol& a = s->lineVertices.data[0];
    const s_GxVert_PosCol& b = s->lineVertices.data[1];
    EXPECT_FLOAT_EQ(a.x, c.v0x);
    EXPECT_FLOAT_EQ(a.y, c.v0y);
    EXPECT_FLOAT_EQ(b.x, c.v1x);
    EXPECT_FLOAT_EQ(b.y, c.v1y);
    EXPECT_FLOAT_EQ(a.z, 0.5f);
    EXPECT_EQ(a.colour, 0xFF062C44u);
    EXPECT_TRUE(s->lineMesh->HasEdges());
    EXPECT_EQ(s->lineMesh->material, root->whiteMaterial.object);
    s->Draw();
    EXPECT_GE(DrawPosition(s->lineMesh.object), 0);
    root->drawer->ResetList();
    root->DisconnectChild(parent);
  }
}

TEST_F(UiGridSplitterTest, DraggedSplitterFreezesItsParentsLayout) {
  UiBox* top = AddChild(*root, new UiBox());
  UiSplitter* s = AddChild(*root, new UiSplitter());
  UiBox* bottom = AddChild(*root, new UiBox());
  root->SetBox(Rect(0, 0, 100, 205));
  RefreshUntilClean(*root);
  ExpectBox(*top, 0, 105, 100, 205);

  // A press outside is ignored.
  EXPECT_FALSE(s->ProcessWndEvent(Ev(T::LeftDown, 50, 50)));
  EXPECT_EQ(s->state, 0);
  EXPECT_FALSE(s->ProcessWndEvent(Ev(T::LeftDrag, 50, 20)));
  EXPECT_FLOAT_EQ(s->dragPos, 0);

  // A press inside, 2 px below the top edge, then a drag of 30 px down.
  EXPECT_FALSE(s->ProcessWndEvent(Ev(T::LeftDown, 50, 103)));
  EXPECT_EQ(s->state, 2);
  EXPECT_EQ(s->fader.GetColor(), 0xFFFF0000u);
  EXPECT_FLOAT_EQ(s->grabOffset, -2);
  EXPECT_FLOAT_EQ(s->dragPos, 105);
  EXPECT_TRUE(s->IsSplitterDragged());
  EXPECT_FALSE(s->ProcessWndEvent(Ev(T::LeftDrag, 50, 73)));
  EXPECT_FLOAT_EQ(s->dragPos, 75);
  EXPECT_FLOAT_EQ(s->CalcualteDragRelPos(), 130);
  EXPECT_TRUE(root->dirty);
  RefreshUntilClean(*root);
  ExpectBox(*top, 0, 105, 100, 205);
  ExpectBox(*s, 0, 100, 100, 105);
  ExpectBox(*bottom, 0, 0, 100, 100);

  // Even a new parent size keeps the children's sizes while the drag lasts.
  root->SetBox(Rect(0, 0, 100, 305));
  RefreshUntilClean(*root);
  ExpectBox(*top, 0, 205, 100, 305);
  ExpectBox(*bottom, 0, 100, 100, 200);
  // A drop does not end the drag; a release does, and the solver runs again.
  s->ProcessWndEvent(Ev(T::LeftDrop, 50, 73));
  EXPECT_EQ(s->state, 2);
  s->ProcessWndEvent(Ev(T::LeftUp, 50, 1));
  EXPECT_EQ(s->state, 0);
  root->DirtyBox();
  RefreshUntilClean(*root);
  ExpectBox(*top, 0, 155, 100, 305);
  ExpectBox(*bottom, 0, 0, 100, 150);

  // Left to right: the reference edge is the left one.
  UiBox* row = AddChild(*bottom, new UiBox(ec_LayHV(0), e_UiBoxSize::Flexible));
  AddChild(*row, new UiBox());
  UiSplitter* v = AddChild(*row, new UiSplitter());
  AddChild(*row, new UiBox());
  RefreshUntilClean(*root);
  ExpectBox(*v, 47.5f, 0, 52.5f, 150);
  v->ProcessWndEvent(Ev(T::DoubleClick, 49.5f, 10));
  EXPECT_EQ(v->state, 2);
  EXPECT_FLOAT_EQ(v->grabOffset, 2);
  v->ProcessWndEvent(Ev(T::LeftDrag, 79.5f, 10));
  EXPECT_FLOAT_EQ(v->dragPos, 77.5f);
  EXPECT_FLOAT_EQ(v->CalcualteDragRelPos(), 77.5f);
}

TEST_F(UiGridSplitterTest, SplitterStates) {
  UiSplitter* s = AddChild(*root, new UiSplitter());
  root->SetBox(Rect(0, 0, 100, 5));
  RefreshUntilClean(*root);
  ExpectBox(*s, 0, 0, 100, 5);
  const struct {
    s32 type;
    float x, y;
    s32 state;
    bool consumed;
  } steps[] = {
      {T::Move, 50, 50, 0, false},     // outside
      {T::Move, 50, 5, 1, true},       // inside, border included
      {T::Move, 60, 3, 1, true},       // stays hovered
      {T::LeftUp, 60, 3, 1, false},    // no drag: nothing
      {T::LeftDown, 60, 3, 2, false},  //
      {T::Move, 60, 3, 2, true},       // a move inside keeps the drag
      {T::LeftDrop, 60, 90, 2, false}, // a drop does not end it
      {T::LeftUp, 60, 3, 1, true},     // release inside
      {T::Leave, 0, 0, 0, false},      //
      {T::LeftDown, 0, 0, 2, false},   // border included
      {T::LeftUp, 0, 40, 0, false},    // release outside
      {T::LeftDown, 1, 1, 2, false},   //
      {T::Move, 1, 40, 0, false},      // a move outside ends the drag
      {T::RightDown, 1, 1, 0, false},  // other kinds change nothing
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(testing::Message() << st.type << " at " << st.x << "," << st.y);
    EXPECT_EQ(s->ProcessWndEvent(Ev(st.type, st.x, st.y)), st.consumed);
    EXPECT_EQ(s->state, st.state);
  }
}

TEST_F(UiGridSplitterTest, SplitterFadesOnTheRootTimer) {
  UiSplitter* s = AddChild(*root, new UiSplitter());
  root->SetBox(Rect(0, 0, 100, 5));
  RefreshUntilClean(*root);
  EXPECT_FALSE(OnTimer(*s));
  s->ProcessWndEvent(Ev(T::Move, 10, 2));
  ASSERT_EQ(s->state, 1);
  EXPECT_TRUE(OnTimer(*s));
  Frame(0.1f);
  // A fifth of the way at once and held.
  const u32 step = s->lineVertices.data[0].colour;
  EXPECT_NE(step, 0xFF062C44u);
  EXPECT_NE(step, 0xEEFFFFFFu);
  Frame(0.5f);
  EXPECT_EQ(s->lineVertices.data[0].colour, 0xEEFFFFFFu);
  EXPECT_FALSE(OnTimer(*s));
  // Back to idle fades linearly.
  s->ProcessWndEvent(Ev(T::Leave));
  EXPECT_TRUE(OnTimer(*s));
  Frame(0.25f);
  const u32 half = s->lineVertices.data[0].colour;
  EXPECT_NE(half, 0xEEFFFFFFu);
  EXPECT_NE(half, 0xFF062C44u);
  Frame(0.3f);
  EXPECT_EQ(s->lineVertices.data[0].colour, 0xFF062C44u);
  EXPECT_FALSE(OnTimer(*s));
}

// ---- grid ----

TEST_F(UiGridSplitterTest, GridConstruction) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiGrid::kShortKey));
  ASSERT_TRUE(made);
  UiGrid& g = static_cast<UiGrid&>(*made);
  EXPECT_STREQ(g.FullKey(), L"UiGrid");
  EXPECT_EQ(UiGrid::BaseShortKeyStat(), UiBox::kShortKey);
  ASSERT_EQ(g.tags.count, 6);
  EXPECT_STREQ(g.tags.items[UiGrid::kTagGridCellSize]->NameC(), L"GridCellSize");
  EXPECT_EQ(g.TagP(UiGrid::kTagGridCellSize)->value->ShortKey(), Vec2FCell::kShortKey);
  EXPECT_FLOAT_EQ(g.CellSize().x, 60);
  EXPECT_FLOAT_EQ(g.CellSize().y, 60);
  EXPECT_EQ(g.ChildLayoutType(), 1);
  EXPECT_EQ(g.Layout().mode, e_ParamCellMode::Ratio);
  EXPECT_EQ(g.hovered.value, -1);
  EXPECT_FALSE(g.dragging);
  EXPECT_TRUE(g.backMesh && g.lineMesh);
  // The generic reset and a second AllocTags keep the cell size and the tag count.
  g.CellSize() = Vec2<float>(30, 40);
  g.DefaultTags();
  g.AllocTags();
  EXPECT_EQ(g.tags.count, 6);
  EXPECT_FLOAT_EQ(g.CellSize().y, 40);
}

TEST_F(UiGridSplitterTest, GridFillsRowsFromTheTopLeft) {
  const struct {
    float width;
    int children;
    int columns;
  } cases[] = {{200, 7, 3}, {50, 3, 1}, {130, 4, 2}, {129, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    UiGrid* g = AddChild(*root, new UiGrid());
    std::vector<UiBox*> kids;
    for (int i = 0; i < c.children; ++i) kids.push_back(AddChild(*g, new UiBox()));
    root->SetBox(Rect(0, 0, c.width, 500));
    RefreshUntilClean(*root);
    for (int i = 0; i < c.children; ++i) {
      SCOPED_TRACE(i);
      const float x0 = static_cast<float>(i % c.columns) * 65, y1 = 500 - static_cast<float>(i / c.columns) * 65;
      ExpectBox(*kids[i], x0, y1 - 60, x0 + 60, y1);
    }
    root->DisconnectChild(g);
  }
  // Without children nothing is laid out.
  UiGrid* empty = AddChild(*root, new UiGrid());
  RefreshUntilClean(*root);
  EXPECT_EQ(empty->children.count, 0);
  EXPECT_FALSE(root->dirty);
}

TEST_F(UiGridSplitterTest, GridLinesInViewAndDrawOrder) {
  UiGrid* g = AddChild(*root, new UiGrid());
  UiBox* kid = AddChild(*g, new UiBox());
  root->SetBox(Rect(0, 0, 200, 400));
  RefreshUntilClean(*root);
  EXPECT_EQ(g->columnLines.count, 3);
  EXPECT_EQ(g->rowLines.count, 6);
  ASSERT_EQ(g->lineVertices.count, 18);
  const float columnX[] = {62.5f, 127.5f, 192.5f};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const s_GxVert_PosCol& a = g->lineVertices.data[2 * k];
    const s_GxVert_PosCol& b = g->lineVertices.data[2 * k + 1];
    EXPECT_FLOAT_EQ(a.x, columnX[k]);
    EXPECT_FLOAT_EQ(b.x, columnX[k]);
    EXPECT_FLOAT_EQ(a.y, 0.5f);
    EXPECT_FLOAT_EQ(b.y, 400.5f);
    EXPECT_EQ(a.colour, 0xFF031622u);
    const auto& hit = g->columnLines.items[k]->box;
    EXPECT_TRUE(hit.valid);
    EXPECT_FLOAT_EQ(hit.minX, 60 + 65.0f * k);
    EXPECT_FLOAT_EQ(hit.maxX, 65 + 65.0f * k);
    EXPECT_FLOAT_EQ(hit.maxY, 400);
  }
  // Row k at 400 - 65 (k + 1) + 2.5, from the left edge to the right one.
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const s_GxVert_PosCol& a = g->lineVertices.data[6 + 2 * k];
    const s_GxVert_PosCol& b = g->lineVertices.data[6 + 2 * k + 1];
    const float y = 400 - 65.0f * (k + 1) + 2.5f;
    EXPECT_FLOAT_EQ(a.y, static_cast<float>(static_cast<int>(y)) + 0.5f);
    EXPECT_FLOAT_EQ(a.x, 0.5f);
    EXPECT_FLOAT_EQ(b.x, 200.5f);
    EXPECT_FLOAT_EQ(g->rowLines.items[k]->box.minY, y - 2.5f);
  }
  EXPECT_TRUE(g->lineMesh->HasEdges());
  EXPECT_TRUE(g->backMesh->HasTriangles());
  EXPECT_EQ(g->backMesh->material, root->whiteMaterial.object);

  // Background under the children, lines over them.
  g->Draw();
  const int back = DrawPosition(g->backMesh.object), child = DrawPosition(kid->outlineMesh.object),
            lines = DrawPosition(g->lineMesh.object);
  EXPECT_GE(back, 0);
  EXPECT_LT(back, child);
  EXPECT_LT(child, lines);
  root->drawer->ResetList();

  // Cells larger than the grid leave no lines.
  g->CellSize() = Vec2<float>(300, 500);
  g->DirtyBox();
  RefreshUntilClean(*root);
  EXPECT_EQ(g->columnLines.count, 0);
  EXPECT_EQ(g->rowLines.count, 0);
  EXPECT_FALSE(g->lineMesh->HasEdges());
}

TEST_F(UiGridSplitterTest, PressStartsADragOnlyAfterAQuarterSecondOfHover) {
  const struct {
    float hover;
    bool drags;
  } cases[] = {{0.0f, false}, {0.2f, false}, {0.3f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hover);
    UiGrid* g = AddChild(*root, new UiGrid());
    root->SetBox(Rect(0, 0, 200, 400));
    RefreshUntilClean(*root);
    EXPECT_TRUE(g->ProcessWndEvent(Ev(T::Move, 100, 336)));
    EXPECT_EQ(g->hovered.value, 0);
    EXPECT_TRUE(g->hoveredRow);
    EXPECT_EQ(g->rowLines.items[0]->state, 1);
    EXPECT_TRUE(OnTimer(*g));
    if (c.hover > 0) Frame(c.hover);
    EXPECT_TRUE(g->ProcessWndEvent(Ev(T::LeftDown, 100, 336)));
    EXPECT_EQ(g->dragging, c.drags);
    EXPECT_EQ(g->rowLines.items[0]->state, c.drags ? 2 : 1);
    root->DisconnectChild(g);
  }
}

TEST_F(UiGridSplitterTest, DraggingALineResizesTheCells) {
  const struct {
    bool row;
    float px, py, dx, dy;  // press and drag points
    float cell;
  } cases[] = {
      {true, 100, 335, 100, 305, 90},  // first row line from 65 to 95 px below the top
      {false, 65, 100, 95, 100, 90},   // first column line from 65 to 95 px from the left
      {true, 100, 335, 100, 399, 5},   // never below the gap
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " " << c.dy);
    UiGrid* g = AddChild(*root, new UiGrid());
    std::vector<UiBox*> kids;
    for (int i = 0; i < 4; ++i) kids.push_back(AddChild(*g, new UiBox()));
    root->SetBox(Rect(0, 0, 200, 400));
    RefreshUntilClean(*root);
    g->ProcessWndEvent(Ev(T::Move, c.px, c.py));
    Frame(0.3f);
    g->ProcessWndEvent(Ev(T::LeftDown, c.px, c.py));
    ASSERT_TRUE(g->dragging);
    EXPECT_EQ(g->hoveredRow, c.row);
    EXPECT_FLOAT_EQ(g->pressIndex, 1);
    EXPECT_TRUE(g->ProcessWndEvent(Ev(T::LeftDrag, c.dx, c.dy)));
    EXPECT_FLOAT_EQ(g->CellSize().x, c.cell);
    EXPECT_FLOAT_EQ(g->CellSize().y, c.cell);
    // Every line but the dragged one in the highlight while the layout stays frozen.
    RefreshUntilClean(*root);
    ExpectBox(*kids[1], 65, 340, 125, 400);
    const s_UiGridSplitter* dragged = (c.row ? g->rowLines : g->columnLines).items[0];
    EXPECT_EQ(dragged->state, 2);
    for (s32 i = 0; i < g->lineVertices.count; ++i) {
      const u32 colour = g->lineVertices.data[i].colour;
      EXPECT_TRUE(colour == 0xEEFFFFFFu || colour == 0xFFFF0000u) << i;
    }
    if (c.row && c.cell == 90) {
      // The dragged row line sits on the pointer.
      EXPECT_FLOAT_EQ(g->rowShift, -2);
      EXPECT_NEAR(dragged->box.minY + 2.5f, c.dy, 1);
    }
    // A drop keeps the drag; the next move ends it and the cells take the new size.
    g->ProcessWndEvent(Ev(T::LeftDrop, c.dx, c.dy));
    EXPECT_TRUE(g->dragging);
    g->ProcessWndEvent(Ev(T::Move, c.dx, c.dy));
    EXPECT_FALSE(g->dragging);
    RefreshUntilClean(*root);
    const float s = c.cell + 5;
    const int columns = static_cast<int>(200 / s);
    ExpectBox(*kids[1], (1 % columns) * s, 400 - (1 / columns) * s - c.cell, (1 % columns) * s + c.cell,
              400 - (1 / columns) * s);
    root->DisconnectChild(g);
  }
}

TEST_F(UiGridSplitterTest, GridConsumesEventsAndKeepsThemFromChildren) {
  UiGrid* g = AddChild(*root, new UiGrid());
  CountingBox* kid = AddChild(*g, new CountingBox());
  root->SetBox(Rect(0, 0, 200, 400));
  RefreshUntilClean(*root);
  for (s32 type : {T::Move, T::LeftDown, T::LeftUp, T::LeftDrag, T::RightDown, T::Leave})
    EXPECT_TRUE(g->ProcessWndEvent(Ev(type, 30, 370)));
  EXPECT_TRUE(kid->events.empty());
  // Moving from one line to another fades the first back to the panel colour.
  g->ProcessWndEvent(Ev(T::Move, 62, 100));
  ASSERT_EQ(g->hovered.value, 0);
  EXPECT_FALSE(g->hoveredRow);
  g->ProcessWndEvent(Ev(T::Move, 128, 100));
  EXPECT_EQ(g->hovered.value, 1);
  EXPECT_EQ(g->columnLines.items[0]->state, 0);
  EXPECT_EQ(g->columnLines.items[1]->state, 1);
  // A crossing of a row and a column line is the row line's.
  g->ProcessWndEvent(Ev(T::Move, 62, 336));
  EXPECT_EQ(g->hovered.value, 0);
  EXPECT_TRUE(g->hoveredRow);
  EXPECT_EQ(g->columnLines.items[1]->state, 0);
  Frame(0.6f);
  EXPECT_FALSE(OnTimer(*g));
  // Off every line nothing is hovered.
  g->ProcessWndEvent(Ev(T::Move, 30, 370));
  EXPECT_EQ(g->hovered.value, -1);
  EXPECT_EQ(g->rowLines.items[0]->state, 0);
}

}  // namespace
