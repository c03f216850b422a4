// The enumeration control (buttons that write an enum cell, the question acts that show
// them down or hide them) and the combo face (colours chosen by its state tag).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/system/WndGx/Draw/RenderTargetGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiCombo.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEnum.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"
#include "tests/window/window_test.h"

namespace {
using T = e_WndEventType;

// Holds the edited enum cell (tag 0, 13 choices) and an int tag (tag 1); `hidden` is the
// index the visibility question hides.
class Holder : public HCell {
  // Create is declared by this macro and defined below the class, after the tag table.
  CELL_CLASS_KEYS(Holder, HCell)

public:
  static const s_TagDecl kTags[];
  // Own tags are numbered from where HCell's end. Choice and the tests address them as 0 and 1,
  // which holds only while HCell brings no tags of its own.
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 2;
  int hidden = -1;

  // A virtual call in a constructor runs this class's version, so a class derived from Holder
  // would not get its own AllocTags called from here.
  Holder() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
  // The cast is unchecked and relies on the first entry of kTags being ec_DistUnits. The caller
  // gets a bare reference to the number, so writing through it does not mark the tag dirty.
  s32& Choice() const { return static_cast<ec_DistUnits&>(*TagP(0)->value).value; }
};
// The order fixes the tag numbers: Units is 0 and Count is 1. Swapping them would break the cast
// in Choice and the tests that need a non-enum target.
const s_TagDecl Holder::kTags[] = {DeclareTag<ec_DistUnits>(L"Units"), DeclareTag<IntCell>(L"Count")};
Cell* Holder::Create() { return new Holder(); }

// A visibility question: remembers the index it is given, then answers from a Holder.
class HideOne : public BoolCell {
  CELL_CLASS_KEYS(HideOne, BoolCell)

public:
  // Starts at a value that differs from Holder's default hidden of -1, so a question that was
  // never sent an index does not hide anything by accident.
  int index = -100;
  // Works in two calls, and the order matters: the IntCell must bring the index before the Holder
  // is asked. With hidden 2, index 2 gives value 0 (hidden) and index 1 gives value 1 (visible).
  // The answer stays in value; the returned slave is empty.
  SSlave<Cell> Processing(const Cell& c) override {
    if (c.ShortKey() == IntCell::kShortKey) index = static_cast<const IntCell&>(c).value;
    if (c.ShortKey() == Holder::kShortKey) value = static_cast<const Holder&>(c).hidden == index ? 0 : 1;
    return SSlave<Cell>();
  }
};
Cell* HideOne::Create() { return new HideOne(); }

WndEvent Ev(s32 type, float x, float y) {
  WndEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  return e;
}

// The tests make cells by key, for example CreateFromKey(UiEnum::kShortKey) or
// AddItem(HideOne::kShortKey), so a class used that way has to be registered here first.
void RegisterAll() {
  RegisterUiTestClasses();
  for (auto reg : {&Cell::RegisterClass<UiEnum>, &Cell::RegisterClass<UiCombo>, &Cell::RegisterClass<UiButton>,
                   &Cell::RegisterClass<UiEnum_Button_State_Act>, &Cell::RegisterClass<UiEnum_Button_Visibility_Act>,
                   &Cell::RegisterClass<ec_UiComboState>, &Cell::RegisterClass<ScriptCell>,
                   &Cell::RegisterClass<U64Cell>, &Cell::RegisterClass<BoolCell>, &Cell::RegisterClass<IntCell>,
                   &Cell::RegisterClass<IdxCell>, &Cell::RegisterClass<StringCell>, &Cell::RegisterClass<FloatCell>,
                   &Cell::RegisterClass<EnumICell>, &Cell::RegisterClass<ec_DistUnits>, &Cell::RegisterClass<ec_LRC>,
                   &Cell::RegisterClass<ec_DUC>, &Cell::RegisterClass<ec_UiSymbol>,
                   &Cell::RegisterClass<fc_UiButtMode>, &Cell::RegisterClass<Holder>, &Cell::RegisterClass<HideOne>,
                   &Cell::RegisterClass<UiBox_Process_TimeDelta_Act>})
    reg();
}

// Copies the whole block through a reader of its own, so the position of the caller's writer or
// reader plays no part.
std::vector<u8> Bytes(const MemBlock& block) {
  std::vector<u8> out(block.Size());
  MemBlockReader r(block);
  // An empty vector may return a null data pointer, so nothing is read for an empty block.
  if (!out.empty()) {
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(r.ReadNextRaw(out.data(), out.size()));
  }
  return out;
}

// Neither the index nor the type is checked. The buttons exist only after a refresh has built
// them, so call Frame first and keep i below children.count.
UiButton* ButtonAt(const UiEnum& e, s32 i) { return static_cast<UiButton*>(e.children.items[i]); }

// Puts one three-label control at the top of a 90 by 100 root and points it at the holder's Units
// tag. Tests call Frame before they touch the buttons.
class UiEnumTest : public UiRootFixture<> {
protected:
  Holder holder;
  UiEnum* control = nullptr;

