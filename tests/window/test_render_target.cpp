// Render targets: buffers, resizing, clearing, and their picture used as a texture.
#include <gtest/gtest.h>

#include <vector>

#include "k_Shared_Class/system/WndGx/Draw/MaterialGx.h"
#include "k_Shared_Class/system/WndGx/Draw/MeshGx.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlRenderTargetGx.h"
#include "k_Shared_Class/system/WndGx/Draw/RenderTargetGx.h"
#include "tests/window/gl_test_context.h"

namespace {

using RenderTargetTest = GlTest;

// Words are 0xAARRGGBB, which matches BGRA bytes in memory on a little-endian machine.
constexpr unsigned kRed = 0xFFFF0000u, kWhite = 0xFFFFFFFFu;

// The cast is unchecked: it holds as long as MakeNew returns the OpenGL kind of target.
GlRenderTargetGx& Gl(SObject<RenderTargetGx>& t) { return static_cast<GlRenderTargetGx&>(*t); }

// Init works once per target. The test runs with and without a depth buffer, and a second call
// must return false and leave names and size as they were.
TEST_F(RenderTargetTest, InitMakesTheBuffersOnce) {
  struct Case {
    bool depth;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
    EXPECT_FALSE(target->IsInitialized());
    // A size of -1 marks a target that has no buffers yet.
    EXPECT_EQ(target->width, -1);
    ASSERT_TRUE(target->Init(12, 7, c.depth));
    GlRenderTargetGx& gl = Gl(target);
    EXPECT_TRUE(target->IsInitialized());
    EXPECT_EQ(target->width, 12);
    EXPECT_EQ(target->height, 7);
    EXPECT_NE(gl.framebuffer, 0u);
    // The depth buffer exists exactly when it was asked for; its name is 0 otherwise.
    EXPECT_EQ(gl.depthBuffer != 0, c.depth);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), gl.framebuffer);  // stays bound
    // The texture object shows the colour texture.
    ASSERT_NE(target->GetTexture(), nullptr);
    // The texture object holds the same GL name as the target, not a copy of the picture.
    EXPECT_EQ(static_cast<const GlTextureGx*>(target->GetTexture())->name, gl.colorTexture);
    EXPECT_EQ(target->GetTexture()->Width(), 12);
    EXPECT_EQ(target->GetTextureM()->Height(), 7);
    // A second Init changes nothing.
    const GLuint fb = gl.framebuffer, colour = gl.colorTexture;
    EXPECT_FALSE(target->Init(30, 30, c.depth));
    EXPECT_EQ(gl.framebuffer, fb);
    EXPECT_EQ(gl.colorTexture, colour);
    EXPECT_EQ(target->width, 12);
  }
}

TEST_F(RenderTargetTest, AnIncompleteTargetLeavesNothing) {
  SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
  // Attachments of size 0 x 0 make a framebuffer incomplete, so Init has to undo whatever it made
  // and return false.
  EXPECT_FALSE(target->Init(0, 0, true));
  EXPECT_FALSE(target->IsInitialized());
  EXPECT_EQ(target->width, -1);
  EXPECT_EQ(target->height, -1);
  EXPECT_EQ(Gl(target).framebuffer, 0u);
  EXPECT_EQ(Gl(target).colorTexture, 0u);
  EXPECT_EQ(Gl(target).depthBuffer, 0u);
  // GetTexture still returns an object after the failure, one of width 0, so callers cannot tell
  // from the pointer whether a picture exists.
  EXPECT_EQ(target->GetTexture()->Width(), 0);
  EXPECT_FALSE(target->Resize(4, 4));  // nothing to resize
  EXPECT_TRUE(target->Init(4, 4, true));  // and it can still be made
}

// A change of size replaces the attachments but keeps the framebuffer name. The texture object
// must then report the new name and size.
TEST_F(RenderTargetTest, ResizeRemakesTheBuffersAndTheTextureObjectFollows) {
  SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
  ASSERT_TRUE(target->Init(8, 8, true));
  GlRenderTargetGx& gl = Gl(target);
  // The old names are kept for comparison, as Resize overwrites the fields.
  const GLuint fb = gl.framebuffer, colour = gl.colorTexture, depth = gl.depthBuffer;
  EXPECT_TRUE(target->Resize(8, 8));  // the same size: nothing new
  EXPECT_EQ(gl.colorTexture, colour);
  EXPECT_EQ(gl.depthBuffer, depth);

  ASSERT_TRUE(target->Resize(20, 10));
  EXPECT_EQ(gl.framebuffer, fb);
  EXPECT_EQ(target->width, 20);
  EXPECT_EQ(target->height, 10);
  EXPECT_NE(gl.depthBuffer, 0u);
  const GlTextureGx* texture = static_cast<const GlTextureGx*>(target->GetTexture());
  EXPECT_EQ(texture->name, gl.colorTexture);
  EXPECT_EQ(texture->Width(), 20);
  EXPECT_EQ(texture->Height(), 10);
  EXPECT_NE(gl.colorTexture, colour);
  EXPECT_FALSE(glIsTexture(colour));  // the old picture went with its one owner

  // The resized target draws at its new size.
  OffscreenScene scene(1, 1);
  // The resized target takes the place of the scene's own 1 x 1 target.
  scene.drawer->SetDefaultTarget(SSlave<RenderTargetGx>(target.object));
  // The scene was made 1 x 1, so the viewport is set by hand to the target's 20 x 10.
  scene.viewport->x1 = 20;
  scene.viewport->y1 = 10;
  SObject<TextureGx> white(TextureGx::MakeNew());
  const unsigned w = kWhite;
  ASSERT_TRUE(white->Create32bitARGB(1, 1, &w));
  SObject<MaterialGx> material(MaterialGx::MakeNew());
  // The white texel leaves the quad's own red unchanged.
  material->texture = white.object;
  std::vector<s_GxVert_PosColUV> v;
  AddQuad(v, 0, 0, 20, 10, kRed);
  SObject<MeshGx> mesh(MeshGx::MakeNew());
  ASSERT_TRUE(mesh->SetTriangles(v.data(), static_cast<int>(v.size())));
  mesh->material = material.object;
  scene.drawer->AddToList(mesh.object, 1);
  scene.Draw();
  unsigned corner = 0;
  target->UseAsTarget();
  // Pixel (19, 9) is the last column and row of 20 x 10 and lies outside the earlier 8 x 8, so red
  // here proves that the whole new area is drawn.
  ASSERT_TRUE(scene.drawer->ReadPixels(19, 9, 1, 1, &corner, ColorChannels_BGRA));
  EXPECT_EQ(corner, kRed);
}

