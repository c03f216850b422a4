// Gated cells: the table of gated cells, rebuilding a hierarchy from chunks and resolving its
// links, and the tear-down of the table.
#include <gtest/gtest.h>

#include <memory>

#include "gate_test_classes.h"

using namespace gatetest;
using celltest::Abstract;
using celltest::Box;
using celltest::NumberCell;
using celltest::Probe;

namespace {

// The table is static and shared by the tests. The entry counts they expect hold only if a test
// starts with an empty table.
GCellTable& Table() { return GCell::s_gcelltable; }

// A chunk of a tagless hierarchical cell (its data is a zero tag count).
Chunk* HChunk(u64 key, u32 children) {
  // The last argument is the number of direct children announced. Their chunks follow in
  // depth-first order, so a child's whole subtree comes before its next sibling.
  Chunk* chunk = new Chunk(key, 5.5, 0, children);
  const u32 none = 0;
  MemBlockWriter(chunk->data).AddRaw(&none, sizeof(none));
  return chunk;
}

void Fill(Container<Chunk>& chunks, std::initializer_list<Chunk*> list) {
  for (Chunk* c : list) chunks.Move(c, 1);
}

// The live cells a tag links to.
std::vector<Cell*> LinksOf(const Tag& tag) {
  std::vector<Cell*> out;
  // A tag without a synapser has no links. Below, empty slots and links whose cell is gone or
  // unresolved are passed over, so the result can be shorter than the link list.
  if (!tag.synapser) return out;
  for (SSlave<Cell>* link : tag.synapser->links)
    if (link && link->Get()) out.push_back(link->Get());
  return out;
}

// Loads channel `name` into the table entry of its key, made for the purpose; the new root.
GCell* LoadIntoTable(const wchar_t* name) {
  // The constructor enters the cell into the table, which owns it from then on, so the pointer is
  // not kept. This cell is a placeholder that supplies the gate and is replaced by Create.
  new GCell(MemGateKey(name));
  Container<Chunk> chunks;
  EXPECT_TRUE(LoadChannel(name, chunks));
  auto* entry = Table().FindMP(MemGateKey(name));
  EXPECT_NE(entry, nullptr);
  EXPECT_TRUE(GCell::Create(entry->second, chunks));
  // Read again after Create because the object was exchanged. Create may also have added entries
  // for linked hierarchies, so the entry must keep its address while the table grows.
  return entry->second.object;
}

// The cast is unchecked: the caller must know that child i exists and is a Linker.
Linker* LinkerAt(const HCell& root, s32 i) { return static_cast<Linker*>(root.children[i]); }

class GatedCell : public GateTest {};

TEST_F(GatedCell, AnEqualKeyReplacesAndDestroysTheEarlierCell) {
  GCell* first = new GCell(MemGateKey(L"a"));
  // An SSlave turns null when its cell is destroyed, which shows the end of the first cell without
  // touching its dangling pointer.
  SSlave<HCell> watch(first);
  GCell* other = new GCell(MemGateKey(L"b"));
  GCell* second = new GCell(MemGateKey(L"a"));
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(Table().entries, 2);
  EXPECT_EQ(Table().FindMP(MemGateKey(L"a"))->second.object, second);
  EXPECT_EQ(Table().FindMP(MemGateKey(L"b"))->second.object, other);
  EXPECT_EQ(Table().FindMP(MemGateKey(L"c")), nullptr);
  ASSERT_NE(second->gate.object, nullptr);
  EXPECT_EQ(second->GateP()->ShortKey(), MemGate::kShortKey);
  EXPECT_TRUE(*second->GateKeyC() == MemGateKey(L"a"));
}

// Keys are matched by class and payload. Two SoleGateKey objects have no payload to differ in, so
// a fresh one finds the entry made with another.
TEST_F(GatedCell, AKeyWithoutPayloadNamesTheOneEntryOfItsClass) {
  GCell* sole = new GCell(SoleGateKey());
  SoleGateKey anyOther;
  ASSERT_NE(Table().FindMP(anyOther), nullptr);
  EXPECT_EQ(Table().FindMP(anyOther)->second.object, sole);
  EXPECT_EQ(Table().FindMP(MemGateKey(L"")), nullptr);  // another class is another channel
}

TEST_F(GatedCell, DetachedRootsStayOutOfTheTable) {
  GCell* registered = new GCell(MemGateKey(L"a"));
  SSlave<HCell> watch(registered);
  // The detached root has the same key as the registered one and its own gate, but it neither
  // replaces that cell nor adds an entry. The table will not destroy it, so the test has to own
  // it.
  std::unique_ptr<GCell> detached(DetachedRoot(L"a"));
  EXPECT_NE(detached->gate.object, nullptr);
  EXPECT_EQ(Table().entries, 1);
  EXPECT_EQ(watch.Get(), registered);
  EXPECT_FALSE(Table().Holds(detached.get()));
  EXPECT_TRUE(Table().Holds(registered));

  std::unique_ptr<Cell> made(Cell::CreateFromKey(GCell::kShortKey));  // the registry's gated cell
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<GCell&>(*made).gate.object, nullptr);
  EXPECT_EQ(Table().entries, 1);
}