  void RegisterClasses() override { RegisterAll(); }
  void SetUp() override {
    UiRootFixture::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so without this check the code
    // below would go on with a root that may not be there.
    if (HasFatalFailure()) return;
    // The typed null pointer ends the label list. The empty second label does not end it and
    // counts as a label, so three buttons result.
    control = AddChild(*root, new UiEnum(e_UiBoxSize(e_UiBoxSize::Line), *holder.TagP(0), 0, L"One", L"",
                                         L"Three", static_cast<const wchar_t*>(nullptr)));
    root->SetBox(Rect(0, 0, 90, 100));
  }
  void Frame() { RefreshUntilClean(*root); }
  // Asks each button afresh, and the answer follows the enum cell's present value, so a direct
  // write to Choice shows here without another Frame.
  std::vector<bool> Down() const {
    std::vector<bool> out;
    for (s32 i = 0; i < control->children.count; ++i) out.push_back(ButtonAt(*control, i)->IsDown());
    return out;
  }
};

TEST_F(UiEnumTest, ConstructionTagsAndMinimum) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiEnum::kShortKey));
  ASSERT_TRUE(made);
  UiEnum& plain = static_cast<UiEnum&>(*made);
  EXPECT_STREQ(plain.FullKey(), L"UiEnum");
  EXPECT_EQ(plain.BaseShortKey(), UiBox::kShortKey);
  const wchar_t* names[] = {L"Box", L"ChildLayoutType", L"Layout", L"BoxTitle", L"Visible", L"ItemIsVisible_Script",
                            L"ExEnum"};
  // The count is asserted because the loop below indexes seven tags.
  ASSERT_EQ(plain.tags.count, 7);
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(plain.tags.items[i]->NameC(), names[i]) << i;
  EXPECT_TRUE(plain.tags.items[UiEnum::kTagExEnum]->IsExTag());
  EXPECT_EQ(plain.ExEnum()->target.Get(), nullptr);
  EXPECT_EQ(plain.ItemIsVisibleScript().items.count, 0);
  EXPECT_EQ(plain.ChildLayoutType(), 0);
  EXPECT_EQ(plain.Layout().mode, e_ParamCellMode::Ratio);
  EXPECT_EQ(plain.labels.count, 0);
  // No labels: no buttons, an empty minimum width.
  plain.SetBox(Rect(0, 0, 50, 20));
  plain.Refresh();
  EXPECT_EQ(plain.children.count, 0);
  plain.RefreshMinSize();
  EXPECT_EQ(plain.minSize.x, 0);
  EXPECT_EQ(plain.minSize.y, 20);
  // With labels: copied in order (an empty one kept), pointed at the tag, which links back.
  ASSERT_EQ(control->labels.count, 3);
  EXPECT_EQ(*control->labels.items[0], DynamicString<wchar_t>(L"One"));
  EXPECT_EQ(*control->labels.items[2], DynamicString<wchar_t>(L"Three"));
  EXPECT_EQ(control->ExEnum()->target.Get(), holder.TagP(0));
  EXPECT_EQ(control->Layout().mode, e_ParamCellMode::Fixed);
  EXPECT_EQ(control->ChildLayoutType(), 0);
  SSlave<Cell> ex(static_cast<Cell*>(control->ExEnum()));
  EXPECT_TRUE(holder.TagP(0)->synapser->Find(ex));
  control->RefreshMinSize();
  // Three labels at 20 px each make 60. The height of 20 is the same as for the control without
  // labels.
  EXPECT_EQ(control->minSize.x, 60);
  EXPECT_EQ(control->minSize.y, 20);
}

