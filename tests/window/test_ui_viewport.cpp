// The 3D viewport control with a real OpenGL context: construction and tags, the target
// following the box, the refresh script, lit and depth-tested scenes, edges drawn once,
// labels over the picture, and an empty scene showing the background.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiViewport.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"

namespace {

// What the refresh script yields.
class FillAct : public IntCell {
  CELL_CLASS_KEYS(FillAct, IntCell)
};
Cell* FillAct::Create() { return new FillAct(); }

// The owner of a viewport: counts the acts it receives and gives the viewport a label each.
class Owner : public HCell {
  CELL_CLASS_KEYS(Owner, HCell)

public:
  UiViewport* view = nullptr;
  std::vector<int> got;
  SSlave<Cell> Processing(const Cell& a) override {
    if (Cell::IsInherited(a.ShortKey(), FillAct::kShortKey)) {
      got.push_back(static_cast<const FillAct&>(a).value);
      if (view) view->AddLabel(0, 0, L"x");
    }
    return SSlave<Cell>();
  }
};
Cell* Owner::Create() { return new Owner(); }

constexpr u32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;
constexpr u32 kBack = 0xFF306090;  // edit background used by the tests

class UiViewportTest : public GlTest {
protected:
  static constexpr int kW = 120, kH = 100;
  std::unique_ptr<UiRoot> root;
  SObject<RenderTargetGx> screen;
  UiViewport* view = nullptr;
  u32 savedBack = 0;

  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterUiTestClasses();
    for (auto reg : {&Cell::RegisterClass<UiViewport>, &Cell::RegisterClass<ScriptCell>,
                     &Cell::RegisterClass<U64Cell>, &Cell::RegisterClass<IntCell>, &Cell::RegisterClass<FillAct>,
                     &Cell::RegisterClass<Owner>})
      reg();
    savedBack = ui_options.ObjDefer()->editBack;
    ui_options.ObjDefer()->editBack = kBack;
    root = std::make_unique<UiRoot>();
    screen.Reset(RenderTargetGx::MakeNew());
    ASSERT_TRUE(screen->Init(kW, kH, true));
    root->drawer->SetDefaultTarget(SSlave<RenderTargetGx>(screen.object));
    view = AddChild(*root, new UiViewport());
    root->SetBox(Rect(0, 0, kW, kH));
    RefreshUntilClean(*root);
  }
  void TearDown() override {
    root.reset();
    screen.Reset(nullptr);
    ui_options.ObjDefer()->editBack = savedBack;
    GlTest::TearDown();
  }

  // Pixels of a target as words 0xAARRGGBB, row 0 at the bottom.
  std::vector<unsigned> Read(RenderTargetGx& t) {
    std::vector<unsigned> px(static_cast<size_t>(t.width * t.height));
    t.UseAsTarget();
    EXPECT_TRUE(root->drawer->ReadPixels(0, 0, t.width, t.height, px.data(), ColorChannels_BGRA));
    return px;
  }
  // One frame of the window into `screen`; its pixels.
  std::vector<unsigned> Frame() {
    RefreshUntilClean(*root);
    root->Draw();
    return Read(*screen);
  }
  int Width() const { return view->target->width; }
  // The target pixel that a world point lands on.
  void Project(const Vec3<float>& p, int& x, int& y) const {
    const Vec3<float> s = view->camera->WorldToScreen(p);
    x = static_cast<int>((s.x + 1) * 0.5f * view->target->width);
    y = static_cast<int>((s.y + 1) * 0.5f * view->target->height);
  }
  // Whether a pixel of the 5 x 5 block around (x, y) is near `colour`.
  static bool NearBlock(const std::vector<unsigned>& px, int w, int x, int y, u32 colour) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (ColoursNear(px[(y + dy) * w + x + dx], colour, 40)) return true;
    return false;
  }
};

// The direction towards the camera and two directions across the view.
const Vec3<float> kToEye = Vec3<float>(2, 2, 1) / 3.0f;
const Vec3<float> kAcross = Vec3<float>(1, -1, 0) / 1.41421356f;
const Vec3<float> kAcross2 = kToEye.Cross(kAcross);

