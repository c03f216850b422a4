// Scripts and the structural actions: keys, the script record, copies, evaluation order and
// failures, results that are hierarchies, processing by hierarchical cells, nesting.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "model_cells_util.h"

using namespace modeltest;

namespace {

// Stands for the installer's function cells: an index cell under a class of its own.
class Wizard_Fnc : public IdxCell {
  CELL_CLASS_KEYS(Wizard_Fnc, IdxCell)
};
// The registry calls this factory when a script item with this key is turned back into a cell.
Cell* Wizard_Fnc::Create() { return new Wizard_Fnc(); }

// A hierarchical cell that counts the living instances of its class.
class Tracked : public HCell {
  CELL_CLASS_KEYS(Tracked, HCell)

public:
  // Shared by all tests in the program, so a test that relies on it sets it to 0 first, at a
  // moment when no instance is alive.
  static inline int alive = 0;
  Tracked() { ++alive; }
  ~Tracked() override { --alive; }
};
Cell* Tracked::Create() { return new Tracked(); }

// A receiver that records what it is sent, adopts a copy of the first cell an
// HCell_AddChild_Act carries and runs scripts the way HCell does.
class Adopter : public HCell {
  CELL_CLASS_KEYS(Adopter, HCell)

public:
  std::vector<u64> received;
  s32 lastInt = 0;

  // Scripts are passed on before anything is recorded. ProcessInHCell evaluates them and sends the
  // product back through this method, so `received` lists products and direct messages but not the
  // scripts.
  SSlave<Cell> Processing(const Cell& action) override {
    if (action.ShortKey() == ScriptCell::kShortKey) return ScriptCell::ProcessInHCell(*this, action);
    received.push_back(action.ShortKey());
    if (action.ShortKey() == IntCell::kShortKey) lastInt = static_cast<const IntCell&>(action).value;
    if (action.ShortKey() == HCell_AddChild_Act::kShortKey) {
      const HCell& act = static_cast<const HCell&>(action);
      // The action is const and belongs to the sender, so its child cannot be moved out. A deep
      // copy is connected instead and from then on belongs to this cell.
      if (act.children.count > 0) ConnectAdd(HCell::CloneHierarchy(*act.children.items[0]));
    }
    return SSlave<Cell>();
  }
};
Cell* Adopter::Create() { return new Adopter(); }

// Handles IntCell messages itself and leaves everything else to HCell.
class Counter : public HCell {
  CELL_CLASS_KEYS(Counter, HCell)

public:
  int ints = 0;

