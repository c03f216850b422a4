// The drawer: flat and blended colours, the clip stack, depth tests, render modes, targets,
// clearing, shader failures and error logging, all drawn for real and read back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "k_Shared_Class/system/WndGx/Draw/CameraGx.h"
#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/MaterialGx.h"
#include "k_Shared_Class/system/WndGx/Draw/MeshGx.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/TextureGx.h"
#include "tests/window/gl_test_context.h"

namespace {

constexpr unsigned kWhite = 0xFFFFFFFFu;

// A valid clip box.
FltBox2 Box(float x0, float y0, float x1, float y1) {
  FltBox2 b;
  b.minX = x0;
  b.minY = y0;
  b.maxX = x1;
  b.maxY = y1;
  b.valid = true;
  return b;
}

// Expected result of drawing `src` over `dst` with source-alpha blending, every channel
// (alpha included) blended with the source's alpha.
unsigned Blend(unsigned src, unsigned dst) {
  const double a = ChannelA(src) / 255.0;
  unsigned out = 0;
  // Alpha goes through the same formula as the colours. For 0x80FF0000 over white, a is 128/255:
  // alpha gives 64.25 + 127 = 191, red stays 255 and green and blue fall to 127, so the result is
  // 0xBFFF7F7F.
  for (int shift = 0; shift < 32; shift += 8) {
    const double s = ((src >> shift) & 0xFF) / 255.0, d = ((dst >> shift) & 0xFF) / 255.0;
    const double v = s * a + d * (1 - a);
    // Adding 0.5 before the cast rounds to the nearest step. v is at most 1, so the value never
    // exceeds 255 and cannot spill into the next channel.
    out |= static_cast<unsigned>(v * 255 + 0.5) << shift;
  }
  return out;
}

// Fixture that gives a test a 32 x 32 scene, a white textured material and helpers that build
// meshes. The helpers return plain pointers while the fixture keeps the meshes alive, so a test
// can add them to the draw list without owning them.
class DrawTest : public GlTest {
protected:
  // Held by pointer because the scene's drawing resources need the OpenGL context, which exists
  // only once GlTest::SetUp has run.
  std::unique_ptr<OffscreenScene> scene;
  SObject<TextureGx> white;
  SObject<MaterialGx> material;
  // The vector owns what Rect, LitRect and Line create, so the pointers they return stay valid
  // from adding to the list through drawing and reading back.
  std::vector<SObject<MeshGx>> meshes;  // live until the test ends

  void SetUp() override {
    GlTest::SetUp();
    // A fatal assertion leaves only the function it fails in, so without this check the scene
    // would be built even when the base set-up had failed.
    if (HasFatalFailure()) return;
    scene = std::make_unique<OffscreenScene>(32, 32);
    // White texels leave the vertex colour unchanged, which lets the tests compare pixels with the
    // colour they passed in.
    const std::vector<unsigned> pixels(16 * 16, kWhite);
    white.Reset(TextureGx::MakeNew());
    ASSERT_TRUE(white->Create32bitARGB(16, 16, pixels.data()));
    material.Reset(MaterialGx::MakeNew());
    material->texture = white.object;
  }
  void TearDown() override {
    // Everything that holds drawing resources goes before the base class destroys the context. The
    // scene may already be gone when a test has reset it, and resetting an empty unique_ptr does
    // nothing.
    meshes.clear();
    material.Reset();
    white.Reset();
    scene.reset();
    GlTest::TearDown();
  }