// A square facing the camera, centred on `c` with half side `r`, in both windings (culling
// keeps the one that faces the camera).
void AddFacingSquare(std::vector<s_GxVert_PosNormCol>& out, const Vec3<float>& c, float r, u32 colour) {
  const Vec3<float> p[4] = {c - kAcross * r - kAcross2 * r, c + kAcross * r - kAcross2 * r,
                            c + kAcross * r + kAcross2 * r, c - kAcross * r + kAcross2 * r};
  const int tris[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
  for (const auto& t : tris)
    for (int i : t) out.push_back({p[i].x, p[i].y, p[i].z, kToEye.x, kToEye.y, kToEye.z, colour});
}

TEST_F(UiViewportTest, ConstructionAndTags) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiViewport::kShortKey));
  ASSERT_TRUE(made);
  UiViewport& v = static_cast<UiViewport&>(*made);
  EXPECT_STREQ(v.FullKey(), L"UiViewport");
  EXPECT_EQ(UiViewport::BaseShortKeyStat(), UiBox::kShortKey);
  ASSERT_EQ(v.tags.count, 6);
  EXPECT_STREQ(v.tags.items[UiViewport::kTagRefreshMeshScript]->NameC(), L"RefreshMesh_Script");
  EXPECT_EQ(v.RefreshMeshScript().items.count, 0);
  EXPECT_EQ(v.ChildLayoutType(), 1);
  EXPECT_EQ(v.Layout().mode, e_ParamCellMode::Ratio);
  ASSERT_TRUE(v.backMesh && v.imageMesh && v.imageMaterial && v.borderMesh && v.labelTextMesh &&
              v.labelBackMesh && v.edgeMesh && v.viewport && v.camera && v.target && v.sceneMesh);
  EXPECT_FALSE(v.outline);
  EXPECT_FALSE(v.target->IsInitialized());
  const CameraGx& c = *v.camera;
  EXPECT_EQ(c.projectionMode, CameraGx::Orthographic);
  EXPECT_EQ(c.eye, Vec3<float>(1, 1, 0.5f));
  EXPECT_EQ(c.target, Vec3<float>(0, 0, 0));
  EXPECT_FLOAT_EQ(c.nearPlane, 0.1f);
  EXPECT_FLOAT_EQ(c.farPlane, 50);
  EXPECT_FLOAT_EQ(c.halfWidth, 1);
  EXPECT_FLOAT_EQ(c.halfHeight, 1);
  // The origin is in the middle of the picture.
  const Vec3<float> o = c.WorldToScreen(Vec3<float>(0, 0, 0));
  EXPECT_NEAR(o.x, 0, 1e-5);
  EXPECT_NEAR(o.y, 0, 1e-5);

  // The defaults empty the script.
  FillAct a;
  ASSERT_TRUE(v.RefreshMeshScript().AddItem(a));
  ASSERT_TRUE(v.RefreshMeshScript().AddItem(a));
  v.DefaultTags();
  EXPECT_EQ(v.RefreshMeshScript().items.count, 0);
  EXPECT_TRUE(v.TagP(UiViewport::kTagRefreshMeshScript)->IsDirty());
}