TEST_F(UiEnumTest, BuildsOneWiredButtonPerLabel) {
  Frame();
  EXPECT_FALSE(root->dirty);  // the rebuild settles within the frame
  ASSERT_EQ(control->children.count, 3);
  const wchar_t* titles[] = {L"One", L"", L"Three"};
  for (s32 i = 0; i < 3; ++i) {
    UiButton& b = *ButtonAt(*control, i);
    EXPECT_EQ(b.Title(), DynamicString<wchar_t>(titles[i])) << i;
    EXPECT_EQ(b.Flags(), 0u);
    EXPECT_EQ(b.TitleAlignX(), 2);
    EXPECT_EQ(b.TitleAlignY(), 2);
    EXPECT_EQ(b.Layout().mode, e_ParamCellMode::Ratio);
    // Three equal buttons across the 90 px line at the top of the root.
    EXPECT_FLOAT_EQ(b.Box().minX, 30.0f * i);
    EXPECT_FLOAT_EQ(b.Box().maxX, 30.0f * (i + 1));
    // Y grows upwards: the control is one 20 px line at the top of a root 100 px high, so it spans
    // 80 to 100.
    EXPECT_FLOAT_EQ(b.Box().minY, 80);
    EXPECT_FLOAT_EQ(b.Box().maxY, 100);
    // Each script tag holds one item that carries the button's index: an IdxCell to report a
    // press, one act to ask whether the button is down and one to ask whether it is visible.
    const struct {
      s32 tag;
      u64 key;
    } wired[] = {{UiButton::kTagButtonDown, IdxCell::kShortKey},
                 {UiButton::kTagIsDown, UiEnum_Button_State_Act::kShortKey},
                 {UiButton::kTagIsVisible, UiEnum_Button_Visibility_Act::kShortKey}};
    for (const auto& w : wired) {
      ASSERT_EQ(b.Script(w.tag).items.count, 1) << i;
      SMaster<Cell> item = b.Script(w.tag).ExeSM();
      ASSERT_TRUE(item.Get());
      EXPECT_EQ(item.Get()->ShortKey(), w.key);
      // The three item types share no common index field, so the key picks the cast. Anything that
      // is neither of the first two is taken for the visibility act, which the key check above has
      // confirmed.
      const s32 index = w.key == IdxCell::kShortKey ? static_cast<IdxCell*>(item.Get())->value.value
                        : w.key == UiEnum_Button_State_Act::kShortKey
                            ? static_cast<UiEnum_Button_State_Act*>(item.Get())->index.value
                            : static_cast<UiEnum_Button_Visibility_Act*>(item.Get())->index.value;
      EXPECT_EQ(index, i);
      // The single link leads back to the control, which is the cell that the script items work
      // on.
      ASSERT_EQ(b.TagP(w.tag)->synapser->links.count, 1);
      EXPECT_EQ(b.TagP(w.tag)->synapser->links.items[0]->Get(), static_cast<Cell*>(control));
    }
  }
  // A refresh, the same rectangle again or a hover change keep the buttons; a new box
  // replaces them.
  SSlave<Cell> first(static_cast<Cell*>(ButtonAt(*control, 0)));
  control->Dirty();
  Frame();
  control->SetBox(control->Box());
  Frame();
  EXPECT_TRUE(first.Get());
  // The point lies in the first button. The hover marks the control's Box tag dirty, yet the
  // buttons must survive, so a dirty Box tag alone must not trigger a rebuild; only a changed
  // rectangle may.
  root->ProcessWndEvent(Ev(T::Move, 5, 90));
  EXPECT_TRUE(control->TagP(UiBox::kTagBox)->IsDirty());
  Frame();
  EXPECT_FALSE(root->dirty);
  ASSERT_TRUE(first.Get());
  EXPECT_EQ(ButtonAt(*control, 0)->state, UiButton::kHover);
  // A width of 120 gives buttons of 40 px, so the third one starts at 80.
  root->SetBox(Rect(0, 0, 120, 100));
  Frame();
  EXPECT_FALSE(first.Get());
  ASSERT_EQ(control->children.count, 3);
  EXPECT_FLOAT_EQ(ButtonAt(*control, 2)->Box().minX, 80);
}

