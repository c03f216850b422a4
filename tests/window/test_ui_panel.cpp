// The panel and the slave cell: construction from their class keys, the panel's background
// (drawn and read back), and the slave cell's "Slave" tag through AllocTags and imports.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiPanel.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSlaveCell.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"
#include "tests/window/window_test.h"

namespace {

// The fixture supplies the root that the drawing test hangs its panel under; the other tests build
// their cells directly or from a class key.
class UiPanelTest
    : public UiRootFixture<UiPanel, UiSlaveCell, FltBox2, ec_LayHV, FltParamCell, StringCell, ec_UiBoxVisibility> {};

TEST_F(UiPanelTest, PanelConstruction) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiPanel::kShortKey));
  ASSERT_TRUE(made);
  UiPanel& p = static_cast<UiPanel&>(*made);
  EXPECT_STREQ(p.FullKey(), L"UiPanel");
  EXPECT_EQ(UiPanel::BaseShortKeyStat(), UiBox::kShortKey);
  EXPECT_EQ(p.tags.count, 5);
  EXPECT_EQ(p.ChildLayoutType(), 1);
  EXPECT_EQ(p.Layout().mode, e_ParamCellMode::Ratio);
  ASSERT_TRUE(p.backMesh);
  // The constructor has already made the tags, so a further call must leave the count at 5 rather
  // than append duplicates.
  p.AllocTags();
  EXPECT_EQ(p.tags.count, 5);

  // Both defaults are overridden here: the children run in a row (0 instead of 1), and a Line box
  // gets a fixed size of 20 instead of a ratio.
  UiPanel row(ec_LayHV(0), e_UiBoxSize::Line);
  EXPECT_EQ(row.ChildLayoutType(), 0);
  EXPECT_EQ(row.Layout().mode, e_ParamCellMode::Fixed);
  EXPECT_FLOAT_EQ(row.Layout().value, 20);
  ASSERT_TRUE(row.backMesh);
  // Alloc replaces the mesh; the old one is released.
  SSlave<MeshGx> old(row.backMesh.object);
  row.Alloc();
  EXPECT_TRUE(row.backMesh);
  // The slave reference does not keep the mesh alive, so it reads empty only once the panel has
  // let go of its old mesh.
  EXPECT_FALSE(old.Get());
}

TEST_F(UiPanelTest, PanelPaintsItsBoxUnderItsChildren) {
  constexpr int kW = 128, kH = 80;
  SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
  ASSERT_TRUE(target->Init(kW, kH, true));
  root->drawer->SetDefaultTarget(SSlave<RenderTargetGx>(target.object));
  root->SetBox(Rect(0, 0, kW, kH));
  UiPanel* p = AddChild(*root, new UiPanel());
  UiBox* kid = AddChild(*p, new UiBox());
  RefreshUntilClean(*root);
  // Set by hand after the tree has settled, so that the panel leaves a margin inside the 128 x 80
  // target where pixels outside it can be probed.
  p->SetBox(Rect(10, 10, 110, 60));
  RefreshUntilClean(*root, 1);
  ASSERT_TRUE(p->backMesh->HasTriangles());
  EXPECT_EQ(p->backMesh->material, root->whiteMaterial.object);

  root->Draw();
  std::vector<unsigned> px(kW * kH);
  // ReadPixels takes no target argument, so the offscreen target is made current first.
  target->UseAsTarget();
  ASSERT_TRUE(root->drawer->ReadPixels(0, 0, kW, kH, px.data(), ColorChannels_BGRA));
  // Rows lie one after another, so (60, 35) is element 35 * 128 + 60 = 4540.
  auto at = [&](int x, int y) { return px[y * kW + x]; };
  // Inside, away from the outline: the panel colour; outside: not.
  for (int x : {13, 60, 106})
    for (int y : {13, 35, 56}) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_TRUE(ColoursNear(at(x, y), 0xFF031622, 3));
    }
  // Each probe lies 5 units beyond one edge of the box, such as x = 115 against the edge at 110.
  for (const auto& q : {std::pair{5, 35}, std::pair{115, 35}, std::pair{60, 5}, std::pair{60, 65}}) {
    SCOPED_TRACE(testing::Message() << q.first << "," << q.second);
    EXPECT_FALSE(ColoursNear(at(q.first, q.second), 0xFF031622, 3));
  }

  // The background is added before the panel's outline and its children.
  p->Draw();
  const int back = DrawPosition(p->backMesh.object);
  // A negative position would pass both comparisons below, so it is ruled out first.
  EXPECT_GE(back, 0);
  EXPECT_LT(back, DrawPosition(p->outlineMesh.object));
  EXPECT_LT(back, DrawPosition(kid->outlineMesh.object));
  // The panel was drawn without a whole root frame, so the list is emptied by hand.
  root->drawer->ResetList();
}