  // Because the method is virtual, the product of a script run by HCell::Processing arrives here
  // again and is counted like a message sent directly.
  SSlave<Cell> Processing(const Cell& action) override {
    if (action.ShortKey() == IntCell::kShortKey) {
      ints += static_cast<const IntCell&>(action).value;
      return SSlave<Cell>();
    }
    return HCell::Processing(action);
  }
};
Cell* Counter::Create() { return new Counter(); }

class TestClasses : public ::testing::Environment {
public:
  // Script items are rebuilt from their keys through the registry, so these classes must be
  // entered before the first test runs. Google Test calls SetUp of a global environment at that
  // point and also takes ownership of the environment object.
  void SetUp() override {
    Cell::RegisterClass<Wizard_Fnc>();
    Cell::RegisterClass<Tracked>();
    Cell::RegisterClass<Adopter>();
    Cell::RegisterClass<Counter>();
  }
};
::testing::Environment* const g_test_classes = ::testing::AddGlobalTestEnvironment(new TestClasses);

// A well-formed key for which the registry has no entry; an item carrying it cannot be made into a
// cell.
constexpr u64 kUnregistered = CellClassKey("NoSuchClass");

std::unique_ptr<IntCell> Int(s32 v) {
  auto c = std::make_unique<IntCell>();
  c->Ini(v);
  return c;
}

// One item per entry: a class key and its payload, or no payload.
struct ItemSpec {
  u64 key;
  // Separates an item without a payload, whose cell keeps its default state, from one whose
  // payload is merely empty.
  bool hasBlock;
  Bytes payload;
};

// Builds the items by hand from key and bytes, which allows payloads that no cell would have
// exported, such as truncated ones.
std::unique_ptr<ScriptCell> ScriptOf(const std::vector<ItemSpec>& specs) {
  auto script = std::make_unique<ScriptCell>();
  for (const ItemSpec& s : specs) script->AddItem(s.key, s.hasBlock ? BlockOf(s.payload) : nullptr);
  return script;
}

TEST(ScriptKeys, FollowTheClassNamesAndTheRegistryMakesEmptyCells) {
  struct Case {
    const char* name;
    u64 key;
    u64 base;
  } cases[] = {
      {"ScriptCell", ScriptCell::kShortKey, Cell::kShortKey},
      {"HCell_AddChild_Act", HCell_AddChild_Act::kShortKey, HCell::kShortKey},
      {"HCell_Replace_Act", HCell_Replace_Act::kShortKey, HCell::kShortKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.key, CellClassKey(c.name));
    CellPtr cell(Cell::CreateFromKey(c.key));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ShortKey(), c.key);
    EXPECT_EQ(cell->BaseShortKey(), c.base);
    EXPECT_EQ(Cell::s_cell_table.FindP(HashKeySimple(c.key))->second.BaseShortKeyStat(), c.base);
  }
  auto script = Make<ScriptCell>();
  EXPECT_EQ(script->items.count, 0);
  EXPECT_EQ(ExportBytes(*script), Raw(s32(0)));
  for (u64 key : {HCell_AddChild_Act::kShortKey, HCell_Replace_Act::kShortKey}) {
    CellPtr act(Cell::CreateFromKey(key));
    EXPECT_EQ(static_cast<HCell&>(*act).children.count, 0);
    EXPECT_EQ(static_cast<HCell&>(*act).tags.count, 0);
    // The structural actions add no stored fields to HCell, so an empty one exports the same bytes
    // as an empty HCell. The class is kept in the item's key and not in the payload.
    EXPECT_EQ(ExportBytes(*act), ExportBytes(HCell()));  // a plain hierarchical payload
  }
}

TEST(ScriptRecord, WritesItemsWithAndWithoutPayloadAndReadsThemBack) {
  const Bytes payload{7, 0, 0, 0};
  auto script = ScriptOf({{IntCell::kShortKey, true, payload}, {BoolCell::kShortKey, false, {}}});
  // The record starts with the item count. Each item then has a presence byte, its 8-byte key and
  // a payload flag, and if that flag is 1 an 8-byte size and the bytes. That makes 4 + 22 + 10 =
  // 36 bytes here.
  const Bytes expected = Raw(s32(2), u8(1), IntCell::kShortKey, u8(1), u64(4), u8(7), u8(0), u8(0), u8(0), u8(1),
                             BoolCell::kShortKey, u8(0));
  bool ok = false;
  EXPECT_EQ(ExportBytes(*script, &ok), expected);
  EXPECT_TRUE(ok);

  ScriptCell back;
  back.AddItem(U64Cell::kShortKey);  // replaced by the read
  u64 left = 1;
  ASSERT_TRUE(ImportBytes(back, expected, &left));
  EXPECT_EQ(left, 0u);
  ASSERT_EQ(back.items.count, 2);
  EXPECT_EQ(back.items[0]->first.value, IntCell::kShortKey);
  ASSERT_TRUE(back.items[0]->second);
  EXPECT_EQ(Content(*back.items[0]->second), payload);
  EXPECT_EQ(back.items[1]->first.value, BoolCell::kShortKey);
  EXPECT_FALSE(back.items[1]->second);
  EXPECT_EQ(ExportBytes(back), expected);
}

