// What boxes do with window events and with the cells sent to them: the message classes and
// their stored forms, the message table, splitting, and the event dispatch with dragging a
// titled box into the drag-and-drop gate and dropping a cell onto a box.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCellActions.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxInput.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"

namespace {
using T = e_WndEventType;

// Stands in for the splitter control under the splitter's class key.
class StandInSplitter : public UiBox {
  CELL_CLASS_KEYS(StandInSplitter, UiBox)

public:
  StandInSplitter() : UiBox(ec_LayHV(-1), e_UiBoxSize::Gap) {}
};
Cell* StandInSplitter::Create() { return new StandInSplitter(); }

// A box that accepts drops wherever it is not covered by a child and records what it is sent.
class DropBox : public UiBox {
  CELL_CLASS_KEYS(DropBox, UiBox)

public:
  std::vector<u64> got;
  bool IsDropPossible(const WndEvent& e) const override { return IsPntInside(Vec2<float>(e.x, e.y)); }
  bool ProcessWndEvent(const WndEvent& e) override { return UiBoxInput::ProcessWndEvent(*this, e); }
  SSlave<Cell> Processing(const Cell& a) override {
    got.push_back(a.ShortKey());
    return UiBoxInput::Processing(*this, a);
  }
};
Cell* DropBox::Create() { return new DropBox(); }

// A window cell that records the cursor texts it is asked to show.
class CursorWindow : public WndGx {
  CELL_CLASS_KEYS(CursorWindow, WndGx)

public:
  std::vector<std::wstring> texts;
  CursorWindow() : WndGx(GateKey(), GCell::Detached{}) {}
  void SetCursorArrow() override {}
  void SetCursorText(const DynamicString<wchar_t>& text, const FontGx&) override {
    texts.emplace_back(text.TextOrEmpty());
  }
};
Cell* CursorWindow::Create() { return nullptr; }

void RegisterMessageClasses() {
  RegisterUiTestClasses();
  Cell::RegisterClass<UiBox_SplitTo2_Msg>();
  Cell::RegisterClass<UiBox_SplitTo3_Msg>();
  Cell::RegisterClass<UiBox_Title>();
  Cell::RegisterClass<UiBox_Set_ChildLayout_Vertical_Msg>();
  Cell::RegisterClass<UiBox_Set_ChildLayout_Horizontal_Msg>();
  Cell::RegisterClass<UiBox_Visibility>();
  Cell::RegisterClass<UiBox_DeleteAllChildren_Msg>();
  Cell::RegisterClass<UiBox_Delete_Msg>();
  Cell::RegisterClass<UiBox_Generate_CellsList_Msg>();
  Cell::RegisterClass<UiBox_Process_TimeDelta_Act>();
  Cell::RegisterClass<StringCell>();
  Cell::RegisterClass<FloatCell>();
  Cell::RegisterClass<U64Cell>();
  Cell::RegisterClass<ScriptCell>();
  Cell::RegisterClass<HCell_AddChild_Act>();
  Cell::RegisterClass<HCell_Replace_Act>();
  Cell::RegisterClass<UiButton>();
  Cell::RegisterClass<DropBox>();
  Cell::RegisterClass<GCell>();
  Cell::RegisterClass<DragDropGate>();
  Cell::RegisterClass<DragDropGateKey>();
  Cell::RegisterClass<StandInSplitter>();
  Cell::RegisterClass(CellClassKey("UiSplitter"), &StandInSplitter::Create, &StandInSplitter::BaseShortKeyStat);
}

WndEvent Ev(s32 type, float x, float y) {
  WndEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  return e;
}

// ---- message classes ----

struct KeyCase {
  u64 key;
  const wchar_t* name;
  u64 base;
  Cell* (*create)();
};

TEST(UiBoxMessageClasses, KeysNamesAndFactories) {
  RegisterMessageClasses();
  const KeyCase cases[] = {
      {UiBox_SplitTo2_Msg::kShortKey, L"UiBox_SplitTo2_Msg", Cell::kShortKey, &UiBox_SplitTo2_Msg::Create},
      {UiBox_SplitTo3_Msg::kShortKey, L"UiBox_SplitTo3_Msg", Cell::kShortKey, &UiBox_SplitTo3_Msg::Create},
      {UiBox_Title::kShortKey, L"UiBox_Title", StringCell::kShortKey, &UiBox_Title::Create},
      {UiBox_Set_ChildLayout_Vertical_Msg::kShortKey, L"UiBox_Set_ChildLayout_Vertical_Msg", Cell::kShortKey,
       &UiBox_Set_ChildLayout_Vertical_Msg::Create},
      {UiBox_Set_ChildLayout_Horizontal_Msg::kShortKey, L"UiBox_Set_ChildLayout_Horizontal_Msg", Cell::kShortKey,
       &UiBox_Set_ChildLayout_Horizontal_Msg::Create},
      {UiBox_Visibility::kShortKey, L"UiBox_Visibility", Cell::kShortKey, &UiBox_Visibility::Create},
      {UiBox_DeleteAllChildren_Msg::kShortKey, L"UiBox_DeleteAllChildren_Msg", Cell::kShortKey,
       &UiBox_DeleteAllChildren_Msg::Create},
      {UiBox_Delete_Msg::kShortKey, L"UiBox_Delete_Msg", Cell::kShortKey, &UiBox_Delete_Msg::Create},
      {UiBox_Generate_CellsList_Msg::kShortKey, L"UiBox_Generate_CellsList_Msg", Cell::kShortKey,
       &UiBox_Generate_CellsList_Msg::Create},
      {UiBox_Process_TimeDelta_Act::kShortKey, L"UiBox_Process_TimeDelta_Act", FloatCell::kShortKey,
       &UiBox_Process_TimeDelta_Act::Create},
  };
  for (const KeyCase& c : cases) {
    const std::string narrow(c.name, c.name + wcslen(c.name));
    EXPECT_EQ(c.key, CellClassKey(narrow.c_str())) << narrow;
    std::unique_ptr<Cell> made(c.create());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->ShortKey(), c.key);
    EXPECT_EQ(made->BaseShortKey(), c.base);
    EXPECT_STREQ(made->FullKey(), c.name);
    // The key the box declares it processes.
    EXPECT_TRUE(UiBox().IsProcess(c.key)) << narrow;
  }
  EXPECT_EQ(UiBox_Visibility().visibility.value, -1);
  EXPECT_EQ(UiBox_Process_TimeDelta_Act().value, 0.0f);
}

