// Hierarchical cells: connecting, dirty marking, refreshing, copying, comparing, deleting and
// deep copies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cell_test_classes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

using namespace celltest;

namespace {

// A root with one child and one grandchild, all refreshed (clean).
struct Tree3 {
  // The root is a plain member, while the two descendants are heap cells whose ownership passes to
  // the tree through ConnectAdd. Destroying the root deletes them, so a test using Tree3 must not
  // free them itself.
  Probe root;
  Probe* child = new Probe();
  Probe* grandchild = new Probe();
  // The order matters: ConnectAdd marks the receiver and its ancestors dirty, so Refresh has to
  // follow both connections, and the counters are zeroed last so that a test counts just the calls
  // it causes itself.
  Tree3() {
    root.ConnectAdd(child);
    child->ConnectAdd(grandchild);
    root.Refresh();
    root.dirtyCalls = child->dirtyCalls = grandchild->dirtyCalls = 0;
  }
};

TEST(ConnectAdd, RefusesDirectRelationsCyclesAndUnconnectableClasses) {
  Tree3 t;
  Box box;
  Probe* notABox = new Probe();
  Probe* stray = new Probe();
  // Each row hands `cell` to `receiver`, and all of these pairs must be turned down without a
  // change to the receiver's child list.
  struct Case {
    const char* what;
    HCell* receiver;
    HCell* cell;
  } cases[] = {
      {"already a direct child", &t.root, t.child},
      {"onto one of its own direct children", t.child, &t.root},
      {"onto itself", t.child, t.child},
      {"onto its own grandchild", t.grandchild, &t.root},
      {"a class the receiver refuses", &box, notABox},
      {"null", &t.root, nullptr},
  };
  for (const Case& c : cases) {
    // The count is compared with its earlier value rather than with 0, because t.root and t.child
    // already have one child each while box and the grandchild have none.
    const s32 before = c.receiver->children.count;
    c.receiver->ConnectAdd(c.cell);
    EXPECT_EQ(c.receiver->children.count, before) << c.what;
  }
  // A refused cell stays parentless and remains the caller's property, which is why notABox is
  // deleted by hand at the end. The stray cell is accepted by the grandchild and goes away with
  // the tree.
  EXPECT_EQ(notABox->parent.Get(), nullptr);
  EXPECT_EQ(t.root.parent.Get(), nullptr);
  EXPECT_EQ(t.child->ParentHCell(), &t.root);

  box.ConnectAdd(new Box());  // its own class is accepted
  EXPECT_EQ(box.children.count, 1);
  t.grandchild->ConnectAdd(stray);  // an unrelated cell is accepted
  EXPECT_EQ(stray->parent.Get(), t.grandchild);
  delete notABox;
}

// Positions 0, 499 and 999 are the first, a middle and the last of 1000 children, so a relation
// check that looked at just the ends of the list would fail here.
TEST(ConnectAdd, RefusesAChildFromTheMiddleOfALongList) {
  HCell root;
  std::vector<HCell*> added;
  for (int i = 0; i < 1000; ++i) {
    added.push_back(new HCell());
    root.ConnectAdd(added.back());
  }
  ASSERT_EQ(root.children.count, 1000);
  for (int i : {0, 499, 999}) {
    root.ConnectAdd(added[i]);
    // The opposite direction has to be refused as well: root is already the parent of added[i],
    // and accepting it as a child would close a cycle.
    added[i]->ConnectAdd(&root);
    EXPECT_EQ(root.children.count, 1000) << i;
    EXPECT_EQ(added[i]->children.count, 0) << i;
  }
  HCell other;
  // The relation is symmetric. Two cells in a parent and child relation answer false whichever of
  // them is asked, while a cell outside the tree answers true.
  EXPECT_TRUE(other.IsUnconnected(added[10]));
  EXPECT_FALSE(root.IsUnconnected(added[10]));
  EXPECT_FALSE(added[10]->IsUnconnected(&root));
}

TEST(ConnectAdd, StopsAtTheDepthLimit) {
  HCell root;
  HCell* deepest = &root;
  // Builds a chain with kMaxDepth cells below the root. The ASSERT runs before `deepest` moves on,
  // so the walk cannot continue into a cell that was not connected.
  for (s32 i = 0; i < HCell::kMaxDepth; ++i) {
    HCell* next = new HCell();
    deepest->ConnectAdd(next);
    ASSERT_EQ(deepest->children.count, 1) << "level " << i;
    deepest = next;
  }
  HCell* tooDeep = new HCell();
  // This cell would be one level beyond the limit. It is refused, so the test still owns it and
  // deletes it, while the accepted chain is deleted with the root.
  deepest->ConnectAdd(tooDeep);
  EXPECT_EQ(deepest->children.count, 0);
  delete tooDeep;
}

// The list develops as [a], then [b, a], then [b, a, c] because 99 is cut down to the end, then
// [d, b, a, c] because -5 is raised to the start.
TEST(ConnectChild, InsertsAtAClampedIndex) {
  HCell root;
  HCell* a = new HCell();
  HCell* b = new HCell();
  HCell* c = new HCell();
  HCell* d = new HCell();
  root.ConnectChild(a, 1);
  root.ConnectChild(b, 0, 1);   // before a
  root.ConnectChild(c, 99, 1);  // past the end: appended
  root.ConnectChild(d, -5, 1);  // before the start: first
  ASSERT_EQ(root.children.count, 4);
  EXPECT_EQ(root.children[0], d);
  EXPECT_EQ(root.children[1], b);
  EXPECT_EQ(root.children[2], a);
  EXPECT_EQ(root.children[3], c);
}

// Marking climbs from the grandchild through the child to the root. The climb may stop at a dirty
// cell because the ancestors of a dirty cell are expected to be dirty already; if that did not
// hold, an ancestor could stay clean and a later Refresh would miss the change.
TEST(Dirty, RisesUntilACellIsAlreadyDirty) {
  Tree3 t;
  EXPECT_FALSE(t.root.IsDirty());
  EXPECT_FALSE(t.child->IsDirty());
  EXPECT_FALSE(t.grandchild->IsDirty());

  t.grandchild->Dirty();
  EXPECT_TRUE(t.grandchild->IsDirty());
  EXPECT_TRUE(t.child->IsDirty());
  EXPECT_TRUE(t.root.IsDirty());
  EXPECT_EQ(t.child->dirtyCalls, 1);
  EXPECT_EQ(t.root.dirtyCalls, 1);

  // The counters of the child and the root stay at 1, which shows that the second call ended at
  // the grandchild and did not go through its ancestors again.
  t.grandchild->Dirty();  // already dirty: no walk upwards
  EXPECT_EQ(t.child->dirtyCalls, 1);
  EXPECT_EQ(t.root.dirtyCalls, 1);
}

TEST(Dirty, ConnectingAChildMarksTheReceiverAndItsAncestors) {
  Tree3 t;
  Probe* added = new Probe();
  EXPECT_TRUE(added->IsDirty());  // dirty from its construction
  t.child->ConnectAdd(added);
  EXPECT_TRUE(t.child->IsDirty());
  EXPECT_TRUE(t.root.IsDirty());
  // Marks travel upwards and not sideways or down: the grandchild is a sibling of the added cell
  // and keeps its clean state.
  EXPECT_FALSE(t.grandchild->IsDirty());
}

// The two NumberCell tags count their refreshes, so they reveal which hierarchical cells a Refresh
// from the root really visited.
TEST(Refresh, SkipsCleanSubtreesAndRefreshesTagsThenChildren) {
  Tree3 t;
  NumberCell* rootValue = new NumberCell();
  NumberCell* grandValue = new NumberCell();
  AddTag(t.root, L"v", rootValue);
  AddTag(*t.grandchild, L"v", grandValue);
  // The flag is set directly on the root, without a mark on any descendant. Refresh then handles
  // the root's own tag and stops at the clean child.
  t.root.dirty = true;  // root dirty, child clean: the grandchild is not reached
  t.root.Refresh();
  EXPECT_EQ(rootValue->refreshes, 1);
  EXPECT_EQ(grandValue->refreshes, 0);

  // The mark must also reach the child and the root, since the Refresh started at the root would
  // otherwise not get down to the grandchild.
  t.grandchild->DirtyRecur();  // marks the cell and its tags
  t.root.Refresh();
  EXPECT_EQ(grandValue->refreshes, 1);
  EXPECT_FALSE(t.root.IsDirty() || t.child->IsDirty() || t.grandchild->IsDirty());
  EXPECT_FALSE(t.grandchild->TagP(0)->IsDirty());
}

TEST(DisconnectChild, DeletesOnlyChildren) {
  Tree3 t;
  // A slave reference does not keep its cell alive and reads null once the cell is deleted. That
  // lets the test see the deletion without touching the dangling raw pointer.
  SSlave<HCell> watch(t.grandchild);
  HCell stranger;
  // Neither a cell that is not a child nor null has an effect. The receiver must not even become
  // dirty, because nothing about it changed.
  t.child->DisconnectChild(&stranger);
  t.child->DisconnectChild(nullptr);
  EXPECT_EQ(t.child->children.count, 1);
  EXPECT_FALSE(t.child->IsDirty());

  t.child->DisconnectChild(t.grandchild);
  EXPECT_EQ(t.child->children.count, 0);
  EXPECT_EQ(watch.Get(), nullptr);
  // Losing a child is a change of the parent, so a successful disconnect marks it dirty, just as
  // connecting does.
  EXPECT_TRUE(t.child->IsDirty());
}

// Disconnecting deletes the cell, so what holds it decides the result: a cell in a parent's child
// list is removed and destroyed, while a tag's value is left in place.
TEST(DisconnectFromParent, DeletesFromAParentCellButNotFromATag) {
  Tree3 t;
  Probe* value = new Probe();
  AddCellTag(t.root, L"held", value);
  value->DisconnectFromParent();  // parent is a tag: nothing happens
  EXPECT_EQ(t.root.TagP(0)->value.object, value);
  // The direct parent of a tag's value is the tag, yet ParentHCell looks past it and answers the
  // hierarchical cell that carries the tag.
  EXPECT_EQ(value->ParentHCell(), &t.root);

  SSlave<HCell> watch(t.child);
  t.child->DisconnectFromParent();
  EXPECT_EQ(t.root.children.count, 0);
  EXPECT_EQ(watch.Get(), nullptr);

  // This root is a local variable without a parent. Deleting it here would destroy an object that
  // was not allocated with new.
  HCell root;
  root.DisconnectFromParent();  // no parent: nothing happens
}

// Unlike Adopt, CreateChildAdd leaves a refused cell alive and with the caller. The same cell can
// therefore be offered twice and has to be deleted at the end.
TEST(CreateChildAdd, AnswersTheAcceptedCellOrNull) {
  Box box;
  Probe* refused = new Probe();
  EXPECT_EQ(box.CreateChildAdd(refused).Get(), nullptr);
  Box* accepted = new Box();
  EXPECT_EQ(box.CreateChildAdd(accepted).Get(), accepted);
  EXPECT_EQ(box.CreateChildAdd(refused).Get(), nullptr);  // refused again, not the last child
  delete refused;
}

// Adopt takes a handed-over cell or deletes it: the accepted one is the child, a refused one
// is gone (its destructor ran) and the answer is null.
TEST(Adopt, TakesTheCellOrDeletesIt) {
  // The event log is shared by the tests, so entries left by destructors in earlier ones have to
  // go before the exact comparisons below.
  Events().clear();
  Box box;
  Probe* refused = new Probe();
  refused->name = "refused";
  EXPECT_EQ(box.Adopt(refused), nullptr);
  EXPECT_EQ(Events(), std::vector<std::string>{"~refused"});
  EXPECT_EQ(box.children.count, 0);
  Box* accepted = new Box();
  EXPECT_EQ(box.Adopt(accepted), accepted);
  ASSERT_EQ(box.children.count, 1);
  EXPECT_EQ(box.children.items[0], accepted);
  EXPECT_EQ(box.Adopt(static_cast<Box*>(nullptr)), nullptr);
  // A cell that is already a child is refused by ConnectAdd but stays where it is.
  EXPECT_EQ(box.Adopt(accepted), accepted);
  EXPECT_EQ(box.children.count, 1);

  // Past the depth limit the cell is deleted too.
  HCell root;
  HCell* deepest = &root;
  // Adopt answers the accepted cell, which becomes the next receiver. After kMaxDepth rounds
  // `deepest` stands on the last level that can still be reached.
  for (s32 i = 0; i < HCell::kMaxDepth; ++i) deepest = deepest->Adopt(new HCell());
  ASSERT_NE(deepest, nullptr);
  Probe* tooDeep = new Probe();
  tooDeep->name = "too deep";
  EXPECT_EQ(deepest->Adopt(tooDeep), nullptr);
  // The log was not cleared in between, so the first refusal is still in front of the second one.
  EXPECT_EQ(Events(), (std::vector<std::string>{"~refused", "~too deep"}));
}

TEST(Destruction, WatchersReadNullBeforeTagsThenChildrenAreDeleted) {
  Events().clear();
  // A derived destructor's body runs before the base destructor, so a Watcher first logs the state
  // of its owner and then Probe logs the name. Each destroyed Watcher thus leaves a pair of
  // entries.
  struct Watcher : Probe {
    SSlave<Cell> owner;
    using Probe::Probe;
    ~Watcher() override { Events().push_back(owner.Get() ? "owner alive" : "owner gone"); }
  };
  {
    HCell* root = new HCell();
    Watcher* value = new Watcher("tag value");
    value->owner = root;
    AddCellTag(*root, L"t", value);
    Watcher* child = new Watcher("child");
    child->owner = root;
    root->ConnectAdd(child);
    delete root;
  }
  // The first pair comes from the tag's value and the second from the child. Both say "owner
  // gone": the root's watchers are cut off before it starts deleting what it owns, so a dying part
  // cannot reach a half-destroyed owner.
  std::vector<std::string> expected = {"owner gone", "~tag value", "owner gone", "~child"};
  EXPECT_EQ(Events(), expected);
}

TEST(Destruction, OwningReferencesDeleteASelfMasteredCellOnlyAfterTakingItOver) {
  Events().clear();
  Probe* cell = new Probe("cell");
  SSlave<HCell> watch(cell);
  {
    // Dropping this reference must not delete the cell, because the cell still counts as its own
    // master in the shared block.
    SMaster<Cell> shared(cell);  // shares the cell's own block: leaves the cell alone
  }
  EXPECT_EQ(watch.Get(), cell);
  EXPECT_TRUE(Events().empty());
  {
    // TakeOver moves the ownership to the returned reference while existing watchers stay valid.
    // When `owner` leaves its scope the cell is deleted, so the test has no delete of its own.
    SMaster<Cell> owner = SMaster<Cell>::TakeOver(cell);
    EXPECT_EQ(owner.Get(), cell);
    EXPECT_EQ(watch.Get(), cell);
  }
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(Events(), std::vector<std::string>{"~cell"});  // deleted exactly once
}

// Of the two tags named "A" the first wins, giving index 0. The search is case-sensitive, and an
// empty or null name answers -1.
TEST(Tags, FindByNameAndCountPlainTags) {
  HCell cell;
  AddTag(cell, L"A", new NumberCell());
  cell.tags.Move(new ExTag(cell, L"E"), 1);
  AddTag(cell, L"B", new NumberCell());
  AddTag(cell, L"A", new NumberCell());
  struct Case {
    const wchar_t* name;
    int index;
  } cases[] = {{L"A", 0}, {L"E", 1}, {L"B", 2}, {L"a", -1}, {L"", -1}, {nullptr, -1}};
  for (const Case& c : cases) EXPECT_EQ(cell.FindTag(c.name), c.index);
  // Four tags are stored, but the external one at index 1 is left out of the count. It still takes
  // up an index, so "B" is found at 2.
  EXPECT_EQ(cell.CalcTagsCount(), 3);
  EXPECT_EQ(cell.TagP(1), nullptr);  // an external tag
  // Index 4 is one past the last of the four tags and answers null, the same answer as for an
  // external tag.
  EXPECT_EQ(cell.TagP(4), nullptr);
}

TEST(IsProcess, AcceptsStructuralActionsScriptsAndIndexes) {
  HCell cell;
  EXPECT_TRUE(cell.IsProcess(CellClassKey("HCell_AddChild_Act")));
  EXPECT_TRUE(cell.IsProcess(CellClassKey("HCell_Replace_Act")));
  EXPECT_TRUE(cell.IsProcess(CellClassKey("ScriptCell")));
  EXPECT_FALSE(cell.IsProcess(HCell::kShortKey));
  EXPECT_FALSE(cell.IsProcess(NumberCell::kShortKey));
}

TEST(CopyAndCompare, GoTagByTagAndIgnoreChildren) {
  Base5 a, b;
  static_cast<NumberCell*>(a.TagP(0)->value.object)->value = 3;
  EXPECT_FALSE(a.operator==(b));  // "Out" is an external tag: never equal
  HCell x, y;
  AddTag(x, L"n", new NumberCell(3));
  AddTag(y, L"other name", new NumberCell(3));
  EXPECT_TRUE(x.operator==(y));  // names are not compared
  y.ConnectAdd(new HCell());
  EXPECT_TRUE(x.operator==(y));  // nor children
  static_cast<NumberCell*>(y.TagP(0)->value.object)->value = 4;
  EXPECT_FALSE(x.operator==(y));

  // Copy takes over the tag's value and its name, but y's child does not come along.
  x.Copy(y);
  EXPECT_TRUE(x.operator==(y));
  EXPECT_EQ(x.children.count, 0);
  EXPECT_STREQ(x.TagP(0)->NameC(), L"other name");

  Probe other;  // another class: unequal whatever the tags
  EXPECT_FALSE(x.operator==(other));
  AddTag(x, L"more", new NumberCell(1));
  HCell shorter;
  AddTag(shorter, L"n", new NumberCell(4));
  // Both first tags hold 4, so the inequality comes from the number of tags alone: two against
  // one.
  EXPECT_FALSE(x.operator==(shorter));
  // One tag is common to both sides, so just that one is copied. The surplus tag of x keeps its
  // value 1 and is not removed.
  x.Copy(shorter);  // only the common prefix
  EXPECT_EQ(static_cast<NumberCell*>(x.TagP(0)->value.object)->value, 4);
  EXPECT_EQ(static_cast<NumberCell*>(x.TagP(1)->value.object)->value, 1);

  NumberCell notHierarchical(9);
  x.Copy(notHierarchical);  // ignored
  x.CopyValue(notHierarchical);
  EXPECT_EQ(static_cast<NumberCell*>(x.TagP(0)->value.object)->value, 4);
}

TEST(CloneHierarchy, CopiesTheTreeAndRedirectsInnerLinks) {
  HCell outside;
  Probe root("root");
  Base5* a = new Base5();  // declared tags: a clone has them too
  Probe* b = new Probe();
  Probe* a1 = new Probe();
  // A cell that cannot be made is left out together with everything below it. The three source
  // children therefore give two copies, and copy->children[1] corresponds to b, the third child of
  // the source.
  Abstract* lost = new Abstract();  // its factory makes nothing
  root.ConnectAdd(a);
  root.ConnectAdd(lost);
  root.ConnectAdd(b);
  a->ConnectAdd(a1);
  lost->ConnectAdd(new Probe());
  ASSERT_EQ(root.children.count, 3);
  // The three links cover the three outcomes: b lies inside the cloned tree and is replaced by its
  // copy, `outside` is not part of the tree and is kept, and the tag itself is kept as well.
  Tag* link = a->TagP(1);
  static_cast<NumberCell*>(link->value.object)->value = 5;
  link->SynapserM().Link(*b);
  link->SynapserM().Link(outside);
  link->SynapserM().Link(*link);  // a tag: stays on the source side

  // The clone comes back as a raw pointer without a parent, so the caller owns it. Deleting the
  // copied root frees the whole copied tree.
  std::unique_ptr<HCell> copy(HCell::CloneHierarchy(root));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ShortKey(), Probe::kShortKey);
  EXPECT_EQ(copy->parent.Get(), nullptr);
  ASSERT_EQ(copy->children.count, 2);
  HCell* ca = copy->children[0];
  HCell* cb = copy->children[1];
  EXPECT_NE(ca, a);
  ASSERT_EQ(ca->children.count, 1);
  EXPECT_NE(ca->children[0], a1);
  EXPECT_EQ(cb->children.count, 0);
  EXPECT_EQ(ca->ParentHCell(), copy.get());

  EXPECT_EQ(ca->ShortKey(), Base5::kShortKey);
  Tag* copied = ca->TagP(1);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(static_cast<NumberCell*>(copied->value.object)->value, 5);
  ASSERT_EQ(copied->synapser->links.count, 3);
  EXPECT_EQ(copied->synapser->links[0]->Get(), cb);
  EXPECT_EQ(copied->synapser->links[1]->Get(), &outside);
  EXPECT_EQ(copied->synapser->links[2]->Get(), link);
  EXPECT_EQ(link->synapser->links[0]->Get(), b);  // the source keeps its links

  // If the root itself cannot be made there is nothing to hang the children on, so the answer is
  // null and not a partial tree.
  Abstract abstract;
  EXPECT_EQ(HCell::CloneHierarchy(abstract), nullptr);
}

}  // namespace
