// The push button: its tags, presses and releases through its script tags, the toggle and
// hover-repeat modes, the question scripts, drag start, colours, symbols and drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"
#include "tests/window/window_test.h"

namespace {
using T = e_WndEventType;

// An action carrying a number.
class PingAct : public IntCell {
  CELL_CLASS_KEYS(PingAct, IntCell)
};
Cell* PingAct::Create() { return new PingAct(); }

// What a button is wired to: records the numbers of the acts it receives; `flag` is what
// questions ask.
class Target : public HCell {
  CELL_CLASS_KEYS(Target, HCell)

public:
  std::vector<int> got;
  bool flag = false;
  SSlave<Cell> Processing(const Cell& a) override {
    if (Cell::IsInherited(a.ShortKey(), PingAct::kShortKey)) got.push_back(static_cast<const PingAct&>(a).value);
    return SSlave<Cell>();
  }
};
Cell* Target::Create() { return new Target(); }

// A question cell: takes the flag of a Target.
class AskFlag : public BoolCell {
  CELL_CLASS_KEYS(AskFlag, BoolCell)

public:
  SSlave<Cell> Processing(const Cell& c) override {
    if (c.ShortKey() == Target::kShortKey) value = static_cast<const Target&>(c).flag ? 1 : 0;
    return SSlave<Cell>();
  }
};
Cell* AskFlag::Create() { return new AskFlag(); }

WndEvent Ev(s32 type, float x = 0, float y = 0) {
  WndEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  return e;
}

class UiButtonTest
    : public UiRootFixture<UiButton, ScriptCell, U64Cell, BoolCell, IntCell, PingAct, AskFlag, Target, StringCell,
                           FloatCell, UiBox_Process_TimeDelta_Act, DragDropGate, DragDropGateKey, GCell, ec_UiSymbol,
                           fc_UiButtMode> {
protected:
  Target target;
  UiButton* button = nullptr;

  void SetUp() override {
    UiRootFixture::SetUp();
    if (HasFatalFailure()) return;
    button = AddChild(*root, new UiButton(L"OK", e_UiBoxSize::Line, fc_UiButtMode(0), ec_LRC(LRC_Centre),
                                          ec_DUC(DUC_Centre)));
    button->SetBox(Rect(10, 10, 30, 30));
  }

  // A script of one PingAct carrying n in tag `index`, linked to the target.
  void Wire(s32 index, int n) {
    PingAct p;
    p.value = n;
    ASSERT_TRUE(button->Script(index).AddItem(p));
    ASSERT_TRUE(button->TagP(index)->SynapserM().Link(target));
  }
  // A question script (AskFlag) in tag `index`, linked to the target.
  void WireQuestion(s32 index) {
    button->Script(index).AddItem(AskFlag::kShortKey);
    ASSERT_TRUE(button->TagP(index)->SynapserM().Link(target));
  }
  bool Send(s32 type, float x, float y) { return button->ProcessWndEvent(Ev(type, x, y)); }
  bool InTimer() {
    SSlave<Cell> self(static_cast<Cell*>(button));
    return root->timer.Find(self);
  }
};

TEST_F(UiButtonTest, TagsAndConstruction) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiButton::kShortKey));
  ASSERT_TRUE(made);
  UiButton& b = static_cast<UiButton&>(*made);
  EXPECT_STREQ(b.FullKey(), L"UiButton");
  EXPECT_EQ(b.BaseShortKey(), UiBox::kShortKey);
  const wchar_t* names[] = {L"Box", L"ChildLayoutType", L"Layout", L"BoxTitle", L"Visible", L"Title",
                            L"TitleAlignX", L"TitleAlignY", L"Symbol", L"Flags", L"ButtonDown_Script",
                            L"ButtonUp_Script", L"StartDrag_Script", L"IsDown_Script", L"IsVisible_Script"};
  ASSERT_EQ(b.tags.count, 15);
  for (int i = 0; i < 15; ++i) EXPECT_STREQ(b.tags.items[i]->NameC(), names[i]) << i;
  EXPECT_EQ(b.ChildLayoutType(), 1);
  EXPECT_EQ(b.Layout().mode, e_ParamCellMode::Ratio);
  EXPECT_EQ(b.Title().count > 1, false);
  EXPECT_EQ(b.TitleAlignX(), 2);
  EXPECT_EQ(b.TitleAlignY(), 2);
  EXPECT_EQ(b.Symbol(), 0);
  EXPECT_EQ(b.Flags(), 0u);
  EXPECT_EQ(b.state, 0);
  EXPECT_TRUE(b.backMesh && b.textMesh && b.symbolMesh);
  b.AllocTags();
  b.DefaultTags();
  EXPECT_EQ(b.tags.count, 15);
  EXPECT_EQ(b.TitleAlignX(), 2);
  // The title constructor: a horizontal box of the given size.
  UiButton t(L"Go", e_UiBoxSize::Line, fc_UiButtMode(fc_UiButtMode::kToggle), ec_LRC(LRC_Left), ec_DUC(DUC_Top));
  EXPECT_EQ(t.ChildLayoutType(), 0);
  EXPECT_EQ(t.Layout().mode, e_ParamCellMode::Fixed);
  EXPECT_EQ(t.Title(), DynamicString<wchar_t>(L"Go"));
  EXPECT_EQ(t.Flags(), fc_UiButtMode::kToggle);
  EXPECT_EQ(t.TitleAlignX(), 0);
  for (u64 key : {UiBox_Process_TimeDelta_Act::kShortKey, UiButton::kShortKey, CellClassKey("UiBox_SplitTo2_Msg")})
    EXPECT_FALSE(t.IsProcess(key));
  // The minimum is one unit square for any title.
  for (const wchar_t* title : {L"", L"A much longer title than fits in twenty pixels"}) {
    t.Title().SetString(title);
    t.RefreshMinSize();
    EXPECT_EQ(t.minSize.x, 20);
    EXPECT_EQ(t.minSize.y, 20);
  }
  // The two tag value cells.
  std::unique_ptr<Cell> sym(Cell::CreateFromKey(ec_UiSymbol::kShortKey)), mode(Cell::CreateFromKey(fc_UiButtMode::kShortKey));
  EXPECT_EQ(static_cast<ec_UiSymbol*>(sym.get())->value, -1);
  EXPECT_EQ(static_cast<fc_UiButtMode*>(mode.get())->value, 0u);
}

