// The cell browser: the master cell, the class-key control (text, key through its script,
// drops) and the browser a box builds on UiBox_Generate_CellsList_Msg (bundles, sorting,
// tag lists and their editors, expand / collapse, drag handles).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "k_Shared_Class/Scene/Modules/Choice/Derived/GObj/Modules/DistCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCellActions.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Synapser.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEdit.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEnum.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiMasterCell.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSKey.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiText.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"
#include "tests/window/window_test.h"

namespace {

using T = e_WndEventType;

// The number becomes part of the tag name, so ROW_TAG(7) declares an IntCell tag named T7. The
// table must stay in numeric order, because a later test expects the row at index 24 to read T24.
#define ROW_TAG(n) DeclareTag<IntCell>(L"T" #n)
constexpr s_TagDecl kRowTags[] = {
    ROW_TAG(0),  ROW_TAG(1),  ROW_TAG(2),  ROW_TAG(3),  ROW_TAG(4),  ROW_TAG(5),  ROW_TAG(6),
    ROW_TAG(7),  ROW_TAG(8),  ROW_TAG(9),  ROW_TAG(10), ROW_TAG(11), ROW_TAG(12), ROW_TAG(13),
    ROW_TAG(14), ROW_TAG(15), ROW_TAG(16), ROW_TAG(17), ROW_TAG(18), ROW_TAG(19), ROW_TAG(20),
    ROW_TAG(21), ROW_TAG(22), ROW_TAG(23), ROW_TAG(24),
};
#undef ROW_TAG

// Hierarchical classes with 20 and 25 integer tags.
template <int N>
class TagRows : public HCell {
public:
  // A virtual call made during construction reaches only the version of the class being built, so
  // a class that declares its own tags must make this call from its own constructor. The other
  // cells declared here do the same.
  TagRows() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    // Takes the first N entries of the shared table, so N must not exceed its 25 entries. HCell
    // brings no tags of its own, which is why these start at index 0.
    AllocTagLevel(0, kRowTags, N);
  }
};
// The two sizes lie on either side of the browser's switch from a plain tag list to a scrolled
// one: 20 tags are listed directly and 25 get a scroll view. The exact limit between them is not
// pinned.
class Rows20 : public TagRows<20> {
  CELL_CLASS_KEYS(Rows20, HCell)
};
Cell* Rows20::Create() { return new Rows20(); }
class Rows25 : public TagRows<25> {
  CELL_CLASS_KEYS(Rows25, HCell)
};
Cell* Rows25::Create() { return new Rows25(); }

// One tag per kind of editor; its name starts with a small letter.
class aBrowserProbe : public HCell {
  CELL_CLASS_KEYS(aBrowserProbe, HCell)

public:
  static const s_TagDecl kTags[];
  // Must equal the number of entries in kTags. It is also the loop bound over the expected editors
  // in EditorPerTagValueClass, so a new tag needs this count, the table and that test's cases
  // changed together.
  static constexpr s32 kTagCount = 11;
  aBrowserProbe() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(0, kTags, kTagCount);
  }
};
// The order matters: EditorPerTagValueClass pairs the entry at index i with its own case i, and
// the browser is expected to list the rows in this order.
const s_TagDecl aBrowserProbe::kTags[] = {
    DeclareTag<FloatCell>(L"Float"), DeclareTag<DblCell>(L"Dbl"),   DeclareTag<IntCell>(L"Int"),
    DeclareTag<StringCell>(L"Str"),  DeclareTag<IdxCell>(L"Idx"),   DeclareTag<BoolCell>(L"Bool"),
    DeclareTag<U64Cell>(L"U64"),     DeclareTag<ec_LRC>(L"Align"),  DeclareTag<ScriptCell>(L"Script"),
    DeclareExTag(L"Ext"),            DeclareTag<DistCell>(L"Dist"),
};
Cell* aBrowserProbe::Create() { return new aBrowserProbe(); }

// A holder of one U64Cell tag, the cell a class-key control is linked to.
class KeyHolder : public HCell {
  CELL_CLASS_KEYS(KeyHolder, HCell)

public:
  static const s_TagDecl kTags[];
  KeyHolder() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(0, kTags, 1);
  }
  Tag& KeyTag() const { return *TagP(0); }
  // The cast is unchecked and relies on tag 0 being declared as a U64Cell in kTags. The reference
  // is writable even on a const holder, which lets tests both preset the key and see what a drop
  // wrote into it.
  u64& Key() const { return static_cast<U64Cell&>(*TagP(0)->value).value; }
};
const s_TagDecl KeyHolder::kTags[] = {DeclareTag<U64Cell>(L"Key")};
Cell* KeyHolder::Create() { return new KeyHolder(); }

