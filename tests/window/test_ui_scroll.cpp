// The scroll view and its scroll bar: the composite and its wiring, offsets and their
// clamping, the wheel, the hover arrows and their visibility questions, dragging the thumb,
// the bar's states and fades, event filtering and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScroll.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiText.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"
#include "tests/window/window_test.h"

namespace {
using T = e_WndEventType;

constexpr float kMax = FltParamCell::kLargest;

WndEvent Ev(s32 type, float x, float y, float scrollY = 0) {
  WndEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.scrollY = scrollY;
  return e;
}

void ExpectBox(const FltBox2& b, float x0, float y0, float x1, float y1, const char* what) {
  EXPECT_FLOAT_EQ(b.minX, x0) << what;
  EXPECT_FLOAT_EQ(b.minY, y0) << what;
  EXPECT_FLOAT_EQ(b.maxX, x1) << what;
  EXPECT_FLOAT_EQ(b.maxY, y1) << what;
}

// Root 100 x 200 holding one composite. Its parts: the inner column x 0..80 with "[ up ]"
// at y 180..200, the view at y 20..180 and "[ down ]" at y 0..20; the bar at x 80..100 (its
// gap width raised to the unit a leaf needs) with its active strip x 92..100.
class UiScrollTest
    : public UiRootFixture<UiButton, ScriptCell, U64Cell, BoolCell, FloatCell, StringCell, UiBox_Process_TimeDelta_Act,
                           ec_UiSymbol, fc_UiButtMode, UiScroll, UiScrollView, UiScrollView_ScrollUp_Msg,
                           UiScrollView_ScrollDown_Msg, UiScrollView_Button_Vis_Act> {
protected:
  UiScrollView* view = nullptr;
  MinBox* content = nullptr;
  UiButton* up = nullptr;
  UiButton* down = nullptr;
  UiScroll* bar = nullptr;

  // The composite around a content box of minimum height `h`, laid out.
  void Build(float h) {
    content = new MinBox(e_UiBoxSize(e_UiBoxSize::Flexible), Vec2<float>(10, h));
    view = UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), root.get(), content);
    ASSERT_NE(view, nullptr);
    UiBox* inner = UiBox::AsBox(view->parent.Get());
    ASSERT_NE(inner, nullptr);
    up = static_cast<UiButton*>(inner->children.items[0]);
    down = static_cast<UiButton*>(inner->children.items[2]);
    bar = static_cast<UiScroll*>(UiBox::AsBox(inner->parent.Get())->children.items[1]);
    root->SetBox(Rect(0, 0, 100, 200));
    Layout();
  }
  void Layout() { RefreshUntilClean(*root, 8); }
  void Send(s32 type, float x, float y, float scrollY = 0) { root->ProcessWndEvent(Ev(type, x, y, scrollY)); }
  bool BarInTimer() {
    SSlave<Cell> self(static_cast<Cell*>(bar));
    return root->timer.Find(self);
  }
};

TEST_F(UiScrollTest, ClassesAndTags) {
  std::unique_ptr<Cell> v(Cell::CreateFromKey(UiScrollView::kShortKey));
  std::unique_ptr<Cell> s(Cell::CreateFromKey(UiScroll::kShortKey));
  ASSERT_TRUE(v && s);
  const UiScrollView& sv = static_cast<const UiScrollView&>(*v);
  const UiScroll& sb = static_cast<const UiScroll&>(*s);
  ASSERT_EQ(sv.tags.count, 6);
  EXPECT_STREQ(sv.tags.items[5]->NameC(), L"ViewOffsetY");
  EXPECT_EQ(sv.ViewOffsetY(), 0);
  // A flexible view is never squeezed below one unit.
  EXPECT_EQ(sv.Layout().mode, e_ParamCellMode::Ratio);
  EXPECT_FLOAT_EQ(sv.LayoutLo(), 20);
  const wchar_t* names[] = {L"ActiveBox", L"Vertical", L"PosY", L"Range", L"View"};
  ASSERT_EQ(sb.tags.count, 10);
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(sb.tags.items[5 + i]->NameC(), names[i]);
  for (int i = 7; i <= 9; ++i) EXPECT_TRUE(sb.tags.items[i]->IsExTag()) << i;
  EXPECT_EQ(sb.Vertical(), 1);
  EXPECT_EQ(sb.state, UiScroll::kHidden);
  EXPECT_EQ(sb.fader.GetColor(), 0x77FFFFFFu);
  static_cast<UiScroll&>(*s).DefaultTags();
  EXPECT_EQ(sb.Vertical(), 0);
  // A bar made for a layout is one gap wide and fixed.
  UiScroll horizontal(false);
  EXPECT_EQ(horizontal.Vertical(), 0);
  EXPECT_EQ(horizontal.ChildLayoutType(), -1);
  EXPECT_EQ(horizontal.Layout().mode, e_ParamCellMode::Fixed);
  EXPECT_FLOAT_EQ(horizontal.Layout().value, 5);
  EXPECT_EQ(UiScrollView_ScrollUp_Msg().BaseShortKey(), Cell::kShortKey);
  EXPECT_EQ(UiScrollView_ScrollDown_Msg().BaseShortKey(), Cell::kShortKey);
  EXPECT_EQ(UiScrollView_Button_Vis_Act().BaseShortKey(), BoolCell::kShortKey);
}