TEST_F(UiButtonTest, PlainButtonPressAndRelease) {
  Wire(UiButton::kTagButtonDown, 1);
  Wire(UiButton::kTagButtonUp, 2);
  struct Case {
    s32 type;
    float x, y;
    s32 state;
    std::vector<int> got;
  } cases[] = {
      {T::Move, 15, 15, 1, {}},
      {T::Move, 50, 15, 0, {}},
      {T::LeftDown, 30, 15, 0, {}},  // on maxX: outside
      {T::LeftDown, 15, 30, 0, {}},  // on maxY: outside
      {T::LeftDown, 29, 29, 3, {1}},
      {T::Move, 50, 50, 0, {1}},      // held moves are drags, not moves; a plain move drops the hover
      {T::LeftUp, 50, 50, 0, {1}},    // state 0: no release
      {T::LeftDown, 10, 10, 3, {1, 1}},
      {T::LeftUp, 80, 80, 0, {1, 1, 2}},  // released outside: both scripts ran
      {T::DoubleClick, 12, 12, 3, {1, 1, 2, 1}},
      {T::LeftDrop, 12, 12, 1, {1, 1, 2, 1, 2}},
      {T::Leave, 12, 12, 0, {1, 1, 2, 1, 2}},
      {T::RightDown, 12, 12, 0, {1, 1, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Send(c.type, c.x, c.y));
    EXPECT_EQ(button->state, c.state) << c.type << " at " << c.x << "," << c.y;
    EXPECT_EQ(target.got, c.got) << c.type;
  }
}

// A collapsed box hides its buttons: clicking their places runs nothing.
TEST_F(UiButtonTest, ButtonsInACollapsedBoxAreInert) {
  root->SetBox(Rect(0, 0, 200, 200));
  UiBox* holder = AddChild(*root, new UiBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible)));
  holder->SetBox(Rect(0, 100, 100, 200));
  UiButton* hidden = AddChild(*holder, new UiButton(L"Hidden", e_UiBoxSize::Line, fc_UiButtMode(0),
                                                    ec_LRC(LRC_Centre), ec_DUC(DUC_Centre)));
  hidden->SetBox(Rect(10, 110, 30, 130));
  PingAct p;
  p.value = 5;
  for (s32 tag : {UiButton::kTagButtonDown, UiButton::kTagButtonUp}) {
    ASSERT_TRUE(hidden->Script(tag).AddItem(p));
    ASSERT_TRUE(hidden->TagP(tag)->SynapserM().Link(target));
  }
  holder->Visible() = ec_UiBoxVisibility::kCollapsed;
  for (s32 type : {T::Move, T::LeftDown, T::LeftUp, T::DoubleClick, T::LeftUp})
    root->ProcessWndEvent(Ev(type, 15, 115));
  EXPECT_TRUE(target.got.empty());
  EXPECT_EQ(hidden->state, UiButton::kIdle);
  // Shown again, the same clicks reach it.
  holder->Visible() = ec_UiBoxVisibility::kVisible;
  for (s32 type : {T::LeftDown, T::LeftUp}) root->ProcessWndEvent(Ev(type, 15, 115));
  EXPECT_EQ(target.got, (std::vector<int>{5, 5}));
}

