// Box layout without a window: construction sizes, the layout solver, minimum sizes, growth of
// size limits, lazy refresh and dirty marking, hit tests and event forwarding.
#include <gtest/gtest.h>

#include <memory>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

#include "tests/window/ui_test_support.h"

namespace {

// The upper bound the tests expect of a box with no real limit, such as a flexible one; the solver
// cases also pass it in to leave a child open at the top.
constexpr float kMax = FltParamCell::kLargest;

class UiLayoutTest : public ::testing::Test {
protected:
  // Runs before each test of the fixture, so the cell classes are registered before a test creates
  // a cell by its key or connects a child.
  void SetUp() override { RegisterUiTestClasses(); }
};

// The layout parameter expected of a box. The weight is compared with the parameter's
// defaultValue, lo and hi with the two limits the box reports.
struct Limits {
  e_ParamCellMode mode;
  float value, weight, lo, hi;
};

// Compares a box's layout parameter with the wanted one. The two limits are read after the check
// that the allowed list holds at least two entries. A failed ASSERT here leaves this helper but
// not the test that called it.
void ExpectLayout(const UiBox& b, const Limits& want) {
  const FltParamCell& p = b.Layout();
  EXPECT_EQ(p.mode, want.mode);
  EXPECT_FLOAT_EQ(p.value, want.value);
  EXPECT_FLOAT_EQ(p.defaultValue, want.weight);
  ASSERT_GE(p.allowed.count, 2);
  EXPECT_FLOAT_EQ(b.LayoutLo(), want.lo);
  EXPECT_FLOAT_EQ(b.LayoutHi(), want.hi);
}

// ---- construction ----

TEST_F(UiLayoutTest, SizeKindsBecomeLayoutParameters) {
  // A parameter that differs from the built-in sizes in each part: value and weight 33 from
  // IniFixed, then stepping by 3 between 6 and 90. A kind that wrongly took over any of it would
  // show.
  FltParamCell custom;
  custom.IniFixed(33);
  custom.mode = e_ParamCellMode::Step;
  custom.step = 3;
  custom.allowed.data[0] = 6;
  custom.allowed.data[1] = 90;
  const struct {
    e_UiBoxSize size;
    Limits want;
  } cases[] = {
      {e_UiBoxSize(e_UiBoxSize::Flexible), {e_ParamCellMode::Ratio, 100, 100, 0, kMax}},
      {e_UiBoxSize(e_UiBoxSize::HalfLine), {e_ParamCellMode::Fixed, 10, 10, 10, 10}},
      {e_UiBoxSize(e_UiBoxSize::Line), {e_ParamCellMode::Fixed, 20, 20, 20, 20}},
      {e_UiBoxSize(e_UiBoxSize::DoubleLine), {e_ParamCellMode::Fixed, 40, 40, 40, 40}},
      {e_UiBoxSize(e_UiBoxSize::Pixel), {e_ParamCellMode::Fixed, 1, 1, 1, 1}},
      {e_UiBoxSize(e_UiBoxSize::Gap), {e_ParamCellMode::Fixed, 5, 5, 5, 5}},
      {e_UiBoxSize(custom, e_UiBoxSize::Custom), {e_ParamCellMode::Step, 33, 33, 6, 90}},
      // The parameter part is ignored for the other kinds, and unknown kinds are flexible.
      {e_UiBoxSize(custom, e_UiBoxSize::Line), {e_ParamCellMode::Fixed, 20, 20, 20, 20}},
      {e_UiBoxSize(custom, 42), {e_ParamCellMode::Ratio, 100, 100, 0, kMax}},
      {e_UiBoxSize::Fixed(17), {e_ParamCellMode::Fixed, 17, 17, 17, 17}},
      {e_UiBoxSize::GreedyMin(60), {e_ParamCellMode::Ratio, 100, 100, 60, kMax}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.kind);
    UiBox b(ec_LayHV(0), c.size);
    ExpectLayout(b, c.want);
    // A step of 3 may survive in the custom kind alone. The rows that pass the same parameter with
    // Line or with kind 42 must end with step 0, so the step is dropped together with the value
    // and the limits.
    EXPECT_EQ(b.Layout().step, c.size.kind == e_UiBoxSize::Custom && c.want.mode == e_ParamCellMode::Step ? 3 : 0);
  }
}

// Checks a box made by key rather than by constructor. The order of the names and keys matters,
// because tags are also reached by index, as in TagP(i) and the kTag constants.
TEST_F(UiLayoutTest, NewBoxHasItsFiveTagsAndIsDirty) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiBox::kShortKey));
  ASSERT_TRUE(made);
  UiBox& b = static_cast<UiBox&>(*made);
  const wchar_t* names[] = {L"Box", L"ChildLayoutType", L"Layout", L"BoxTitle", L"Visible"};
  const u64 keys[] = {FltBox2::kShortKey, ec_LayHV::kShortKey, FltParamCell::kShortKey, StringCell::kShortKey,
                      ec_UiBoxVisibility::kShortKey};
  ASSERT_EQ(b.tags.count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(b.FindTag(names[i]), i);
    EXPECT_EQ(b.TagP(i)->value->ShortKey(), keys[i]);
    EXPECT_TRUE(b.TagP(i)->IsDirty());
  }
  EXPECT_TRUE(b.dirty);
  EXPECT_FALSE(b.Box().valid);
  EXPECT_EQ(b.ChildLayoutType(), 1);
  EXPECT_EQ(b.Visible(), 1);
  EXPECT_EQ(b.minSize.x, 0);
  EXPECT_EQ(b.minSize.y, 0);
  EXPECT_TRUE(b.titleMesh && b.outlineMesh);
  EXPECT_STREQ(b.FullKey(), L"UiBox");
  // Allocating tags again adds nothing; defaults keep the box values.
  b.Layout().value = 7;
  // A second AllocTags must leave the count at 5, and DefaultTags must not put the layout value
  // back: the 7 written just before has to survive both calls.
  b.AllocTags();
  b.DefaultTags();
  EXPECT_EQ(b.tags.count, 5);
  EXPECT_EQ(b.Layout().value, 7);
}