TEST_F(UiEnumTest, PressingWritesTheIndexAndShowsItDown) {
  Frame();
  EXPECT_EQ(holder.Choice(), -1);
  EXPECT_EQ(Down(), (std::vector<bool>{false, false, false}));  // -1: none down
  const struct {
    float x;
    s32 choice;
    std::vector<bool> down;
  } cases[] = {
      {45, 1, {false, true, false}},
      {5, 0, {true, false, false}},
      {89.5f, 0, {true, false, false}},  // the last pixel column belongs to no button
      {75, 2, {false, false, true}},
  };
  // The cases share one control and run in order. With 30 px buttons, x 45 hits button 1, x 5
  // button 0 and x 75 button 2. The press at 89.5 hits none, so the 0 from the case before it has
  // to stay.
  for (const auto& c : cases) {
    Frame();
    // Clears the dirty mark left by the previous press, so that the check after the loop speaks
    // for the last press alone.
    holder.TagP(0)->Refresh();
    root->ProcessWndEvent(Ev(T::LeftDown, c.x, 90));
    root->ProcessWndEvent(Ev(T::LeftUp, c.x, 90));
    EXPECT_EQ(holder.Choice(), c.choice) << c.x;
    EXPECT_EQ(Down(), c.down) << c.x;
  }
  EXPECT_TRUE(holder.TagP(0)->IsDirty());
  // Once the pointer moves away, the chosen button is shown down.
  root->ProcessWndEvent(Ev(T::Move, 45, 10));
  Frame();
  EXPECT_EQ(ButtonAt(*control, 2)->state, UiButton::kShownDown);
  EXPECT_EQ(ButtonAt(*control, 0)->state, UiButton::kIdle);
  // Values outside the labels show nothing down.
  holder.Choice() = 7;
  EXPECT_EQ(Down(), (std::vector<bool>{false, false, false}));
  // An IdxCell sent to the control selects; other cells go to the box.
  IdxCell pick;
  pick.value.value = 1;
  EXPECT_FALSE(control->Processing(pick).Get());
  EXPECT_EQ(holder.Choice(), 1);
  UiBox_Visibility hide;
  hide.visibility.value = ec_UiBoxVisibility::kCollapsed;
  control->Processing(hide);
  EXPECT_EQ(control->Visible(), ec_UiBoxVisibility::kCollapsed);
}