// Two passes: the first draws into the small target, the second draws a quad in the scene with
// that target's colour texture on it.
TEST_F(RenderTargetTest, ATargetsPictureIsATextureForOtherMeshes) {
  // Draw red into a small target, then show its picture through a material in a scene.
  SObject<RenderTargetGx> picture(RenderTargetGx::MakeNew());
  ASSERT_TRUE(picture->Init(4, 4, false));
  OffscreenScene scene(4, 4);
  SObject<TextureGx> white(TextureGx::MakeNew());
  const unsigned w = kWhite;
  ASSERT_TRUE(white->Create32bitARGB(1, 1, &w));
  SObject<MaterialGx> flat(MaterialGx::MakeNew());
  flat->texture = white.object;
  std::vector<s_GxVert_PosColUV> v;
  AddQuad(v, 0, 0, 4, 4, kRed);
  SObject<MeshGx> redQuad(MeshGx::MakeNew());
  ASSERT_TRUE(redQuad->SetTriangles(v.data(), static_cast<int>(v.size())));
  redQuad->material = flat.object;
  // From here the drawer draws into the small target and not into the scene.
  scene.drawer->SetTarget(SSlave<RenderTargetGx>(picture.object));
  scene.drawer->ClearTarget(true, true, false);
  scene.drawer->AddToList(redQuad.object, 1);
  scene.drawer->DrawToScreen(*scene.viewport, nullptr);
  // Without this the red quad, which covers all 4 x 4 pixels, would be drawn again in the second
  // pass and hide the empty right half.
  scene.drawer->ResetList();

  SObject<MaterialGx> shown(MaterialGx::MakeNew());
  shown->texture = picture->GetTextureM();
  // The same vector is reused, so the red quad's vertices have to go first.
  v.clear();
  AddQuad(v, 0, 0, 2, 4, kWhite);  // the left half shows the picture
  SObject<MeshGx> image(MeshGx::MakeNew());
  ASSERT_TRUE(image->SetTriangles(v.data(), static_cast<int>(v.size())));
  image->material = shown.object;
  scene.drawer->AddToList(image.object, 1);
  scene.Draw();
  // White vertices over the red picture give red. This pixel lies in the left half, x from 0 to 2.
  EXPECT_EQ(scene.Pixel(0, 0), kRed);
  // Column 3 is outside the quad, so the pixel keeps the cleared value 0.
  EXPECT_EQ(scene.Pixel(3, 3), 0u);
}

TEST_F(RenderTargetTest, ClearGivesTransparentBlackAndDepthOne) {
  SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
  ASSERT_TRUE(target->Init(2, 2, true));
  // The clear values are set to the opposite of what is expected, and the buffers are filled with
  // them. Clear therefore has to set its own values; reusing the current ones would leave white
  // and depth 0.
  glClearColor(1, 1, 1, 1);
  glClearDepth(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  target->Clear();
  // Both arrays start with values that differ from the expected ones, so a read that writes
  // nothing cannot pass.
  unsigned px[4] = {1, 1, 1, 1};
  float depth[4] = {};
  glReadPixels(0, 0, 2, 2, GL_BGRA, GL_UNSIGNED_BYTE, px);
  glReadPixels(0, 0, 2, 2, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(px[i], 0u);
    EXPECT_FLOAT_EQ(depth[i], 1.0f);
  }
}

TEST_F(RenderTargetTest, UseAsColorTextureSelectsUnitsZeroToSeven) {
  SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
  ASSERT_TRUE(target->Init(2, 2, false));
  struct Case {
    int unit;
    // Units 0 to 7 are selected as given. The out-of-range 8 and -1 end on unit 0, and the texture
    // is still bound there.
    GLenum active;
  } cases[] = {{3, GL_TEXTURE3}, {7, GL_TEXTURE7}, {0, GL_TEXTURE0}, {8, GL_TEXTURE0}, {-1, GL_TEXTURE0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    // Unit 0 starts with nothing bound, so a binding left by an earlier case cannot pass for a new
    // one.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    target->UseAsColorTexture(c.unit);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // GL answers this query for the active unit, so it checks the unit that was just selected.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLenum>(active), c.active);
    EXPECT_EQ(static_cast<GLuint>(bound), Gl(target).colorTexture);
  }
}

TEST_F(RenderTargetTest, DestroyingATargetDeletesEveryName) {
  // The names outlive the target, whose block ends before GL is asked about them.
  GLuint fb = 0, colour = 0, depth = 0;
  {
    SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
    ASSERT_TRUE(target->Init(4, 4, true));
    fb = Gl(target).framebuffer;
    colour = Gl(target).colorTexture;
    depth = Gl(target).depthBuffer;
  }
  EXPECT_FALSE(glIsFramebuffer(fb));
  EXPECT_FALSE(glIsTexture(colour));
  EXPECT_FALSE(glIsRenderbuffer(depth));
}

}  // namespace