// Round trip of the visibility value through a memory block. A cell created by key holds -1, while
// a new box reports 1, so the box sets its own starting value.
TEST_F(UiLayoutTest, VisibilityCellStoresFourBytes) {
  Cell::RegisterClass<ec_UiBoxVisibility>();
  std::unique_ptr<Cell> made(Cell::CreateFromKey(ec_UiBoxVisibility::kShortKey));
  ASSERT_TRUE(made);
  EXPECT_EQ(static_cast<ec_UiBoxVisibility&>(*made).value, -1);
  MemBlock block;
  MemBlockWriter w(block);
  ASSERT_TRUE(ec_UiBoxVisibility(0).Export(w, false));
  EXPECT_EQ(block.Size(), 4u);
  // Starts at 1 so that the 0 read back can come from the block alone.
  ec_UiBoxVisibility back(1);
  MemBlockReader r(block);
  EXPECT_TRUE(back.Import(r, 5.5, nullptr));
  EXPECT_EQ(back.value, 0);
  // Short data leaves the value.
  MemBlock shortBlock;
  MemBlockWriter sw(shortBlock);
  // One byte short of the four that Export writes. The bytes are zero and the value is set to 1
  // beforehand, so a partial read would show as a changed value.
  const u8 three[3] = {0, 0, 0};
  sw.AddRaw(three, 3);
  MemBlockReader sr(shortBlock);
  back.value = 1;
  EXPECT_FALSE(back.Import(sr, 5.5, nullptr));
  EXPECT_EQ(back.value, 1);
  ec_UiBoxVisibility copy;
  copy.Copy(ec_UiBoxVisibility(1));
  EXPECT_EQ(copy.value, 1);
}

// A parent refuses a cell that is not a box. The refused cell stays with the caller, which is why
// the test deletes it itself, while the accepted CountingBox is left to the parent.
TEST_F(UiLayoutTest, OnlyBoxesBecomeChildren) {
  UiBox parent;
  HCell* plain = new HCell();
  parent.ConnectAdd(plain);
  EXPECT_EQ(parent.children.count, 0);
  delete plain;
  AddChild(parent, new CountingBox());
  EXPECT_EQ(parent.children.count, 1);
  EXPECT_FALSE(parent.IsConnectable(HCell::kShortKey));
  EXPECT_TRUE(parent.IsConnectable(UiRoot::kShortKey));
}

// ---- layout ----

TEST_F(UiLayoutTest, VerticalChildrenStackFromTheTop) {
  // The title takes 25 units off the top before the children share the rest: 325 high gives thirds
  // of 325 without a title, and with one thirds of 300, so the edges lie at 300, 200, 100 and 0.
  for (bool titled : {false, true}) {
    SCOPED_TRACE(titled);
    UiBox top(ec_LayHV(1), e_UiBoxSize::Flexible);
    if (titled) top.BoxTitle().SetString(L"Title");
    UiBox* kids[3];
    for (UiBox*& k : kids) k = AddChild(top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
    top.SetBox(Rect(10, 0, 50, 325));
    RefreshUntilClean(top);
    const float inner = titled ? 300 : 325;
    // Y grows upward, so the first child starts at the top of the inner area and y falls by one
    // third per child.
    float y = inner;
    for (UiBox* k : kids) {
      const FltBox2& b = k->Box();
      EXPECT_TRUE(b.valid);
      EXPECT_FLOAT_EQ(b.minX, 10);
      EXPECT_FLOAT_EQ(b.maxX, 50);
      EXPECT_FLOAT_EQ(b.maxY, y);
      EXPECT_FLOAT_EQ(b.minY, y - inner / 3);
      y -= inner / 3;
    }
  }
}

// In a row the lines keep their 20 and the middle takes what is left: 200 - 20 - 20 = 160, which
// puts the edges at 100, 120, 280 and 300. Across the row each child gets the full height, 5 to
// 45.
TEST_F(UiLayoutTest, HorizontalLinesAroundAFlexibleMiddle) {
  UiBox top(ec_LayHV(0), e_UiBoxSize::Flexible);
  UiBox* a = AddChild(top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Line));
  UiBox* b = AddChild(top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  UiBox* c = AddChild(top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Line));
  top.SetBox(Rect(100, 5, 300, 45));
  RefreshUntilClean(top);
  const float xs[] = {100, 120, 280, 300};
  UiBox* kids[] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(kids[i]->Box().minX, xs[i]);
    EXPECT_FLOAT_EQ(kids[i]->Box().maxX, xs[i + 1]);
    EXPECT_FLOAT_EQ(kids[i]->Box().minY, 5);
    EXPECT_FLOAT_EQ(kids[i]->Box().maxY, 45);
  }
}