TEST(UiBoxMessageClasses, StoredFormsSurviveAScript) {
  RegisterMessageClasses();
  ScriptCell script;
  for (s32 v : {0, 1, -1}) {
    script.items.Reset();
    ASSERT_TRUE(script.AddItem(UiBox_Visibility(v)));
    SMaster<Cell> out = script.ExeSM();
    ASSERT_TRUE(out.Get());
    ASSERT_EQ(out.Get()->ShortKey(), UiBox_Visibility::kShortKey);
    EXPECT_EQ(static_cast<UiBox_Visibility*>(out.Get())->visibility.value, v);
  }
  UiBox_Title title;
  title.value.SetString(L"Panel");
  script.items.Reset();
  ASSERT_TRUE(script.AddItem(title));
  SMaster<Cell> t = script.ExeSM();
  ASSERT_TRUE(t.Get() && t.Get()->ShortKey() == UiBox_Title::kShortKey);
  EXPECT_EQ(static_cast<UiBox_Title*>(t.Get())->value, DynamicString<wchar_t>(L"Panel"));
  UiBox_Process_TimeDelta_Act dt;
  dt.value = 0.25f;
  MemBlock block;
  MemBlockWriter w(block);
  ASSERT_TRUE(dt.Export(w, false));
  EXPECT_EQ(block.Size(), 4u);
  // Messages without payload write nothing.
  MemBlock empty;
  MemBlockWriter we(empty);
  EXPECT_TRUE(UiBox_Delete_Msg().Export(we, false));
  EXPECT_EQ(empty.Size(), 0u);
  // Short data: the import fails and the value stays.
  MemBlock shortBlock;
  MemBlockWriter ws(shortBlock);
  const u16 two = 0;
  ws.AddRaw(&two, 2);
  MemBlockReader r(shortBlock);
  UiBox_Visibility v;
  EXPECT_FALSE(v.Import(r, 5.5, nullptr));
  EXPECT_EQ(v.visibility.value, -1);
  // A clone carries the value.
  std::unique_ptr<Cell> clone(UiBox_Visibility(0).Clone());
  ASSERT_TRUE(clone);
  EXPECT_EQ(static_cast<UiBox_Visibility&>(*clone).visibility.value, 0);
}