TEST(ScriptRecord, CopyAndCloneCopyEveryItemAndKeepTheChunkSize) {
  auto script = std::make_unique<ScriptCell>();
  // Five bytes in chunks of two are laid out as 2 + 2 + 1, so a copy has to cross chunk borders
  // and cope with a last chunk that is not full.
  script->AddItem(IntCell::kShortKey, BlockOf(Bytes{1, 2, 3, 4, 5}, 2));  // three chunks
  script->AddItem(BoolCell::kShortKey);
  ScriptCell copy;
  // The item already present must disappear, because Copy replaces the list and does not append to
  // it.
  copy.AddItem(U64Cell::kShortKey);
  copy.Copy(*script);
  CellPtr clone(script->Clone());
  ASSERT_NE(clone, nullptr);
  for (const ScriptCell* c : {static_cast<const ScriptCell*>(&copy), static_cast<const ScriptCell*>(clone.get())}) {
    ASSERT_EQ(c->items.count, 2);
    ASSERT_TRUE(c->items[0]->second);
    // The payload block has to be a separate object; with a shared one, a change made through one
    // script would show in the other.
    EXPECT_NE(c->items[0]->second.object, script->items[0]->second.object);
    EXPECT_EQ(c->items[0]->second->chunkSize, 2u);
    EXPECT_EQ(Content(*c->items[0]->second), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(c->items[1]->first.value, BoolCell::kShortKey);
    EXPECT_FALSE(c->items[1]->second);
    EXPECT_EQ(ExportBytes(*c), ExportBytes(*script));
  }
  // Copying from a cell that is not a script changes nothing.
  copy.Copy(*Int(3));
  EXPECT_EQ(copy.items.count, 2);
}

TEST(ScriptRecord, RefusesBadDataAndKeepsItsItems) {
  // A valid record with one item and a payload of 4 bytes. Two of the cases below are variations
  // of it: one cuts off its last byte, another announces 40 bytes of payload while 4 follow.
  const Bytes good = Raw(s32(1), u8(1), IntCell::kShortKey, u8(1), u64(4), s32(9));
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"no count", Bytes{1, 0}},
      {"negative count", Raw(s32(-1))},
      {"count beyond the bytes", Raw(s32(3), u8(1), IntCell::kShortKey, u8(0))},
      {"item stored as absent", Raw(s32(1), u8(0), u64(0), u8(0))},
      {"absent second item", Raw(s32(2), u8(1), IntCell::kShortKey, u8(0), u8(0), u64(0), u8(0))},
      {"short key", Raw(s32(1), u8(1), u32(5))},
      {"payload size beyond the bytes", Raw(s32(1), u8(1), IntCell::kShortKey, u8(1), u64(40), s32(9))},
      {"truncated payload", Bytes(good.begin(), good.end() - 1)},
      {"short payload size", Raw(s32(1), u8(1), IntCell::kShortKey, u8(1), u8(1), u8(1), u8(1), u8(1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptCell script;
    // The script starts with an item of its own. Reading straight into the list would lose it, or
    // would leave the valid first item of the "absent second item" record behind.
    script.AddItem(BoolCell::kShortKey);
    const Bytes before = ExportBytes(script);
    EXPECT_FALSE(ImportBytes(script, c.bytes));
    EXPECT_EQ(ExportBytes(script), before);
  }
  ScriptCell script;
  EXPECT_TRUE(ImportBytes(script, good));
  EXPECT_EQ(script.items.count, 1);
}

TEST(ScriptRecord, AnEmptyItemSlotCannotBeWritten) {
  ScriptCell script;
  script.AddItem(IntCell::kShortKey);
  // Puts a null entry behind the valid item. The record could not be read back with an absent
  // item, so the export reports failure, and evaluation answers null for the whole script.
  script.items.Move(nullptr, 1);
  // Starts as true so that the check below passes only if the export sets it to false.
  bool ok = true;
  ExportBytes(script, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(script.ExeSM().Get(), nullptr);
}

TEST(ScriptRecord, AddItemStoresACellsPayload) {
  Wizard_Fnc fnc;
  fnc.Ini(Index(10));
  ScriptCell script;
  // This overload takes both the key and the exported payload from the cell, so the script does
  // not depend on `fnc` afterwards. The index 10 is stored as four bytes, lowest first.
  ASSERT_TRUE(script.AddItem(fnc));
  ASSERT_EQ(script.items.count, 1);
  EXPECT_EQ(script.items[0]->first.value, Wizard_Fnc::kShortKey);
  ASSERT_TRUE(script.items[0]->second);
  EXPECT_EQ(Content(*script.items[0]->second), (Bytes{10, 0, 0, 0}));
}

TEST(ScriptEvaluation, YieldsTheLastItemsCellAfterEarlierItemsProcessedIt) {
  const Bytes fnc10 = Bytes{10, 0, 0, 0};
  // Evaluation works from the last item back to the first: each cell processes the result of the
  // items after it and becomes the new result. What remains is the first item's cell. For the
  // payloads 1, 2, 5, the middle cell takes 5, then the first cell takes 5 from it. If the first
  // cell ignores its message, it comes out with its own value, as the 3 does.
  struct Case {
    const char* what;
    std::vector<ItemSpec> items;
    u64 key;  // of the result, 0 for none
    s32 value;  // IntCell or index value of the result
  } cases[] = {
      {"empty", {}, 0, 0},
      {"one item with a payload", {{Wizard_Fnc::kShortKey, true, fnc10}}, Wizard_Fnc::kShortKey, 10},
      {"one item in its default state", {{Wizard_Fnc::kShortKey, false, {}}}, Wizard_Fnc::kShortKey, -1},
      {"unreadable payload", {{Wizard_Fnc::kShortKey, true, Bytes{1, 2}}}, 0, 0},
      {"unregistered class", {{kUnregistered, false, {}}}, 0, 0},
      {"abstract class", {{EnumICell::kShortKey, false, {}}}, 0, 0},
      {"earlier item accepts the later one",
       {{IntCell::kShortKey, false, {}}, {IntCell::kShortKey, true, Bytes{7, 0, 0, 0}}},
       IntCell::kShortKey,
       7},
      {"earlier item ignores the later one",
       {{IntCell::kShortKey, true, Bytes{3, 0, 0, 0}}, {Wizard_Fnc::kShortKey, true, fnc10}},
       IntCell::kShortKey,
       3},
      {"three items, each acting on the one after",
       {{IntCell::kShortKey, true, Bytes{1, 0, 0, 0}},
        {IntCell::kShortKey, true, Bytes{2, 0, 0, 0}},
        {IntCell::kShortKey, true, Bytes{5, 0, 0, 0}}},
       IntCell::kShortKey,
       5},
      {"earlier item unregistered", {{kUnregistered, false, {}}, {IntCell::kShortKey, false, {}}}, 0, 0},
      {"earlier payload unreadable", {{IntCell::kShortKey, true, Bytes{1}}, {IntCell::kShortKey, false, {}}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The script is a temporary that is destroyed at the end of this statement, so the result must
    // not refer to anything the script owns.
    SMaster<Cell> result = ScriptOf(c.items)->ExeSM();
    // A single item that cannot be made or read spoils the whole evaluation, wherever it stands;
    // there is no partial result.
    if (c.key == 0) {
      EXPECT_EQ(result.Get(), nullptr);
      continue;
    }
    ASSERT_NE(result.Get(), nullptr);
    EXPECT_EQ(result->ShortKey(), c.key);
    if (c.key == IntCell::kShortKey) {
      EXPECT_EQ(static_cast<IntCell*>(result.Get())->value, c.value);
    } else {
      EXPECT_EQ(static_cast<Wizard_Fnc*>(result.Get())->value.value, c.value);
    }
  }
}

TEST(ScriptEvaluation, KeepsTheProcessedCellItselfWithAllItsState) {
  // A fixed parameter cell that receives a plain float keeps its mode and bounds; a clone
  // would have come back as a fresh ratio cell.
  FltParamCell fixed;
  fixed.IniFixed(24);
  FloatCell request;
  request.Ini(30);
  ScriptCell script;
  // The stored payload includes mode and bounds, so the cell rebuilt during evaluation is again
  // fixed at 24 before it receives the request.
  script.AddItem(fixed);
  script.AddItem(request);
  SMaster<Cell> result = script.ExeSM();
  ASSERT_NE(result.Get(), nullptr);
  ASSERT_EQ(result->ShortKey(), FltParamCell::kShortKey);
  const auto& p = *static_cast<FltParamCell*>(result.Get());
  // The request arrives as a message and is taken without clamping, hence 30 in spite of the
  // bounds 24 and 24.
  EXPECT_EQ(p.value, 30.0f);
  EXPECT_EQ(p.mode, e_ParamCellMode::Fixed);
  EXPECT_EQ(p.allowed.count, 2);
  EXPECT_EQ(p.allowed[0], 24.0f);
}

TEST(ScriptEvaluation, EveryEvaluationBuildsAnIndependentResult) {
  auto script = ScriptOf({{IntCell::kShortKey, true, Bytes{4, 0, 0, 0}}});
  SMaster<Cell> a = script->ExeSM();
  SMaster<Cell> b = script->ExeSM();
  ASSERT_NE(a.Get(), nullptr);
  ASSERT_NE(b.Get(), nullptr);
  // Both references are held at the same time, so different addresses really mean two objects and
  // not memory that was used again.
  EXPECT_NE(a.Get(), b.Get());
  static_cast<IntCell*>(a.Get())->Ini(99);
  EXPECT_EQ(static_cast<IntCell*>(b.Get())->value, 4);
}

TEST(ScriptEvaluation, AHierarchicalResultDiesWithItsReferenceAndIntermediatesDoNotLeak) {
  Tracked::alive = 0;
  {
    // The act processes the Tracked cell by storing a deep copy of it. For a moment two instances
    // exist, and the original must be gone by the time ExeSM returns.
    auto script = ScriptOf({{HCell_AddChild_Act::kShortKey, false, {}}, {Tracked::kShortKey, false, {}}});
    SMaster<Cell> result = script->ExeSM();
    ASSERT_NE(result.Get(), nullptr);
    EXPECT_TRUE(result->IsThisSM());
    EXPECT_EQ(Tracked::alive, 1);  // the copy inside the act; the original is gone
    // Dropping the only owning reference deletes the act, and the act deletes the copied child
    // with it.
    result.Drop();
    EXPECT_EQ(result.Get(), nullptr);
    EXPECT_EQ(Tracked::alive, 0);
  }
  {
    SMaster<Cell> result = ScriptOf({{Tracked::kShortKey, false, {}}})->ExeSM();
    // With a single item nothing is copied: the one living instance is the result itself.
    EXPECT_EQ(Tracked::alive, 1);
  }
  EXPECT_EQ(Tracked::alive, 0);
}

// A tree: root with `n` children, the first of which has one child.
HCell* Tree(int n) {
  HCell* root = new HCell();
  for (int i = 0; i < n; ++i) root->ConnectAdd(new HCell());
  if (n > 0) root->children.items[0]->ConnectAdd(new Tracked());
  return root;
}

TEST(StructuralActions, AddADeepCopyOfAHierarchicalCellAndNothingElse) {
  for (u64 key : {HCell_AddChild_Act::kShortKey, HCell_Replace_Act::kShortKey}) {
    SCOPED_TRACE(key == HCell_AddChild_Act::kShortKey ? "add" : "replace");
    CellPtr made(Cell::CreateFromKey(key));
    HCell& act = static_cast<HCell&>(*made);
    std::unique_ptr<HCell> tree(Tree(2));
    EXPECT_EQ(act.Processing(*tree).Get(), nullptr);
    ASSERT_EQ(act.children.count, 1);
    // Checks the copy at both levels, two children and one grandchild, so a shallow copy that
    // shared or dropped the lower level would fail.
    HCell* copy = act.children.items[0];
    EXPECT_NE(copy, tree.get());
    EXPECT_EQ(copy->children.count, 2);
    EXPECT_EQ(copy->children.items[0]->children.count, 1);
    EXPECT_EQ(copy->parent.Get(), &act);
    EXPECT_EQ(tree->children.count, 2);  // the source keeps its children

    EXPECT_EQ(act.Processing(*Int(5)).Get(), nullptr);
    EXPECT_EQ(act.children.count, 1);
    // The copy is taken before it is connected, so it contains the one child the act had until
    // then. Afterwards the act has two children, and the copy does not contain itself.
    EXPECT_EQ(act.Processing(act).Get(), nullptr);  // itself: a copy of itself with its child
    ASSERT_EQ(act.children.count, 2);
    EXPECT_EQ(act.children.items[1]->children.count, 1);

    // HCell and the classes derived from it are accepted, including the actions themselves, which
    // is what allows one act to be nested in another.
    EXPECT_TRUE(act.IsProcess(HCell::kShortKey));
    EXPECT_TRUE(act.IsProcess(Tracked::kShortKey));
    EXPECT_TRUE(act.IsProcess(HCell_Replace_Act::kShortKey));
    EXPECT_FALSE(act.IsProcess(IntCell::kShortKey));
    EXPECT_FALSE(act.IsProcess(ScriptCell::kShortKey));
  }
}

TEST(ScriptEvaluation, AnActionKeepsTheHierarchyItGainedFromLaterItems) {
  // Each act copies what the items after it produced: the result is a chain
  // act -> act -> Tracked.
  auto script = ScriptOf({{HCell_AddChild_Act::kShortKey, false, {}},
                          {HCell_Replace_Act::kShortKey, false, {}},
                          {Tracked::kShortKey, false, {}}});
  // Working from the end, the Replace act first copies the Tracked cell, then the AddChild act
  // copies the Replace act together with its child. Evaluated from the front, the outer act would
  // have received the inner one while it was still empty.
  SMaster<Cell> result = script->ExeSM();
  ASSERT_NE(result.Get(), nullptr);
  ASSERT_EQ(result->ShortKey(), HCell_AddChild_Act::kShortKey);
  const HCell& act = static_cast<const HCell&>(*result.Get());
  ASSERT_EQ(act.children.count, 1);
  const HCell& inner = *act.children.items[0];
  EXPECT_EQ(inner.ShortKey(), HCell_Replace_Act::kShortKey);
  ASSERT_EQ(inner.children.count, 1);
  EXPECT_EQ(inner.children.items[0]->ShortKey(), Tracked::kShortKey);
}

TEST(ScriptInHCell, AHierarchyReceivesTheProductAsIfItWereSentDirectly) {
  auto script = ScriptOf({{HCell_AddChild_Act::kShortKey, false, {}}, {HCell_AddChild_Act::kShortKey, false, {}},
                          {Tracked::kShortKey, false, {}}});
  Tracked::alive = 0;
  Adopter viaScript;
  EXPECT_EQ(ScriptCell::ProcessInHCell(viaScript, *script).Get(), nullptr);
  // The receiver sees one message, the finished outer act. The inner act has already been absorbed
  // as its child and is not sent separately.
  ASSERT_EQ(viaScript.received, std::vector<u64>{HCell_AddChild_Act::kShortKey});
  ASSERT_EQ(viaScript.children.count, 1);
  EXPECT_EQ(viaScript.children.items[0]->ShortKey(), HCell_AddChild_Act::kShortKey);
  EXPECT_EQ(viaScript.children.items[0]->children.count, 1);
  // The product and the intermediate cells held further Tracked instances during the run. They are
  // gone, because the product is released once the receiver has processed it.
  EXPECT_EQ(Tracked::alive, 1);  // only the adopted copy is left

  Adopter direct;
  // Evaluates the same script by hand and sends the product without ProcessInHCell. `act` keeps
  // the product alive until the comparison is done, and the receiver ends up with the same
  // messages and tree shape.
  SMaster<Cell> act = script->ExeSM();
  EXPECT_EQ(direct.Processing(*act.Get()).Get(), nullptr);
  EXPECT_EQ(direct.received, viaScript.received);
  ASSERT_EQ(direct.children.count, 1);
  EXPECT_EQ(direct.children.items[0]->children.count, 1);
}

TEST(ScriptInHCell, OnlyScriptsAreRunAndEmptyResultsAreNotSent) {
  Adopter receiver;
  // None of these three calls sends anything: the first cell is not a script, the second script is
  // empty, and the third has an item that cannot be made.
  EXPECT_EQ(ScriptCell::ProcessInHCell(receiver, *Int(3)).Get(), nullptr);
  EXPECT_EQ(ScriptCell::ProcessInHCell(receiver, ScriptCell()).Get(), nullptr);
  EXPECT_EQ(ScriptCell::ProcessInHCell(receiver, *ScriptOf({{kUnregistered, false, {}}})).Get(), nullptr);
  EXPECT_TRUE(receiver.received.empty());
  EXPECT_EQ(ScriptCell::ProcessInHCell(receiver, *ScriptOf({{IntCell::kShortKey, true, Bytes{6, 0, 0, 0}}})).Get(),
            nullptr);
  EXPECT_EQ(receiver.received, std::vector<u64>{IntCell::kShortKey});
  EXPECT_EQ(receiver.lastInt, 6);
}

// A script whose only item is a script, `depth` levels deep, around an IntCell 8.
std::unique_ptr<ScriptCell> Nested(int depth) {
  auto script = std::make_unique<ScriptCell>();
  script->AddItem(*Int(8));
  for (int level = 1; level < depth; ++level) {
    auto outer = std::make_unique<ScriptCell>();
    outer->AddItem(*script);
    script = std::move(outer);
  }
  return script;
}

TEST(ScriptInHCell, ScriptsYieldingScriptsRunOnlyToTheNestingLimit) {
  const struct {
    // At each level the evaluated product is another script, which the receiver's Processing hands
    // to ProcessInHCell again, so the call depth grows with the nesting. Up to kMaxNesting the
    // IntCell arrives; one level more and the chain is cut off with nothing delivered. The depth
    // of 400 shows that far deeper chains end in the same way.
    int depth;
    bool delivered;
  } cases[] = {{1, true}, {ScriptCell::kMaxNesting, true}, {ScriptCell::kMaxNesting + 1, false}, {400, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    Adopter receiver;
    ScriptCell::ProcessInHCell(receiver, *Nested(c.depth));
    EXPECT_EQ(receiver.received.size(), c.delivered ? 1u : 0u);
    // The limit is per chain: the next script runs normally.
    Adopter again;
    // A chain that was cut off must leave the nesting level as it found it. If the count stayed
    // raised, this script of depth 2 would not deliver its 8.
    ScriptCell::ProcessInHCell(again, *Nested(2));
    EXPECT_EQ(again.lastInt, 8);
  }
}

TEST(ScriptInHCell, HCellProcessingRunsScriptsThroughTheReceiversOwnProcessing) {
  auto script = ScriptOf({{IntCell::kShortKey, true, Bytes{4, 0, 0, 0}}});
  Counter viaScript, direct;
  // Counter passes the script to HCell::Processing, which evaluates it and sends the IntCell 4 to
  // the virtual Processing. It lands in Counter's own branch, so both receivers count 4.
  EXPECT_EQ(viaScript.Processing(*script).Get(), nullptr);
  EXPECT_EQ(direct.Processing(*Int(4)).Get(), nullptr);
  EXPECT_EQ(viaScript.ints, 4);
  EXPECT_EQ(direct.ints, 4);

  // A plain hierarchical cell runs the script and ignores the product; an act gains it.
  HCell plain;
  EXPECT_EQ(plain.Processing(*script).Get(), nullptr);
  HCell_AddChild_Act act;
  // The act has its own handling for hierarchical cells and still runs scripts: the product is a
  // Tracked cell, of which it stores a copy as it would for a direct message.
  EXPECT_EQ(act.Processing(*ScriptOf({{Tracked::kShortKey, false, {}}})).Get(), nullptr);
  EXPECT_EQ(act.children.count, 1);
  // Other cells still get a null result and change nothing.
  EXPECT_EQ(plain.Processing(*Int(1)).Get(), nullptr);
}

}  // namespace