// Runs for every test of these fixtures, but the static flag lets only the first call in the
// process register anything. A class that a test looks up by key or expects as a bundle has to be
// registered by then.
void RegisterBrowserCells() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterWindowLayerCells();
  RegisterUiTestClasses();
  Cell::RegisterClass<UiMasterCell>();
  Cell::RegisterClass<UiSKey>();
  Cell::RegisterClass<Rows20>();
  Cell::RegisterClass<Rows25>();
  Cell::RegisterClass<aBrowserProbe>();
  Cell::RegisterClass<KeyHolder>();
}

// The count includes the terminating zero, so a text of 32 characters has count 33. An empty or
// unallocated string gives an empty result instead of building a std::wstring from a null pointer.
std::wstring Str(const DynamicString<wchar_t>& s) { return s.count > 0 && s.data ? std::wstring(s.data) : std::wstring(); }

WndEvent Ev(s32 type, float x, float y) {
  WndEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  return e;
}

// Returns null for a null cell or an index past the end, so lookups can be nested and a missing
// level simply carries through to the outermost result. A negative index is not checked and must
// not be passed.
UiBox* Child(HCell* cell, s32 i) {
  return cell && i < cell->children.count ? UiBox::AsBox(cell->children.items[i]) : nullptr;
}

// A checked downcast based on class keys instead of RTTI: it accepts C itself and classes derived
// from it, and gives null for a null cell or another class.
template <class C>
C* As(Cell* cell) {
  return cell && Cell::IsInherited(cell->ShortKey(), C::kShortKey) ? static_cast<C*>(cell) : nullptr;
}

// The class name shown in a bundle's header.
std::wstring BundleName(UiBox* bundle) {
  // Walks from the bundle to its header (child 1), on to the name box (child 0) and then to the
  // text in it (child 0). If a step is missing, the name comes back empty.
  UiText* text = As<UiText>(Child(Child(Child(bundle, 1), 0), 0));
  return text ? Str(text->Text()) : std::wstring();
}

// Depth-first search that tests the cell itself before its children and returns the first match. A
// null cell skips the loop and yields null.
UiScrollView* FindScrollView(HCell* cell) {
  if (UiScrollView* v = As<UiScrollView>(cell)) return v;
  for (s32 i = 0; cell && i < cell->children.count; ++i)
    if (UiScrollView* v = FindScrollView(cell->children.items[i])) return v;
  return nullptr;
}

// The const_cast is there only to build the SSlave that Find takes. A tag without a synapser
// counts as having no links.
bool LinksTo(const Tag* tag, const Cell* cell) {
  return tag && tag->synapser && tag->synapser->Find(SSlave<Cell>(const_cast<Cell*>(cell)));
}

int ASCIIFold(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }
// Compares character by character with A to Z folded to small letters, and counts the end of a
// string as 0, so a prefix sorts before the longer name. For aBrowserProbe and BoolCell it
// compares 97 with 98 and returns true; unfolded, 97 against 66 would reverse them. Equal strings
// return false, as a strict ordering requires.
bool FoldedLess(const std::wstring& a, const std::wstring& b) {
  for (size_t i = 0;; ++i) {
    const int x = i < a.size() ? ASCIIFold(a[i]) : 0, y = i < b.size() ? ASCIIFold(b[i]) : 0;
    if (x != y) return x < y;
    if (x == 0) return false;
  }
}

class CellBrowserTest : public UiRootFixture<> {
protected:
  void RegisterClasses() override { RegisterBrowserCells(); }
  void SetUp() override {
    UiRootFixture::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check the
    // next line could use a root that was never made.
    if (HasFatalFailure()) return;
    root->SetBox(Rect(0, 0, 800, 600));
  }
  // The order matters: the root goes first, and with it the boxes and the meshes they hold, then
  // the gates in the global table, and GlTest::TearDown runs last. Emptying the table keeps a gate
  // opened by one test from being found by the next; tests that never call OpenGate may leave it
  // empty.
  void TearDown() override {
    root.reset();
    if (GCell::s_gcelltable.table.count > 0) GCell::s_gcelltable.DestroyAll();
    GlTest::TearDown();
  }
  // Points HOME at the test's own folder and creates the preferences directory there before the
  // gate is made, so drag data lands in that folder and not in the user's real one. The changed
  // HOME stays in effect for the rest of the process.
  DragDropGate* OpenGate() {
    setenv("HOME", folder.c_str(), 1);
    std::filesystem::create_directories(folder + "/Library/Preferences/Korvimo/VORNA/ver0.0");
    GCell::s_gcelltable.ResizeAndRehash(64);
    new GCell(DragDropGateKey());  // owned by the table
    // The lookup result is dereferenced without a check, which works because the GCell just
    // constructed has entered itself in the table under this key. The caller gets a borrowed
    // pointer that is valid until TearDown destroys the table's entries.
    return static_cast<DragDropGate*>(GCell::s_gcelltable.FindMP(DragDropGateKey())->second.object->gate.object);
  }
  // Counts the render list entries that use exactly this mesh, compared by pointer; each
  // comparison adds 0 or 1.
  s32 Drawn(const MeshGx* mesh) {
    const auto& list = Drawer().renderList;
    s32 n = 0;
    for (s32 i = 0; i < list.count; ++i) n += list.items[i]->mesh == mesh;
    return n;
  }
};

