// The image control with a real OpenGL context: tags and construction, a PNG file stretched
// over its box (drawn and read back), unreadable files and drawing whatever the visibility.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <memory>
#include <string>
#include <vector>

#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiImage.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"
#include "tests/window/window_test.h"
#include "tests/support/test_files.h"

namespace {

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class UiImageTest : public UiRootFixture<UiImage> {
protected:
  // A 2 x 2 picture: top row red, bottom row blue (rows of a PNG run downward).
  std::wstring WriteRedOverBlue() {
    const unsigned char rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    const std::string path = File("banner.png");
    EXPECT_EQ(lodepng_encode32_file(path.c_str(), rgba, 2, 2), 0u);
    return Wide(path);
  }
};

TEST_F(UiImageTest, ConstructionAndTags) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiImage::kShortKey));
  ASSERT_TRUE(made);
  UiImage& img = static_cast<UiImage&>(*made);
  EXPECT_STREQ(img.FullKey(), L"UiImage");
  EXPECT_EQ(UiImage::BaseShortKeyStat(), UiBox::kShortKey);
  ASSERT_EQ(img.tags.count, 6);
  EXPECT_STREQ(img.tags.items[UiImage::kTagImagePath]->NameC(), L"ImagePath");
  EXPECT_EQ(img.ImagePath().Length(), 0);
  EXPECT_EQ(img.ChildLayoutType(), 1);
  EXPECT_EQ(img.Layout().mode, e_ParamCellMode::Ratio);
  ASSERT_TRUE(img.imageMesh && img.texture && img.material);
  EXPECT_EQ(img.material->texture, img.texture.object);
  EXPECT_EQ(img.texture->Width(), 0);  // no picture is loaded

  const std::wstring path = WriteRedOverBlue();
  UiImage banner(path.c_str(), e_UiBoxSize::Line);
  EXPECT_EQ(banner.ChildLayoutType(), -1);
  EXPECT_EQ(banner.Layout().mode, e_ParamCellMode::Fixed);
  EXPECT_EQ(std::wstring(banner.ImagePath().data), path);
  EXPECT_EQ(banner.texture->Width(), 2);
  EXPECT_EQ(banner.texture->Height(), 2);
  EXPECT_EQ(banner.material->texture, banner.texture.object);
  // The generic reset keeps the path.
  banner.DefaultTags();
  EXPECT_EQ(std::wstring(banner.ImagePath().data), path);
  // A path written later loads nothing.
  img.ImagePath().SetString(path.c_str());
  img.TagP(UiImage::kTagImagePath)->Dirty();
  img.Refresh();
  EXPECT_EQ(img.texture->Width(), 0);
}

TEST_F(UiImageTest, PictureIsStretchedOverTheBoxUpright) {
  constexpr int kW = 96, kH = 600;
  SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
  ASSERT_TRUE(target->Init(kW, kH, true));
  root->drawer->SetDefaultTarget(SSlave<RenderTargetGx>(target.object));
  const std::wstring path = WriteRedOverBlue();
  UiImage* img = AddChild(*root, new UiImage(path.c_str(), e_UiBoxSize::Fixed(480)));
  root->SetBox(Rect(0, 0, kW, kH));
  RefreshUntilClean(*root);
  ASSERT_FALSE(root->dirty);
  const FltBox2& b = img->Box();
  EXPECT_FLOAT_EQ(b.maxX - b.minX, 96);
  EXPECT_FLOAT_EQ(b.maxY - b.minY, 480);
  EXPECT_FLOAT_EQ(b.maxY, 600);
  ASSERT_TRUE(img->imageMesh->HasTriangles());
  EXPECT_EQ(img->imageMesh->material, img->material.object);

  root->Draw();
  std::vector<unsigned> px(kW * kH);
  target->UseAsTarget();
  ASSERT_TRUE(root->drawer->ReadPixels(0, 0, kW, kH, px.data(), ColorChannels_BGRA));
  auto at = [&](int x, int y) { return px[y * kW + x]; };
  // The top row of the picture at the top of the box, the bottom row at its bottom, across
  // the whole width.
  for (int x : {2, 48, 93}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(ColoursNear(at(x, 590), 0xFFFF0000, 8));
    EXPECT_TRUE(ColoursNear(at(x, 480), 0xFFFF0000, 40));
    EXPECT_TRUE(ColoursNear(at(x, 130), 0xFF0000FF, 8));
    EXPECT_TRUE(ColoursNear(at(x, 240), 0xFF0000FF, 40));
    // Below the box nothing is drawn.
    EXPECT_LT(ChannelR(at(x, 60)) + ChannelB(at(x, 60)), 40);
  }
}

TEST_F(UiImageTest, UnreadableFileStillLaysOutAndDraws) {
  const std::string bad = File("broken.png");
  ASSERT_TRUE(test_support::WriteFile(bad, "not a picture"));
  const std::wstring paths[] = {Wide(bad), Wide(File("missing.png"))};
  for (const std::wstring& p : paths) {
    SCOPED_TRACE(std::string(p.begin(), p.end()));
    UiImage* img = AddChild(*root, new UiImage(p.c_str(), e_UiBoxSize::Line));
    root->SetBox(Rect(0, 0, 100, 100));
    RefreshUntilClean(*root);
    EXPECT_EQ(img->texture->Width(), 0);
    EXPECT_FLOAT_EQ(img->Box().maxY - img->Box().minY, 20);
    EXPECT_TRUE(img->imageMesh->HasTriangles());
    img->Draw();
    EXPECT_TRUE(InDrawList(img->imageMesh.object));
    root->drawer->ResetList();
    root->DisconnectChild(img);
  }
}

TEST_F(UiImageTest, CollapsedImageIsStillDrawn) {
  const std::wstring path = WriteRedOverBlue();
  UiImage* img = AddChild(*root, new UiImage(path.c_str(), e_UiBoxSize::Line));
  root->SetBox(Rect(0, 0, 100, 100));
  RefreshUntilClean(*root);
  img->Visible() = 0;
  EXPECT_EQ(img->CalculateVisibility().value, 0);
  root->DrawChildren();
  EXPECT_TRUE(InDrawList(img->imageMesh.object));
  root->drawer->ResetList();
  // Moving the box rebuilds the mesh there; a box outside a root builds none.
  img->SetBox(Rect(10, 10, 50, 30));
  img->Refresh();
  EXPECT_TRUE(img->imageMesh->HasTriangles());
  UiImage loose(path.c_str(), e_UiBoxSize::Line);
  loose.SetBox(Rect(0, 0, 10, 10));
  loose.Refresh();
  EXPECT_FALSE(loose.dirty);
  EXPECT_FALSE(loose.imageMesh->HasTriangles());
}

}  // namespace