  // A flat-coloured rectangle with the white material.
  MeshGx* Rect(float x0, float y0, float x1, float y1, unsigned colour, float z = 0) {
    std::vector<s_GxVert_PosColUV> v;
    AddQuad(v, x0, y0, x1, y1, colour, z);
    MeshGx* mesh = MeshGx::MakeNew();
    // EXPECT is used because the ASSERT macros need a function returning void, and this one
    // returns the mesh.
    EXPECT_TRUE(mesh->SetTriangles(v.data(), static_cast<int>(v.size())));
    mesh->material = material.object;
    meshes.emplace_back(mesh);
    return mesh;
  }
  // A lit 3D rectangle in the plane z, facing +z, with the normal along the light so that
  // channels at 0xFF stay 0xFF.
  MeshGx* LitRect(float x0, float y0, float x1, float y1, float z, unsigned colour) {
    // This is (1, 2, 3) divided by its length, the square root of 14, so it is already a unit
    // vector.
    const float n[3] = {0.26726124f, 0.5345225f, 0.8017837f};
    const s_GxVert_PosNormCol v[4] = {{x0, y0, z, n[0], n[1], n[2], colour},
                                      {x1, y0, z, n[0], n[1], n[2], colour},
                                      {x1, y1, z, n[0], n[1], n[2], colour},
                                      {x0, y1, z, n[0], n[1], n[2], colour}};
    // Two triangles share the diagonal from corner 0 to corner 2, and both run counter-clockwise
    // when seen from +z.
    int indices[6] = {0, 1, 2, 0, 2, 3};
    MeshGx* mesh = MeshGx::MakeNew();
    EXPECT_TRUE(mesh->SetTriangles(v, 4, indices, 6));
    meshes.emplace_back(mesh);
    return mesh;
  }
  // A horizontal line across the target at height y + 0.5.
  MeshGx* Line(float y, unsigned colour, MeshGx* mesh = nullptr) {
    // Pixel centres lie at half units, so y + 0.5 runs the line through the middle of row y
    // instead of along the border between two rows.
    const s_GxVert_PosCol v[2] = {{0, y + 0.5f, 0, colour}, {32, y + 0.5f, 0, colour}};
    // A mesh passed in is already owned by the fixture and only gains edges; adding it to the
    // vector again would give it two owners.
    if (!mesh) {
      mesh = MeshGx::MakeNew();
      meshes.emplace_back(mesh);
    }
    EXPECT_TRUE(mesh->SetEdges(v, 2));
    return mesh;
  }
  // An orthographic camera over the target's pixels (x, y in 0..32), looking down -z from z 10.
  SObject<CameraGx> PixelCamera() {
    SObject<CameraGx> camera(CameraGx::MakeNew());
    // Half extents of 16 around (16, 16) make one world unit one pixel. The eye is at z 10 looking
    // down, so a larger z is nearer to the camera.
    camera->SetOrthoLookAt(Vec3<float>(16, 16, 10), Vec3<float>(16, 16, 0), Vec3<float>(0, 1, 0), 0.1f, 100, 16, 16);
    return camera;
  }
};

TEST_F(DrawTest, FlatColoursLandExactlyOnTheirPixels) {
  const unsigned colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, kWhite, 0xFF123456u, 0xFF000000u};
  for (unsigned colour : colours) {
    SCOPED_TRACE(colour);
    scene->drawer->AddToList(Rect(3, 5, 7, 9, colour), 4);
    scene->Draw();
    const std::vector<unsigned> px = scene->Read();
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // A pixel is covered when its centre is inside, so the upper bounds are excluded: the
        // rectangle from 3 to 7 fills columns 3 to 6.
        const bool inside = x >= 3 && x < 7 && y >= 5 && y < 9;
        // The comparison is exact, and the background must be 0, alpha included. ASSERT stops at
        // the first wrong pixel instead of reporting up to 1024 of them.
        ASSERT_EQ(px[y * 32 + x], inside ? colour : 0u) << x << "," << y;
      }
  }
}

TEST_F(DrawTest, BlendedColoursAreWithinOneStep) {
  struct Case {
    unsigned back, front;
  } cases[] = {
      {0xFF000000u, 0x80FF0000u}, {kWhite, 0x80FF0000u},      {0xFF0000FFu, 0x40FFFF00u},
      {0xFF336699u, 0xC0FFFFFFu}, {0xFF808080u, 0x01000000u}, {0xFF102030u, 0xFFABCDEFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.front);
    scene->drawer->AddToList(Rect(0, 0, 32, 32, c.back), 4);
    scene->drawer->AddToList(Rect(8, 8, 24, 24, c.front), 4);
    scene->Draw();
    // One step of tolerance covers results close to a rounding border: 0x01000000 over grey 128
    // gives 127.498, which a slightly different calculation could round to 128.
    const unsigned want = Blend(c.front, c.back);
    EXPECT_TRUE(ColoursNear(scene->Pixel(16, 16), want, 1)) << std::hex << scene->Pixel(16, 16) << " vs " << want;
    // This pixel lies outside the front rectangle. The backgrounds are opaque, so blending leaves
    // them exactly as given.
    EXPECT_EQ(scene->Pixel(2, 2), c.back);
  }
}

