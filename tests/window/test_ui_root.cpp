// The root control with a real OpenGL context: its shared resources, the bounded refresh
// passes, the viewport, title and outline meshes, drawing a frame and the cursor reset on a
// drop.
#include <gtest/gtest.h>

#include <memory>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"
#include "tests/window/window_test.h"

namespace {

// A window cell that counts the cursor requests it gets.
class CursorWindow : public WndGx {
  CELL_CLASS_KEYS(CursorWindow, WndGx)

public:
  int arrows = 0, horizontal = 0, vertical = 0, texts = 0;
  DynamicString<wchar_t> lastText;
  const FontGx* lastFont = nullptr;

  CursorWindow() : WndGx(GateKey(), GCell::Detached{}) {}
  void SetCursorArrow() override { ++arrows; }
  void SetCursorSizingHorizontal() override { ++horizontal; }
  void SetCursorSizingVertical() override { ++vertical; }
  void SetCursorText(const DynamicString<wchar_t>& text, const FontGx& font) override {
    ++texts;
    lastText.SetString(text);
    lastFont = &font;
  }
};
Cell* CursorWindow::Create() { return nullptr; }

class UiRootTest : public UiRootFixture<WndGx, CursorWindow> {};

TEST_F(UiRootTest, MakesTheSharedResources) {
  ASSERT_TRUE(root->whiteTexture && root->whiteMaterial);
  EXPECT_EQ(root->whiteTexture->Width(), 16);
  EXPECT_EQ(root->whiteTexture->Height(), 16);
  EXPECT_EQ(root->whiteMaterial->texture, root->whiteTexture.object);
  for (FontGx* f : {root->textFont.object, root->titleFont.object}) {
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Atlas());
    EXPECT_TRUE(f->texture);
  }
  EXPECT_LT(root->textFont->lineHeight, root->titleFont->lineHeight);  // 10 pt regular, 12 pt bold
  EXPECT_TRUE(root->viewport && root->drawer && root->drawer2);
  EXPECT_NE(root->drawer.object, root->drawer2.object);
  EXPECT_FALSE(root->focus);
  EXPECT_EQ(root->timer.frameTime, 0);
  EXPECT_LE(root->timer.lastTime, UiTimer::Clock());
  EXPECT_EQ(root->ChildLayoutType(), 1);
  EXPECT_EQ(root->Layout().mode, e_ParamCellMode::Ratio);
  EXPECT_EQ(root->Visible(), 1);
  EXPECT_STREQ(root->FullKey(), L"UiRoot");
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiRoot::kShortKey));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->ShortKey(), UiRoot::kShortKey);
  // A box below the root finds it.
  UiBox* k = AddChild(*root, new UiBox());
  UiBox* deep = AddChild(*k, new UiBox());
  EXPECT_EQ(deep->RootDefer(), root.get());
  EXPECT_EQ(deep->RootDefer(), root.get());  // cached
}

TEST_F(UiRootTest, RefreshLaysOutTheTreeAndSizesTheViewport) {
  MinBox* a = AddChild(*root, new MinBox(e_UiBoxSize::Flexible, {500, 30}));
  UiBox* b = AddChild(*root, new UiBox(ec_LayHV(-1), e_UiBoxSize::Line));
  root->SetBox(Rect(0, 0, 300.7f, 200.2f));
  root->Refresh();
  EXPECT_FALSE(root->dirty);
  EXPECT_EQ(root->viewport->x0, 0);
  EXPECT_EQ(root->viewport->y0, 0);
  EXPECT_EQ(root->viewport->Width(), 300);
  EXPECT_EQ(root->viewport->Height(), 200);
  EXPECT_FLOAT_EQ(b->Box().minY, 0);
  EXPECT_FLOAT_EQ(b->Box().maxY, 20);
  EXPECT_FLOAT_EQ(a->Box().minY, 20);
  EXPECT_FLOAT_EQ(a->Box().maxX, 300.7f);
  // The root's minimum is what its children need (the window keeps at least that size):
  // the widest child, and the heights added up.
  EXPECT_EQ(root->minSize.x, 500);
  EXPECT_EQ(root->minSize.y, 50);
  // A clean root does nothing; a change below without a new "Box" keeps the viewport.
  root->viewport->x1 = 5;
  root->Refresh();
  EXPECT_EQ(root->viewport->x1, 5);
  b->DirtyBox();
  root->TagP(UiBox::kTagBox)->Refresh();
  root->Refresh();
  EXPECT_EQ(root->viewport->x1, 5);
}

TEST_F(UiRootTest, AtMostThreePassesAFrame) {
  MinBox* grower = AddChild(*root, new MinBox(e_UiBoxSize::Flexible, {10, 0}));
  grower->growBy = 10;
  root->SetBox(Rect(0, 0, 100, 1000));
  root->Refresh();
  EXPECT_FLOAT_EQ(grower->want.y, 30);
  EXPECT_TRUE(root->dirty);
  root->Refresh();
  EXPECT_FLOAT_EQ(grower->want.y, 60);
  EXPECT_FLOAT_EQ(grower->LayoutLo(), 60);
  EXPECT_TRUE(root->dirty);
  // Once the content stops growing the next frame settles.
  grower->growBy = 0;
  root->Refresh();
  EXPECT_FALSE(root->dirty);
  EXPECT_FLOAT_EQ(grower->Box().maxY - grower->Box().minY, 1000);
}