// ---- the message table ----

class UiBoxMessagesTest : public ::testing::Test {
protected:
  std::unique_ptr<UiBox> top;

  void SetUp() override {
    RegisterMessageClasses();
    top = std::make_unique<UiBox>(ec_LayHV(0), e_UiBoxSize::Flexible);
  }
  // Lays the top box out at 100 x 100 until clean.
  void Settle() {
    top->SetBox(Rect(0, 0, 100, 100));
    RefreshUntilClean(*top);
    ASSERT_FALSE(top->dirty);
  }
  bool BoxDirty() const { return top->TagP(UiBox::kTagBox)->IsDirty(); }
};

TEST_F(UiBoxMessagesTest, LayoutVisibilityAndTimeMessages) {
  AddChild(*top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  AddChild(*top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  Settle();
  EXPECT_FLOAT_EQ(static_cast<UiBox*>(top->children.items[1])->Box().minX, 50);

  EXPECT_FALSE(UiBoxInput::Processing(*top, UiBox_Set_ChildLayout_Vertical_Msg()).Get());
  EXPECT_EQ(top->ChildLayoutType(), 1);
  EXPECT_TRUE(BoxDirty());
  // Laid out again at once: the second child is now the lower half.
  EXPECT_FLOAT_EQ(static_cast<UiBox*>(top->children.items[1])->Box().maxY, 50);
  RefreshUntilClean(*top);
  UiBoxInput::Processing(*top, UiBox_Set_ChildLayout_Horizontal_Msg());
  EXPECT_EQ(top->ChildLayoutType(), 0);
  EXPECT_TRUE(BoxDirty());
  RefreshUntilClean(*top);

  UiBoxInput::Processing(*top, UiBox_Visibility(0));
  EXPECT_EQ(top->Visible(), 0);
  EXPECT_TRUE(BoxDirty());
  RefreshUntilClean(*top);

  UiBox_Process_TimeDelta_Act dt;
  dt.value = 0.5f;
  UiBoxInput::Processing(*top, dt);
  EXPECT_TRUE(top->dirty);
  EXPECT_FALSE(BoxDirty());
  RefreshUntilClean(*top);

  // Ignored: a title, a replace act, and the browser request without a browser.
  UiBox_Title title;
  title.value.SetString(L"ignored");
  HCell_Replace_Act replace;
  replace.Processing(UiBox());
  for (const Cell* c : {static_cast<const Cell*>(&title), static_cast<const Cell*>(&replace)}) {
    UiBoxInput::Processing(*top, *c);
    EXPECT_FALSE(top->dirty);
    EXPECT_EQ(top->children.count, 2);
    EXPECT_EQ(top->BoxTitle().count, 0);
  }
}

TEST_F(UiBoxMessagesTest, DeletingChildrenAndTheBoxItself) {
  for (int i = 0; i < 3; ++i) AddChild(*top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  UiBox* grand = AddChild(*static_cast<UiBox*>(top->children.items[0]), new UiBox());
  SSlave<Cell> watch(static_cast<Cell*>(grand));
  Settle();
  UiBoxInput::Processing(*top, UiBox_DeleteAllChildren_Msg());
  EXPECT_EQ(top->children.count, 0);
  EXPECT_FALSE(watch.Get());
  EXPECT_TRUE(BoxDirty());

  UiBox* doomed = AddChild(*top, new UiBox());
  UiBox* kept = AddChild(*top, new UiBox());
  Settle();
  UiBoxInput::Processing(*doomed, UiBox_Delete_Msg());
  ASSERT_EQ(top->children.count, 1);
  EXPECT_EQ(top->children.items[0], kept);
  EXPECT_TRUE(BoxDirty());
}

TEST_F(UiBoxMessagesTest, AddChildActAndScripts) {
  Settle();
  // An act carrying a box: the default processing, then a new layout.
  HCell_AddChild_Act withBox;
  withBox.Processing(UiBox());
  ASSERT_EQ(withBox.children.count, 1);
  UiBoxInput::Processing(*top, withBox);
  EXPECT_TRUE(top->dirty);
  Settle();
  // An act carrying some other cell changes nothing.
  HCell_AddChild_Act withCell;
  withCell.Processing(HCell());
  ASSERT_EQ(withCell.children.count, 1);
  UiBoxInput::Processing(*top, withCell);
  EXPECT_FALSE(top->dirty);
  // Any other cell goes to the hierarchical processing: a script's product reaches the box.
  DropBox box;
  ScriptCell script;
  ASSERT_TRUE(script.AddItem(UiBox_Visibility(0)));
  box.Processing(script);
  ASSERT_EQ(box.got.size(), 2u);
  EXPECT_EQ(box.got[1], UiBox_Visibility::kShortKey);
  EXPECT_EQ(box.Visible(), 0);
}

struct SplitCase {
  s32 layout;
  int existing;  // children before the split
  int n;
  const char* want;  // per child: b box, s splitter, m the existing box
  s32 partLayout;
};

TEST_F(UiBoxMessagesTest, SplitTo) {
  const SplitCase cases[] = {
      {0, 0, 2, "bsb", 1}, {1, 0, 3, "bsbsb", 0}, {0, 1, 1, "msb", 1}, {1, 2, 2, "mmsbsb", 0},
      {0, 0, 1, "b", 1},   {0, 0, 0, "", 1},      {0, 1, -1, "m", 1},
  };
  for (const SplitCase& c : cases) {
    UiBox box(ec_LayHV(c.layout), e_UiBoxSize::Flexible);
    for (int i = 0; i < c.existing; ++i) AddChild(box, new MinBox(e_UiBoxSize::Flexible, {0, 0}));
    box.SetBox(Rect(0, 0, 100, 100));
    RefreshUntilClean(box);
    UiBoxInput::SplitTo(box, c.n);
    const std::string want = c.want;
    ASSERT_EQ(box.children.count, static_cast<s32>(want.size())) << c.want;
    for (size_t i = 0; i < want.size(); ++i) {
      const UiBox* child = UiBox::AsBox(box.children.items[i]);
      ASSERT_TRUE(child);
      const u64 key = want[i] == 'b' ? UiBox::kShortKey : want[i] == 's' ? StandInSplitter::kShortKey : MinBox::kShortKey;
      EXPECT_EQ(child->ShortKey(), key) << c.want << " child " << i;
      if (want[i] == 'b') {
        EXPECT_EQ(child->ChildLayoutType(), c.partLayout);
        EXPECT_EQ(child->Layout().mode, e_ParamCellMode::Ratio);
        EXPECT_TRUE(child->Box().valid);  // laid out at once in a valid box
      }
    }
  }
  // Through the messages, and without a valid box only marked for a refresh.
  UiBox fresh(ec_LayHV(0), e_UiBoxSize::Flexible);
  fresh.dirty = false;
  UiBoxInput::Processing(fresh, UiBox_SplitTo3_Msg());
  EXPECT_EQ(fresh.children.count, 5);
  EXPECT_TRUE(fresh.dirty);
  EXPECT_FALSE(UiBox::AsBox(fresh.children.items[0])->Box().valid);
  UiBoxInput::Processing(*top, UiBox_SplitTo2_Msg());
  EXPECT_EQ(top->children.count, 3);
}

// ---- event dispatch ----

struct RouteCase {
  const char* what;
  s32 type;
  float x, y;
  bool consumed;
  bool childrenSee;
};

TEST_F(UiBoxMessagesTest, EventsReachTheTreeUnlessConsumed) {
  // A titled vertical box of 100 x 100: title strip y 80-100, children below y 75.
  top->ChildLayoutType() = 1;
  top->BoxTitle().SetString(L"Top");
  CountingBox* a = AddChild(*top, new CountingBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  CountingBox* b = AddChild(*top, new CountingBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  Settle();
  ASSERT_FLOAT_EQ(a->Box().maxY, 75);
  const RouteCase cases[] = {
      {"drag start on the title strip", T::LeftDragStart, 50, 90, true, false},
      {"drag start below the strip", T::LeftDragStart, 50, 50, false, true},
      {"drag over the empty part", T::LeftDrag, 50, 78, false, false},
      {"drag over a child", T::LeftDrag, 50, 20, false, true},
      {"drop on the title strip", T::LeftDrop, 50, 95, true, false},
      {"drop beside the strip", T::LeftDrop, 50, 78, false, true},
      {"move far away", T::Move, 900, -40, false, true},
      {"key", T::KeyDown, 0, 0, false, true},
  };
  for (const RouteCase& c : cases) {
    a->events.clear();
    b->events.clear();
    EXPECT_EQ(UiBoxInput::ProcessWndEvent(*top, Ev(c.type, c.x, c.y)), c.consumed) << c.what;
    EXPECT_EQ(a->events.size(), c.childrenSee ? 1u : 0u) << c.what;
    EXPECT_EQ(b->events.size(), c.childrenSee ? 1u : 0u) << c.what;
  }
  // A titled button is no box to drag.
  UiButton* button = AddChild(*top, new UiButton(L"B", e_UiBoxSize::Line, fc_UiButtMode(0), ec_LRC(2), ec_DUC(2)));
  button->BoxTitle().SetString(L"B");
  Settle();
  const FltBox2& bb = button->Box();
  EXPECT_FALSE(button->IsDragPossible(Ev(T::LeftDragStart, bb.minX + 1, bb.maxY - 1)));
  // A box never laid out passes nothing on, even to children that are.
  UiBox loose(ec_LayHV(1), e_UiBoxSize::Flexible);
  CountingBox* c = AddChild(loose, new CountingBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  c->SetBox(Rect(0, 0, 10, 10));
  EXPECT_FALSE(UiBoxInput::ProcessWndEvent(loose, Ev(T::Move, 5, 5)));
  EXPECT_TRUE(c->events.empty());
}

TEST_F(UiBoxMessagesTest, AButtonMayDeleteItsOwnPanel) {
  // top > panel > button; the button's release deletes the panel while the event is on its way.
  top->ChildLayoutType() = 1;
  DropBox* panel = AddChild(*top, new DropBox());
  CountingBox* after = AddChild(*top, new CountingBox(ec_LayHV(-1), e_UiBoxSize::Flexible));
  UiButton* button = AddChild(*panel, new UiButton(L"Close", e_UiBoxSize::Line, fc_UiButtMode(0), ec_LRC(2), ec_DUC(2)));
  ASSERT_TRUE(button->Script(UiButton::kTagButtonUp).AddItem(UiBox_Delete_Msg()));
  ASSERT_TRUE(button->TagP(UiButton::kTagButtonUp)->SynapserM().Link(*panel));
  Settle();
  const FltBox2& b = button->Box();
  const float x = b.minX + 2, y = b.minY + 2;
  UiBoxInput::ProcessWndEvent(*top, Ev(T::LeftDown, x, y));
  ASSERT_EQ(top->children.count, 2);
  UiBoxInput::ProcessWndEvent(*top, Ev(T::LeftUp, x, y));
  ASSERT_EQ(top->children.count, 1);
  EXPECT_EQ(top->children.items[0], after);
  EXPECT_EQ(after->events.back(), T::LeftUp);  // the rest of the tree still got the event
}

struct DropCase {
  const char* what;
  float x, y;
  bool accepted;
};

TEST_F(UiBoxMessagesTest, WhereDropsAreAccepted) {
  // No children: anywhere in the box, edges included.
  Settle();
  for (const DropCase& c : {DropCase{"inside", 50, 50, true}, DropCase{"corner", 100, 0, true},
                            DropCase{"outside", 101, 50, false}})
    EXPECT_EQ(UiBoxInput::ProcessWndEvent(*top, Ev(T::LeftDrop, c.x, c.y)), c.accepted) << c.what;
  // Children and no title: only where no child lies (one line at the top).
  top->ChildLayoutType() = 1;
  AddChild(*top, new UiBox(ec_LayHV(-1), e_UiBoxSize::Line));
  Settle();
  for (const DropCase& c : {DropCase{"empty part", 50, 40, true}, DropCase{"on the child", 50, 90, false}})
    EXPECT_EQ(UiBoxInput::ProcessWndEvent(*top, Ev(T::LeftDrop, c.x, c.y)), c.accepted) << c.what;
  // Only plain boxes and roots take drops.
  UiButton button;
  button.SetBox(Rect(0, 0, 100, 100));
  EXPECT_FALSE(button.IsDropPossible(Ev(T::LeftDrop, 50, 50)));
}

// ---- through the drag-and-drop gate ----

class UiBoxDragDropTest : public GlTest {
protected:
  DragDropGate* gate = nullptr;

  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterMessageClasses();
    Cell::RegisterClass<WndGx>();
    Cell::RegisterClass<CursorWindow>();
    setenv("HOME", folder.c_str(), 1);
    std::filesystem::create_directories(folder + "/Library/Preferences/Korvimo/VORNA/ver0.0");
    GCell::s_gcelltable.ResizeAndRehash(64);
    new GCell(DragDropGateKey());  // the application's drag-and-drop cell, owned by the table
    gate = UiBoxInput::FindDragDropGate();
    ASSERT_TRUE(gate);
  }
  void TearDown() override {
    GCell::s_gcelltable.DestroyAll();
    GlTest::TearDown();
  }
};

TEST_F(UiBoxDragDropTest, DraggingATitledBoxWritesItAndShowsItsTitle) {
  CursorWindow window;
  UiRoot* root = new UiRoot();
  window.ConnectAdd(root);
  UiBox* box = AddChild(*root, new UiBox(ec_LayHV(1), e_UiBoxSize::Flexible));
  box->BoxTitle().SetString(L"Drag me");
  AddChild(*box, new UiBox());
  root->SetBox(Rect(0, 0, 100, 100));
  root->Refresh();
  EXPECT_FALSE(gate->IsData());
  EXPECT_TRUE(UiBoxInput::ProcessWndEvent(*box, Ev(T::LeftDragStart, 10, 95)));
  EXPECT_TRUE(gate->IsData());
  ASSERT_EQ(window.texts.size(), 1u);
  EXPECT_EQ(window.texts[0], L"Drag me");
  EXPECT_EQ(box->children.count, 1);  // the dragged box stays where it is
  window.DisconnectChild(root);
}

TEST_F(UiBoxDragDropTest, DroppingHandsTheGatesCellToTheBox) {
  DropBox box;
  box.SetBox(Rect(0, 0, 100, 100));
  ASSERT_TRUE(gate->WriteCell(UiBox_Visibility(0)));
  EXPECT_TRUE(UiBoxInput::ProcessWndEvent(box, Ev(T::LeftDrop, 50, 50)));
  ASSERT_EQ(box.got.size(), 1u);
  EXPECT_EQ(box.got[0], UiBox_Visibility::kShortKey);
  EXPECT_EQ(box.Visible(), 0);
  // A gate that cannot be read: still consumed, nothing handed over.
  std::filesystem::remove(folder + "/Library/Preferences/Korvimo/VORNA/ver0.0/drag_drop.vorna");
  EXPECT_TRUE(UiBoxInput::ProcessWndEvent(box, Ev(T::LeftDrop, 50, 50)));
  EXPECT_EQ(box.got.size(), 1u);
}

}  // namespace