// ---- the master cell ----

TEST_F(CellBrowserTest, MasterCellIsAnInertLeaf) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiMasterCell::kShortKey));
  ASSERT_TRUE(made);
  UiMasterCell& m = static_cast<UiMasterCell&>(*made);
  EXPECT_STREQ(m.FullKey(), L"UiMasterCell");
  EXPECT_EQ(UiMasterCell::BaseShortKeyStat(), UiBox::kShortKey);
  EXPECT_EQ(m.tags.count, 5);
  // -1 is neither of the values 0 and 1 that the browser's rows and lists report for arranging
  // their children.
  EXPECT_EQ(m.ChildLayoutType(), -1);
  EXPECT_EQ(m.Layout().mode, e_ParamCellMode::Fixed);
  EXPECT_FLOAT_EQ(m.Layout().value, 20);
  m.RefreshMinSize();
  EXPECT_FLOAT_EQ(m.minSize.x, 0);
  EXPECT_FLOAT_EQ(m.minSize.y, 0);
  EXPECT_FLOAT_EQ(m.LayoutLo(), 0);

  // The rule is HCell or anything derived from it. Cell is a base of HCell and IntCell is not
  // hierarchical, so both are refused.
  EXPECT_TRUE(m.IsConnectable(HCell::kShortKey));
  EXPECT_TRUE(m.IsConnectable(KeyHolder::kShortKey));
  EXPECT_FALSE(m.IsConnectable(Cell::kShortKey));
  EXPECT_FALSE(m.IsConnectable(IntCell::kShortKey));
  for (u64 key : {UiBox_Visibility::kShortKey, UiBox_Delete_Msg::kShortKey, HCell_AddChild_Act::kShortKey})
    EXPECT_FALSE(m.IsProcess(key));

  // Messages change nothing, not even a delete request.
  UiBox holder;
  // The holder owns the new cell, so the child count checked after the delete request shows
  // whether the request had any effect.
  UiMasterCell* inside = AddChild(holder, new UiMasterCell());
  EXPECT_FALSE(inside->Processing(UiBox_Delete_Msg()).Get());
  EXPECT_FALSE(inside->Processing(UiBox_Visibility(0)).Get());
  ASSERT_EQ(holder.children.count, 1);
  EXPECT_EQ(inside->Visible(), 1);
  EXPECT_FALSE(inside->ProcessWndEvent(Ev(T::LeftDown, 0, 0)));
  EXPECT_FALSE(inside->IsDropPossible(Ev(T::LeftDrop, 0, 0)));

  // Refresh cleans the cell and its children.
  KeyHolder* kid = new KeyHolder();
  // Connecting marks both parent and child dirty. The assertions below confirm this first, as
  // otherwise the clean state after Refresh would prove nothing.
  inside->ConnectAdd(kid);
  ASSERT_EQ(kid->ParentHCell(), inside);
  ASSERT_TRUE(inside->dirty);
  ASSERT_TRUE(kid->dirty);
  inside->Refresh();
  EXPECT_FALSE(inside->dirty);
  EXPECT_FALSE(kid->dirty);
}

// ---- the class-key control ----