TEST_F(UiEnumTest, WithoutAnEnumTargetNothingChanges) {
  Frame();
  // Pointed at a tag whose value is not an enum cell: presses are ignored.
  control->SetExEnum(*holder.TagP(1));
  SSlave<Cell> ex(static_cast<Cell*>(control->ExEnum()));
  EXPECT_FALSE(holder.TagP(0)->synapser->Find(ex));  // the first target was released
  EXPECT_TRUE(holder.TagP(1)->synapser->Find(ex));
  // Cleans the tag first, so a dirty mark found after the press could only come from the press.
  holder.TagP(1)->Refresh();
  root->ProcessWndEvent(Ev(T::LeftDown, 45, 90));
  EXPECT_EQ(static_cast<IntCell&>(*holder.TagP(1)->value).value, 0);
  EXPECT_FALSE(holder.TagP(1)->IsDirty());
  EXPECT_EQ(holder.Choice(), -1);
  // The Count value is 0, the same as the index asked about, so the false answer comes from the
  // cell's type and not from a mismatch.
  EXPECT_FALSE(control->UiButtonGetState(0));
  // A target that is gone: the same.
  auto gone = std::make_unique<Holder>();
  gone->Choice() = 0;
  control->SetExEnum(*gone->TagP(0));
  // Shows that the link to the new target works, so the false after the reset is due to the
  // target's end.
  EXPECT_TRUE(control->UiButtonGetState(0));
  // Deletes the Holder together with its tag while the control still points at it. The control
  // must find its target gone and not follow a stale pointer.
  gone.reset();
  EXPECT_FALSE(control->UiButtonGetState(0));
  control->ProcessUiButtonSetBool(1);
  EXPECT_EQ(Down(), (std::vector<bool>{false, false, false}));
}

TEST_F(UiEnumTest, ItemVisibilityScript) {
  Frame();
  // Recomputes the visibility on each call, so changes to the script, its links or holder.hidden
  // show up without a Frame. It reads three buttons and needs them built.
  auto shown = [&] {
    std::vector<bool> out;
    for (s32 i = 0; i < 3; ++i) out.push_back(ButtonAt(*control, i)->CalculateVisibility().value == 1);
    return out;
  };
  const std::vector<bool> all{true, true, true};
  EXPECT_EQ(shown(), all);  // empty script
  Tag* scriptTag = control->TagP(UiEnum::kTagItemIsVisible);
  holder.hidden = 2;
  // A question but no link: visible.
  control->ItemIsVisibleScript().AddItem(HideOne::kShortKey);
  EXPECT_EQ(shown(), all);
  ASSERT_TRUE(scriptTag->SynapserM().Link(holder));
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(control->UiButtonGetVisibility(2));
  holder.hidden = 0;
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, true}));
  // Two links: visible.
  Holder other;
  scriptTag->SynapserM().Link(other);
  EXPECT_EQ(shown(), all);
  // Drops the second link and leaves the one to holder, so the next case fails over its result
  // type and not over the number of links.
  scriptTag->synapser->links.DeleteFast(1);
  // A result that is not a BoolCell: visible.
  control->ItemIsVisibleScript().items.Reset();
  control->ItemIsVisibleScript().AddItem(IntCell::kShortKey);
  EXPECT_EQ(shown(), all);
  // A dead link: visible.
  control->ItemIsVisibleScript().items.Reset();
  control->ItemIsVisibleScript().AddItem(HideOne::kShortKey);
  {
    Holder temp;
    temp.hidden = 1;
    // The link to holder has to go first; with two links every button would count as visible and
    // temp's answer would not be seen.
    scriptTag->synapser->Clear();
    scriptTag->SynapserM().Link(temp);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, true}));
  }
  EXPECT_EQ(shown(), all);
}