TEST_F(GatedCell, DirtyReachesTheGateAndNeedsNone) {
  std::unique_ptr<GCell> root(DetachedRoot(L"d"));
  // Root and gate are both refreshed first, so that a dirty flag found afterwards can only come
  // from the Dirty call.
  root->Refresh();
  root->gate->Refresh();
  root->Dirty();
  EXPECT_TRUE(root->IsDirty());
  EXPECT_TRUE(root->gate->IsDirty());

  GCell gateless;  // made as the registry makes it
  GCell lost(LostGateKey(), GCell::Detached{});  // a key that names no gate class
  for (GCell* cell : {&gateless, &lost}) {
    EXPECT_EQ(cell->GateP(), nullptr);
    // The key is reached through the gate, so lost answers null here too, although it was
    // constructed with a key.
    EXPECT_EQ(cell->GateKeyC(), nullptr);
    cell->Refresh();
    cell->Dirty();
    EXPECT_TRUE(cell->IsDirty());
  }
}

TEST_F(GatedCell, RebuildKeepsTheShapeAndTakesTheTargetsGate) {
  std::unique_ptr<GCell> source(DetachedRoot(L"tree"));
  Probe* first = new Probe();
  source->ConnectAdd(first);
  first->ConnectAdd(new Box());
  source->ConnectAdd(new Linker());
  LinkerAt(*source, 1)->Count().value = 42;
  // SaveTree also stores the tree in the channel named by the root's key, from which LoadChannel
  // reads it below. The bytes are kept for the comparison at the end.
  const Bytes stored = SaveTree(*source);

  GCell* old = new GCell(MemGateKey(L"tree"));
  SSlave<HCell> watchOld(old);
  // Remembered to prove that the new root takes over this very gate object instead of opening
  // another one for the same key.
  VirtualGate* gate = old->gate.object;
  Container<Chunk> chunks;
  ASSERT_TRUE(LoadChannel(L"tree", chunks));
  auto* entry = Table().FindMP(MemGateKey(L"tree"));
  // entry->second is the owning slot in the table. Create builds the new hierarchy, puts it into
  // the slot and destroys the old root.
  ASSERT_TRUE(GCell::Create(entry->second, chunks));

  GCell* root = entry->second.object;
  EXPECT_EQ(watchOld.Get(), nullptr);
  EXPECT_EQ(root->gate.object, gate);
  ASSERT_EQ(root->children.count, 2);
  EXPECT_EQ(root->children[0]->ShortKey(), Probe::kShortKey);
  ASSERT_EQ(root->children[0]->children.count, 1);
  EXPECT_EQ(root->children[0]->children[0]->ShortKey(), Box::kShortKey);
  EXPECT_EQ(root->children[0]->ParentHCell(), root);
  EXPECT_EQ(LinkerAt(*root, 1)->Count().value, 42);
  EXPECT_EQ(SaveTree(*root), stored);  // export, import, export: the same bytes
}