TEST_F(UiScrollTest, CompositeTreeAndWiring) {
  Build(400);
  UiBox* inner = UiBox::AsBox(view->parent.Get());
  UiBox* outer = UiBox::AsBox(inner->parent.Get());
  ASSERT_EQ(root->children.count, 1);
  EXPECT_EQ(root->children.items[0], outer);
  EXPECT_EQ(outer->ChildLayoutType(), 0);
  ASSERT_EQ(outer->children.count, 2);
  EXPECT_EQ(bar->ShortKey(), UiScroll::kShortKey);
  EXPECT_EQ(inner->ChildLayoutType(), 1);
  ASSERT_EQ(inner->children.count, 3);
  ASSERT_EQ(view->children.count, 1);
  EXPECT_EQ(view->children.items[0], content);
  struct {
    UiButton* button;
    const wchar_t* title;
    u64 message;
  } arrows[] = {{up, L"[ up ]", UiScrollView_ScrollUp_Msg::kShortKey},
                {down, L"[ down ]", UiScrollView_ScrollDown_Msg::kShortKey}};
  for (const auto& a : arrows) {
    EXPECT_STREQ(a.button->Title().data, a.title);
    EXPECT_EQ(a.button->Flags(), 9u);
    EXPECT_EQ(a.button->TitleAlignX(), 2);
    EXPECT_EQ(a.button->TitleAlignY(), 2);
    EXPECT_FLOAT_EQ(a.button->Layout().value, 20);
    const ScriptCell& press = a.button->Script(UiButton::kTagButtonDown);
    ASSERT_EQ(press.items.count, 1);
    EXPECT_EQ(press.items.items[0]->first.value, a.message);
    const ScriptCell& vis = a.button->Script(UiButton::kTagIsVisible);
    ASSERT_EQ(vis.items.count, 1);
    EXPECT_EQ(vis.items.items[0]->first.value, UiScrollView_Button_Vis_Act::kShortKey);
    // Stored with the value false; the messages carry nothing.
    ASSERT_TRUE(vis.items.items[0]->second);
    EXPECT_EQ(vis.items.items[0]->second->Size(), 1u);
    EXPECT_TRUE(!press.items.items[0]->second || press.items.items[0]->second->Size() == 0);
    for (s32 tag : {UiButton::kTagButtonDown, UiButton::kTagIsVisible}) {
      ASSERT_TRUE(a.button->TagP(tag)->HasLinks());
      EXPECT_EQ(a.button->TagP(tag)->synapser->links.items[0]->Get(), view);
    }
  }
  EXPECT_EQ(bar->ExTagAt(UiScroll::kTagPosY)->target.Get(), view->TagP(UiScrollView::kTagViewOffsetY));
  EXPECT_EQ(bar->ExTagAt(UiScroll::kTagView)->target.Get(), view->TagP(UiBox::kTagBox));
  EXPECT_EQ(bar->ExTagAt(UiScroll::kTagRange)->target.Get(), content->TagP(UiBox::kTagBox));
  // Geometry of the laid-out composite.
  ExpectBox(up->Box(), 0, 180, 80, 200, "up");
  ExpectBox(view->Box(), 0, 20, 80, 180, "view");
  ExpectBox(down->Box(), 0, 0, 80, 20, "down");
  ExpectBox(bar->Box(), 80, 0, 100, 200, "bar");
  EXPECT_EQ(bar->Layout().mode, e_ParamCellMode::Fixed);
  ExpectBox(bar->ActiveBox(), 92, 0, 100, 200, "strip");
  ExpectBox(content->Box(), 0, -220, 80, 180, "content");
  EXPECT_FLOAT_EQ(bar->ReadView(), 160);
  EXPECT_FLOAT_EQ(bar->ReadRange(), 400);
  // A parent that refuses boxes gets nothing.
  EXPECT_EQ(UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), nullptr, nullptr), nullptr);
}

// Content that fits and content that does not: arrows, thumb, wheel.
TEST_F(UiScrollTest, FittingAndOverflowingContent) {
  const struct {
    float contentHeight;
    bool arrows;
    float thumbTop, thumbBottom;  // of a bar 200 px long, offset 0
    float afterWheel;             // offset after a wheel of -3.2
  } cases[] = {
      {100, false, 200, 0, 0},
      {160, false, 200, 0, 0},
      {170, true, 200, 200 - 160 * 200 / 170.0f, 10},
      {400, true, 200, 120, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentHeight);
    root->Processing(UiBox_DeleteAllChildren_Msg());
    Build(c.contentHeight);
    EXPECT_EQ(view->IsButtonVisible(), c.arrows);
    const s32 shown = c.arrows ? ec_UiBoxVisibility::kVisible : ec_UiBoxVisibility::kCollapsed;
    EXPECT_EQ(up->CalculateVisibility().value, shown);
    EXPECT_EQ(down->CalculateVisibility().value, shown);
    // Collapsed arrows keep their rows.
    ExpectBox(view->Box(), 0, 20, 80, 180, "view");
    const FltBox2 t = bar->ThumbRect();
    EXPECT_NEAR(t.maxY, c.thumbTop, 1e-3);
    EXPECT_NEAR(t.minY, c.thumbBottom, 1e-3);
    EXPECT_FLOAT_EQ(t.minX, 0.7f * 92 + 0.3f * 100);
    EXPECT_FLOAT_EQ(t.maxX, 0.3f * 92 + 0.7f * 100);
    EXPECT_TRUE(view->ProcessWndEvent(Ev(T::Scroll, 50, 100, -3.2f)));
    EXPECT_FLOAT_EQ(view->ViewOffsetY(), c.afterWheel);
    Layout();
    const float h = c.contentHeight > 160 ? c.contentHeight : 160;
    ExpectBox(content->Box(), 0, 180 - h + c.afterWheel, 80, 180 + c.afterWheel, "content");
  }
}