// Both acts store five bytes: the index as four bytes, lowest first, then one byte for the flag.
// So 0x01020304 with a set flag becomes 4, 3, 2, 1, 1.
TEST(UiEnumActs, PayloadAndProcessing) {
  RegisterAll();
  const struct {
    s32 index;
    u8 value;
    std::vector<u8> bytes;
  } cases[] = {
      {2, 1, {2, 0, 0, 0, 1}},
      {-1, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0}},
      {0x01020304, 2, {4, 3, 2, 1, 1}},  // any set value is written as 1
  };
  for (const auto& c : cases) {
    UiEnum_Button_State_Act s;
    UiEnum_Button_Visibility_Act v;
    BoolCell* acts[] = {&s, &v};
    for (BoolCell* act : acts) {
      // Each act class has its own index field, which BoolCell does not know, so the pointer tells
      // which of the two objects is meant.
      Index& index = act == &s ? s.index : v.index;
      index.value = c.index;
      act->value = c.value;
      MemBlock block;
      MemBlockWriter w(block);
      ASSERT_TRUE(act->Export(w, false));
      EXPECT_EQ(Bytes(block), c.bytes);
      std::unique_ptr<Cell> back(Cell::CreateFromKey(act->ShortKey()));
      ASSERT_TRUE(back);
      BoolCell& b = static_cast<BoolCell&>(*back);
      EXPECT_EQ(b.value, 0);
      MemBlockReader r(block);
      ASSERT_TRUE(b.Import(r, 5.5, nullptr));
      EXPECT_EQ(b.value, c.value != 0 ? 1 : 0);
      const s32 got = act == &s ? static_cast<UiEnum_Button_State_Act&>(b).index.value
                                : static_cast<UiEnum_Button_Visibility_Act&>(b).index.value;
      EXPECT_EQ(got, c.index);
      // Four bytes are too few: nothing changes.
      MemBlock shortBlock;
      MemBlockWriter sw(shortBlock);
      // These bytes hold a complete index but no flag byte, so Import must fail instead of taking
      // half of the data.
      const u8 four[4] = {9, 0, 0, 0};
      sw.AddRaw(four, 4);
      MemBlockReader sr(shortBlock);
      EXPECT_FALSE(b.Import(sr, 5.5, nullptr));
      EXPECT_EQ(b.value, c.value != 0 ? 1 : 0);
    }
  }
  // Fresh acts: index -1, false. Other cells: a BoolCell's value is copied, the rest ignored.
  UiEnum_Button_State_Act s;
  UiEnum_Button_Visibility_Act v;
  EXPECT_EQ(s.index.value, -1);
  EXPECT_EQ(v.index.value, -1);
  EXPECT_EQ(s.value, 0);
  BoolCell yes;
  yes.value = 1;
  IntCell number;
  number.value = 0;
  // The casts give both pointers one type, which the braced list needs.
  for (BoolCell* act : {static_cast<BoolCell*>(&s), static_cast<BoolCell*>(&v)}) {
    EXPECT_FALSE(act->Processing(yes).Get());
    EXPECT_EQ(act->value, 1);
    // The number is 0, so an act that wrongly took it over would drop from 1 to 0.
    act->Processing(number);
    EXPECT_EQ(act->value, 1);
  }
  // Against a control without a target: not down, visible.
  UiEnum control;
  s.index.value = 0;
  v.index.value = 0;
  // Set to the opposite of the expected result; s still holds 1 from the loop above. Both final
  // values must therefore come from Processing.
  v.value = 0;
  s.Processing(control);
  v.Processing(control);
  EXPECT_EQ(s.value, 0);
  EXPECT_EQ(v.value, 1);
}

// ---- combo ----

class UiComboTest : public UiRootFixture<> {
protected:
  UiCombo* combo = nullptr;
  // Root, render target and pixel buffer all use this side length, so a pixel's position in the
  // root is also its place in the buffer.
  static constexpr int kSide = 64;

  void RegisterClasses() override { RegisterAll(); }
  void SetUp() override {
    UiRootFixture::SetUp();
    if (HasFatalFailure()) return;
    combo = AddChild(*root, new UiCombo(L"Pick", e_UiBoxSize(e_UiBoxSize::Flexible), ec_LRC(LRC_Left),
                                        ec_DUC(DUC_Centre)));
    root->SetBox(Rect(0, 0, kSide, kSide));
  }
  // The root drawn into a render target; the pixel at (x, y).
  unsigned DrawnPixel(int x, int y) {
    SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
    EXPECT_TRUE(target->Init(kSide, kSide, true));
    root->drawer->SetDefaultTarget(SSlave<RenderTargetGx>(target.object));
    root->Draw();
    std::vector<unsigned> px(kSide * kSide);
    // The target is bound again before reading, so that ReadPixels takes its pixels and not those
    // of whatever was bound last.
    target->UseAsTarget();
    EXPECT_TRUE(root->drawer->ReadPixels(0, 0, kSide, kSide, px.data(), ColorChannels_BGRA));
    // Takes the local target out of the drawer before it goes out of scope.
    root->drawer->SetDefaultTarget(SSlave<RenderTargetGx>());
    // Rows follow one another, kSide pixels each. The alpha bits are forced on so the result
    // compares with the opaque face colours.
    return px[y * kSide + x] | 0xFF000000u;
  }
  // Writing through State does not mark anything dirty, so the tag is marked by hand; otherwise
  // the next refresh would not know that it has to repaint.
  void WriteState(s32 s) {
    combo->TagP(UiCombo::kTagState)->Dirty();
    combo->State() = s;
  }
};