TEST_F(CellBrowserTest, SKeyTagsAndTexts) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiSKey::kShortKey));
  ASSERT_TRUE(made);
  UiSKey& k = static_cast<UiSKey&>(*made);
  ASSERT_EQ(k.tags.count, 6);
  // Index 5 is the first tag of the control's own, after the five that come from UiBox.
  EXPECT_STREQ(k.tags.items[5]->NameC(), L"SKey_Script");
  EXPECT_EQ(k.TagP(5)->value->ShortKey(), ScriptCell::kShortKey);
  EXPECT_EQ(k.Script().items.count, 0);
  EXPECT_EQ(k.ChildLayoutType(), -1);
  EXPECT_EQ(k.Layout().mode, e_ParamCellMode::Ratio);
  // The constructor has already allocated the tags, so a second call must leave the count at 6 and
  // not append the script tag again.
  k.AllocTags();
  EXPECT_EQ(k.tags.count, 6);
  k.RefreshMinSize();
  EXPECT_FLOAT_EQ(k.minSize.x, 20);
  EXPECT_FLOAT_EQ(k.minSize.y, 20);

  // A null text marks a case whose exact wording is not fixed here; only its prefix and length are
  // checked.
  struct Case {
    u64 key;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, L"no cell (0x0000000000000000)"},
      {UiSKey::kShortKey, L"UiSKey (0xbde251d06b19b464)"},
      {0x1234, L"invalid key (0x0000000000001234)"},
      {Tag::kShortKey, nullptr},  // registered, but its factory makes nothing
  };
  for (const Case& c : cases) {
    DynamicString<wchar_t> text;
    UiSKey::KeyText(c.key, text);
    if (c.text) {
      EXPECT_EQ(Str(text), c.text);
    } else {
      // rfind with position 0 can match only at the start, so this is a prefix test. The length
      // check below adds 15 characters of prefix, 16 hex digits and the closing bracket, 32 in
      // all, and takes the terminator off the count.
      EXPECT_EQ(Str(text).rfind(L"invalid key (0x", 0), 0u) << Str(text);
      EXPECT_EQ(text.count - 1, static_cast<s32>(wcslen(L"invalid key (0x") + 16 + 1));
    }
  }
}

TEST_F(CellBrowserTest, SKeyReadsTheKeyThroughItsScript) {
  UiSKey* k = AddChild(*root, new UiSKey());
  // These holders are locals and die when the test body ends, before TearDown drops the root. The
  // control therefore outlives the cells it is linked to and has to cope with dead links.
  KeyHolder a, b;
  a.Key() = UiSKey::kShortKey;
  b.Key() = IntCell::kShortKey;
  // No link: no key, whatever the script.
  EXPECT_EQ(k->CurrentKey(), 0u);
  // The script is filled before any link exists, to show that a script alone still gives key 0.
  // Only the link added next makes the key readable.
  k->Script().AddItem(U64Cell::kShortKey);
  EXPECT_EQ(k->CurrentKey(), 0u);
  ASSERT_TRUE(k->TagP(UiSKey::kTagScript)->SynapserM().Link(a.KeyTag()));
  EXPECT_EQ(k->CurrentKey(), UiSKey::kShortKey);

  // The shown text: laid out into the mesh over a background; only the two meshes are drawn.
  RefreshUntilClean(*root);
  // Set by hand after the first layout has settled. The rectangle is given by its corners, so this
  // box is 390 wide and 30 high, and one more refresh has to be enough to build both meshes for
  // it.
  k->SetBox(Rect(10, 10, 400, 40));
  RefreshUntilClean(*root, 1);
  ASSERT_TRUE(k->textMesh->HasTriangles());
  ASSERT_TRUE(k->backMesh->HasTriangles());
  // Emptying the list first means that the total of 2 counted below comes from this one Draw call
  // alone.
  root->drawer->ResetList();
  k->Draw();
  EXPECT_EQ(Drawn(k->backMesh.object), 1);
  EXPECT_EQ(Drawn(k->textMesh.object), 1);
  EXPECT_EQ(static_cast<GlDrawGx&>(*root->drawer).renderList.count, 2);

  // Two links, a dead link, or a script that yields no U64Cell: no key.
  ASSERT_TRUE(k->TagP(UiSKey::kTagScript)->SynapserM().Link(b.KeyTag()));
  // With two links there is no single key to show, even though each holder has a valid one.
  EXPECT_EQ(k->CurrentKey(), 0u);
  {
    KeyHolder gone;
    // The earlier links are cleared so that the dead one is the only link left. Otherwise the 0
    // expected below could come from having several links.
    k->TagP(UiSKey::kTagScript)->synapser->Clear();
    ASSERT_TRUE(k->TagP(UiSKey::kTagScript)->SynapserM().Link(gone.KeyTag()));
  }
  EXPECT_EQ(k->CurrentKey(), 0u);
  k->TagP(UiSKey::kTagScript)->synapser->Clear();
  ASSERT_TRUE(k->TagP(UiSKey::kTagScript)->SynapserM().Link(a.KeyTag()));
  // A live link to a was restored just before, so the 0 expected here can come only from the
  // script, which now makes an IntCell instead of a U64Cell.
  k->Script().items.Reset();
  k->Script().AddItem(IntCell::kShortKey);
  EXPECT_EQ(k->CurrentKey(), 0u);
}