TEST_F(DrawTest, HalfTransparentRedInEveryLayout) {
  const unsigned red = 0x80FF0000u;
  const unsigned want = Blend(red, kWhite);
  // 2D: triangles with texture coordinates, triangles without, and edges.
  std::vector<s_GxVert_PosCol> plain;
  // The vertex type selects the overload without texture coordinates. The mesh still gets the
  // textured material below, and its colour must come out the same.
  AddQuad(plain, 8, 8, 24, 24, red);
  MeshGx* noUV = MeshGx::MakeNew();
  meshes.emplace_back(noUV);
  ASSERT_TRUE(noUV->SetTriangles(plain.data(), static_cast<int>(plain.size())));
  noUV->material = material.object;
  MeshGx* candidates[] = {Rect(8, 8, 24, 24, red), noUV, Line(16, red)};
  for (MeshGx* mesh : candidates) {
    // Drawing empties the list, so the background has to be added again for every candidate.
    scene->drawer->AddToList(Rect(0, 0, 32, 32, kWhite), 4);
    scene->drawer->AddToList(mesh, 4);
    scene->Draw();
    EXPECT_TRUE(ColoursNear(scene->Pixel(16, 16), want, 1)) << std::hex << scene->Pixel(16, 16);
  }
  // 3D: lit triangles over a lit white background.
  SObject<CameraGx> camera = PixelCamera();
  scene->drawer->AddToList(LitRect(0, 0, 32, 32, 0, kWhite), 4);
  scene->drawer->AddToList(LitRect(8, 8, 24, 24, 1, red), 4);
  scene->Draw(camera.object);
  EXPECT_TRUE(ColoursNear(scene->Pixel(16, 16), want, 1)) << std::hex << scene->Pixel(16, 16);
}

// The clip stack: each case runs steps and then checks pixels.
struct ClipStep {
  // Push and PushInt read the step's box and Add reads its colour; Pop and Reset use neither.
  enum Kind { Push, PushInt, Pop, Reset, Add } kind;
  FltBox2 box;
  unsigned colour;
};
struct ClipProbe {
  int x, y;
  unsigned colour;
};
struct ClipCase {
  const char* name;
  std::vector<ClipStep> steps;
  std::vector<ClipProbe> probes;
};

constexpr unsigned kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