// A button made after the first press of a double click (the panel switch that press caused)
// ignores the second press and its release; one that saw the first press takes both.
TEST_F(UiButtonTest, ButtonMadeAfterTheFirstPressIgnoresTheDoubleClick) {
  Wire(UiButton::kTagButtonDown, 1);
  Wire(UiButton::kTagButtonUp, 2);
  root->SetBox(Rect(0, 0, 200, 200));
  root->ProcessWndEvent(Ev(T::LeftDown, 15, 15));
  root->ProcessWndEvent(Ev(T::LeftUp, 15, 15));
  EXPECT_EQ(target.got, (std::vector<int>{1, 2}));

  Target late;
  UiButton* made = AddChild(*root, new UiButton(L"New", e_UiBoxSize::Line, fc_UiButtMode(0), ec_LRC(LRC_Centre),
                                                ec_DUC(DUC_Centre)));
  made->SetBox(Rect(10, 40, 30, 60));
  PingAct p;
  p.value = 7;
  for (s32 tag : {UiButton::kTagButtonDown, UiButton::kTagButtonUp}) {
    ASSERT_TRUE(made->Script(tag).AddItem(p));
    ASSERT_TRUE(made->TagP(tag)->SynapserM().Link(late));
  }
  for (s32 type : {T::DoubleClick, T::LeftUp}) root->ProcessWndEvent(Ev(type, 15, 45));
  EXPECT_TRUE(late.got.empty());
  EXPECT_NE(made->state, UiButton::kHeld);
  // The old button, there for the first press, takes a double click on its place.
  for (s32 type : {T::DoubleClick, T::LeftUp}) root->ProcessWndEvent(Ev(type, 15, 15));
  EXPECT_EQ(target.got, (std::vector<int>{1, 2, 1, 2}));
  // The next single press reaches the new button as usual.
  for (s32 type : {T::LeftDown, T::LeftUp}) root->ProcessWndEvent(Ev(type, 15, 45));
  EXPECT_EQ(late.got, (std::vector<int>{7, 7}));
}

TEST_F(UiButtonTest, ScriptsWithoutLinksOrProductDoNothing) {
  // A script but no link; a link but an empty script.
  PingAct p;
  ASSERT_TRUE(button->Script(UiButton::kTagButtonDown).AddItem(p));
  ASSERT_TRUE(button->TagP(UiButton::kTagButtonUp)->SynapserM().Link(target));
  EXPECT_TRUE(Send(T::LeftDown, 15, 15));
  EXPECT_TRUE(Send(T::LeftUp, 15, 15));
  EXPECT_TRUE(target.got.empty());
  EXPECT_EQ(button->state, 1);
  // An invalid box takes no events.
  FltBox2 invalid;
  button->SetBox(invalid);
  EXPECT_FALSE(Send(T::Move, 15, 15));
}

TEST_F(UiButtonTest, StateChangesMarkTheBox) {
  root->SetBox(Rect(0, 0, 200, 100));
  root->Refresh();
  ASSERT_FALSE(button->TagP(UiBox::kTagBox)->IsDirty());
  Send(T::Move, 150, 90);
  EXPECT_EQ(button->state, 1);
  EXPECT_TRUE(button->TagP(UiBox::kTagBox)->IsDirty());
  EXPECT_TRUE(root->TagP(UiBox::kTagBox)->IsDirty());
  root->Refresh();
  Send(T::Move, 150, 91);  // no change of state: nothing marked
  EXPECT_FALSE(button->TagP(UiBox::kTagBox)->IsDirty());
}