TEST_F(CellBrowserTest, DropSetsTheLinkedKeys) {
  DragDropGate* gate = OpenGate();
  ASSERT_TRUE(gate);
  UiSKey* k = AddChild(*root, new UiSKey());
  RefreshUntilClean(*root);
  k->SetBox(Rect(10, 10, 200, 30));
  KeyHolder a, b;
  k->Script().AddItem(U64Cell::kShortKey);
  ASSERT_TRUE(k->TagP(UiSKey::kTagScript)->SynapserM().Link(a.KeyTag()));
  ASSERT_TRUE(k->TagP(UiSKey::kTagScript)->SynapserM().Link(b.KeyTag()));

  IntCell dropped;
  // The gate is the channel for a drop: the test writes the cell there, and the control reads it
  // back when the drop event arrives. The event itself carries only a type and a position.
  ASSERT_TRUE(gate->WriteCell(dropped));
  // Outside the box: consumed, nothing set.
  EXPECT_TRUE(k->ProcessWndEvent(Ev(T::LeftDrop, 300, 20)));
  // The drop at x 300 lies beyond the right edge at 200. The event is still reported as handled,
  // so only the unchanged key shows that it was ignored.
  EXPECT_EQ(a.Key(), 0u);
  // On the border: both linked keys take the dropped cell's class key.
  EXPECT_TRUE(k->ProcessWndEvent(Ev(T::LeftDrop, 200, 30)));
  // The point (200, 30) is exactly the far corner of the box, so its right and bottom edges count
  // as inside.
  EXPECT_EQ(a.Key(), IntCell::kShortKey);
  EXPECT_EQ(b.Key(), IntCell::kShortKey);
  EXPECT_TRUE(k->dirty);

  // Another class; with a single link the shown key follows the drop.
  k->TagP(UiSKey::kTagScript)->synapser->Clear();
  // Only a is linked again, because CurrentKey gives 0 while two links exist and could not show
  // the dropped key.
  ASSERT_TRUE(k->TagP(UiSKey::kTagScript)->SynapserM().Link(a.KeyTag()));
  StringCell text;
  ASSERT_TRUE(gate->WriteCell(text));
  EXPECT_TRUE(k->ProcessWndEvent(Ev(T::LeftDrop, 15, 15)));
  EXPECT_EQ(a.Key(), StringCell::kShortKey);
  EXPECT_EQ(k->CurrentKey(), StringCell::kShortKey);
  EXPECT_TRUE(k->TagP(UiSKey::kTagScript)->IsDirty());
  // Nothing readable to drop: nothing changes.
  ASSERT_TRUE(gate->WriteCell(dropped));
  // The gate was just given an IntCell while a holds the key of StringCell, so a drop that still
  // went through would be visible as a changed key. That write also makes sure there is a file to
  // remove.
  ASSERT_TRUE(std::filesystem::remove(folder + "/Library/Preferences/Korvimo/VORNA/ver0.0/drag_drop.vorna"));
  EXPECT_TRUE(k->ProcessWndEvent(Ev(T::LeftDrop, 15, 15)));
  EXPECT_EQ(a.Key(), StringCell::kShortKey);
  // One unit left of the box, whose left edge is at 10.
  EXPECT_FALSE(k->IsDropPossible(Ev(T::LeftDrop, 9, 15)));
  // Other events are the box's.
  EXPECT_FALSE(k->ProcessWndEvent(Ev(T::Move, 15, 15)));
}

// ---- the browser ----

class BrowserBuilt : public CellBrowserTest {
protected:
  // Borrowed pointers into the tree owned by root, valid until TearDown. The vectors run in
  // parallel: names[i] is the header text of bundles[i], in the order the browser placed them,
  // which is what the sorting test relies on.
  UiBox* host = nullptr;
  UiBox* list = nullptr;
  std::vector<UiBox*> bundles;
  std::vector<std::wstring> names;

  void SetUp() override {
    CellBrowserTest::SetUp();
    if (HasFatalFailure()) return;
    host = AddChild(*root, new UiBox());
    AddChild(*host, new UiBox(ec_LayHV(0), e_UiBoxSize::Line));  // present before: stays first
    host->Processing(UiBox_Generate_CellsList_Msg());
    // One child was there before and the message adds three: the window button at index 1, the row
    // with expand and collapse at 2, and the box holding the scroll view at 3. The tests below use
    // these indices. If this or a later assertion in SetUp fails, gtest skips the test body, so
    // tests can use the members without checking them.
    ASSERT_EQ(host->children.count, 4);
    UiScrollView* view = FindScrollView(Child(host, 3));
    ASSERT_TRUE(view);
    list = view->Content();
    ASSERT_TRUE(list);
    for (s32 i = 0; i < list->children.count; ++i) {
      bundles.push_back(Child(list, i));
      names.push_back(BundleName(bundles.back()));
    }
  }
  UiBox* Bundle(const wchar_t* name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return bundles[i];
    return nullptr;
  }
  // Gives the index in display order, or the number of bundles when the name is absent, which
  // places a missing class behind all the others.
  size_t Position(const wchar_t* name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    return names.size();
  }
};