TEST_F(UiScrollTest, WheelSteps) {
  Build(400);
  const struct {
    float x, y, scrollY;
    bool consumed;
    float offset;  // starting from 100
  } cases[] = {
      {50, 100, 0.6f, true, 100},   // below one step
      {50, 100, -0.99f, true, 100},
      {50, 100, -3.2f, true, 175},  // three steps down
      {50, 100, 1.7f, true, 75},    // up: the offset decreases
      {50, 100, 9, true, 0},        // clamped at the top
      {50, 100, -20, true, 240},    // and at the bottom
      {0, 20, -1, true, 125},       // the corner counts as inside
      {80, 180, -1, true, 125},
      {50, 190, -1, false, 100},    // over an arrow
      {96, 100, -1, false, 100},    // over the bar
      {50, 100, -1e30f, true, 240}, // far beyond the int range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scrollY);
    view->ProcessSetPos(100);
    EXPECT_EQ(view->ProcessWndEvent(Ev(T::Scroll, c.x, c.y, c.scrollY)), c.consumed);
    EXPECT_FLOAT_EQ(view->ViewOffsetY(), c.offset);
  }
  // The content never sees the wheel; without a valid box nothing is consumed.
  view->Box().valid = false;
  view->ProcessSetPos(100);
  EXPECT_FALSE(view->ProcessWndEvent(Ev(T::Scroll, 50, 100, -1)));
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 100);
}

TEST_F(UiScrollTest, HoverArrowsRepeatWhilePointerRests) {
  Build(400);
  Send(T::Move, 40, 10);  // onto "[ down ]"
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 25);
  Send(T::Move, 41, 10);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 50);
  for (int i = 0; i < 3; ++i) Tick(1 / 60.0f);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 125);
  // Resting at the bottom end keeps pressing; the offset stays at its maximum.
  for (int i = 0; i < 10; ++i) Tick(1 / 60.0f);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 240);
  Layout();
  ExpectBox(content->Box(), 0, 20, 80, 420, "content at the end");
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 240);
  Send(T::Move, 40, 100);  // off the arrow: no more presses
  Tick(1 / 60.0f);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 240);
  Send(T::Move, 40, 190);  // onto "[ up ]"
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 215);
  Tick(1 / 60.0f);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 190);
}

TEST_F(UiScrollTest, CollapsedArrowsIgnoreThePointer) {
  Build(100);
  Send(T::Move, 40, 10);
  Tick(1 / 60.0f);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 0);
  EXPECT_EQ(down->state, UiButton::kIdle);
  // Growing content brings them back.
  content->want.y = 300;
  content->DirtyBox();
  Layout();
  EXPECT_EQ(down->CalculateVisibility().value, ec_UiBoxVisibility::kVisible);
  Send(T::Move, 40, 11);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 25);
}

TEST_F(UiScrollTest, QuestionCell) {
  UiScrollView lone{e_UiBoxSize(e_UiBoxSize::Flexible)};
  UiScrollView_Button_Vis_Act q;
  EXPECT_TRUE(q.IsProcess(UiScrollView::kShortKey));
  EXPECT_FALSE(q.IsProcess(BoolCell::kShortKey));
  EXPECT_FALSE(q.IsProcess(UiBox::kShortKey));
  // No child, or no valid box: the arrows show.
  q.Processing(lone);
  EXPECT_EQ(q.value, 1);
  lone.ConnectAdd(new MinBox(e_UiBoxSize(e_UiBoxSize::Flexible), Vec2<float>(10, 50)));
  q.value = 0;
  q.Processing(lone);
  EXPECT_EQ(q.value, 1);
  lone.SetBox(Rect(0, 0, 50, 100));
  static_cast<UiBox*>(lone.children.items[0])->RefreshMinSize();
  q.Processing(lone);
  EXPECT_EQ(q.value, 0);
  // Anything else: a BoolCell's behaviour.
  BoolCell yes;
  yes.value = 1;
  q.Processing(yes);
  EXPECT_EQ(q.value, 1);
  q.Processing(FloatCell());
  EXPECT_EQ(q.value, 1);
  // The payload is the value's byte.
  MemBlock block;
  MemBlockWriter w(block);
  ASSERT_TRUE(q.Export(w, false));
  EXPECT_EQ(block.Size(), 1u);
}