TEST_F(UiRootTest, TitleAndOutlineMeshes) {
  UiBox* titled = AddChild(*root, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  UiBox* plain = AddChild(*root, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  titled->BoxTitle().SetString(L"Title");
  root->SetBox(Rect(0, 0, 200, 100));
  root->Refresh();
  EXPECT_TRUE(titled->titleMesh->HasTriangles());
  EXPECT_EQ(titled->titleMesh->material, root->textFont->material.object);
  EXPECT_FALSE(plain->titleMesh->HasTriangles());
  EXPECT_TRUE(titled->outlineMesh->HasEdges());
  EXPECT_TRUE(plain->outlineMesh->HasEdges());
  // The glyphs lie in the title strip: the top unit of the box, from its left edge.
  const DynamicArray<s_GxVert_PosColUV>& v = root->textFont->vertices;
  ASSERT_GT(v.count, 0);
  for (const s_GxVert_PosColUV& p : v) {
    EXPECT_GE(p.x, 0);
    EXPECT_LT(p.x, 100);
    EXPECT_GE(p.y, 80);
    EXPECT_LE(p.y, 100);
    EXPECT_FLOAT_EQ(p.z, 0.5f);
    EXPECT_EQ(p.colour, 0xFFFFFFFFu);
  }
  // Collapsed or untitled: no title triangles.
  titled->Visible() = 0;
  titled->DirtyBox();
  root->Refresh();
  EXPECT_FALSE(titled->titleMesh->HasTriangles());
  titled->Visible() = 1;
  titled->DirtyBox();
  root->Refresh();
  EXPECT_TRUE(titled->titleMesh->HasTriangles());
  titled->DisableBoxTitle();
  root->Refresh();
  EXPECT_FALSE(titled->titleMesh->HasTriangles());
}

// Whether some pixel in rows y0..y1 of the frame is bright.
bool AnyBright(const std::vector<unsigned>& px, int w, int y0, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < w; ++x)
      if (ChannelR(px[y * w + x]) > 100) return true;
  return false;
}

TEST_F(UiRootTest, DrawsTheTreeInOneFrame) {
  constexpr int kSide = 64;
  SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
  ASSERT_TRUE(target->Init(kSide, kSide, true));
  root->drawer->SetDefaultTarget(SSlave<RenderTargetGx>(target.object));
  // Root title strip rows 44-63 (not drawn); children below 39: A on top, then a collapsed B
  // whose titled child G must not be drawn.
  root->BoxTitle().SetString(L"WWWW");
  UiBox* a = AddChild(*root, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  a->BoxTitle().SetString(L"WWWW");
  UiBox* b = AddChild(*root, new UiBox(ec_LayHV(1), e_UiBoxSize::Flexible));
  UiBox* g = AddChild(*b, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  g->BoxTitle().SetString(L"WWWW");
  b->Visible() = 0;
  root->SetBox(Rect(0, 0, kSide, kSide));
  root->Refresh();
  ASSERT_FALSE(root->dirty);
  ASSERT_TRUE(g->titleMesh->HasTriangles());

  auto frame = [&] {
    root->Draw();
    EXPECT_EQ(static_cast<GlDrawGx&>(*root->drawer).renderList.count, 0);
    std::vector<unsigned> px(kSide * kSide);
    target->UseAsTarget();
    EXPECT_TRUE(root->drawer->ReadPixels(0, 0, kSide, kSide, px.data(), ColorChannels_BGRA));
    return px;
  };
  std::vector<unsigned> px = frame();
  EXPECT_TRUE(AnyBright(px, kSide, 20, 38));
  EXPECT_FALSE(AnyBright(px, kSide, 0, 18));
  EXPECT_FALSE(AnyBright(px, kSide, 44, 63));

  b->Visible() = 1;
  b->DirtyBox();
  root->Refresh();
  px = frame();
  EXPECT_TRUE(AnyBright(px, kSide, 0, 18));
  EXPECT_FALSE(AnyBright(px, kSide, 44, 63));
}

TEST_F(UiRootTest, DropResetsTheCursorAndCursorsReachTheWindow) {
  CursorWindow window;
  UiRoot* r = root.release();
  window.ConnectAdd(r);
  ASSERT_EQ(window.UiRootM(), r);
  // The box is not even laid out: the reset comes first, for any drop.
  for (s32 type : {e_WndEventType::LeftDrop, e_WndEventType::LeftUp, e_WndEventType::RightDrop,
                   e_WndEventType::LeftDrop}) {
    WndEvent e;
    e.type = type;
    EXPECT_FALSE(r->ProcessWndEvent(e));
  }
  EXPECT_EQ(window.arrows, 2);
  r->SetCursorSizingHorizontal();
  r->SetCursorSizingVertical();
  r->SetCursorText(DynamicString<wchar_t>(L"Box"));
  EXPECT_EQ(window.horizontal, 1);
  EXPECT_EQ(window.vertical, 1);
  EXPECT_EQ(window.texts, 1);
  EXPECT_EQ(window.lastText, DynamicString<wchar_t>(L"Box"));
  EXPECT_EQ(window.lastFont, r->textFont.object);
  r->SetCursorArrow();
  EXPECT_EQ(window.arrows, 3);
  window.DisconnectChild(r);
}

}  // namespace