TEST_F(BrowserBuilt, TopControls) {
  UiButton* window = As<UiButton>(Child(host, 1));
  ASSERT_TRUE(window);
  EXPECT_EQ(Str(window->Title()), L"Drag to create new Window");
  EXPECT_EQ(window->Flags(), 0u);
  EXPECT_EQ(window->Layout().mode, e_ParamCellMode::Fixed);
  // The dragged message comes from the script alone: its single item names the class to make, and
  // the tag has no links to feed it.
  const ScriptCell& drag = window->Script(UiButton::kTagStartDrag);
  ASSERT_EQ(drag.items.count, 1);
  EXPECT_EQ(drag.items.items[0]->first.value, WndGx_CreateNew_Msg::kShortKey);
  EXPECT_FALSE(window->TagP(UiButton::kTagStartDrag)->HasLinks());

  UiBox* row = Child(host, 2);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->ChildLayoutType(), 0);
  ASSERT_EQ(row->children.count, 2);
  const wchar_t* titles[] = {L"Expand all", L"Collapse all"};
  for (s32 i = 0; i < 2; ++i) {
    UiButton* b = As<UiButton>(Child(row, i));
    ASSERT_TRUE(b);
    EXPECT_EQ(Str(b->Title()), titles[i]);
    // Runs the script directly instead of pressing the button, so the message can be inspected
    // without being sent to any tag list. The SMaster keeps the result alive for the checks.
    SMaster<Cell> act = b->Script(UiButton::kTagButtonDown).ExeSM();
    ASSERT_TRUE(As<UiBox_Visibility>(act.Get()));
    EXPECT_EQ(static_cast<UiBox_Visibility*>(act.Get())->visibility.value, i == 0 ? 1 : 0);
  }
  // The whole browser lays out and builds its meshes.
  EXPECT_LE(RefreshUntilClean(*root, 10), 10);
  EXPECT_TRUE(Child(host, 3)->Box().valid);
}

TEST_F(BrowserBuilt, OneSortedBundlePerMakeableClass) {
  // Present: makeable classes, hierarchical or not. Absent: gated classes and classes whose
  // factory makes nothing.
  for (const wchar_t* present : {L"UiSKey", L"UiMasterCell", L"HCell", L"IntCell", L"Rows20", L"aBrowserProbe"})
    EXPECT_NE(Bundle(present), nullptr) << present;
  for (const wchar_t* absent : {L"GCell", L"WndGx", L"Tag", L"Arg", L"EnumICell"})
    EXPECT_EQ(Bundle(absent), nullptr) << absent;
  // Tests each neighbouring pair in reverse, so names that are equal after folding are allowed.
  // Writing the bound as i + 1 avoids the unsigned wrap that size() - 1 would give for an empty
  // list.
  for (size_t i = 0; i + 1 < names.size(); ++i) EXPECT_FALSE(FoldedLess(names[i + 1], names[i])) << i;
  // A small initial sorts as a capital one.
  EXPECT_LT(Position(L"aBrowserProbe"), Position(L"BoolCell"));
  // The names differ at their fourth letter, where K folds to 107 and c is 99, so UiSKey comes
  // later. Without folding, K is 75 and the order would be reversed.
  EXPECT_GT(Position(L"UiSKey"), Position(L"UiScroll"));

  for (UiBox* b : bundles) {
    EXPECT_EQ(Str(b->BoxTitle()), L"");
    EXPECT_EQ(b->ChildLayoutType(), 1);
    EXPECT_TRUE(As<UiMasterCell>(Child(b, 0)));
  }
  // Not hierarchical, or without tags: master cell and header only.
  EXPECT_EQ(Bundle(L"IntCell")->children.count, 2);
  // HCell is hierarchical but has no tags, so it lacks the third child, the tag list, just as
  // IntCell does.
  EXPECT_EQ(Bundle(L"HCell")->children.count, 2);
}