TEST_F(UiScrollTest, OffsetsAndLayoutChanges) {
  // Set before the first layout, even the largest float: stored, then the end.
  content = new MinBox(e_UiBoxSize(e_UiBoxSize::Flexible), Vec2<float>(10, 400));
  view = UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), root.get(), content);
  ASSERT_NE(view, nullptr);
  view->ProcessSetPos(kMax);
  EXPECT_EQ(view->ViewOffsetY(), kMax);
  root->SetBox(Rect(0, 0, 100, 200));
  Layout();
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 240);
  ExpectBox(content->Box(), 0, 20, 80, 420, "opened at the end");
  // Clamping with a valid box, dirty marking.
  const struct {
    float set, want;
  } cases[] = {{100, 100}, {-5, 0}, {241, 240}, {0.5f, 0.5f}};
  for (const auto& c : cases) {
    view->TagP(UiScrollView::kTagViewOffsetY)->flags &= ~Tag::kDirtyFlag;
    view->ProcessSetPos(c.set);
    EXPECT_FLOAT_EQ(view->ViewOffsetY(), c.want) << c.set;
    EXPECT_TRUE(view->TagP(UiScrollView::kTagViewOffsetY)->IsDirty());
    EXPECT_TRUE(root->TagP(UiBox::kTagBox)->IsDirty());
  }
  view->ProcessSetPos(100);
  Layout();
  // Growing content keeps the offset; shrinking clamps it at the next layout.
  content->want.y = 600;
  content->DirtyBox();
  Layout();
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 100);
  ExpectBox(content->Box(), 0, -320, 80, 280, "grown");
  content->want.y = 200;
  content->DirtyBox();
  Layout();
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 40);
  ExpectBox(content->Box(), 0, 20, 80, 220, "shrunk");
  // A second child: offsets and layout do nothing.
  view->ConnectAdd(new MinBox(e_UiBoxSize(e_UiBoxSize::Flexible), Vec2<float>(10, 10)));
  view->ProcessScrollPos(-1);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 40);
  EXPECT_TRUE(view->IsButtonVisible());
  view->Processing(UiScrollView_ScrollDown_Msg());
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 40);
}

TEST_F(UiScrollTest, DraggingTheThumb) {
  Build(400);  // R 400, V 160, L 200: thumb 80 px, 2 content px per pointer px
  // Pressing on the thumb keeps the grab point under the pointer.
  Send(T::LeftDown, 96, 180);
  EXPECT_EQ(bar->state, UiScroll::kHeld);
  EXPECT_EQ(bar->fader.GetColor(), 0xFFFF0000u);
  EXPECT_FLOAT_EQ(bar->grabOffset, -20);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 0);
  Send(T::LeftDrag, 96, 130);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 100);
  Layout();
  ExpectBox(content->Box(), 0, -120, 80, 280, "dragged");
  FltBox2 t = bar->ThumbRect();
  EXPECT_FLOAT_EQ(t.maxY, 150);
  EXPECT_FLOAT_EQ(t.minY, 70);
  // Off the strip and beyond the end the drag goes on, clamped.
  Send(T::LeftDrag, 20, -500);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 240);
  Send(T::LeftDrag, 20, 900);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 0);
  Send(T::LeftUp, 20, 900);
  EXPECT_EQ(bar->state, UiScroll::kOnBar);
  // Pressing beside the thumb centres it on the pointer.
  Layout();
  Send(T::LeftDown, 93, 100);
  EXPECT_FLOAT_EQ(bar->grabOffset, -40);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 120);
  Send(T::LeftUp, 97, 100);
  EXPECT_EQ(bar->state, UiScroll::kOnStrip);
  // A press off the strip does nothing; drags without a press neither.
  Send(T::LeftDown, 91, 10);
  Send(T::LeftDrag, 96, 10);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 120);
  EXPECT_EQ(bar->state, UiScroll::kOnStrip);
}

TEST_F(UiScrollTest, ThumbOfAVeryLongRangeCanBeGrabbed) {
  Build(400000);  // R 400000, V 160, L 200: a natural thumb of 0.08 px
  FltBox2 t = bar->ThumbRect();
  EXPECT_FLOAT_EQ(t.maxY, 200);
  EXPECT_FLOAT_EQ(t.maxY - t.minY, 20) << "one unit at least";
  // Grabbed at its middle and dragged to the bottom, it reaches the end of the range.
  Send(T::LeftDown, 96, 190);
  EXPECT_FLOAT_EQ(bar->grabOffset, -10);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 0);
  Send(T::LeftDrag, 96, 100);  // the thumb's start 90 px down, of the 180 it can travel
  EXPECT_NEAR(view->ViewOffsetY(), (400000 - 160) * 90.0f / 180, 1.0f);
  Send(T::LeftDrag, 96, 10);
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 400000 - 160);
  Send(T::LeftUp, 96, 10);
  Layout();
  t = bar->ThumbRect();
  EXPECT_FLOAT_EQ(t.minY, 0) << "at the end the thumb sits at the bottom of the strip";
  EXPECT_FLOAT_EQ(t.maxY, 20);
}