TEST_F(UiButtonTest, ToggleFollowsTheAskedCell) {
  button->Flags() = fc_UiButtMode::kToggle;
  Wire(UiButton::kTagButtonDown, 1);
  Wire(UiButton::kTagButtonUp, 2);
  WireQuestion(UiButton::kTagIsDown);
  EXPECT_FALSE(button->IsDown());
  Send(T::LeftDown, 15, 15);
  EXPECT_EQ(target.got, std::vector<int>{1});
  EXPECT_EQ(button->state, 3);
  Send(T::LeftUp, 15, 15);
  EXPECT_EQ(button->state, 1);
  target.flag = true;  // the connected cell now answers true
  EXPECT_TRUE(button->IsDown());
  Send(T::Move, 15, 15);
  EXPECT_EQ(button->state, 3);
  Send(T::Leave, 15, 15);
  EXPECT_EQ(button->state, 2);
  Send(T::LeftDown, 15, 15);
  EXPECT_EQ(target.got, (std::vector<int>{1, 2}));
  Send(T::LeftDown, 40, 15);  // outside
  EXPECT_EQ(target.got, (std::vector<int>{1, 2}));
  // A second link makes the question unanswered: not down.
  Target other;
  other.flag = true;
  button->TagP(UiButton::kTagIsDown)->SynapserM().Link(other);
  EXPECT_FALSE(button->IsDown());
}

TEST_F(UiButtonTest, HoverRepeatPressesWhileThePointerRests) {
  button->Flags() = fc_UiButtMode::kHoverRepeat;
  Wire(UiButton::kTagButtonDown, 7);
  Wire(UiButton::kTagButtonUp, 8);
  UiBox_Process_TimeDelta_Act tick;
  tick.value = 0.016f;

  Send(T::Move, 15, 15);
  EXPECT_EQ(button->state, 3);
  EXPECT_TRUE(InTimer());
  Send(T::Move, 16, 15);
  EXPECT_EQ(root->timer.links.count, 1);  // linked once
  root->timer.ProcessAction(tick);
  root->timer.ProcessAction(tick);
  EXPECT_EQ(target.got, (std::vector<int>(4, 7)));
  // Clicks do nothing more.
  Send(T::LeftDown, 15, 15);
  Send(T::LeftUp, 15, 15);
  EXPECT_EQ(target.got.size(), 4u);
  // Leaving unlinks and never runs the release script.
  Send(T::Move, 50, 15);
  EXPECT_EQ(button->state, 0);
  EXPECT_FALSE(InTimer());
  button->ProcessTime(0);
  EXPECT_EQ(target.got, (std::vector<int>(4, 7)));
  Send(T::Move, 15, 15);
  Send(T::Leave, 15, 15);
  EXPECT_FALSE(InTimer());
  EXPECT_EQ(button->state, 0);
  EXPECT_EQ(target.got, (std::vector<int>(5, 7)));
  // The frame-time act reaches ProcessTime through Processing; other cells go to the box.
  button->state = 2;
  EXPECT_FALSE(button->Processing(tick).Get());
  EXPECT_EQ(target.got.size(), 6u);
  PingAct ping;
  button->Processing(ping);
  EXPECT_EQ(target.got.size(), 6u);
}

TEST_F(UiButtonTest, VisibilityScript) {
  EXPECT_EQ(button->CalculateVisibility().value, 1);
  WireQuestion(UiButton::kTagIsVisible);
  EXPECT_EQ(button->CalculateVisibility().value, 0);
  EXPECT_FALSE(Send(T::Move, 15, 15));  // a hidden button takes no events
  EXPECT_EQ(button->state, 0);
  target.flag = true;
  EXPECT_EQ(button->CalculateVisibility().value, 1);
  button->Visible() = 0;
  EXPECT_EQ(button->CalculateVisibility().value, 0);
  button->Visible() = 1;
  // A question that yields no cell answers false.
  button->Script(UiButton::kTagIsVisible).items.Reset();
  EXPECT_EQ(button->CalculateVisibility().value, 0);
}