TEST_F(BrowserBuilt, HeaderHandles) {
  UiBox* bundle = Bundle(L"UiSKey");
  ASSERT_TRUE(bundle);
  UiBox* header = Child(bundle, 1);
  ASSERT_EQ(header->children.count, 4);
  EXPECT_EQ(header->ChildLayoutType(), 0);
  UiButton* process = As<UiButton>(Child(header, 1));
  UiButton* replace = As<UiButton>(Child(header, 2));
  UiButton* add = As<UiButton>(Child(header, 3));
  ASSERT_TRUE(process && replace && add);
  EXPECT_EQ(Str(process->Title()), L"Process UiSKey");
  EXPECT_EQ(Str(replace->Title()), L"Replace with bundle");
  EXPECT_EQ(Str(add->Title()), L"Add bundle to children");

  // This handle drags the class key itself: the value sits in the script, so no link is needed.
  // The other two handles are linked to the bundle, because what they hand over is a copy of it.
  SMaster<Cell> key = process->Script(UiButton::kTagStartDrag).ExeSM();
  ASSERT_TRUE(As<U64Cell>(key.Get()));
  EXPECT_EQ(static_cast<U64Cell*>(key.Get())->value, UiSKey::kShortKey);
  EXPECT_FALSE(process->TagP(UiButton::kTagStartDrag)->HasLinks());
  struct Handle {
    UiButton* button;
    u64 act;
  };
  for (const Handle& h : {Handle{replace, HCell_Replace_Act::kShortKey}, Handle{add, HCell_AddChild_Act::kShortKey}}) {
    const ScriptCell& s = h.button->Script(UiButton::kTagStartDrag);
    ASSERT_EQ(s.items.count, 1);
    EXPECT_EQ(s.items.items[0]->first.value, h.act);
    EXPECT_EQ(h.button->TagP(UiButton::kTagStartDrag)->synapser->LiveLinks(), 1);
    EXPECT_TRUE(LinksTo(h.button->TagP(UiButton::kTagStartDrag), bundle));
  }

  // The act processes the linked bundle into a copy of it; the drag hands that act on.
  SMaster<Cell> act = add->Script(UiButton::kTagStartDrag).ExeSM();
  ASSERT_TRUE(act.Get());
  // The act is both worker and result: after processing the bundle it holds the copy as its only
  // child, which is why it is read as an HCell below. The original bundle stays in the browser.
  act.Get()->Processing(*bundle);
  const HCell& copy = static_cast<HCell&>(*act.Get());
  ASSERT_EQ(copy.children.count, 1);
  EXPECT_EQ(copy.children.items[0]->ShortKey(), UiBox::kShortKey);
  EXPECT_EQ(copy.children.items[0]->children.count, bundle->children.count);
  // Opened only now because StartDragButton is the one step here that needs a gate. The check for
  // no data before the drag ties the data found afterwards to this button.
  DragDropGate* gate = OpenGate();
  ASSERT_TRUE(gate);
  EXPECT_FALSE(gate->IsData());
  add->StartDragButton();
  EXPECT_TRUE(gate->IsData());
}

TEST_F(BrowserBuilt, TagListsDirectOrScrolled) {
  UiBox* direct = Bundle(L"Rows20");
  UiBox* scrolled = Bundle(L"Rows25");
  ASSERT_TRUE(direct && scrolled);
  ASSERT_EQ(direct->children.count, 3);
  ASSERT_EQ(scrolled->children.count, 3);

  UiBox* tags20 = Child(direct, 2);
  EXPECT_EQ(tags20->ChildLayoutType(), 1);
  EXPECT_FALSE(FindScrollView(tags20));
  EXPECT_EQ(tags20->children.count, 20);

  // For a long list, the bundle's third child is a wrapper of fixed size 500 around a scroll view,
  // and the tag rows sit in that view's content. All 25 rows exist there, whether or not they fit.
  UiBox* composite = Child(scrolled, 2);
  EXPECT_EQ(composite->Layout().mode, e_ParamCellMode::Fixed);
  EXPECT_FLOAT_EQ(composite->Layout().value, 500);
  UiScrollView* view = FindScrollView(composite);
  ASSERT_TRUE(view && view->Content());
  EXPECT_EQ(view->Content()->children.count, 25);
  UiBox* last = Child(view->Content(), 24);
  EXPECT_EQ(Str(As<UiText>(Child(last, 0))->Text()), L"T24");

  // The triangle of the name box is linked to what shows the tags.
  struct Case {
    UiBox* bundle;
    UiBox* shown;
  };
  for (const Case& c : {Case{direct, tags20}, Case{scrolled, composite}}) {
    UiBox* nameBox = Child(Child(c.bundle, 1), 0);
    ASSERT_EQ(nameBox->children.count, 2);
    UiButton* toggle = As<UiButton>(Child(nameBox, 1));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->Symbol(), ec_UiSymbol::kDownTriangle);
    EXPECT_EQ(Str(toggle->Title()), L"");
    // The button carries no script of its own, so the link checked next is what ties it to a list.
    // For the scrolled bundle the link goes to the whole wrapper, not to the rows inside it.
    EXPECT_EQ(toggle->Script(UiButton::kTagButtonDown).items.count, 0);
    EXPECT_TRUE(LinksTo(toggle->TagP(UiButton::kTagButtonDown), c.shown));
  }
  // Classes without tag lists have no triangle.
  EXPECT_EQ(Child(Child(Bundle(L"IntCell"), 1), 0)->children.count, 1);
}