TEST_F(UiScrollTest, BarStatesAndFades) {
  Build(400);
  const u32 scroll = 0x77FFFFFF, hover = 0xEEFFFFFF;
  const struct {
    s32 type;
    float x, y;
    s32 state;
    u32 target;  // colour once the fade ends
  } steps[] = {
      {T::Move, 50, 100, UiScroll::kOutside, scroll},
      {T::Move, 97, 100, UiScroll::kOnStrip, hover},
      {T::Move, 85, 100, UiScroll::kOnBar, scroll},  // on the bar, left of the strip
      {T::LeftDown, 97, 100, UiScroll::kHeld, 0xFFFF0000},
      {T::LeftUp, 97, 100, UiScroll::kOnStrip, hover},
      {T::LeftDown, 97, 100, UiScroll::kHeld, 0xFFFF0000},
      {T::LeftUp, 50, 100, UiScroll::kOnBar, scroll},
      {T::LeftUp, 97, 100, UiScroll::kOnBar, scroll},  // no press: nothing
      {T::Move, 96, 300, UiScroll::kOutside, scroll},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.type << " " << s.x << "," << s.y);
    EXPECT_TRUE(bar->ProcessWndEvent(Ev(s.type, s.x, s.y)));
    EXPECT_EQ(bar->state, s.state);
    EXPECT_EQ(BarInTimer(), !bar->fader.IsIdle());
    for (int i = 0; i < 3 && BarInTimer(); ++i) {
      Tick(0.2f);
      Layout();
    }
    EXPECT_FALSE(BarInTimer());
    EXPECT_EQ(bar->fader.GetColor(), s.target);
  }
  // Kinds beyond 10 are not examined; without a valid box nothing is.
  EXPECT_TRUE(bar->ProcessWndEvent(Ev(T::LeftDrop, 97, 100)));
  EXPECT_EQ(bar->state, UiScroll::kOutside);
  bar->Box().valid = false;
  EXPECT_FALSE(bar->ProcessWndEvent(Ev(T::LeftDown, 97, 100)));
  EXPECT_EQ(bar->state, UiScroll::kOutside);
}

TEST_F(UiScrollTest, TransparentBarIsHiddenAndNotDrawn) {
  Build(400);
  EXPECT_EQ(bar->state, UiScroll::kHidden);
  bar->Show(true);
  EXPECT_EQ(bar->state, UiScroll::kOnBar);
  bar->state = UiScroll::kOnStrip;  // only state 0 becomes 2
  bar->Show(true);
  EXPECT_EQ(bar->state, UiScroll::kOnStrip);
  bar->Draw();
  const GlDrawGx& d = static_cast<const GlDrawGx&>(*root->drawer);
  auto listed = [&](const MeshGx* m) {
    for (const GlDrawGx::s_RenderMesh* e : d.renderList)
      if (e->mesh == m) return true;
    return false;
  };
  EXPECT_TRUE(listed(bar->thumbMesh.object));
  root->drawer->ResetList();
  bar->fader.SetCurrent(0x00FFFFFF);
  bar->DirtyBox();
  Layout();
  EXPECT_EQ(bar->state, UiScroll::kHidden);
  bar->Draw();
  EXPECT_FALSE(listed(bar->thumbMesh.object));
  bar->Show(false);
  EXPECT_EQ(bar->fader.GetColor(), 0x77FFFFFFu);
  root->drawer->ResetList();
}

TEST_F(UiScrollTest, ViewFiltersEventsForItsContent) {
  auto* counting = new CountingBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
  counting->ConnectAdd(new MinBox(e_UiBoxSize(e_UiBoxSize::Flexible), Vec2<float>(10, 400)));
  view = UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), root.get(), counting);
  ASSERT_NE(view, nullptr);
  root->SetBox(Rect(0, 0, 100, 200));
  Layout();
  const struct {
    s32 type;
    float x, y;
    bool reaches;
  } cases[] = {
      {T::LeftDown, 40, 190, false},     {T::LeftDown, 40, 100, true},   {T::RightDown, 40, 5, false},
      {T::MiddleDown, 80, 20, true},     {T::DoubleClick, 96, 100, false}, {T::LeftDragStart, 40, -10, false},
      {T::RightDragStart, 40, 50, true}, {T::LeftDrop, 40, 190, false},  {T::RightDrop, 40, 190, false},
      {T::LeftUp, 40, 190, true},        {T::RightUp, 40, 190, true},    {T::Move, 40, 190, true},
      {T::LeftDrag, 40, 190, true},      {T::Leave, 0, 0, true},         {T::KeyDown, 0, 0, true},
  };
  for (const auto& c : cases) {
    counting->events.clear();
    view->ProcessWndEvent(Ev(c.type, c.x, c.y));
    EXPECT_EQ(counting->events.size(), c.reaches ? 1u : 0u) << c.type << " at " << c.x << "," << c.y;
  }
}