TEST_F(UiButtonTest, DragStartCarriesTheScriptsCell) {
  GCell::s_gcelltable.ResizeAndRehash(64);
  setenv("HOME", folder.c_str(), 1);
  std::filesystem::create_directories(folder + "/Library/Preferences/Korvimo/VORNA/ver0.0");
  new GCell(DragDropGateKey());  // owned by the table
  DragDropGate* gate = static_cast<DragDropGate*>(GCell::s_gcelltable.FindMP(DragDropGateKey())->second.object->gate.object);
  ASSERT_TRUE(gate);
  WireQuestion(UiButton::kTagStartDrag);
  target.flag = true;
  // A drag that did not begin on the button starts nothing.
  Send(T::LeftDragStart, 15, 15);
  EXPECT_FALSE(gate->IsData());
  Send(T::LeftDown, 15, 15);
  Send(T::LeftDragStart, 100, 100);
  ASSERT_TRUE(gate->IsData());
  SMaster<Cell> carried;
  ASSERT_TRUE(gate->ReadCell(carried, Cell::kShortKey));
  ASSERT_EQ(carried.Get()->ShortKey(), AskFlag::kShortKey);
  EXPECT_EQ(static_cast<AskFlag*>(carried.Get())->value, 1);  // processed the linked cell first
  GCell::s_gcelltable.DestroyAll();
}

struct ColourCase {
  u32 flags;
  s32 state;
  u32 back, text;
};

TEST_F(UiButtonTest, ColoursOfTheStates) {
  const ColourCase cases[] = {
      {0, 0, 0xFF223344, 0xFFBBBBBB}, {0, 1, 0xFF445566, 0xFFEEEEEE}, {0, 2, 0xFF667788, 0xFFFFFFFF},
      {0, 3, 0xFF8899AA, 0xFFFFFFFF}, {8, 0, 0x00223344, 0xFFBBBBBB}, {8, 1, 0x77445566, 0xFFEEEEEE},
      {8, 2, 0xFF667788, 0xFFFFFFFF}, {0, -1, 0xFF223344, 0xFFBBBBBB},
  };
  for (const ColourCase& c : cases) {
    button->Flags() = c.flags;
    button->state = c.state;
    const Vec2<u32> got = button->Colours();
    EXPECT_EQ(got.x, c.back) << c.flags << "/" << c.state;
    EXPECT_EQ(got.y, c.text) << c.flags << "/" << c.state;
  }
}

TEST_F(UiButtonTest, RefreshAsksTheDownStateAndShowsIt) {
  WireQuestion(UiButton::kTagIsDown);
  button->Flags() = fc_UiButtMode::kShowState;
  target.flag = true;
  root->SetBox(Rect(0, 0, 200, 100));
  root->Refresh();
  EXPECT_EQ(button->state, 2);
  EXPECT_EQ(button->Title(), DynamicString<wchar_t>(L"TRUE"));
  EXPECT_TRUE(button->backMesh->HasTriangles());
  EXPECT_TRUE(button->textMesh->HasTriangles());
  EXPECT_EQ(button->backMesh->material, root->whiteMaterial.object);
  EXPECT_EQ(button->textMesh->material, root->textFont->material.object);
  // The title stays until "Flags" is refreshed again.
  target.flag = false;
  button->TagP(UiButton::kTagIsDown)->Dirty();
  root->Refresh();
  EXPECT_EQ(button->state, 0);
  EXPECT_EQ(button->Title(), DynamicString<wchar_t>(L"TRUE"));
  button->TagP(UiButton::kTagFlags)->Dirty();
  root->Refresh();
  EXPECT_EQ(button->Title(), DynamicString<wchar_t>(L"FALSE"));
  // Held and hover states are left alone by the question.
  target.flag = true;
  button->state = 1;
  button->TagP(UiButton::kTagIsDown)->Dirty();
  root->Refresh();
  EXPECT_EQ(button->state, 1);
  // An empty title removes the glyphs.
  button->Flags() = 0;
  button->Title().count = 0;
  button->TagP(UiButton::kTagTitle)->Dirty();
  root->Refresh();
  EXPECT_FALSE(button->textMesh->HasTriangles());
}

struct SymbolCase {
  s32 symbol;
  FltBox2 box;
  std::vector<std::pair<float, float>> triangles, edges;  // relative to the box's bottom left
};