TEST_F(UiComboTest, ConstructionAndTags) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiCombo::kShortKey));
  ASSERT_TRUE(made);
  UiCombo& c = static_cast<UiCombo&>(*made);
  EXPECT_STREQ(c.FullKey(), L"UiCombo");
  EXPECT_EQ(c.BaseShortKey(), UiBox::kShortKey);
  const wchar_t* names[] = {L"Box", L"ChildLayoutType", L"Layout", L"BoxTitle", L"Visible",
                            L"Title", L"TitleAlignX", L"TitleAlignY", L"State"};
  ASSERT_EQ(c.tags.count, 9);
  for (int i = 0; i < 9; ++i) EXPECT_STREQ(c.tags.items[i]->NameC(), names[i]) << i;
  EXPECT_EQ(c.ChildLayoutType(), 1);
  EXPECT_EQ(c.Layout().mode, e_ParamCellMode::Ratio);
  EXPECT_FALSE(c.Title().count > 1);
  EXPECT_EQ(c.TitleAlignX(), 2);
  EXPECT_EQ(c.TitleAlignY(), 2);
  EXPECT_EQ(c.State(), 0);
  EXPECT_TRUE(c.backMesh && c.textMesh);
  c.DefaultTags();  // the tags have no defaults
  EXPECT_EQ(c.State(), 0);
  EXPECT_EQ(combo->Title(), DynamicString<wchar_t>(L"Pick"));
  EXPECT_EQ(combo->TitleAlignX(), 0);
  UiCombo fixed(L"", e_UiBoxSize(e_UiBoxSize::Line), ec_LRC(LRC_Right), ec_DUC(DUC_Top));
  EXPECT_EQ(fixed.ChildLayoutType(), 1);
  EXPECT_EQ(fixed.Layout().mode, e_ParamCellMode::Fixed);
  // An empty title and a very long one must give the same minimum of 20 by 20: the text does not
  // widen the combo.
  for (const wchar_t* title : {L"", L"A title far wider than one unit"}) {
    fixed.Title().SetString(title);
    fixed.RefreshMinSize();
    EXPECT_EQ(fixed.minSize.x, 20);
    EXPECT_EQ(fixed.minSize.y, 20);
  }
  // The state cell.
  std::unique_ptr<Cell> state(Cell::CreateFromKey(ec_UiComboState::kShortKey));
  ASSERT_TRUE(state);
  ec_UiComboState& s = static_cast<ec_UiComboState&>(*state);
  EXPECT_EQ(s.value, -1);
  EXPECT_EQ(s.BaseShortKey(), Cell::kShortKey);
  s.value = 0x01020304;
  MemBlock block;
  MemBlockWriter w(block);
  ASSERT_TRUE(s.Export(w, false));
  EXPECT_EQ(Bytes(block), (std::vector<u8>{4, 3, 2, 1}));
  ec_UiComboState back;
  MemBlockReader r(block);
  ASSERT_TRUE(back.Import(r, 5.5, nullptr));
  EXPECT_EQ(back.value, 0x01020304);
  MemBlockReader empty(block);  // two bytes left: too few
  u8 skip[2];
  empty.ReadNextRaw(skip, 2);
  EXPECT_FALSE(back.Import(empty, 5.5, nullptr));
  ec_UiComboState copy;
  copy.Copy(s);
  EXPECT_EQ(copy.value, 0x01020304);
}