TEST_F(UiScrollTest, DrawingClipsToTheView) {
  auto* outerContent = new UiBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
  AddChild(*outerContent, new MinBox(e_UiBoxSize(e_UiBoxSize::Flexible), Vec2<float>(10, 100)));
  auto* nestedContent = new MinBox(e_UiBoxSize(e_UiBoxSize::Flexible), Vec2<float>(10, 300));
  UiScrollView* nested = UiScrollView::CreateWithControls(e_UiBoxSize::Fixed(100), outerContent, nestedContent);
  ASSERT_NE(nested, nullptr);
  view = UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), root.get(), outerContent);
  root->SetBox(Rect(0, 0, 100, 200));
  Layout();
  // The outer content is 200 high (y -20..180): the nested composite takes its lower 100 px,
  // its view y 0..60, which sticks out below the outer view.
  ExpectBox(view->Box(), 0, 20, 80, 180, "outer view");
  ExpectBox(nested->Box(), 0, 0, 60, 60, "nested view");
  view->Draw();
  const GlDrawGx& d = static_cast<const GlDrawGx&>(*root->drawer);
  bool sawNested = false, sawOuter = false;
  for (const GlDrawGx::s_RenderMesh* e : d.renderList) {
    if (e->mesh == nestedContent->outlineMesh.object) {
      sawNested = true;
      ASSERT_TRUE(e->hasClip);
      ExpectBox(e->clip, 0, 20, 60, 60, "nested clip");
    }
    if (e->mesh == outerContent->outlineMesh.object) {
      sawOuter = true;
      ASSERT_TRUE(e->hasClip);
      ExpectBox(e->clip, 0, 20, 80, 180, "outer clip");
    }
  }
  EXPECT_TRUE(sawNested && sawOuter);
  EXPECT_EQ(root->drawer->clipStack.count, 0);
  root->drawer->ResetList();
}

TEST_F(UiScrollTest, BarTargets) {
  UiScroll lone(true);
  lone.SetBox(Rect(0, 0, 5, 100));
  // Unlinked: position 0, view and range 1; writes go nowhere.
  EXPECT_FLOAT_EQ(lone.ReadPos(), 0);
  EXPECT_FLOAT_EQ(lone.ReadView(), 1);
  EXPECT_FLOAT_EQ(lone.ReadRange(), 1);
  lone.WritePos(7);
  ExpectBox(lone.ThumbRect(), lone.ThumbRect().minX, 0, lone.ThumbRect().maxX, 100, "unlinked thumb");
  auto first = std::make_unique<UiScrollView>(e_UiBoxSize(e_UiBoxSize::Flexible));
  UiScrollView second{e_UiBoxSize(e_UiBoxSize::Flexible)};
  lone.SetPosY(*first->TagP(UiScrollView::kTagViewOffsetY));
  lone.WritePos(7);
  EXPECT_FLOAT_EQ(first->ViewOffsetY(), 7);
  EXPECT_TRUE(first->TagP(UiScrollView::kTagViewOffsetY)->IsDirty());
  // Repointing releases the first target.
  lone.SetPosY(*second.TagP(UiScrollView::kTagViewOffsetY));
  EXPECT_EQ(first->TagP(UiScrollView::kTagViewOffsetY)->synapser->LiveLinks(), 0);
  lone.SetPosY(*first->TagP(UiScrollView::kTagViewOffsetY));
  // A change of the target marks the bar dirty.
  lone.dirty = false;
  first->TagP(UiScrollView::kTagViewOffsetY)->flags &= ~Tag::kDirtyFlag;
  first->TagP(UiScrollView::kTagViewOffsetY)->Dirty();
  EXPECT_TRUE(lone.dirty);
  // A destroyed target reads as unlinked.
  lone.SetRange(*first->TagP(UiBox::kTagBox));
  first.reset();
  EXPECT_FLOAT_EQ(lone.ReadPos(), 0);
  EXPECT_FLOAT_EQ(lone.ReadRange(), 1);
  lone.WritePos(9);
  // A horizontal bar runs along x; its thumb takes the middle of the strip's height.
  UiScroll across(false);
  across.SetBox(Rect(0, 0, 100, 10));
  const FltBox2 t = across.ThumbRect();
  EXPECT_FLOAT_EQ(t.minX, 0);
  EXPECT_FLOAT_EQ(t.maxX, 100);
  EXPECT_FLOAT_EQ(t.minY, 3);
  EXPECT_FLOAT_EQ(t.maxY, 7);
  // Pressing beside its thumb centres the thumb on the pointer along x.
  UiBox range, visible;
  range.SetBox(Rect(0, 0, 10, 400));
  visible.SetBox(Rect(0, 0, 10, 100));
  UiScrollView target{e_UiBoxSize(e_UiBoxSize::Flexible)};
  across.SetPosY(*target.TagP(UiScrollView::kTagViewOffsetY));
  across.SetRange(*range.TagP(UiBox::kTagBox));
  across.SetView(*visible.TagP(UiBox::kTagBox));
  across.SetPosFromMouse(Vec2<float>(50, 5), false);  // thumb 25 px long
  EXPECT_FLOAT_EQ(across.grabOffset, -12.5f);
  EXPECT_FLOAT_EQ(target.ViewOffsetY(), 150);
  across.SetPosFromMouse(Vec2<float>(60, 5), true);
  EXPECT_FLOAT_EQ(target.ViewOffsetY(), 190);
  const FltBox2 moved = across.ThumbRect();
  EXPECT_FLOAT_EQ(moved.minX, 47.5f);
  EXPECT_FLOAT_EQ(moved.maxX, 72.5f);
}