TEST_F(UiViewportTest, TargetAndViewportFollowTheBox) {
  ASSERT_TRUE(view->target->IsInitialized());
  const FltBox2& b = view->Box();
  EXPECT_EQ(view->target->width, static_cast<int>(b.maxX - b.minX));
  EXPECT_EQ(view->target->height, static_cast<int>(b.maxY - b.minY));
  EXPECT_EQ(view->imageMaterial->texture, view->target->GetTextureM());
  EXPECT_EQ(view->imageMesh->material, view->imageMaterial.object);
  EXPECT_EQ(view->backMesh->material, root->whiteMaterial.object);
  EXPECT_FALSE(view->borderMesh->HasEdges());

  // Table: box, expected target size (fractions truncated).
  struct Case {
    FltBox2 box;
    int w, h;
  } cases[] = {{Rect(10, 20, 60.7f, 50.9f), 50, 30}, {Rect(0, 0, 8, 90), 8, 90}, {Rect(5, 5, 6, 6), 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    view->SetBox(c.box);
    view->Refresh();
    EXPECT_EQ(view->target->width, c.w);
    EXPECT_EQ(view->target->height, c.h);
    EXPECT_EQ(view->viewport->x0, 0);
    EXPECT_EQ(view->viewport->y0, 0);
    EXPECT_EQ(view->viewport->x1, c.w);
    EXPECT_EQ(view->viewport->y1, c.h);
    EXPECT_EQ(view->imageMaterial->texture, view->target->GetTextureM());
  }

  // The outline flag puts edges one pixel inside the box.
  view->outline = true;
  view->SetBox(Rect(10, 10, 50, 40));
  view->Refresh();
  EXPECT_TRUE(view->borderMesh->HasEdges());
  view->outline = false;
  view->Dirty();
  view->Refresh();
  EXPECT_FALSE(view->borderMesh->HasEdges());

  // A box without area keeps the last target; outside a root nothing is made and drawing is
  // harmless.
  view->SetBox(Rect(10, 10, 10, 40));
  view->Refresh();
  EXPECT_EQ(view->target->width, 40);
  EXPECT_EQ(view->viewport->x1, 0);
  view->Draw();
  root->drawer->ResetList();
  UiViewport loose;
  loose.SetBox(Rect(0, 0, 30, 30));
  loose.Refresh();
  EXPECT_FALSE(loose.dirty);
  EXPECT_FALSE(loose.target->IsInitialized());
  EXPECT_FALSE(loose.backMesh->HasTriangles());
  loose.Draw();
}

TEST_F(UiViewportTest, RefreshRunsTheScriptIntoItsLinks) {
  Owner owner;
  owner.view = view;
  FillAct a;
  a.value = 7;
  ASSERT_TRUE(view->RefreshMeshScript().AddItem(a));
  // No link: nothing is handed anywhere.
  view->Dirty();
  view->Refresh();
  EXPECT_TRUE(owner.got.empty());
  ASSERT_TRUE(view->TagP(UiViewport::kTagRefreshMeshScript)->SynapserM().Link(owner));
  view->Dirty();
  view->Refresh();
  EXPECT_EQ(owner.got, std::vector<int>{7});
  EXPECT_EQ(view->labels.count, 1);
  // A clean viewport does not run it.
  view->Refresh();
  EXPECT_EQ(owner.got.size(), 1u);
  // An empty script yields nothing.
  view->RefreshMeshScript().items.Reset();
  view->Dirty();
  view->Refresh();
  EXPECT_EQ(owner.got.size(), 1u);
}

TEST_F(UiViewportTest, SceneIsLitAndDepthTested) {
  // The nearer blue square comes first in the mesh, the red one behind it second.
  std::vector<s_GxVert_PosNormCol> tris;
  AddFacingSquare(tris, kToEye * 0.5f, 0.3f, kBlue);
  AddFacingSquare(tris, Vec3<float>(0, 0, 0), 0.6f, kRed);
  ASSERT_TRUE(view->sceneMesh->SetTriangles(tris.data(), static_cast<int>(tris.size())));
  const std::vector<unsigned> px = Frame();
  EXPECT_EQ(root->drawer2->renderMode, 2);
  const FltBox2& b = view->Box();
  const int cx = static_cast<int>((b.minX + b.maxX) / 2), cy = static_cast<int>((b.minY + b.maxY) / 2);
  // Centre: the near square, lit to full blue; beside it the red one; the corners show the
  // background through the cleared picture.
  EXPECT_TRUE(ColoursNear(px[cy * kW + cx], kBlue, 8)) << std::hex << px[cy * kW + cx];
  int rx = 0, ry = 0;
  Project(kAcross * 0.45f, rx, ry);
  const unsigned red = px[(static_cast<int>(b.minY) + ry) * kW + static_cast<int>(b.minX) + rx];
  EXPECT_TRUE(ColoursNear(red, kRed, 8)) << std::hex << red;
  EXPECT_TRUE(ColoursNear(px[static_cast<int>(b.minY + 2) * kW + static_cast<int>(b.minX + 2)], kBack, 4));
  // Lighting: ambient 0.5 plus the light's share, so a dark red gets brighter but stays red.
  tris.clear();
  AddFacingSquare(tris, Vec3<float>(0, 0, 0), 0.6f, 0xFF640000);
  ASSERT_TRUE(view->sceneMesh->SetTriangles(tris.data(), static_cast<int>(tris.size())));
  const std::vector<unsigned> lit = Frame();
  const unsigned c = lit[cy * kW + cx];
  EXPECT_GT(ChannelR(c), 0x64 + 10) << std::hex << c;
  EXPECT_LT(ChannelR(c), 0x64 * 3 / 2 + 4) << std::hex << c;
  EXPECT_LT(ChannelG(c) + ChannelB(c), 8);
}

TEST_F(UiViewportTest, PendingEdgesAreDrawnOnce) {
  const Vec3<float> off = kAcross2 * 0.6f;
  const Vec3<float> a = off - kAcross * 0.9f, e = off + kAcross * 0.9f;
  view->pendingEdges.Add({a.x, a.y, a.z, kGreen}, 2);
  view->pendingEdges.Add({e.x, e.y, e.z, kGreen}, 2);
  int x = 0, y = 0;
  Project(off, x, y);
  ASSERT_TRUE(x > 2 && y > 2 && x < Width() - 3 && y < view->target->height - 3);
  Frame();
  std::vector<unsigned> px = Read(*view->target);
  EXPECT_TRUE(NearBlock(px, Width(), x, y, kGreen));
  EXPECT_EQ(view->pendingEdges.count, 0);
  // The next frame has nothing to render: the picture is cleared.
  Frame();
  px = Read(*view->target);
  EXPECT_FALSE(NearBlock(px, Width(), x, y, kGreen));
  for (unsigned p : px) ASSERT_EQ(p, 0u);
}

TEST_F(UiViewportTest, LabelsAreDrawnOverThePicture) {
  std::vector<s_GxVert_PosNormCol> tris;
  AddFacingSquare(tris, Vec3<float>(0, 0, 0), 2.0f, kRed);  // fills the picture
  ASSERT_TRUE(view->sceneMesh->SetTriangles(tris.data(), static_cast<int>(tris.size())));
  view->AddLabel(4.7, 6, L"Top");
  view->AddLabel(40, 50, L"W");
  Frame();
  const std::vector<unsigned> px = Read(*view->target);
  const int w = Width();
  int tw = 0, th = 0;
  root->textFont->GetTextExtent(L"Top", &tw, &th, -1);
  ASSERT_GT(tw, 2);
  // Inside the first label's box: red darkened by the translucent black, and white glyph
  // pixels; outside it the plain red picture.
  int white = 0, darkened = 0;
  for (int yy = 6; yy < 6 + th; ++yy)
    for (int xx = 4; xx < 4 + tw; ++xx) {
      const unsigned p = px[yy * w + xx];
      if (ChannelG(p) > 200 && ChannelB(p) > 200) ++white;
      if (ChannelR(p) > 0xCC - 8 && ChannelR(p) < 0xCC + 8 && ChannelG(p) < 8) ++darkened;
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(darkened, 0);
  EXPECT_TRUE(ColoursNear(px[(6 + th + 2) * w + 4], kRed, 4));
  EXPECT_TRUE(ColoursNear(px[6 * w + 4 + tw + 2], kRed, 4));
  EXPECT_TRUE(view->labelTextMesh->HasTriangles());
  EXPECT_EQ(view->labelTextMesh->material, root->textFont->material.object);
  EXPECT_EQ(view->labelBackMesh->material, root->whiteMaterial.object);

  // Labels alone are drawn on a cleared picture; without them nothing is left.
  view->sceneMesh->ResetTriangles();
  Frame();
  std::vector<unsigned> alone = Read(*view->target);
  EXPECT_EQ(alone[(6 + th + 2) * w + 4], 0u);
  EXPECT_GT(ChannelA(alone[(6 + th / 2) * w + 4]), 0);
  view->ResetLabels();
  EXPECT_EQ(view->labels.count, 0);
  Frame();
  alone = Read(*view->target);
  for (unsigned p : alone) ASSERT_EQ(p, 0u);
}

TEST_F(UiViewportTest, EmptySceneShowsBackgroundAndClearedPicture) {
  // A picture left from an earlier frame is cleared once the scene is empty.
  std::vector<s_GxVert_PosNormCol> tris;
  AddFacingSquare(tris, Vec3<float>(0, 0, 0), 2.0f, kRed);
  ASSERT_TRUE(view->sceneMesh->SetTriangles(tris.data(), static_cast<int>(tris.size())));
  std::vector<unsigned> px = Frame();
  const FltBox2& b = view->Box();
  const int cx = static_cast<int>((b.minX + b.maxX) / 2), cy = static_cast<int>((b.minY + b.maxY) / 2);
  EXPECT_TRUE(ColoursNear(px[cy * kW + cx], kRed, 8));
  view->sceneMesh->ResetTriangles();
  px = Frame();
  for (int y = static_cast<int>(b.minY) + 1; y < static_cast<int>(b.maxY) - 1; y += 7)
    for (int x = static_cast<int>(b.minX) + 1; x < static_cast<int>(b.maxX) - 1; x += 7)
      ASSERT_TRUE(ColoursNear(px[y * kW + x], kBack, 4)) << x << "," << y << " " << std::hex << px[y * kW + x];
  for (unsigned p : Read(*view->target)) ASSERT_EQ(p, 0u);
  // The 2D drawer got the background, the picture and the outline mesh was offered too.
  root->drawer->ResetList();
  view->Draw();
  bool back = false, image = false;
  for (const GlDrawGx::s_RenderMesh* e : static_cast<GlDrawGx&>(*root->drawer).renderList) {
    back = back || e->mesh == view->backMesh.object;
    image = image || e->mesh == view->imageMesh.object;
  }
  EXPECT_TRUE(back && image);
  root->drawer->ResetList();
}

}  // namespace