TEST_F(GatedCell, ChildrenThatCannotBeMadeOrAreRefusedLoseTheirSubtree) {
  struct Case {
    const char* what;
    u64 skipped;
  } cases[] = {
      {"a class whose factory makes nothing", Abstract::kShortKey},
      {"a class that is not hierarchical", NumberCell::kShortKey},
      {"a gated class whose factory enters the table", Enlisting::kShortKey},
  };
  // A skipped chunk must take its descendants with it, or they would be read as siblings. Here the
  // skipped child announces 2: a probe with one child and a probe with none, four chunks in total
  // including itself. Reading resumes at the box, so the root ends with one child although its
  // chunk announces two.
  for (const Case& c : cases) {
    SObject<GCell> target(DetachedRoot(L"t"));
    Container<Chunk> chunks;
    // root(2): skipped(2): probe(1): probe(0); probe(0) | box(1): box(0)
    Fill(chunks, {HChunk(GCell::kShortKey, 2), HChunk(c.skipped, 2), HChunk(Probe::kShortKey, 1),
                  HChunk(Probe::kShortKey, 0), HChunk(Probe::kShortKey, 0), HChunk(Box::kShortKey, 1),
                  HChunk(Box::kShortKey, 0)});
    ASSERT_TRUE(GCell::Create(target, chunks)) << c.what;
    ASSERT_EQ(target->children.count, 1) << c.what;
    EXPECT_EQ(target->children[0]->ShortKey(), Box::kShortKey) << c.what;
    EXPECT_EQ(target->children[0]->children.count, 1) << c.what;
  }
  // The enlisted cell stayed with the table that owns it.
  EXPECT_NE(Table().FindMP(MemGateKey(L"enlisting")), nullptr);

  // A box refuses a probe: the probe and its child are dropped, the box after them stays.
  SObject<GCell> target(DetachedRoot(L"t"));
  Container<Chunk> chunks;
  Fill(chunks, {HChunk(GCell::kShortKey, 1), HChunk(Box::kShortKey, 2), HChunk(Probe::kShortKey, 1),
                HChunk(Probe::kShortKey, 0), HChunk(Box::kShortKey, 0)});
  // The box announces two children and ends with one. Unlike the cases above, the probe can be
  // made, and it is its parent that turns it down.
  ASSERT_TRUE(GCell::Create(target, chunks));
  ASSERT_EQ(target->children.count, 1);
  ASSERT_EQ(target->children[0]->children.count, 1);
  EXPECT_EQ(target->children[0]->children[0]->ShortKey(), Box::kShortKey);
}

// A rebuild is all or nothing: on failure the target keeps its old root, gate and children, and
// the chunk list keeps its length.
TEST_F(GatedCell, FailedRebuildsLeaveTheTargetAsItWas) {
  const u32 oneTag = 1;
  Chunk* badChild = HChunk(Probe::kShortKey, 0);
  // HChunk has already written a zero tag count. It is cleared so that the data holds nothing but
  // the count of 1.
  badChild->data.Clear();
  MemBlockWriter(badChild->data).AddRaw(&oneTag, sizeof(oneTag));  // a tag count Probe does not have
  Chunk* badRoot = HChunk(GCell::kShortKey, 0);
  // Left empty, so not even the tag count of the root can be read.
  badRoot->data.Clear();

  struct Case {
    const char* what;
    std::vector<Chunk*> chunks;
  } cases[] = {
      {"no chunks", {}},
      {"a first chunk that is no gated cell", {HChunk(HCell::kShortKey, 0)}},
      {"a first chunk that is no hierarchical cell", {HChunk(NumberCell::kShortKey, 0)}},
      {"a first chunk whose factory enters the table", {HChunk(Enlisting::kShortKey, 0)}},
      {"a root whose data cannot be read", {badRoot}},
      {"fewer chunks than announced", {HChunk(GCell::kShortKey, 2), HChunk(Probe::kShortKey, 0)}},
      {"a skipped subtree cut short", {HChunk(GCell::kShortKey, 1), HChunk(Abstract::kShortKey, 3),
                                       HChunk(Probe::kShortKey, 0)}},
      {"a child whose data cannot be read", {HChunk(GCell::kShortKey, 2), HChunk(Probe::kShortKey, 0), badChild}},
  };
  // Announced children are counted even inside a skipped subtree: an abstract child that announces
  // three and is followed by one chunk fails the rebuild, just as a root that announces two and
  // gets one does.
  for (Case& c : cases) {
    GCell* before = DetachedRoot(L"t");
    // One child in the old root makes a target that was emptied or replaced visible in the child
    // count.
    before->ConnectAdd(new Probe());
    // The gate passes to the new root in a successful rebuild, so a failed one must leave it with
    // the old root.
    VirtualGate* gate = before->gate.object;
    SObject<GCell> target(before);
    Container<Chunk> chunks;
    for (Chunk* chunk : c.chunks) chunks.Move(chunk, 1);
    const s32 count = chunks.count;
    EXPECT_FALSE(GCell::Create(target, chunks)) << c.what;
    EXPECT_EQ(target.object, before) << c.what;
    EXPECT_EQ(target->gate.object, gate) << c.what;
    EXPECT_EQ(target->children.count, 1) << c.what;
    EXPECT_EQ(chunks.count, count) << c.what;  // still the caller's
  }
  SObject<GCell> none;
  Container<Chunk> chunks;
  Fill(chunks, {HChunk(GCell::kShortKey, 0)});
  EXPECT_FALSE(GCell::Create(none, chunks));  // no gated cell to replace
}