TEST_F(UiPanelTest, SlaveTagComesWithAllocTags) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiSlaveCell::kShortKey));
  ASSERT_TRUE(made);
  UiSlaveCell& s = static_cast<UiSlaveCell&>(*made);
  EXPECT_STREQ(s.FullKey(), L"UiSlaveCell");
  EXPECT_EQ(UiSlaveCell::BaseShortKeyStat(), UiBox::kShortKey);
  EXPECT_EQ(s.tags.count, 5);
  EXPECT_EQ(s.ChildLayoutType(), 1);
  s.AllocTags();
  ASSERT_EQ(s.tags.count, 6);
  EXPECT_STREQ(s.tags.items[UiSlaveCell::kTagSlave]->NameC(), L"Slave");
  EXPECT_EQ(s.TagP(UiSlaveCell::kTagSlave)->value->ShortKey(), Cell::kShortKey);
  // Repeating the allocation or restoring the defaults must not add a second "Slave" tag.
  s.AllocTags();
  s.DefaultTags();
  EXPECT_EQ(s.tags.count, 6);

  // On a cell without tags all six are made.
  UiSlaveCell bare;
  bare.tags.Reset();
  bare.AllocTags();
  ASSERT_EQ(bare.tags.count, 6);
  EXPECT_EQ(bare.FindTag(L"Box"), 0);
  // The order matters because code reaches tags by fixed index, such as kTagSlave; the new tag has
  // to follow the five box tags at 0 to 4.
  EXPECT_EQ(bare.FindTag(L"Slave"), 5);
}

TEST_F(UiPanelTest, SlaveCellImportsWithAndWithoutItsSlaveTag) {
  const struct {
    bool sourceHasSlave;
    s32 tagsAfter;
  } cases[] = {{true, 6}, {false, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sourceHasSlave);
    UiSlaveCell src;
    if (c.sourceHasSlave) src.AllocTags();
    src.BoxTitle().SetString(L"slave");
    MemBlock block;
    MemBlockWriter w(block);
    ASSERT_TRUE(src.Export(w, false));

    std::unique_ptr<Cell> made(Cell::CreateFromKey(UiSlaveCell::kShortKey));
    ASSERT_TRUE(made);
    UiSlaveCell& back = static_cast<UiSlaveCell&>(*made);
    // The target starts without the "Slave" tag, so a count of 6 after the import can only come
    // from the stored data.
    ASSERT_EQ(back.tags.count, 5);
    MemBlockReader r(block);
    EXPECT_TRUE(back.Import(r, 5.5, nullptr));
    EXPECT_EQ(back.tags.count, c.tagsAfter);
    ASSERT_TRUE(back.BoxTitle().data);
    EXPECT_EQ(std::wstring(back.BoxTitle().data), L"slave");
    // The import must consume exactly what the export wrote in both cases, with or without the
    // sixth tag.
    EXPECT_EQ(r.RemainingBytes(), 0u);
  }
}

}  // namespace