TEST_F(UiComboTest, ColoursOfTheStates) {
  const struct {
    s32 state;
    u32 back, text;
  } cases[] = {
      {0, 0xFF223344, 0xFFBBBBBB}, {1, 0xFF334455, 0xFFEEEEEE}, {2, 0xFF667788, 0xFFFFFFFF},
      {3, 0xFF333333, 0xFF666666}, {7, 0xFF223344, 0xFFBBBBBB}, {-1, 0xFF223344, 0xFFBBBBBB},
  };
  // Colours follows the tag's value directly, so no refresh is needed. The states 7 and -1 are
  // outside 0 to 3 and get the colours of state 0.
  for (const auto& c : cases) {
    combo->State() = c.state;
    EXPECT_EQ(combo->Colours().x, c.back) << c.state;
    EXPECT_EQ(combo->Colours().y, c.text) << c.state;
  }
}

TEST_F(UiComboTest, StateRepaintsWithoutANewLayout) {
  RefreshUntilClean(*root);
  ASSERT_TRUE(combo->backMesh->HasTriangles());
  EXPECT_TRUE(combo->textMesh->HasTriangles());
  EXPECT_EQ(combo->backMesh->material, root->whiteMaterial.object);
  EXPECT_EQ(combo->textMesh->material, root->textFont->material.object);
  // The face fills the whole root; the title sits at the left, the right edge is bare face.
  const int x = kSide - 3, y = kSide / 2;
  EXPECT_TRUE(ColoursNear(DrawnPixel(x, y), 0xFF223344, 2)) << std::hex << DrawnPixel(x, y);
  const struct {
    s32 state;
    u32 face;
  } cases[] = {{2, 0xFF667788}, {7, 0xFF223344}, {3, 0xFF333333}, {-1, 0xFF223344}, {1, 0xFF334455}};
  // Each face colour differs from the one before it, starting from the idle colour, so a repaint
  // that did not happen would fail the pixel check.
  for (const auto& c : cases) {
    WriteState(c.state);
    // A clean Box tag shows that a state change asks for new colours only, not for a new layout.
    EXPECT_FALSE(combo->TagP(UiBox::kTagBox)->IsDirty());
    root->Refresh();
    EXPECT_FALSE(combo->dirty);
    EXPECT_TRUE(ColoursNear(DrawnPixel(x, y), c.face, 2)) << c.state << " " << std::hex << DrawnPixel(x, y);
  }
  // An empty title leaves no glyphs.
  combo->TagP(UiCombo::kTagTitle)->Dirty();
  combo->Title().SetString(L"");
  root->Refresh();
  EXPECT_FALSE(combo->textMesh->HasTriangles());
  EXPECT_TRUE(combo->backMesh->HasTriangles());
}

TEST_F(UiComboTest, EventsAreIgnoredAndNotPassedOn) {
  CountingBox* child = AddChild(*combo, new CountingBox(ec_LayHV(-1), e_UiBoxSize(e_UiBoxSize::Flexible)));
  RefreshUntilClean(*root);
  // The child needs a valid box, or it would receive no events for a reason that has nothing to do
  // with the combo.
  ASSERT_TRUE(child->Box().valid);
  // Written without marking the tag dirty, so the last check can trace any dirty flag to the
  // events.
  combo->State() = 1;
  for (s32 type : {T::Move, T::LeftDown, T::LeftUp, T::DoubleClick, T::RightDown, T::KeyDown, T::Char, T::Leave,
                   T::Scroll}) {
    // Each event goes in twice, straight to the combo and then through the root, so that both ways
    // are shown to bypass the child.
    EXPECT_FALSE(combo->ProcessWndEvent(Ev(type, 30, 30))) << type;
    root->ProcessWndEvent(Ev(type, 30, 30));
  }
  EXPECT_TRUE(child->events.empty());
  EXPECT_EQ(combo->State(), 1);
  EXPECT_FALSE(combo->dirty);
}

}  // namespace