// Four links cover the outcomes: a cell in the same hierarchy, a cell in a hierarchy already in
// the table, a cell that changed since saving, and a tag. A link that cannot be resolved does not
// fail the rebuild.
TEST_F(GatedCell, LinksResolveInsideIntoTheTableOrStayNull) {
  GCell* other = new GCell(MemGateKey(L"o"));  // a hierarchy in the table
  other->ConnectAdd(new Linker());
  other->ConnectAdd(new Linker());
  Linker* inOther = LinkerAt(*other, 0);
  Linker* changing = LinkerAt(*other, 1);

  std::unique_ptr<GCell> source(DetachedRoot(L"s"));
  source->ConnectAdd(new Linker());
  source->ConnectAdd(new Linker());
  Linker* a = LinkerAt(*source, 0);
  Linker* b = LinkerAt(*source, 1);
  a->TagAt(Linker::kLink).SynapserM().Link(*b);  // same hierarchy
  a->TagAt(Linker::kCount).SynapserM().Link(*inOther);  // another gated hierarchy
  b->TagAt(Linker::kLink).SynapserM().Link(*changing);  // its checksum changes below
  b->TagAt(Linker::kCount).SynapserM().Link(a->TagAt(Linker::kCount));  // a tag
  const Bytes stored = SaveTree(*source);
  // This must come after SaveTree. The stored link then carries the checksum of a childless
  // linker, which the linker with a probe below it no longer matches.
  changing->ConnectAdd(new Probe());

  SObject<GCell> target(DetachedRoot(L"s"));
  Container<Chunk> chunks;
  ASSERT_TRUE(LoadChannel(L"s", chunks));
  ASSERT_TRUE(GCell::Create(target, chunks));
  Linker* newA = LinkerAt(*target, 0);
  Linker* newB = LinkerAt(*target, 1);
  EXPECT_EQ(LinksOf(newA->TagAt(Linker::kLink)), std::vector<Cell*>{newB});
  // The other hierarchy is found live in the table, so the link leads to the existing cell and not
  // to a reloaded copy.
  EXPECT_EQ(LinksOf(newA->TagAt(Linker::kCount)), std::vector<Cell*>{inOther});
  EXPECT_TRUE(LinksOf(newB->TagAt(Linker::kLink)).empty());
  newB->TagAt(Linker::kLink).synapser->DropDeadLinks();  // no longer a pending placeholder
  EXPECT_EQ(newB->TagAt(Linker::kLink).synapser->links.count, 0);
  // A tag is a Cell as well, so it can be a link target. The link has to lead to the tag of the
  // rebuilt linker, not to that of the source, which is still alive.
  EXPECT_EQ(LinksOf(newB->TagAt(Linker::kCount)), std::vector<Cell*>{&newA->TagAt(Linker::kCount)});
  EXPECT_EQ(Table().entries, 1);  // nothing was loaded
}