// The arrows and the bar hold the view weakly: without it they do nothing.
TEST_F(UiScrollTest, PartsOutliveTheView) {
  Build(400);
  view->Processing(UiBox_Delete_Msg());
  view = nullptr;
  Layout();
  EXPECT_FLOAT_EQ(bar->ReadPos(), 0);
  EXPECT_FLOAT_EQ(bar->ReadView(), 1);
  Send(T::Move, 40, 10);
  Tick(1 / 60.0f);
  Send(T::LeftDown, 97, 100);
  Send(T::LeftDrag, 97, 50);
  Send(T::LeftUp, 97, 50);
  Layout();
  EXPECT_EQ(bar->state, UiScroll::kOnStrip);
  EXPECT_EQ(down->CalculateVisibility().value, ec_UiBoxVisibility::kVisible);
}

}  // namespace

// A list of `n` lines of 20 px (each a counting leaf), one of them holding a child of its own,
// scrolled in the composite of the fixture; the lines run from y 180 downwards.
class UiScrollListTest : public UiScrollTest {
protected:
  CountingBox* list = nullptr;
  std::vector<CountingBox*> lines;
  CountingBox* nested = nullptr;  // the child of line 3
  UiScroll* farBar = nullptr;     // a bar after the lines, far below the window

  void BuildList(int n) {
    list = new CountingBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
    for (int i = 0; i < n; ++i)
      lines.push_back(AddChild(*list, new CountingBox(ec_LayHV(i == 3 ? 1 : -1), e_UiBoxSize(e_UiBoxSize::Line))));
    nested = AddChild(*lines[3], new CountingBox(ec_LayHV(-1), e_UiBoxSize(e_UiBoxSize::Flexible)));
    farBar = AddChild(*list, new UiScroll(true));
    view = UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), root.get(), list);
    ASSERT_NE(view, nullptr);
    root->SetBox(Rect(0, 0, 100, 200));
    Layout();
  }
  // The outline meshes of the lines that one draw of the view hands to the drawer, in order.
  std::vector<const CountingBox*> DrawnLines() {
    view->Draw();
    std::vector<const CountingBox*> drawn;
    const GlDrawGx& d = static_cast<const GlDrawGx&>(*root->drawer);
    for (const GlDrawGx::s_RenderMesh* e : d.renderList)
      for (const CountingBox* line : lines)
        if (e->mesh == line->outlineMesh.object) drawn.push_back(line);
    root->drawer->ResetList();
    return drawn;
  }
  // The lines whose boxes overlap the view's box, in order.
  std::vector<const CountingBox*> LinesInView() {
    std::vector<const CountingBox*> seen;
    for (const CountingBox* line : lines)
      if (line->Box().IsBoxOverlap(view->Box(), 0.0f)) seen.push_back(line);
    return seen;
  }
};

// The bar needs more than the gap it asks for; that is known before the composite places its
// parts, so the long content is laid out once, at its final width.
TEST_F(UiScrollListTest, ContentIsLaidOutOnceAtItsFinalWidth) {
  BuildList(200);
  EXPECT_EQ(list->layouts, 1);
  bar = static_cast<UiScroll*>(UiBox::AsBox(UiBox::AsBox(view->parent.Get())->parent.Get())->children.items[1]);
  ExpectBox(bar->Box(), 80, 0, 100, 200, "bar");
  ExpectBox(list->Box(), 0, -3840, 80, 180, "list");
  EXPECT_EQ(lines[100]->refreshes, 1);
}

TEST_F(UiScrollListTest, ScrollingMovesEveryLineWithoutANewLayout) {
  BuildList(200);
  ExpectBox(lines[0]->Box(), 0, 160, 80, 180, "first line");
  ExpectBox(lines[199]->Box(), 0, -3820, 80, -3800, "last line");
  const int listLayouts = list->layouts;
  std::vector<int> refreshes;
  for (const CountingBox* line : lines) refreshes.push_back(line->refreshes);

  view->ProcessScrollPos(3);  // 75 px: the content moves up
  Layout();
  EXPECT_EQ(list->layouts, listLayouts);  // moved, not laid out again
  for (int i = 0; i < 200; ++i) {
    const float top = 180 - 20.0f * i + 75;
    ExpectBox(lines[i]->Box(), 0, top - 20, 80, top, "line");
    EXPECT_FLOAT_EQ(lines[i]->Layout().value, 20) << i;
  }
  ExpectBox(nested->Box(), 0, 175, 80, 195, "child of line 3");
  ExpectBox(farBar->Box(), 0, -3840 + 75, 80, -3820 + 75, "bar after the lines");
  ExpectBox(farBar->ActiveBox(), 72, -3840 + 75, 80, -3820 + 75, "its active strip");
  // The lines that were or are in the window are refreshed (new meshes); the others only moved.
  EXPECT_GT(lines[0]->refreshes, refreshes[0]);
  EXPECT_GT(lines[12]->refreshes, refreshes[12]);
  EXPECT_EQ(lines[150]->refreshes, refreshes[150]);
  EXPECT_FALSE(list->IsDirty());
  EXPECT_FALSE(lines[150]->IsDirty());

  // A change inside after a move is laid out as usual.
  view->ProcessScrollPos(1);
  lines[1]->Layout().IniFixed(40);
  lines[1]->DirtyBox();
  Layout();
  EXPECT_GT(list->layouts, listLayouts);
  ExpectBox(lines[2]->Box(), 0, 160 - 40 + 100 - 20, 80, 160 - 40 + 100, "below the taller line");
  ExpectBox(lines[199]->Box(), 0, -3840 + 100, 80, -3820 + 100, "last line after it");
}

