// Textures and materials: ARGB uploads, PNG files (made with lodepng at run time), refusals
// of bad files, and textured drawing read back from a render target.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <string>
#include <vector>

#include "k_Shared_Class/system/WndGx/Draw/Coverage.h"
#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/MaterialGx.h"
#include "k_Shared_Class/system/WndGx/Draw/MeshGx.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlTextureGx.h"
#include "k_Shared_Class/system/WndGx/Draw/TextureGx.h"
#include "tests/window/gl_test_context.h"
#include "tests/support/test_files.h"

namespace {

// Each byte becomes one wide character, which is right for ASCII paths but not for multi-byte
// characters.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Writes a PNG of w x h words 0xAARRGGBB given top row first.
bool WritePng(const std::string& path, unsigned w, unsigned h, const std::vector<unsigned>& topDown) {
  // The encoder expects the bytes R, G, B, A in that order, so each word is taken apart:
  // 0x80112233 becomes 11 22 33 80.
  std::vector<unsigned char> rgba;
  for (unsigned c : topDown) {
    rgba.push_back(static_cast<unsigned char>(c >> 16));
    rgba.push_back(static_cast<unsigned char>(c >> 8));
    rgba.push_back(static_cast<unsigned char>(c));
    rgba.push_back(static_cast<unsigned char>(c >> 24));
  }
  // lodepng returns 0 for success and an error number otherwise.
  return lodepng_encode32_file(path.c_str(), rgba.data(), w, h) == 0;
}

using test_support::WriteFile;

// Adds a way to compare textures by what they draw: a texture goes onto one quad as large as the
// scene, and the pixels come back with the bottom row first.
class TextureTest : public GlTest {
protected:
  // Draws the texture over the whole w x h scene (texture coordinates 0 to 1) and reads it.
  std::vector<unsigned> Show(TextureGx* texture, OffscreenScene& scene) {
    SObject<MaterialGx> material(MaterialGx::MakeNew());
    material->texture = texture;
    std::vector<s_GxVert_PosColUV> v;
    // White vertices leave the texture's own colours unchanged.
    AddQuad(v, 0, 0, static_cast<float>(scene.w), static_cast<float>(scene.h), 0xFFFFFFFFu);
    SObject<MeshGx> mesh(MeshGx::MakeNew());
    // EXPECT is needed here, since a failing ASSERT returns without a value and this method
    // returns one.
    EXPECT_TRUE(mesh->SetTriangles(v.data(), static_cast<int>(v.size())));
    mesh->material = material.object;
    scene.drawer->AddToList(mesh.object, 1);
    scene.Draw();
    return scene.Read();
  }
};

constexpr unsigned kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

TEST_F(TextureTest, RowZeroOfTheWordsIsTheBottomRow) {
  // 3 x 2 words, bottom row first.
  const unsigned words[6] = {kRed, kGreen, kBlue, kWhite, 0x80112233u, 0xFF000000u};
  SObject<TextureGx> texture(TextureGx::MakeNew());
  ASSERT_TRUE(texture->Create32bitARGB(3, 2, words));
  EXPECT_EQ(texture->Width(), 3);
  EXPECT_EQ(texture->Height(), 2);
  // The scene has the texture's size, so each texel lands on one pixel.
  OffscreenScene scene(3, 2);
  const std::vector<unsigned> px = Show(texture.object, scene);
  EXPECT_EQ(px[0], kRed);
  EXPECT_EQ(px[1], kGreen);
  EXPECT_EQ(px[2], kBlue);
  EXPECT_EQ(px[3], kWhite);
  // Index 5 is row 1, column 2: 1 * 3 + 2.
  EXPECT_EQ(px[5], 0xFF000000u);
}

TEST_F(TextureTest, APngShowsUprightWithItsTopLeftAtTheTopLeft) {
  // Top row red, green; bottom row blue, white.
  const std::string path = File("picture.png");
  ASSERT_TRUE(WritePng(path, 2, 2, {kRed, kGreen, kBlue, kWhite}));
  SObject<TextureGx> texture(TextureGx::MakeNew());
  // The file stores its top row first, while Create32bitARGB takes the bottom row first, so
  // loading has to swap the row order.
  ASSERT_TRUE(texture->CreateFromFile(Wide(path).c_str()));
  EXPECT_EQ(texture->Width(), 2);
  EXPECT_EQ(texture->Height(), 2);
  OffscreenScene scene(2, 2);
  const std::vector<unsigned> px = Show(texture.object, scene);  // row 0 at the bottom
  EXPECT_EQ(px[2], kRed);    // top left: texture coordinate (0, 1)
  EXPECT_EQ(px[3], kGreen);  // top right
  EXPECT_EQ(px[0], kBlue);   // bottom left
  EXPECT_EQ(px[1], kWhite);
}

// A file must be accepted before anything of the texture is replaced. After each refusal the GL
// name and size are compared, and at the end the old picture is drawn.
TEST_F(TextureTest, BadFilesAreRefusedAndTheEarlierPictureStays) {
  std::vector<unsigned char> good;
  {
    const unsigned char rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
    unsigned char* out = nullptr;
    size_t size = 0;
    ASSERT_EQ(lodepng_encode32(&out, &size, rgba, 2, 2), 0u);
    good.assign(out, out + size);
    // lodepng allocates the output with malloc by default, so the caller frees it once the bytes
    // are copied.
    free(out);
  }
  const std::string goodBytes(good.begin(), good.end());
  WriteFile(File("empty.png"), "");
  WriteFile(File("text.png"), "this is not a picture");
  WriteFile(File("truncated.png"), goodBytes.substr(0, goodBytes.size() / 2));
  // The PNG signature takes 8 bytes and the header chunk 25, so 40 bytes hold a complete header
  // with the size and stop 7 bytes into the next chunk.
  WriteFile(File("header_only.png"), goodBytes.substr(0, 40));
  // These two are valid pictures, one pixel over the limit on a single side, so each side has to
  // be checked on its own.
  ASSERT_TRUE(WritePng(File("wide.png"), GlTextureGx::kMaxFileSide + 1, 1,
                       std::vector<unsigned>(GlTextureGx::kMaxFileSide + 1, kRed)));
  ASSERT_TRUE(WritePng(File("tall.png"), 1, GlTextureGx::kMaxFileSide + 1,
                       std::vector<unsigned>(GlTextureGx::kMaxFileSide + 1, kRed)));
  // The first name is never written, which covers a file that does not exist.
  const char* names[] = {"missing.png", "empty.png", "text.png", "truncated.png", "header_only.png",
                         "wide.png",    "tall.png",  ""};

  SObject<TextureGx> owner(TextureGx::MakeNew());
  GlTextureGx& texture = static_cast<GlTextureGx&>(*owner);
  const unsigned earlier[4] = {kGreen, kGreen, kGreen, kGreen};
  ASSERT_TRUE(texture.Create32bitARGB(2, 2, earlier));
  const GLuint name = texture.name;
  for (const char* n : names) {
    SCOPED_TRACE(n);
    const std::string path = *n ? File(n) : folder;  // "" stands for the folder itself
    EXPECT_FALSE(texture.CreateFromFile(Wide(path).c_str()));
    EXPECT_EQ(texture.name, name);
    EXPECT_EQ(texture.Width(), 2);
    EXPECT_EQ(texture.Height(), 2);
  }
  EXPECT_FALSE(texture.CreateFromFile(nullptr));
  OffscreenScene scene(2, 2);
  // Drawing proves that the contents survived too, not just the name and the size.
  EXPECT_EQ(Show(&texture, scene)[0], kGreen);
  EXPECT_TRUE(glIsTexture(name));
}

TEST_F(TextureTest, AnUploadTheContextRefusesIsReportedAndChangesNothing) {
  SObject<TextureGx> owner(TextureGx::MakeNew());
  GlTextureGx& texture = static_cast<GlTextureGx&>(*owner);
  const unsigned one = kBlue;
  ASSERT_TRUE(texture.Create32bitARGB(1, 1, &one));
  const GLuint name = texture.name;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // One more than the largest side GL allows. The null pointer supplies no words, so it is the
  // width that GL objects to.
  EXPECT_FALSE(texture.Create32bitARGB(static_cast<unsigned>(maxSize) + 1, 1, nullptr));
  // The texture keeps its earlier name and size, so a failed upload must not release the old one.
  EXPECT_EQ(texture.name, name);
  EXPECT_EQ(texture.Width(), 1);
  // The GL error has to reach the log as well as the return value.
  EXPECT_NE(ReadLog().find("GlError: GL_INVALID_VALUE\n"), std::string::npos) << ReadLog();
}

// Each upload makes a new GL texture and deletes the one it replaces; Destroy deletes the last one
// and sets name and size to 0.
TEST_F(TextureTest, ReplacingAndDestroyingReleaseTheTexture) {
  SObject<TextureGx> owner(TextureGx::MakeNew());
  GlTextureGx& texture = static_cast<GlTextureGx&>(*owner);
  const unsigned one = kRed;
  ASSERT_TRUE(texture.Create32bitARGB(1, 1, &one));
  // The name is copied because the next upload overwrites the field.
  const GLuint first = texture.name;
  ASSERT_TRUE(texture.Create32bitARGB(1, 1, &one));
  EXPECT_NE(texture.name, first);
  EXPECT_FALSE(glIsTexture(first));
  const GLuint second = texture.name;
  texture.Destroy();
  EXPECT_EQ(texture.name, 0u);
  EXPECT_EQ(texture.Width(), 0);
  EXPECT_EQ(texture.Height(), 0);
  EXPECT_FALSE(glIsTexture(second));
  texture.Destroy();  // a second time does nothing
}

TEST_F(TextureTest, WithoutATextureTheBoundOneStays) {
  // A mesh whose material has no texture draws with whatever texture unit 0 holds.
  SObject<TextureGx> blue(TextureGx::MakeNew());
  const unsigned b = kBlue;
  ASSERT_TRUE(blue->Create32bitARGB(1, 1, &b));
  OffscreenScene scene(2, 2);
  SObject<MaterialGx> bare(MaterialGx::MakeNew());
  std::vector<s_GxVert_PosColUV> v;
  AddQuad(v, 0, 0, 2, 2, kWhite);
  SObject<MeshGx> mesh(MeshGx::MakeNew());
  ASSERT_TRUE(mesh->SetTriangles(v.data(), static_cast<int>(v.size())));
  mesh->material = bare.object;
  // Bind acts on the active unit, so unit 0 is selected first. Both come after the scene and mesh
  // are made, so that none of that work can change the binding.
  glActiveTexture(GL_TEXTURE0);
  static_cast<GlTextureGx&>(*blue).Bind();
  scene.drawer->AddToList(mesh.object, 1);
  scene.Draw();
  // The white quad shows blue, which can come from nothing but the texture bound by hand.
  EXPECT_EQ(scene.Pixel(1, 1), kBlue);
}

// Coverage of every depth, at sizes that are and are not whole 4 x 4 blocks and with several
// upload bands, draws exactly as the white words with those alphas.
TEST_F(TextureTest, CoverageDrawsAsWhiteWordsWithItsAlphas) {
  struct Size {
    unsigned w, h;
  } sizes[] = {{1, 1}, {4, 4}, {13, 9}, {16, 7}, {37, 6}, {2048, 518}, {2051, 517}};
  // A fixed start value gives the same bytes on each run. It must not be 0, because the shifts and
  // XORs below would then yield 0 for ever.
  unsigned x = 2463534242u;
  for (unsigned bits : {1u, 2u, 4u, 8u})
    for (const Size& size : sizes) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << size.w << " x " << size.h);
      const u64 count = static_cast<u64>(size.w) * size.h;
      // Pixels are counted on from row to row, and the size depends on their number and depth
      // alone. In a 13 x 9 picture, pixel (2, 1) has index 1 * 13 + 2 = 15.
      std::vector<unsigned char> packed(coverage::Bytes(count, bits));
      for (unsigned char& b : packed) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The low 8 bits of the 32-bit state become the next byte.
        b = static_cast<unsigned char>(x);
      }
      std::vector<unsigned> words(count);
      // The reference gets the same alpha in its top byte over white: an alpha of 0x80 gives
      // 0x80FFFFFF.
      for (u64 i = 0; i < count; ++i) words[i] = (coverage::Alpha(packed.data(), bits, i) << 24) | 0x00FFFFFFu;
      SObject<TextureGx> cover(TextureGx::MakeNew()), reference(TextureGx::MakeNew());
      ASSERT_TRUE(cover->CreateCoverage(size.w, size.h, packed.data(), bits));
      ASSERT_TRUE(reference->Create32bitARGB(size.w, size.h, words.data()));
      EXPECT_EQ(cover->Width(), static_cast<int>(size.w));
      EXPECT_EQ(cover->Height(), static_cast<int>(size.h));
      OffscreenScene scene(static_cast<int>(size.w), static_cast<int>(size.h));
      // Both pictures go through the same scene one after the other, so any difference comes from
      // the textures.
      const std::vector<unsigned> drawn = Show(cover.object, scene), expected = Show(reference.object, scene);
      // Differences are counted and checked once per size; 2048 x 518 has 1060864 pixels, too many
      // for a check on each.
      size_t differing = 0, unlike = 0;
      for (size_t i = 0; i < drawn.size(); ++i) {
        differing += drawn[i] != expected[i];
        // Counts pixels unlike the first one, since two blank drawings would also match each
        // other.
        unlike += expected[i] != expected[0];
      }
      EXPECT_EQ(differing, 0u);
      // A 1 x 1 picture has nothing to differ from, and 4 x 4 may come out uniform by chance. The
      // smallest picture checked here is 16 x 7, with 112 pixels.
      if (count > 16) {
        EXPECT_GT(unlike, 0u);
      }
    }
}

}  // namespace