// Both hierarchies are saved and destroyed in the inner block, so the linked cell exists only in
// channel p. Resolving the link has to enter a cell for that key into the table and rebuild it
// from its chunks.
TEST_F(GatedCell, ALinkedHierarchyIsLoadedThroughANewTableEntry) {
  {
    std::unique_ptr<GCell> linked(DetachedRoot(L"p"));
    linked->ConnectAdd(new Linker());
    LinkerAt(*linked, 0)->Count().value = 7;
    SaveTree(*linked);
    std::unique_ptr<GCell> source(DetachedRoot(L"s"));
    source->ConnectAdd(new Linker());
    LinkerAt(*source, 0)->TagAt(Linker::kLink).SynapserM().Link(*LinkerAt(*linked, 0));
    SaveTree(*source);
  }
  // Checked so that an entry for p found later must come from resolving the link. The target
  // itself is detached and adds none.
  ASSERT_EQ(Table().entries, 0);
  SObject<GCell> target(DetachedRoot(L"s"));
  Container<Chunk> chunks;
  ASSERT_TRUE(LoadChannel(L"s", chunks));
  ASSERT_TRUE(GCell::Create(target, chunks));
  auto* entry = Table().FindMP(MemGateKey(L"p"));
  ASSERT_NE(entry, nullptr);
  GCell* loaded = entry->second.object;
  ASSERT_EQ(loaded->children.count, 1);
  // The 7 was written only to the saved linker, so finding it proves that the contents were loaded
  // and not just an empty root made.
  EXPECT_EQ(LinkerAt(*loaded, 0)->Count().value, 7);
  EXPECT_EQ(LinksOf(LinkerAt(*target, 0)->TagAt(Linker::kLink)), std::vector<Cell*>{LinkerAt(*loaded, 0)});
}

// Loading ma needs mb, whose link leads back to ma. The cycle ends because the table already has
// an entry for ma, so that link is resolved there instead of starting another load.
TEST_F(GatedCell, MutuallyLinkedHierarchiesLoadOnce) {
  {
    std::unique_ptr<GCell> ma(DetachedRoot(L"ma"));
    std::unique_ptr<GCell> mb(DetachedRoot(L"mb"));
    ma->ConnectAdd(new Linker());
    mb->ConnectAdd(new Linker());
    LinkerAt(*ma, 0)->TagAt(Linker::kLink).SynapserM().Link(*LinkerAt(*mb, 0));
    LinkerAt(*mb, 0)->TagAt(Linker::kLink).SynapserM().Link(*LinkerAt(*ma, 0));
    // Saved after both links are set, so each stored hierarchy refers to the other.
    SaveTree(*ma);
    SaveTree(*mb);
  }
  GCell* ma = LoadIntoTable(L"ma");
  EXPECT_EQ(Table().entries, 2);
  GCell* mb = Table().FindMP(MemGateKey(L"mb"))->second.object;
  EXPECT_EQ(LinksOf(LinkerAt(*ma, 0)->TagAt(Linker::kLink)), std::vector<Cell*>{LinkerAt(*mb, 0)});
  // mb is loaded while ma is still being rebuilt, yet its link must end at the linker of the final
  // ma root, not at one belonging to the placeholder.
  EXPECT_EQ(LinksOf(LinkerAt(*mb, 0)->TagAt(Linker::kLink)), std::vector<Cell*>{LinkerAt(*ma, 0)});
}

TEST_F(GatedCell, ALinkWhoseKeyOpensNoGateStaysNull) {
  std::unique_ptr<GCell> source(DetachedRoot(L"s"));
  {
    std::unique_ptr<GCell> lost(DetachedRoot(L"x"));
    // The root is made with a usable key and its gate's key is exchanged afterwards, so the link
    // saved below carries a key that names no gate class. The cast relies on the gate being a
    // MemGate.
    static_cast<MemGate&>(*lost->gate).key.Reset(new LostGateKey());
    lost->ConnectAdd(new Linker());
    source->ConnectAdd(new Linker());
    LinkerAt(*source, 0)->TagAt(Linker::kLink).SynapserM().Link(*LinkerAt(*lost, 0));
    SaveTree(*source);
  }
  SObject<GCell> target(DetachedRoot(L"s"));
  Container<Chunk> chunks;
  ASSERT_TRUE(LoadChannel(L"s", chunks));
  ASSERT_TRUE(GCell::Create(target, chunks));
  EXPECT_TRUE(LinksOf(LinkerAt(*target, 0)->TagAt(Linker::kLink)).empty());
  // The failed attempt to follow the link must not leave an entry without a usable gate in the
  // table.
  EXPECT_EQ(Table().entries, 0);
}