TEST_F(UiScrollListTest, DrawingHandsOverExactlyTheLinesInTheView) {
  BuildList(300);
  for (int steps : {0, 1, 7, 40, -3, 1000}) {
    view->ProcessScrollPos(steps);
    Layout();
    const std::vector<const CountingBox*> want = LinesInView();
    EXPECT_FALSE(want.empty()) << steps;
    EXPECT_EQ(DrawnLines(), want) << "after " << steps << " steps";
  }
  // A line placed by someone else than the list's layout is still drawn where it is.
  lines[250]->SetBox(Rect(0, 100, 80, 120));
  Layout();
  std::vector<const CountingBox*> drawn = DrawnLines();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), lines[250]), drawn.end());
  EXPECT_EQ(drawn, LinesInView());
}

namespace {

// Wrapped lines of text, more than the view holds, in the fixture's composite.
class UiScrollTextTest : public UiScrollTest {
protected:
  UiBox* list = nullptr;
  std::vector<UiText*> lines;

  void SetUp() override {
    UiScrollTest::SetUp();
    if (HasFatalFailure()) return;
    for (auto reg : {&Cell::RegisterClass<UiText>, &Cell::RegisterClass<ec_UiTextType>, &Cell::RegisterClass<ec_LRC>,
                     &Cell::RegisterClass<ec_DUC>})
      reg();
  }
  // The list, its view asked for the end before the first layout, then laid out in `root`.
  void BuildLines(int n, const FltBox2& rootBox) {
    list = new UiBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
    for (int i = 0; i < n; ++i) {
      const std::wstring text = L"line " + std::to_wstring(i) + L" of a report that wraps into rows at each width of this test";
      UiText* t = AddChild(*list, new UiText(text.c_str(), e_UiBoxSize(e_UiBoxSize::Line), ec_LRC(0), ec_DUC(2), false));
      t->WordWrapEnabled() = 1;
      lines.push_back(t);
    }
    view = UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), root.get(), list);
    ASSERT_NE(view, nullptr);
    view->ProcessSetPos(kMax);
    root->SetBox(rootBox);
    Layout();
  }
  void Resize(const FltBox2& rootBox) {
    root->SetBox(rootBox);
    Layout();
  }
  // The last line wrapped, drawn with glyphs and lying at the bottom of the view.
  void ExpectLastLineShown(const char* what) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(root->dirty);
    const UiText* last = lines.back();
    const FltBox2& v = view->Box();
    EXPECT_GT(last->Box().maxY - last->Box().minY, 20.0f) << "wrapped into rows";
    EXPECT_FLOAT_EQ(last->Box().minY, v.minY) << "its bottom is the view's bottom";
    EXPECT_LT(last->Box().maxY, v.maxY);
    EXPECT_TRUE(last->textMesh->HasTriangles()) << "its glyphs are laid out";
    EXPECT_FLOAT_EQ(view->ViewOffsetY(), list->minSize.y - (v.maxY - v.minY));
    EXPECT_GT(view->ViewOffsetY(), 0.0f);
  }
};

// Asked for the end before the wrapped heights are known, the view ends at the last line,
// and stays there as the lines wrap again at other widths, until it is scrolled away.
TEST_F(UiScrollTextTest, ViewAskedForItsEndKeepsShowingItsLastLine) {
  BuildLines(40, Rect(0, 0, 100, 200));
  ExpectLastLineShown("opened");
  const float narrowHeight = list->minSize.y;
  Resize(Rect(0, 0, 240, 250));
  ExpectLastLineShown("wider: fewer rows");
  EXPECT_LT(list->minSize.y, narrowHeight);
  Resize(Rect(0, 0, 90, 220));
  ExpectLastLineShown("narrower: more rows");

  // Scrolled away from the end, the view keeps its offset when the content grows.
  view->ProcessScrollPos(-2);
  Layout();
  const float away = view->ViewOffsetY();
  Resize(Rect(0, 0, 80, 150));
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), away);
  EXPECT_LT(lines.back()->Box().maxY, view->Box().minY) << "the last line is below the view";
  // Scrolled back to the end, it follows the end again.
  view->ProcessScrollPos(1000);
  Layout();
  Resize(Rect(0, 0, 100, 200));
  ExpectLastLineShown("scrolled back to the end");
  // The bar dragged away from the end lets go of it as well.
  bar = static_cast<UiScroll*>(UiBox::AsBox(UiBox::AsBox(view->parent.Get())->parent.Get())->children.items[1]);
  bar->WritePos(10);
  Layout();
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 10);
  Resize(Rect(0, 0, 90, 200));
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), 10);
}

}  // namespace