// Layout 7 is neither the row (0) nor the column (1), so the child is given no rectangle and its
// box stays invalid although the parent has a valid one.
TEST_F(UiLayoutTest, OtherLayoutValuesLeaveChildBoxesAlone) {
  UiBox top(ec_LayHV(7), e_UiBoxSize::Flexible);
  UiBox* k = AddChild(top, new UiBox());
  top.SetBox(Rect(0, 0, 100, 100));
  RefreshUntilClean(top);
  EXPECT_FALSE(k->Box().valid);
}

// A divider that answers as a splitter under drag.
class DraggedDivider : public UiBox {
public:
  // The test class takes the key of a splitter class, so code that looks a child up by key meets
  // this box in its place.
  static constexpr u64 kKey = CellClassKey("UiSplitter");
  bool dragged = false;

  DraggedDivider() : UiBox(ec_LayHV(-1), e_UiBoxSize::Gap) {}
  u64 ShortKey() const override { return kKey; }
  bool IsSplitterDragged() const override { return dragged; }
  // Reports no content. A plain box without children asks for 20 x 20, which would widen this
  // divider from its fixed 5 to 20 and shift the edges the test expects.
  void RefreshMinSize() override { minSize = Vec2<float>(0, 0); }
};

// Before the drag, 105 less the divider's 5 leaves 50 for each side. During it the sizes 30, 5 and
// 70 are placed as they stand and end at 105, leaving the rest of the 205 wide parent empty. After
// it the sides share the width again and reach 205.
TEST_F(UiLayoutTest, DraggedSplitterFreezesTheSizes) {
  Cell::RegisterClass(DraggedDivider::kKey, nullptr, []() -> u64 { return UiBox::kShortKey; });
  UiBox top(ec_LayHV(0), e_UiBoxSize::Flexible);
  UiBox* a = AddChild(top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  DraggedDivider* s = AddChild(top, new DraggedDivider());
  UiBox* b = AddChild(top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  top.SetBox(Rect(0, 0, 105, 10));
  RefreshUntilClean(top);
  EXPECT_FLOAT_EQ(a->Box().maxX, 50);
  EXPECT_FLOAT_EQ(b->Box().minX, 55);
  // While dragged, the sizes held are used as they are.
  s->dragged = true;
  a->Layout().value = 30;
  b->Layout().value = 70;
  top.SetBox(Rect(0, 0, 205, 10));
  RefreshUntilClean(top);
  EXPECT_FLOAT_EQ(a->Box().maxX, 30);
  EXPECT_FLOAT_EQ(s->Box().maxX, 35);
  EXPECT_FLOAT_EQ(b->Box().maxX, 105);
  s->dragged = false;
  // The same rectangle is set again on purpose: dragged is a plain flag whose change marks nothing
  // dirty, so the layout has to be asked for anew.
  top.SetBox(Rect(0, 0, 205, 10));
  RefreshUntilClean(top);
  EXPECT_FLOAT_EQ(b->Box().maxX, 205);
}

// A box that answers as a scroll view.
class ScrollLike : public UiBox {
public:
  static constexpr u64 kKey = CellClassKey("UiScrollView");
  u64 ShortKey() const override { return kKey; }
};

// IsFlexible depends on the way up to the scroll view, not on rectangles: nothing is laid out
// here. One collapsed or fixed box on that way is enough to make the leaf below it inflexible,
// though the leaf itself has not changed.
TEST_F(UiLayoutTest, FlexibleBelowAScrollView) {
  Cell::RegisterClass(ScrollLike::kKey, nullptr, []() -> u64 { return UiBox::kShortKey; });
  ScrollLike view;
  UiBox* mid = AddChild(view, new UiBox());
  UiBox* leaf = AddChild(*mid, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  EXPECT_TRUE(mid->IsFlexible());
  EXPECT_TRUE(leaf->IsFlexible());
  mid->Visible() = 0;  // a collapsed box on the way
  EXPECT_FALSE(leaf->IsFlexible());
  mid->Visible() = 1;
  mid->Layout().mode = e_ParamCellMode::Fixed;  // a fixed box on the way
  EXPECT_FALSE(leaf->IsFlexible());
  EXPECT_FALSE(mid->IsFlexible());
}

// One child of a solver case: its parameter before and its value after.
struct SolverChild {
  e_ParamCellMode mode;
  // The weight goes into defaultValue, by which ratio children share; value is what the solver
  // overwrites.
  float value, weight, lo, hi, step;
  float expect;
};

// Adds a child and writes the solver inputs straight into its parameter, replacing what the
// constructor set. Nothing is refreshed here, so the solver sees exactly these numbers. The parent
// keeps the child; the returned pointer is for reading the result.
UiBox* MakeSolverChild(UiBox& parent, const SolverChild& c) {
  UiBox* k = AddChild(parent, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  FltParamCell& p = k->Layout();
  p.mode = c.mode;
  p.value = c.value;
  p.defaultValue = c.weight;
  p.step = c.step;
  p.allowed.data[0] = c.lo;
  p.allowed.data[1] = c.hi;
  return k;
}

// Worked shares: with weights 100 and 100 and a total of 100 each child would get 50; a lower
// bound of 60 pins the first at 60 and leaves 40. For steps, a total of 70 against values of 10 +
// 10 leaves 50 to hand out: the last child takes 40 up to its bound of 50, and the first takes the
// other 10 and ends at 20.
TEST_F(UiLayoutTest, SolverSharesTheTotal) {
  const auto F = e_ParamCellMode::Fixed, R = e_ParamCellMode::Ratio, S = e_ParamCellMode::Step;
  const struct {
    const char* name;
    float total;
    // Index of the first child that takes part. It also decides from which end step children take
    // the difference: from the last when it is 0, from the first when it is later.
    int from;
    std::vector<SolverChild> kids;
  } cases[] = {
      {"fixed children below the total keep their sizes", 100, 0, {{F, 20, 20, 20, 20, 0, 20}, {F, 40, 40, 40, 40, 0, 40}}},
      {"ratio children share by weight", 400, 0, {{R, 1, 100, 0, kMax, 0, 100}, {R, 1, 300, 0, kMax, 0, 300}}},
      {"fixed first, ratio takes the rest", 200, 0, {{F, 20, 20, 20, 20, 0, 20}, {R, 5, 100, 0, kMax, 0, 160}, {F, 20, 20, 20, 20, 0, 20}}},
      {"a share under the lower bound is pinned and the rest reshared", 100, 0,
       {{R, 100, 100, 60, kMax, 0, 60}, {R, 100, 100, 0, kMax, 0, 40}}},
      {"a share over the upper bound is pinned", 100, 0, {{R, 0, 100, 0, 30, 0, 30}, {R, 0, 100, 0, kMax, 0, 70}}},
      {"below the fixed sum ratio children get their lower bounds", 100, 0,
       {{F, 60, 60, 60, 60, 0, 60}, {R, 33, 100, 5, kMax, 0, 5}, {F, 60, 60, 60, 60, 0, 60}}},
      {"ratio children left without room after a pin get their lower bounds", 100, 0,
       {{R, 70, 100, 120, kMax, 0, 120}, {R, 70, 100, 0, kMax, 0, 0}, {R, 70, 100, 10, kMax, 0, 10}}},
      {"step children from 0 get the difference from the last", 70, 0,
       {{S, 10, 10, 0, 50, 10, 20}, {S, 10, 10, 0, 50, 10, 50}}},
      {"step children from later start get it from the first", 70, 1,
       {{S, 10, 10, 0, 50, 10, 10}, {S, 10, 10, 0, 50, 10, 50}, {S, 10, 10, 0, 50, 10, 20}}},
      {"a difference that is too large ends at the upper bounds", 500, 0,
       {{S, 10, 10, 0, 50, 10, 50}, {S, 10, 10, 0, 50, 10, 50}}},
      {"an unknown mode takes no part", 100, 0, {{static_cast<e_ParamCellMode>(9), 3, 3, 0, kMax, 0, 3}, {R, 1, 100, 0, kMax, 0, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UiBox top(ec_LayHV(1), e_UiBoxSize::Flexible);
    std::vector<UiBox*> kids;
    for (const SolverChild& k : c.kids) kids.push_back(MakeSolverChild(top, k));
    // The last index is inclusive, hence count - 1. The solver is called directly, without a
    // rectangle on the parent, and its result is read from the layout values.
    RefreshParamCellInterval<UiBox, float>(top, c.from, top.children.count - 1, c.total);
    // Runs over all children, also those before c.from, so the case that starts at 1 proves that
    // child 0 keeps its 10.
    for (size_t i = 0; i < kids.size(); ++i) EXPECT_FLOAT_EQ(kids[i]->Layout().value, c.kids[i].expect) << i;
  }
}

// From 1 to 0 is an empty range. The ratio child would take the whole 100 if it were included, so
// its unchanged 5 shows that nothing was touched.
TEST_F(UiLayoutTest, SolverIgnoresAnEmptyRange) {
  UiBox top;
  UiBox* k = MakeSolverChild(top, {e_ParamCellMode::Ratio, 5, 100, 0, kMax, 0, 5});
  RefreshParamCellInterval<UiBox, float>(top, 1, 0, 100.0f);
  EXPECT_FLOAT_EQ(k->Layout().value, 5);
}

// ---- minimum sizes and growth ----

TEST_F(UiLayoutTest, MinimumSizeFromContent) {
  // Along the layout direction the children's sizes add up, across it the largest counts: minimums
  // of 100 x 20 and 60 x 45 give 100 x 65 in a column and 160 x 45 in a row. Two lower bounds of
  // 30 over minimums of 10 give 60. The width of 300 of a collapsed child does not count.
  const struct {
    const char* name;
    s32 layout;
    s32 visible;
    std::vector<Vec2<float>> kidMins;
    std::vector<s32> kidVisible;
    float kidLo;
    Vec2<float> expect;
  } cases[] = {
      {"leaf", -1, 1, {}, {}, 0, {20, 20}},
      {"collapsed", 1, 0, {{100, 20}}, {1}, 0, {0, 0}},
      {"vertical", 1, 1, {{100, 20}, {60, 45}}, {1, 1}, 0, {100, 65}},
      {"horizontal", 0, 1, {{100, 20}, {60, 45}}, {1, 1}, 0, {160, 45}},
      {"a collapsed child adds its lower bound only", 1, 1, {{100, 20}, {300, 45}}, {1, 0}, 30, {100, 75}},
      {"lower bounds above the minimum count", 0, 1, {{10, 20}, {10, 20}}, {1, 1}, 30, {60, 20}},
      {"another layout value", 4, 1, {{100, 20}}, {1}, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UiBox top(ec_LayHV(c.layout), e_UiBoxSize::Flexible);
    top.Visible() = c.visible;
    for (size_t i = 0; i < c.kidMins.size(); ++i) {
      MinBox* k = AddChild(top, new MinBox(e_UiBoxSize::Flexible, c.kidMins[i]));
      k->Visible() = c.kidVisible[i];
      k->Layout().allowed.data[0] = c.kidLo;
    }
    // Works without a rectangle, but relies on the new box still being dirty; a clean one would
    // keep its old minimum.
    top.RefreshMinSize();
    EXPECT_FLOAT_EQ(top.minSize.x, c.expect.x);
    EXPECT_FLOAT_EQ(top.minSize.y, c.expect.y);
  }
}

// A childless box would compute 20 x 20. With dirty cleared, RefreshMinSize leaves the 3 x 4 in
// place, so whoever changes content has to mark the box first.
TEST_F(UiLayoutTest, CleanBoxKeepsItsMinimum) {
  UiBox top(ec_LayHV(-1), e_UiBoxSize::Flexible);
  top.minSize = Vec2<float>(3, 4);
  top.dirty = false;
  top.RefreshMinSize();
  EXPECT_FLOAT_EQ(top.minSize.x, 3);
  EXPECT_FLOAT_EQ(top.minSize.y, 4);
}

// The child starts as a line of 20 but its content needs 50. For a fixed box value, weight and
// both limits move together, so it stays fixed at the new size and occupies 150 to 200.
TEST_F(UiLayoutTest, FixedBoxGrowsToItsContent) {
  UiBox top(ec_LayHV(1), e_UiBoxSize::Flexible);
  MinBox* k = AddChild(top, new MinBox(e_UiBoxSize::Line, {10, 50}));
  top.SetBox(Rect(0, 0, 100, 200));
  EXPECT_EQ(RefreshUntilClean(top), 2);
  ExpectLayout(*k, {e_ParamCellMode::Fixed, 50, 50, 50, 50});
  EXPECT_FLOAT_EQ(k->Box().maxY - k->Box().minY, 50);
  EXPECT_FLOAT_EQ(k->Box().maxY, 200);
}

// Equal weights would give 50 each, but the first box needs 70. Its lower bound rises to 70 while
// weight and upper bound stay, so it is pinned there and the second gets the remaining 30.
TEST_F(UiLayoutTest, RatioBoxRaisesOnlyItsLowerBound) {
  UiBox top(ec_LayHV(0), e_UiBoxSize::Flexible);
  MinBox* a = AddChild(top, new MinBox(e_UiBoxSize::Flexible, {70, 10}));
  MinBox* b = AddChild(top, new MinBox(e_UiBoxSize::Flexible, {10, 10}));
  top.SetBox(Rect(0, 0, 100, 30));
  RefreshUntilClean(top);
  ExpectLayout(*a, {e_ParamCellMode::Ratio, 70, 100, 70, kMax});
  EXPECT_FLOAT_EQ(b->Layout().value, 30);
  // The limits never shrink: a smaller content leaves the lower bound.
  a->want = Vec2<float>(5, 5);
  // Assigning want marks nothing, so the box has to be dirtied for the smaller content to be
  // looked at.
  a->DirtyBox();
  RefreshUntilClean(top);
  EXPECT_FLOAT_EQ(a->LayoutLo(), 70);
}

// ---- dirty marking and lazy refresh ----

TEST_F(UiLayoutTest, DirtyBoxClimbsToTheTop) {
  UiBox top;
  UiBox* mid = AddChild(top, new UiBox());
  UiBox* leaf = AddChild(*mid, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  top.SetBox(Rect(0, 0, 100, 100));
  RefreshUntilClean(top);
  // All flags must be clear first, otherwise the checks after DirtyBox could pass on marks left
  // from construction.
  for (UiBox* b : {&top, mid, leaf}) {
    EXPECT_FALSE(b->dirty);
    EXPECT_FALSE(b->TagP(UiBox::kTagBox)->IsDirty());
  }
  leaf->DirtyBox();
  for (UiBox* b : {&top, mid, leaf}) {
    EXPECT_TRUE(b->dirty);
    EXPECT_TRUE(b->TagP(UiBox::kTagBox)->IsDirty());
  }
}

TEST_F(UiLayoutTest, OnlyDirtyBoxesAreRefreshed) {
  UiBox top(ec_LayHV(0), e_UiBoxSize::Flexible);
  CountingBox* a = AddChild(top, new CountingBox(ec_LayHV(1), e_UiBoxSize::Flexible));
  CountingBox* b = AddChild(top, new CountingBox(ec_LayHV(1), e_UiBoxSize::Flexible));
  top.SetBox(Rect(0, 0, 100, 100));
  RefreshUntilClean(top);
  // Drops the counts of the first layout, so what follows counts the effect of one change at a
  // time.
  a->refreshes = b->refreshes = a->layouts = b->layouts = 0;
  // A title change alone redoes no layout.
  a->BoxTitle().SetString(L"T");
  // Marks the title tag alone. The box tag stays clean, which is why one refresh is expected but
  // no layout.
  a->TagP(UiBox::kTagBoxTitle)->Dirty();
  RefreshUntilClean(top);
  EXPECT_EQ(a->refreshes, 1);
  EXPECT_EQ(a->layouts, 0);
  EXPECT_EQ(b->refreshes, 0);
  // A new rectangle does.
  a->SetBox(Rect(0, 0, 50, 50));
  RefreshUntilClean(top);
  EXPECT_EQ(a->layouts, 1);
  EXPECT_EQ(b->refreshes, 0);
}

// The first child fills the 100 high parent until the second arrives; then each gets 50, the first
// above the second. Adding must dirty the parent's box tag as well, since the existing child has
// to shrink too.
TEST_F(UiLayoutTest, AddedChildIsLaidOutWithItsParent) {
  UiBox top;
  UiBox* first = AddChild(top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  top.SetBox(Rect(0, 0, 100, 100));
  RefreshUntilClean(top);
  UiBox* second = new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible);
  AddChild(top, second);
  EXPECT_TRUE(top.dirty);
  EXPECT_TRUE(top.TagP(UiBox::kTagBox)->IsDirty());
  EXPECT_TRUE(second->TagP(UiBox::kTagBox)->IsDirty());
  RefreshUntilClean(top);
  EXPECT_FLOAT_EQ(first->Box().minY, 50);
  EXPECT_TRUE(second->Box().valid);
  EXPECT_FLOAT_EQ(second->Box().maxY, 50);
  // Inserting at the front pushes the others down.
  UiBox* front = new UiBox(ec_LayHV(-1), e_UiBoxSize::Line);
  // Inserts at index 0 through ConnectChild and sets the parent pointer by hand. The line takes 80
  // to 100, and the two flexible boxes share the 80 below it.
  top.ConnectChild(front, 0, 1);
  front->parent = &top;
  RefreshUntilClean(top);
  EXPECT_EQ(top.children.items[0], front);
  EXPECT_FLOAT_EQ(front->Box().minY, 80);
  EXPECT_FLOAT_EQ(first->Box().maxY, 80);
}

// ---- helpers ----

TEST_F(UiLayoutTest, PointInsideTheBoxButOnNoChild) {
  UiBox top(ec_LayHV(-1), e_UiBoxSize::Flexible);
  const struct {
    float x, y;
    bool inside;
  } cases[] = {{0, 0, true}, {100, 100, true}, {50, 90, true}, {50, 50, false}, {40, 40, false},
               {60, 60, false}, {101, 50, false}, {50, -1, false}};
  EXPECT_FALSE(top.IsPntInside({50, 90}));  // not laid out yet
  top.SetBox(Rect(0, 0, 100, 100));
  UiBox* k = AddChild(top, new UiBox());
  k->SetBox(Rect(40, 40, 60, 60));
  UiBox* hidden = AddChild(top, new UiBox());
  // Writes the coordinates through Box() instead of SetBox, so the rectangle spans the parent's
  // width but stays invalid. If the hit test ignored that flag, (50, 90) would be reported as
  // covered.
  hidden->Box().minX = 0;
  hidden->Box().maxX = 100;
  hidden->Box().maxY = 100;  // an invalid child box is not in the way
  for (const auto& c : cases) EXPECT_EQ(top.IsPntInside({c.x, c.y}), c.inside) << c.x << "," << c.y;
}

TEST_F(UiLayoutTest, RectangleAsFourEdges) {
  DynamicArray<s_GxVert_PosCol> v;
  // A vertex that is already there: the rectangle must be appended after it, which gives 1 + 8 = 9
  // entries and the offset of 1 in the loop below.
  v.Add(s_GxVert_PosCol{9, 9, 9, 9});
  UiBox::AddRectToVertices(v, Rect(1, 2, 3, 4), 0x0FFFFFFF, 4);
  ASSERT_EQ(v.count, 9);
  // Pairs of end points for the bottom, right, top and left edges. Each edge starts where the one
  // before ended, and the last returns to the first corner.
  const float expect[8][2] = {{1, 2}, {3, 2}, {3, 2}, {3, 4}, {3, 4}, {1, 4}, {1, 4}, {1, 2}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(v[i + 1].x, expect[i][0]) << i;
    EXPECT_EQ(v[i + 1].y, expect[i][1]) << i;
    EXPECT_EQ(v[i + 1].z, 0);
    EXPECT_EQ(v[i + 1].colour, 0x0FFFFFFFu);
  }
}

TEST_F(UiLayoutTest, TitlesFormatsAndSizeQueries) {
  UiBox b(ec_LayHV(1), e_UiBoxSize::Flexible);
  // Clears the mark left from construction, so the dirty box tag seen after EnableBoxTitle comes
  // from that call. The mark is needed because a title takes space from the children.
  b.TagP(UiBox::kTagBox)->Refresh();
  b.EnableBoxTitle();
  EXPECT_TRUE(b.HasTitle());
  EXPECT_EQ(b.BoxTitle(), DynamicString<wchar_t>(L"UiBox"));
  EXPECT_TRUE(b.TagP(UiBox::kTagBox)->IsDirty());
  b.BoxTitle().SetString(L"Mine");
  // Enabling fills in the class name for a missing title only; a title already set is kept.
  b.EnableBoxTitle();
  EXPECT_EQ(b.BoxTitle(), DynamicString<wchar_t>(L"Mine"));
  b.DisableBoxTitle();
  EXPECT_FALSE(b.HasTitle());
  // A title whose first character is 0 is absent.
  b.BoxTitle().SetString(L"x");
  b.BoxTitle().data[0] = 0;
  EXPECT_FALSE(b.HasTitle());

  // SetFormat clamps both numbers to the limits of the box, here 10 to 200: the value 500 becomes
  // 200 and the weight -3 becomes 10.
  FltParamCell p;
  p.value = 500;
  p.defaultValue = -3;
  b.Layout().allowed.data[0] = 10;
  b.Layout().allowed.data[1] = 200;
  b.SetFormat(p);
  EXPECT_FLOAT_EQ(b.Layout().value, 200);
  EXPECT_FLOAT_EQ(b.Layout().defaultValue, 10);
  b.Visible() = 0;
  // 50 lies within the limits and would be taken by a visible box; the collapsed one ignores it
  // and keeps 200.
  p.value = 50;
  b.SetFormat(p);
  EXPECT_FLOAT_EQ(b.Layout().value, 200);

  EXPECT_TRUE(b.IsFixedSize());  // collapsed
  b.Visible() = 1;
  EXPECT_FALSE(b.IsFixedSize());
  EXPECT_TRUE(UiBox(ec_LayHV(-1), e_UiBoxSize::Line).IsFixedSize());
  // No scroll view above: not flexible.
  UiBox top;
  UiBox* k = AddChild(top, new UiBox());
  EXPECT_FALSE(k->IsFlexible());
  EXPECT_FALSE(AddChild(top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Line))->IsFlexible());
  // The topmost box is a plain UiBox and not a root, so the search for one ends with null.
  EXPECT_EQ(k->RootDefer(), nullptr);
}

// ---- input ----

WndEvent Event(s32 type, float x, float y) {
  WndEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  return e;
}

// The position does not filter these events: (10, 10) lies in the left box, yet the right one gets
// them too, and the nested box gets them through its parent. The false result means that no box
// claimed the event.
TEST_F(UiLayoutTest, EventsReachEveryLaidOutBox) {
  UiBox top(ec_LayHV(0), e_UiBoxSize::Flexible);
  CountingBox* a = AddChild(top, new CountingBox(ec_LayHV(1), e_UiBoxSize::Flexible));
  CountingBox* b = AddChild(top, new CountingBox(ec_LayHV(1), e_UiBoxSize::Flexible));
  CountingBox* deep = AddChild(*a, new CountingBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  // Nothing is laid out: the top passes nothing on.
  EXPECT_FALSE(top.ProcessWndEvent(Event(e_WndEventType::KeyDown, 0, 0)));
  EXPECT_TRUE(a->events.empty());
  top.SetBox(Rect(0, 0, 100, 100));
  RefreshUntilClean(top);
  // Far from the pointer, and key events without one.
  for (s32 type : {e_WndEventType::Move, e_WndEventType::KeyDown, e_WndEventType::LeftDrop}) {
    EXPECT_FALSE(top.ProcessWndEvent(Event(type, 10, 10)));
  }
  const std::vector<s32> all = {e_WndEventType::Move, e_WndEventType::KeyDown, e_WndEventType::LeftDrop};
  EXPECT_EQ(a->events, all);
  EXPECT_EQ(b->events, all);
  EXPECT_EQ(deep->events, all);
}

// A left drag is different from the events above: at (80, 80) it is over the parent but on no
// child and is not passed on, while (20, 20) lies on the child and reaches it.
TEST_F(UiLayoutTest, DragOverEmptyPartStops) {
  UiBox top(ec_LayHV(-1), e_UiBoxSize::Flexible);
  top.SetBox(Rect(0, 0, 100, 100));
  CountingBox* k = AddChild(top, new CountingBox());
  k->SetBox(Rect(0, 0, 50, 50));
  top.ProcessWndEvent(Event(e_WndEventType::LeftDrag, 80, 80));
  EXPECT_TRUE(k->events.empty());
  top.ProcessWndEvent(Event(e_WndEventType::LeftDrag, 20, 20));
  EXPECT_EQ(k->events, std::vector<s32>{e_WndEventType::LeftDrag});
}

TEST_F(UiLayoutTest, DragAndDropPlaces) {
  UiBox titled(ec_LayHV(1), e_UiBoxSize::Flexible);
  titled.SetBox(Rect(0, 0, 100, 100));
  titled.BoxTitle().SetString(L"T");
  // Has the same rectangle and title as the plain box, yet must refuse both drag and drop.
  CountingBox derived;
  derived.SetBox(Rect(0, 0, 100, 100));
  derived.BoxTitle().SetString(L"T");
  const struct {
    float x, y;
    bool drag;
  } drags[] = {{50, 90, true}, {0, 80, true}, {100, 100, true}, {50, 79, false}, {101, 90, false}};
  for (const auto& c : drags) {
    const WndEvent e = Event(e_WndEventType::LeftDragStart, c.x, c.y);
    EXPECT_EQ(titled.IsDragPossible(e), c.drag) << c.x << "," << c.y;
    EXPECT_FALSE(derived.IsDragPossible(e));
    EXPECT_FALSE(derived.IsDropPossible(e));
  }
  // Drops: anywhere on an empty box; with children and no title only off the children; with
  // children and a title only in the title strip.
  UiBox plain(ec_LayHV(1), e_UiBoxSize::Flexible);
  plain.SetBox(Rect(0, 0, 100, 100));
  EXPECT_TRUE(plain.IsDropPossible(Event(e_WndEventType::LeftDrop, 50, 50)));
  EXPECT_TRUE(titled.IsDropPossible(Event(e_WndEventType::LeftDrop, 50, 10)));
  UiBox* k = AddChild(plain, new UiBox());
  k->SetBox(Rect(0, 0, 100, 50));
  EXPECT_FALSE(plain.IsDropPossible(Event(e_WndEventType::LeftDrop, 50, 10)));
  EXPECT_TRUE(plain.IsDropPossible(Event(e_WndEventType::LeftDrop, 50, 60)));
  // With a child in place, the titled box accepts less than the untitled one: (50, 60) is off the
  // child but below the strip and is refused, while y = 85 is in the strip.
  AddChild(titled, new UiBox())->SetBox(Rect(0, 0, 100, 50));
  EXPECT_FALSE(titled.IsDropPossible(Event(e_WndEventType::LeftDrop, 50, 60)));
  EXPECT_TRUE(titled.IsDropPossible(Event(e_WndEventType::LeftDrop, 50, 85)));
}

}  // namespace