TEST(UiButtonSymbols, Geometry) {
  const SymbolCase cases[] = {
      {0, Rect(100, 50, 120, 70), {}, {}},
      {9, Rect(100, 50, 120, 70), {}, {}},
      {1, Rect(100, 50, 200, 150), {{14.8f, 14.8f}, {85.2f, 14.8f}, {85.2f, 85.2f}}, {}},
      {2, Rect(100, 50, 120, 70), {{5, 20}, {5, 0}, {15, 10}}, {}},
      {3, Rect(100, 50, 140, 70), {}, {{0, 9}, {40, 9}, {0, 11}, {40, 11}}},
      {3, Rect(100, 50, 120, 90), {}, {{9, 0}, {9, 40}, {11, 0}, {11, 40}}},
      {4, Rect(100, 50, 120, 70), {{16, 13}, {4, 13}, {10, 4}}, {}},
      {4, Rect(100, 50, 120, 90), {{16, 28}, {4, 28}, {10, 4}}, {}},  // the inset comes from the width
  };
  for (const SymbolCase& c : cases) {
    DynamicArray<s_GxVert_PosCol> tris, edges;
    UiButton::AddSymbol(tris, edges, c.box, ec_UiSymbol(c.symbol), 8);
    ASSERT_EQ(tris.count, static_cast<s32>(c.triangles.size())) << c.symbol;
    ASSERT_EQ(edges.count, static_cast<s32>(c.edges.size())) << c.symbol;
    auto check = [&](const DynamicArray<s_GxVert_PosCol>& got, const std::vector<std::pair<float, float>>& want) {
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got.data[i].x - c.box.minX, want[i].first, 1e-3) << c.symbol << " vertex " << i;
        EXPECT_NEAR(got.data[i].y - c.box.minY, want[i].second, 1e-3) << c.symbol << " vertex " << i;
        EXPECT_EQ(got.data[i].z, 0);
        EXPECT_EQ(got.data[i].colour, 0xFFFFFFFFu);
      }
    };
    check(tris, c.triangles);
    check(edges, c.edges);
    // Triangles wind counter-clockwise.
    for (s32 i = 0; i + 2 < tris.count; i += 3) {
      const s_GxVert_PosCol &a = tris.data[i], &b = tris.data[i + 1], &d = tris.data[i + 2];
      EXPECT_GT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0) << c.symbol;
    }
  }
}

bool Listed(const UiRoot& r, const MeshGx* mesh) {
  const GlDrawGx& d = static_cast<const GlDrawGx&>(*r.drawer);
  for (const GlDrawGx::s_RenderMesh* m : d.renderList)
    if (m->mesh == mesh) return true;
  return false;
}

TEST_F(UiButtonTest, DrawsItsMeshesIntoTheRootsDrawer) {
  constexpr int kSide = 64;
  SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
  ASSERT_TRUE(target->Init(kSide, kSide, true));
  root->drawer->SetDefaultTarget(SSlave<RenderTargetGx>(target.object));
  button->Symbol() = ec_UiSymbol::kCorner;
  root->SetBox(Rect(0, 0, kSide, kSide));
  root->Refresh();
  ASSERT_TRUE(button->symbolMesh->HasTriangles());
  EXPECT_FALSE(button->symbolMesh->HasEdges());
  // The button is the top line of the root: rows 44-63. The background shows below the
  // symbol's corner triangle, which covers the lower right.
  button->Draw();
  EXPECT_TRUE(Listed(*root, button->backMesh.object));
  EXPECT_TRUE(Listed(*root, button->textMesh.object));
  EXPECT_TRUE(Listed(*root, button->symbolMesh.object));
  root->drawer->ResetList();
  root->Draw();
  std::vector<unsigned> px(kSide * kSide);
  target->UseAsTarget();
  ASSERT_TRUE(root->drawer->ReadPixels(0, 0, kSide, kSide, px.data(), ColorChannels_BGRA));
  EXPECT_TRUE(ColoursNear(px[46 * kSide + 1] | 0xFF000000u, 0xFF223344, 2)) << std::hex << px[46 * kSide + 1];
  EXPECT_TRUE(ColoursNear(px[20 * kSide + 1] | 0xFF000000u, 0xFF000000, 2)) << std::hex << px[20 * kSide + 1];
  // Flat and idle: no background; hidden: none of the three.
  button->Flags() = fc_UiButtMode::kFlat;
  button->Draw();
  EXPECT_FALSE(Listed(*root, button->backMesh.object));
  EXPECT_TRUE(Listed(*root, button->symbolMesh.object));
  root->drawer->ResetList();
  button->Visible() = 0;
  button->Draw();
  EXPECT_FALSE(Listed(*root, button->textMesh.object));
  EXPECT_FALSE(Listed(*root, button->symbolMesh.object));
  root->drawer->ResetList();
}

}  // namespace