TEST_F(BrowserBuilt, EditorPerTagValueClass) {
  UiBox* bundle = Bundle(L"aBrowserProbe");
  ASSERT_TRUE(bundle);
  UiBox* tagList = Child(bundle, 2);
  ASSERT_TRUE(tagList);
  ASSERT_EQ(tagList->children.count, aBrowserProbe::kTagCount);
  struct Case {
    const wchar_t* name;
    u64 editor;
  };
  // Listed in the order of aBrowserProbe::kTags and matched by index. The name check in the loop
  // exposes a shift between the two tables.
  const Case cases[] = {
      {L"Float", UiEdit::kShortKey}, {L"Dbl", UiEdit::kShortKey},    {L"Int", UiEdit::kShortKey},
      {L"Str", UiEdit::kShortKey},   {L"Idx", UiEdit::kShortKey},    {L"Bool", UiButton::kShortKey},
      {L"U64", UiSKey::kShortKey},   {L"Align", UiEnum::kShortKey},  {L"Script", UiText::kShortKey},
      {L"Ext", UiText::kShortKey},   {L"Dist", UiEdit::kShortKey},
  };
  for (s32 i = 0; i < aBrowserProbe::kTagCount; ++i) {
    const Case& c = cases[i];
    UiBox* row = Child(tagList, i);
    ASSERT_EQ(row->children.count, 2) << i;
    EXPECT_EQ(row->ChildLayoutType(), 0);
    EXPECT_EQ(Str(As<UiText>(Child(row, 0))->Text()), c.name);
    UiBox* editor = Child(row, 1);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->ShortKey(), c.editor) << Str(As<UiText>(Child(row, 0))->Text());
    if (c.editor == UiButton::kShortKey) {
      EXPECT_EQ(static_cast<UiButton*>(editor)->Flags(), 6u);
    }
    if (c.editor == UiText::kShortKey) {
      // The fallback for a tag without an editor: here the script tag and the extension tag keep
      // their name in the row but get this fixed text beside it.
      EXPECT_EQ(Str(static_cast<UiText*>(editor)->Text()), L"-undefined control-");
    }
  }
}

TEST_F(BrowserBuilt, CollapseAndExpandAll) {
  UiBox* row = Child(host, 2);
  UiButton* expand = As<UiButton>(Child(row, 0));
  UiButton* collapse = As<UiButton>(Child(row, 1));
  ASSERT_TRUE(expand && collapse);
  std::vector<UiBox*> lists;
  for (UiBox* b : bundles)
    if (b->children.count == 3) lists.push_back(Child(b, 2));
  // Rows20, Rows25 and aBrowserProbe alone guarantee three lists, so the loops below cannot pass
  // merely by having nothing to visit.
  ASSERT_GE(lists.size(), 3u);
  // The button must have exactly one live link per tag list. A list that was not linked would stay
  // open when everything is collapsed.
  EXPECT_EQ(collapse->TagP(UiButton::kTagButtonDown)->synapser->LiveLinks(), static_cast<s32>(lists.size()));

  collapse->PressButton(true);
  for (UiBox* l : lists) EXPECT_EQ(l->Visible(), 0);
  EXPECT_EQ(Child(Bundle(L"Rows20"), 1)->Visible(), 1);  // headers stay
  expand->PressButton(true);
  for (UiBox* l : lists) EXPECT_EQ(l->Visible(), 1);
}

TEST_F(CellBrowserTest, BundleRefusals) {
  UiBox parent;
  // Three different reasons to refuse: a gated class, a registered class whose factory makes
  // nothing, and a key that belongs to no class. The count below shows that a refusal leaves no
  // half-built bundle in the parent.
  for (u64 key : {GCell::kShortKey, Tag::kShortKey, u64{0x1234}})
    EXPECT_FALSE(UiMasterCell::GenerateBundle(parent, key, e_UiBoxSize::Flexible).Get()) << key;
  EXPECT_EQ(parent.children.count, 0);
  SSlave<HCell> master = UiMasterCell::GenerateBundle(parent, Rows20::kShortKey, e_UiBoxSize::Line);
  ASSERT_TRUE(master.Get());
  ASSERT_EQ(parent.children.count, 1);
  // The return value is the master cell, the first child of the new bundle, and not the bundle
  // itself. The parent owns the bundle; the SSlave only refers into it.
  EXPECT_EQ(master.Get(), parent.children.items[0]->children.items[0]);
  // Built with the Line size, the bundle has the class name as its box title and a fixed layout,
  // whereas the bundles in the browser have an empty title.
  EXPECT_EQ(Str(static_cast<UiBox*>(parent.children.items[0])->BoxTitle()), L"Rows20");
  EXPECT_EQ(static_cast<UiBox*>(parent.children.items[0])->Layout().mode, e_ParamCellMode::Fixed);
}

}  // namespace