TEST_F(GatedCell, ExternalTagsGetTheirTargetsBack) {
  std::unique_ptr<GCell> source(DetachedRoot(L"s"));
  source->ConnectAdd(new Linker());
  source->ConnectAdd(new Linker());
  LinkerAt(*source, 1)->Out().SetTag(LinkerAt(*source, 0)->TagAt(Linker::kCount));
  SaveTree(*source);
  SObject<GCell> target(DetachedRoot(L"s"));
  Container<Chunk> chunks;
  ASSERT_TRUE(LoadChannel(L"s", chunks));
  ASSERT_TRUE(GCell::Create(target, chunks));
  // The source is still alive, so comparing with the tag of the rebuilt linker shows that the
  // target was mapped into the new hierarchy and does not point back into the old one.
  EXPECT_EQ(LinkerAt(*target, 1)->Out().target.Get(), &LinkerAt(*target, 0)->TagAt(Linker::kCount));
}

TEST_F(GatedCell, DeepChainsStopAtTheDepthLimit) {
  constexpr s32 kLevels = 2000;
  SObject<GCell> target(DetachedRoot(L"deep"));
  Container<Chunk> chunks;
  chunks.Move(HChunk(GCell::kShortKey, 1), 1);
  // Each probe announces one child except the last. If that one announced a child too, the list
  // would be a chunk short and the rebuild would fail for a different reason.
  for (s32 i = 0; i < kLevels; ++i) chunks.Move(HChunk(Probe::kShortKey, i + 1 < kLevels ? 1 : 0), 1);
  ASSERT_TRUE(GCell::Create(target, chunks));
  s32 levels = 1;
  for (const HCell* cell = target.object; cell->children.count > 0; cell = cell->children[0]) ++levels;
  // The root counts as one level, with kMaxDepth levels of probes below it. Deeper chunks are
  // dropped and Create still succeeds.
  EXPECT_EQ(levels, HCell::kMaxDepth + 1);
  const Bytes stored = SaveTree(*target);  // cutting is iterative as well
  Container<Chunk> again;
  ASSERT_TRUE(LoadChannel(L"deep", again));
  // A saved tree has one chunk per cell, so the count shows that the shortened chain was stored in
  // full.
  EXPECT_EQ(again.count, HCell::kMaxDepth + 1);
}

// Enters a gated cell into the table while it is destroyed.
class Successor : public GCell {
  CELL_CLASS_KEYS(Successor, GCell)

public:
  // Static, so that it can still be asked about the late cell once the Successor itself is gone.
  static SSlave<HCell> late;
  explicit Successor(const GateKey& key) : GCell(key) {}
  ~Successor() override { late = new GCell(MemGateKey(L"late")); }
};
SSlave<HCell> Successor::late;
Cell* Successor::Create() { return nullptr; }
// Registration happens during static initialization, before main runs. The constant exists only
// for that side effect and is not read.
[[maybe_unused]] const bool kSuccessorRegistered = Cell::RegisterClass<Successor>();

TEST_F(GatedCell, TearDownDestroysEveryGatedCell) {
  std::vector<SSlave<HCell>> watched;
  for (const wchar_t* name : {L"w", L"x", L"y"}) watched.emplace_back(new GCell(MemGateKey(name)));
  watched.emplace_back(new Successor(MemGateKey(L"z")));
  ASSERT_EQ(Table().entries, 4);
  // DestroyAll has to go on until the table is empty: destroying the cell for z enters a fifth
  // cell, which must go as well.
  Table().DestroyAll();
  EXPECT_EQ(Table().entries, 0);
  // The entry count and the underlying storage are checked separately, so that an emptied table is
  // not left with its slots in place.
  EXPECT_EQ(Table().table.count, 0);
  for (const SSlave<HCell>& w : watched) EXPECT_EQ(w.Get(), nullptr);
  EXPECT_EQ(Successor::late.Get(), nullptr);  // entered during the tear-down, destroyed by it
  new GCell(MemGateKey(L"after"));  // the table takes entries again
  EXPECT_EQ(Table().entries, 1);
}

}  // namespace
