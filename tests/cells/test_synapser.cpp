// Synapser: walks over links, dead and pending links, actions handed to linked cells.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "cell_test_classes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Synapser.h"
#include "record_test_classes.h"

using namespace celltest;

// Deletes the panel that owns the synapser being walked, as a wizard button's target may.
class PanelSwitcher : public Probe {
  CELL_CLASS_KEYS(PanelSwitcher, Probe)

public:
  HCell* panel = nullptr;
  // Calls the base first so that the action is counted, then deletes the panel and with it the
  // synapser that is making this call. Clearing the pointer makes a second action harmless. The
  // target must live outside the panel, or the returned reference would point to a destroyed cell.
  SSlave<Cell> Processing(const Cell& action) override {
    Probe::Processing(action);
    delete panel;
    panel = nullptr;
    return SSlave<Cell>(this);
  }
};
Cell* PanelSwitcher::Create() { return new PanelSwitcher(); }

namespace {

// A set ignores order and merges duplicates, so callers check links.count separately. A dead link
// shows up as a null entry.
std::set<const Cell*> LinkedCells(const Synapser& s) {
  std::set<const Cell*> out;
  for (const SSlave<Cell>* link : s.links) out.insert(link ? link->Get() : nullptr);
  return out;
}

TEST(Synapser, AWalkDropsDeadLinksAndVisitsEveryLiveOneOnce) {
  Probe a, b;
  // Both cells must be clean, since a walk passes over cells that are already dirty.
  a.Refresh();
  b.Refresh();
  Synapser s;
  auto dead = std::make_unique<Probe>();
  auto dead2 = std::make_unique<Probe>();
  s.Link(*dead);
  s.Link(a);
  s.Link(*dead2);
  s.Link(b);
  // The links are now dead, a, dead, b: one dead link stands first and one between two live ones.
  // Removing a link during the walk must neither skip a neighbour nor visit it twice.
  dead.reset();
  dead2.reset();
  a.dirtyCalls = b.dirtyCalls = 0;
  s.DirtyLinks();
  EXPECT_EQ(a.dirtyCalls, 1);
  EXPECT_EQ(b.dirtyCalls, 1);
  EXPECT_EQ(s.links.count, 2);
  EXPECT_EQ(LinkedCells(s), (std::set<const Cell*>{&a, &b}));

  s.DirtyLinks();  // both are dirty now: not called again
  EXPECT_EQ(a.dirtyCalls, 1);
  EXPECT_EQ(b.dirtyCalls, 1);
}

TEST(Synapser, LinksOnlyCellsThatCanBeWatched) {
  Synapser s;
  HCell cell;
  Tag tag(cell, new NumberCell(), L"t");
  NumberCell value;
  EXPECT_TRUE(s.Link(cell));
  EXPECT_TRUE(s.Link(tag));
  // A plain value cell is refused and adds no link, so the count below is 2, not 3.
  EXPECT_FALSE(s.Link(value));
  EXPECT_EQ(s.links.count, 2);
}

TEST(Synapser, ProcessActionAnswersTheLastNonNullResult) {
  Probe first, second, third, result1, result2;
  second.answer = &result1;
  Synapser s;
  s.Link(first);
  s.Link(second);
  s.Link(third);
  Cell action;
  // The third cell answers null, which must not wipe out the result of the second.
  EXPECT_EQ(s.ProcessAction(action).Get(), &result1);
  // The walk does not stop at the first answer; each of the three cells gets the action.
  EXPECT_EQ(first.actions + second.actions + third.actions, 3);

  first.answer = &result2;  // an earlier result is replaced by a later one
  EXPECT_EQ(s.ProcessAction(action).Get(), &result1);
  third.answer = &result2;
  EXPECT_EQ(s.ProcessAction(action).Get(), &result2);

  Synapser empty;
  EXPECT_EQ(empty.ProcessAction(action).Get(), nullptr);
}


TEST(Synapser, AWalkSurvivesTheDestructionOfItsOwnTag) {
  PanelSwitcher target;
  Probe after;
  HCell* panel = new HCell();
  Tag* button = AddTag(*panel, L"ButtonUp_Script", new NumberCell());
  button->SynapserM().Link(target);
  button->SynapserM().Link(after);
  // From here on the target is what deletes the panel; the test itself never does.
  target.panel = panel;
  // The first link deletes the panel, its button tag and the synapser whose method is still
  // running. After that call the walk may not touch its own members or links, yet it still has to
  // return the target's answer.
  SSlave<Cell> result = button->synapser->ProcessAction(Cell());
  EXPECT_EQ(result.Get(), &target);
  EXPECT_EQ(target.actions, 1);
  EXPECT_EQ(after.actions, 0);  // the walk stopped with its synapser
}

TEST(Synapser, PendingLinksStayUntilConfirmed) {
  Probe a, b;
  Synapser s;
  s.Link(a);
  // The reference leads to the link stored in the synapser, so assigning to it later resolves that
  // link in place.
  SSlave<Cell>& placeholder = s.AddPendingLink();
  SSlave<Cell>& unresolved = s.AddPendingLink();
  EXPECT_TRUE(s.IsPending(&placeholder));
  s.DropDeadLinks();
  s.DirtyLinks();
  // Both pending links are empty and would count as dead if they were not pending.
  ASSERT_EQ(s.links.count, 3);
  s.Clear();  // pending links are not the synapser's to delete yet
  ASSERT_EQ(s.links.count, 2);

  placeholder = &b;  // resolved
  // The cell has to be clean for the mark to show. A pending link that has been resolved already
  // takes part in walks.
  b.Refresh();
  s.DirtyLinks();
  EXPECT_TRUE(b.IsDirty());
  EXPECT_EQ(unresolved.Get(), nullptr);

  s.ConfirmPending();
  // Once confirmed, the link that was never resolved is an ordinary dead link and is dropped,
  // leaving only b.
  s.DropDeadLinks();
  ASSERT_EQ(s.links.count, 1);
  EXPECT_EQ(s.links[0]->Get(), &b);
}

TEST(Synapser, FindAndDeleteFastMatchTheLinkedCell) {
  Probe a, b, c;
  Synapser s;
  s.Link(a);
  s.Link(b);
  s.Link(c);
  s.Link(b);
  SSlave<Cell> refB(&b), refNone;
  SSlave<Cell> refOther(new HCell());  // never linked; the cell is not deleted by the reference
  EXPECT_TRUE(s.Find(refB));
  EXPECT_FALSE(s.Find(refNone));
  EXPECT_FALSE(s.Find(refOther));

  s.DeleteFast(refB);  // the first link to b goes, the last link takes its place
  // The links a, b, c, b become a, b, c: the last b moves into slot 1. The next DeleteFast moves c
  // there and leaves a, c, so the order of links is not kept.
  ASSERT_EQ(s.links.count, 3);
  EXPECT_EQ(s.links[1]->Get(), &b);
  EXPECT_EQ(s.links[2]->Get(), &c);
  s.DeleteFast(refB);
  EXPECT_FALSE(s.Find(refB));
  s.DeleteFast(refNone);
  EXPECT_EQ(s.links.count, 2);
  delete refOther.Get();
}

TEST(Synapser, CopyLinksReplacesTheLinksInOrder) {
  Probe a, b, c;
  Synapser from, to;
  from.Link(a);
  from.Link(b);
  to.Link(c);
  to.CopyLinks(from);
  ASSERT_EQ(to.links.count, 2);
  EXPECT_EQ(to.links[0]->Get(), &a);
  EXPECT_EQ(to.links[1]->Get(), &b);
  // Clearing the links before reading the source would leave nothing to copy here.
  to.CopyLinks(to);  // itself: unchanged
  EXPECT_EQ(to.links.count, 2);
}

TEST(Synapser, ImportSynapserReadsLocationsIntoPendingLinks) {
  using namespace rectest;
  std::unique_ptr<GCell> root(NewRoot(L"doc"));
  CellLocation location;
  ASSERT_TRUE(root->CalculateCellLocation(location));
  MemBlock one;
  MemBlockWriter oneWriter(one);
  // The exported location of the root serves as the building block for the cases below.
  location.ExportData(oneWriter);
  const Bytes loc = BytesOf(one);
  struct Case {
    const char* what;
    Bytes data;
    bool ok;
    // This is also the number of links expected in the synapser. In the last case the count says 3
    // but only the first location is complete: the import fails and the one pair already read
    // stays.
    s32 pairs;  // collected with a list
  } cases[] = {
      {"no count", {1, 0}, false, 0},
      {"count 0", Put().U32(0).bytes, true, 0},
      {"negative count", Put().U32(0xFFFFFFFB).bytes, true, 0},
      {"two locations", Put().U32(2).Raw(loc).Raw(loc).bytes, true, 2},
      {"a location that cannot be read", Put().U32(3).Raw(loc).U64(IntCell::kShortKey).bytes, false, 1},
  };
  for (const Case& c : cases) {
    MemBlock block;
    Fill(block, c.data);
    Synapser collected;
    CellLinkList list;
    MemBlockReader reader(block);
    EXPECT_EQ(collected.ImportSynapser(reader, &list), c.ok) << c.what;
    // Fatal, because the loop below reads the list up to its count.
    ASSERT_EQ(list.count, c.pairs) << c.what;
    EXPECT_EQ(collected.links.count, c.pairs) << c.what;
    for (s32 i = 0; i < list.count; ++i) {
      // The pair's second part is the very link held by the synapser, not a copy, so whoever
      // resolves the list fills the synapser too. The first part is the location to look up from
      // the root.
      EXPECT_TRUE(collected.IsPending(&list.items[i]->second)) << c.what;
      EXPECT_EQ(root->GetCellFromHierarchy(list.items[i]->first).Get(), root.get()) << c.what;
    }
    // Without a list nobody could resolve the links, so none are added; the data is still read and
    // gives the same answer.
    Synapser dropped;
    MemBlockReader again(block);
    EXPECT_EQ(dropped.ImportSynapser(again, nullptr), c.ok) << c.what;
    EXPECT_EQ(dropped.links.count, 0) << c.what;
  }
}

}  // namespace