TEST_F(DrawTest, ClipStackLimitsWhatIsDrawn) {
  // Filler for the steps that ignore their box.
  const FltBox2 none;
  // Boxes include their lower bounds and exclude their upper ones, so the probes sit on both sides
  // of an edge. (0, 0)-(16, 16) cut with (8, 8)-(32, 32) leaves pixels 8 to 15. In the fractional
  // case the origin 2.9 becomes 2 and the size 3.3 becomes 3, so pixels 2 to 4 are drawn and 5 is
  // not.
  const ClipCase cases[] = {
      {"zero width hides, next unclipped entry draws with the test off",
       {{ClipStep::Push, Box(10, 0, 10, 32), 0}, {ClipStep::Add, none, kRed}, {ClipStep::Pop, none, 0},
        {ClipStep::Add, none, kGreen}},
       {{10, 10, kGreen}, {0, 0, kGreen}, {31, 31, kGreen}}},
      {"zero height hides",
       {{ClipStep::Push, Box(0, 5, 32, 5), 0}, {ClipStep::Add, none, kRed}},
       {{5, 5, 0}, {0, 0, 0}, {20, 4, 0}}},
      {"two entries, two boxes, each clipped to its own",
       {{ClipStep::Push, Box(0, 0, 8, 32), 0}, {ClipStep::Add, none, kRed}, {ClipStep::Pop, none, 0},
        {ClipStep::Push, Box(24, 0, 32, 32), 0}, {ClipStep::Add, none, kBlue}},
       {{0, 10, kRed}, {7, 10, kRed}, {8, 10, 0}, {23, 10, 0}, {24, 10, kBlue}, {31, 31, kBlue}}},
      {"an intersection with the top box",
       {{ClipStep::Push, Box(0, 0, 16, 16), 0}, {ClipStep::PushInt, Box(8, 8, 32, 32), 0},
        {ClipStep::Add, none, kGreen}},
       {{8, 8, kGreen}, {15, 15, kGreen}, {7, 8, 0}, {16, 15, 0}, {20, 20, 0}}},
      {"an intersection that does not overlap hides everything under it",
       {{ClipStep::Push, Box(0, 0, 8, 8), 0}, {ClipStep::PushInt, Box(16, 16, 32, 32), 0},
        {ClipStep::Add, none, kGreen}, {ClipStep::Add, none, kRed}},
       {{4, 4, 0}, {20, 20, 0}, {10, 10, 0}}},
      {"an intersection with an empty stack is the box itself",
       {{ClipStep::PushInt, Box(4, 4, 12, 12), 0}, {ClipStep::Add, none, kBlue}},
       {{4, 4, kBlue}, {11, 11, kBlue}, {12, 12, 0}, {3, 3, 0}}},
      {"popping returns to the box below",
       {{ClipStep::Push, Box(0, 0, 16, 32), 0}, {ClipStep::Push, Box(0, 0, 4, 4), 0},
        {ClipStep::Pop, none, 0}, {ClipStep::Add, none, kRed}},
       {{10, 20, kRed}, {16, 20, 0}}},
      {"reset leaves no box; popping an empty stack is harmless",
       {{ClipStep::Push, Box(0, 0, 4, 4), 0}, {ClipStep::Push, Box(0, 0, 2, 2), 0},
        {ClipStep::Reset, none, 0}, {ClipStep::Pop, none, 0}, {ClipStep::Add, none, kGreen}},
       {{31, 31, kGreen}, {0, 0, kGreen}}},
      {"fractional boxes are truncated",
       {{ClipStep::Push, Box(2.9f, 2.9f, 6.2f, 6.2f), 0}, {ClipStep::Add, none, kRed}},
       {{2, 2, kRed}, {4, 4, kRed}, {1, 2, 0}, {5, 5, 0}}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    DrawGx& d = *scene->drawer;
    for (const ClipStep& s : c.steps) {
      switch (s.kind) {
        case ClipStep::Push: d.PushScissor(s.box); break;
        case ClipStep::PushInt: d.PushIntScissor(s.box); break;
        case ClipStep::Pop: d.PopScissor(); break;
        case ClipStep::Reset: d.ResetScissor(); break;
        // The rectangle covers the whole target, so only the clip box can limit what appears.
        case ClipStep::Add: d.AddToList(Rect(0, 0, 32, 32, s.colour), 4); break;
      }
    }
    // Several cases leave boxes on the stack, which would carry over into the next case. Entries
    // already in the list keep the box they were added with, so this does not unclip them.
    d.ResetScissor();
    scene->Draw();
    const std::vector<unsigned> px = scene->Read();
    for (const ClipProbe& p : c.probes) EXPECT_EQ(px[p.y * 32 + p.x], p.colour) << p.x << "," << p.y;
  }
}

TEST_F(DrawTest, EntriesKeepTheClipBoxAndDepthFlagOfTheirAdding) {
  // The cast reaches the render list, which the test inspects directly instead of drawing.
  GlDrawGx& d = static_cast<GlDrawGx&>(*scene->drawer);
  MeshGx* mesh = Rect(0, 0, 1, 1, kRed);
  d.AddToList(mesh, 1);
  d.EnableDepthTest(true);
  d.PushScissor(Box(1, 2, 3, 4));
  Mat4<float> world;
  // Element 12 is the x translation, used here as a mark to tell the second entry's matrix from
  // the first's.
  world.m[12] = 5;
  d.AddToList(mesh, world, 1);
  // Both states are put back before the checks, so an entry that looked them up late instead of
  // copying them would fail.
  d.PopScissor();
  d.EnableDepthTest(false);
  MeshGx* empty = MeshGx::MakeNew();
  meshes.emplace_back(empty);
  d.AddToList(empty, 1);    // nothing to draw: ignored
  d.AddToList(nullptr, 1);  // ignored
  // A fatal check, because the lines below index entries 0 and 1.
  ASSERT_EQ(d.renderList.count, 2);
  EXPECT_FALSE(d.renderList[0]->hasClip);
  EXPECT_FALSE(d.renderList[0]->depthTest);
  EXPECT_EQ(d.renderList[0]->world.m[12], 0);
  EXPECT_TRUE(d.renderList[1]->hasClip);
  EXPECT_TRUE(d.renderList[1]->clip.valid);
  EXPECT_EQ(d.renderList[1]->clip.maxY, 4);
  EXPECT_TRUE(d.renderList[1]->depthTest);
  EXPECT_EQ(d.renderList[1]->world.m[12], 5);
  d.ResetList();
  EXPECT_EQ(d.renderList.count, 0);
}

TEST_F(DrawTest, AnEntryAddedWithTheDepthFlagIsDepthTested) {
  SObject<CameraGx> camera = PixelCamera();
  DrawGx& d = *scene->drawer;
  d.EnableDepthTest(true);
  d.AddToList(LitRect(0, 0, 32, 32, 1, kRed), 4);  // near, writes depth
  d.EnableDepthTest(false);
  d.AddToList(LitRect(0, 0, 16, 32, -1, kGreen), 4);  // far but untested: over the red
  d.EnableDepthTest(true);
  // Blue lies behind the depth that red wrote over the whole target, so it must show on neither
  // half, not even where the untested green has replaced the red colour.
  d.AddToList(LitRect(0, 0, 32, 32, -1, kBlue), 4);  // far and tested: hidden
  d.EnableDepthTest(false);
  scene->Draw(camera.object);
  EXPECT_EQ(scene->Pixel(8, 16), kGreen);
  EXPECT_EQ(scene->Pixel(24, 16), kRed);
}

TEST_F(DrawTest, RenderModeChoosesTrianglesEdgesOrBoth) {
  SObject<CameraGx> camera = PixelCamera();
  // One mesh with lit triangles over the left half and an edge across at y 20.
  MeshGx* mesh = LitRect(0, 0, 16, 32, 0, kRed);
  // The edge runs through the centre of row 20 at z 1, in front of the triangles at z 0, and
  // continues past them into the right half.
  const s_GxVert_PosCol edge[2] = {{0, 20.5f, 1, kGreen}, {32, 20.5f, 1, kGreen}};
  ASSERT_TRUE(mesh->SetEdges(edge, 2));
  struct Case {
    s32 mode;
    // The probes are a pixel with triangles only, one where the edge crosses them and one where
    // the edge is alone. Mode 0 shows triangles, 1 edges, 2 both, and 3 neither.
    unsigned triangle, edgeOverTriangle, edgeAlone;
  } cases[] = {{0, kRed, kRed, 0}, {1, 0, kGreen, kGreen}, {2, kRed, kGreen, kGreen}, {3, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    scene->drawer->renderMode = c.mode;
    scene->drawer->AddToList(mesh, 1);
    scene->Draw(camera.object);
    EXPECT_EQ(scene->Pixel(8, 5), c.triangle);
    EXPECT_EQ(scene->Pixel(8, 20), c.edgeOverTriangle);
    EXPECT_EQ(scene->Pixel(24, 20), c.edgeAlone);
  }
}

TEST_F(DrawTest, WorldMatrixMovesA3DEntry) {
  SObject<CameraGx> camera = PixelCamera();
  Mat4<float> world;
  world.m[12] = 16;  // 16 pixels to the right
  // Columns 0 to 7 move to 16 to 23, so the pixel at x 20 shows what was at x 4, and the old place
  // must stay empty.
  scene->drawer->AddToList(LitRect(0, 0, 8, 8, 0, kBlue), world, 1);
  scene->Draw(camera.object);
  EXPECT_EQ(scene->Pixel(4, 4), 0u);
  EXPECT_EQ(scene->Pixel(20, 4), kBlue);
}

TEST_F(DrawTest, In2DEachEntryDrawsItsTrianglesThenItsEdges) {
  MeshGx* first = Rect(0, 0, 32, 16, kRed);
  Line(8, kGreen, first);  // the entry's edge lies over its own triangles
  MeshGx* second = Rect(0, 0, 16, 32, kBlue);  // the next entry covers both on the left
  scene->drawer->AddToList(first, 2);
  scene->drawer->AddToList(second, 2);
  scene->drawer->AddToList(Line(24, kGreen), 2);  // edges only, over the blue
  scene->Draw();
  EXPECT_EQ(scene->Pixel(24, 4), kRed);
  EXPECT_EQ(scene->Pixel(24, 8), kGreen);
  // This pixel is covered by the first entry's triangles, its edge and then the second entry. If
  // edges were drawn in a pass after all the triangles, it would be green.
  EXPECT_EQ(scene->Pixel(8, 8), kBlue);
  EXPECT_EQ(scene->Pixel(8, 24), kGreen);
  // Right of the blue and above the red, nothing covers this pixel.
  EXPECT_EQ(scene->Pixel(24, 28), 0u);
}

TEST_F(DrawTest, AnEmptyListDrawsNothingButStillClears) {
  scene->drawer->AddToList(Rect(0, 0, 32, 32, kRed), 1);
  scene->Draw();
  ASSERT_EQ(scene->Pixel(5, 5), kRed);
  // The previous call emptied the list, so this one has only the clear left to do; skipping it
  // would leave the red in place.
  scene->Draw();
  for (unsigned p : scene->Read()) ASSERT_EQ(p, 0u);
}

TEST_F(DrawTest, TargetsFallBackToTheDefaultThenToTheWindow) {
  GlDrawGx& d = static_cast<GlDrawGx&>(*scene->drawer);
  // An empty reference asks for the default target, which is the scene's own.
  d.SetTarget(SSlave<RenderTargetGx>());
  EXPECT_EQ(d.currentTarget.Get(), scene->target.object);

  SObject<RenderTargetGx> other(RenderTargetGx::MakeNew());
  ASSERT_TRUE(other->Init(8, 8, false));
  d.SetTarget(SSlave<RenderTargetGx>(other.object));
  EXPECT_EQ(d.currentTarget.Get(), other.object);

  d.SetDefaultTarget(SSlave<RenderTargetGx>());
  // With the default removed as well, setting an empty target leaves only the window, whose
  // framebuffer is number 0 in OpenGL.
  d.SetTarget(SSlave<RenderTargetGx>());
  EXPECT_EQ(d.currentTarget.Get(), nullptr);
  // Starting from -1 keeps a query that writes nothing from passing as 0.
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(DrawTest, ClearingTheWindowGivesTransparentBlackNotTheConstructionColour) {
  DrawGx& d = *scene->drawer;
  d.SetDefaultTarget(SSlave<RenderTargetGx>());
  d.SetTarget(SSlave<RenderTargetGx>());
  // The clear colour is context state that outlives the constructor. Clearing with it would leave
  // a blue of about 0.1 x 255 = 25, which the masked comparison below would catch.
  GLfloat construction[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, construction);
  EXPECT_FLOAT_EQ(construction[2], 0.1f);  // the drawer's own clear colour
  d.ClearTarget(true, true, false);
  // Nonzero start values make a read that leaves the buffer untouched fail the check.
  unsigned px[4] = {1, 1, 1, 1};
  ASSERT_TRUE(d.ReadPixels(10, 10, 2, 2, px, ColorChannels_BGRA));
  for (unsigned p : px) EXPECT_EQ(p & 0x00FFFFFFu, 0u) << std::hex << p;  // the window may lack alpha
}

TEST_F(DrawTest, ReadPixelsRefusesWhatCannotBeRead) {
  unsigned px = 0;
  EXPECT_FALSE(scene->drawer->ReadPixels(0, 0, 1, 1, nullptr, ColorChannels_BGRA));
  EXPECT_FALSE(scene->drawer->ReadPixels(0, 0, -1, 1, &px, ColorChannels_BGRA));
  // An empty rectangle counts as success, unlike a null buffer or a negative size.
  EXPECT_TRUE(scene->drawer->ReadPixels(0, 0, 0, 0, &px, ColorChannels_BGRA));
}

TEST_F(DrawTest, ShaderFailuresAreLoggedAndGiveNothing) {
  GlDrawGx& d = static_cast<GlDrawGx&>(*scene->drawer);
  // OpenGL uses 0 for no program, so a nonzero name means the drawer's own program was made.
  EXPECT_NE(d.litProgram, 0u);
  EXPECT_NE(d.program3D, 0u);
  EXPECT_NE(d.texProgram, 0u);
  EXPECT_NE(d.colProgram, 0u);

  EXPECT_EQ(d.CompileShader("#version 330 core\nvoid main() { nonsense; }\n", GL_VERTEX_SHADER), 0u);
  std::string log = ReadLog();
  const std::string compile = "GlError, cannot compile shader: \n";
  // Only the start is compared, because the text after it comes from the driver and differs
  // between systems.
  ASSERT_EQ(log.compare(0, compile.size(), compile), 0) << log;
  EXPECT_GT(log.size(), compile.size() + 1);  // the compiler's own text follows on a line
  EXPECT_EQ(log.back(), '\n');

  // The stages compile alone but disagree on the type of what they pass.
  const GLuint vertex = d.CompileShader(
      "#version 330 core\nout vec3 v;\nvoid main() { v = vec3(1.0); gl_Position = vec4(0.0); }\n", GL_VERTEX_SHADER);
  const GLuint fragment =
      d.CompileShader("#version 330 core\nin vec4 v;\nout vec4 c;\nvoid main() { c = v; }\n", GL_FRAGMENT_SHADER);
  ASSERT_NE(vertex, 0u);
  ASSERT_NE(fragment, 0u);
  EXPECT_EQ(d.LinkProgram(vertex, fragment), 0u);
  d.DeleteShader(vertex);
  d.DeleteShader(fragment);
  log = ReadLog();
  // The leading line break requires the link message to start on a new line after the earlier
  // compile error, so the log is appended to and not replaced.
  EXPECT_NE(log.find("\nGlError, cannot link shader: \n"), std::string::npos) << log;
}

TEST_F(DrawTest, GlErrorsAreLoggedByName) {
  struct Case {
    // Lambdas without captures convert to plain function pointers, so each case can carry the call
    // that causes its error.
    void (*provoke)();
    GLenum error;
    const char* line;
  } cases[] = {
      {[] { glEnable(0x7FFF); }, GL_INVALID_ENUM, "GlError: GL_INVALID_ENUM\n"},
      {[] { glLineWidth(-1); }, GL_INVALID_VALUE, "GlError: GL_INVALID_VALUE\n"},
      {[] { glBindVertexArray(987654); }, GL_INVALID_OPERATION, "GlError: GL_INVALID_OPERATION\n"},
      {[] {
         GLuint fb = 0;
         glGenFramebuffers(1, &fb);
         // The incomplete framebuffer makes the clear fail. The binding then returns to 0 so that
         // the context is left usable.
         glBindFramebuffer(GL_FRAMEBUFFER, fb);  // no attachment: incomplete
         glClear(GL_COLOR_BUFFER_BIT);
         glBindFramebuffer(GL_FRAMEBUFFER, 0);
         glDeleteFramebuffers(1, &fb);
       },
       GL_INVALID_FRAMEBUFFER_OPERATION, "GlError: GL_INVALID_FRAMEBUFFER_OPERATION\n"},
  };
  // OpenGL keeps an error until it is read, so one left over from the set-up would be taken for
  // the first case's error.
  EXPECT_EQ(GLCheckErrors(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(ReadLog(), "");
  std::string expected;
  for (const Case& c : cases) {
    c.provoke();
    EXPECT_EQ(GLCheckErrors(), c.error);
    // The log grows from case to case; comparing it whole shows that each error adds exactly one
    // line.
    expected += c.line;
    EXPECT_EQ(ReadLog(), expected);
  }
}

TEST_F(DrawTest, ResourcesAreSelfMastered) {
  // This mesh stays out of the fixture's vector because the test deletes it itself, and the vector
  // would delete it a second time.
  MeshGx* mesh = MeshGx::MakeNew();
  SSlave<MeshGx> watch(mesh);
  SSlave<DrawGx> drawer(scene->drawer.object);
  EXPECT_TRUE(mesh->IsThisSM());
  EXPECT_EQ(watch.Get(), mesh);
  EXPECT_EQ(drawer.Get(), scene->drawer.object);
  delete mesh;
  EXPECT_EQ(watch.Get(), nullptr);
  // Destroying the scene destroys its drawer, and the watching reference must turn null just as
  // the mesh's did.
  scene.reset();
  EXPECT_EQ(drawer.Get(), nullptr);
}

}  // namespace
