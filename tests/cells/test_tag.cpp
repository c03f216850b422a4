// Tags: dirty marks and links, copying and comparing, external tags, checksums and the
// declared-tag pattern.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell_test_classes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"

using namespace celltest;

namespace {

// Unchecked cast: the tag must hold a NumberCell.
NumberCell& Number(const Tag* tag) { return *static_cast<NumberCell*>(tag->value.object); }

// An owner with one clean tag, linked to two clean cells.
struct LinkedTag {
  // Has to be declared before the tag, whose initializer already uses it.
  Probe owner;
  Tag* tag = AddTag(owner, L"t", new NumberCell());
  Probe a, b;
  LinkedTag() {
    tag->SynapserM().Link(a);
    tag->SynapserM().Link(b);
    owner.Refresh();
    a.Refresh();
    b.Refresh();
    // Reset last, because the linking and refreshing above may have changed the counters.
    owner.dirtyCalls = a.dirtyCalls = b.dirtyCalls = 0;
  }
};

TEST(Tag, StartsDirtyAndRefreshesItsValueOnce) {
  HCell owner;
  NumberCell* value = new NumberCell();
  Tag* tag = AddTag(owner, L"t", value);
  // 5 is the dirty bit 1 plus bit 4. Refresh clears only the dirty bit, which leaves 4.
  EXPECT_EQ(tag->flags, 5);
  EXPECT_TRUE(tag->IsDirty());
  tag->Refresh();
  EXPECT_FALSE(tag->IsDirty());
  EXPECT_EQ(tag->flags, 4);
  EXPECT_EQ(value->refreshes, 1);
  tag->Refresh();
  // The second Refresh finds the tag clean and does not reach the value.
  EXPECT_EQ(value->refreshes, 1);

  Tag empty(owner, nullptr, L"e");  // a missing value becomes a plain cell
  ASSERT_NE(empty.value.object, nullptr);
  EXPECT_EQ(empty.value->ShortKey(), Cell::kShortKey);
}

TEST(Tag, DirtyMarksTheOwnerOnceAndTheCleanLinksEveryTime) {
  LinkedTag t;
  // The tag is clean, so this call marks the owner and both linked cells.
  t.tag->Dirty();
  EXPECT_EQ(t.owner.dirtyCalls, 1);
  EXPECT_EQ(t.a.dirtyCalls, 1);
  EXPECT_EQ(t.b.dirtyCalls, 1);

  t.a.Refresh();  // a is clean again, b stays dirty
  // The tag is dirty already, so the owner is not called again, but the links are still walked:
  // clean a goes from 1 to 2 calls, dirty b stays at 1.
  t.tag->Dirty();
  EXPECT_EQ(t.owner.dirtyCalls, 1);
  EXPECT_EQ(t.a.dirtyCalls, 2);
  EXPECT_EQ(t.b.dirtyCalls, 1);
}

TEST(Tag, HierarchicalValueMarksTheTagAndTheOwner) {
  Probe owner;
  Probe* value = new Probe();
  Tag* tag = AddCellTag(owner, L"held", value);
  owner.Refresh();
  value->Refresh();
  EXPECT_FALSE(tag->IsDirty());
  // The mark climbs from the value to the tag that holds it and on to the tag's owner.
  value->Dirty();
  EXPECT_TRUE(tag->IsDirty());
  EXPECT_TRUE(owner.IsDirty());
}

TEST(Tag, CopyReplacesLinksOnlyWhenTheSourceHasAny) {
  LinkedTag dst;
  HCell owner;
  Tag* bare = AddTag(owner, L"bare", new NumberCell(8));
  bare->flags = 1 | 4 | 8;  // dirty, with another flag; the destination is clean
  dst.tag->Copy(*bare);
  EXPECT_STREQ(dst.tag->NameC(), L"bare");
  EXPECT_EQ(Number(dst.tag).value, 8);
  // The source has 1 + 4 + 8 = 13. Without its dirty bit that gives 12, and the clean destination
  // adds none of its own.
  EXPECT_EQ(dst.tag->flags, 4 | 8);  // this tag's dirty bit is kept
  // The source has no links, so the two existing ones survive although name and value were
  // replaced.
  ASSERT_EQ(dst.tag->synapser->links.count, 2);  // kept

  Probe c, d;
  Tag* linked = AddTag(owner, L"linked", new NumberCell(9));
  linked->SynapserM().Link(c);
  linked->SynapserM().Link(d);
  dst.tag->Copy(*linked);
  // Two links, not four: the old ones are replaced rather than extended, and the source keeps its
  // own.
  ASSERT_EQ(dst.tag->synapser->links.count, 2);
  EXPECT_EQ(dst.tag->synapser->links[0]->Get(), &c);
  EXPECT_EQ(dst.tag->synapser->links[1]->Get(), &d);
  EXPECT_EQ(linked->synapser->links.count, 2);

  ExTag external(owner, L"x");
  dst.tag->Copy(external);  // not a Tag: ignored
  EXPECT_STREQ(dst.tag->NameC(), L"linked");
}

TEST(Tag, CopyValueTakesOnlyTheValue) {
  LinkedTag dst;
  HCell owner;
  Tag* src = AddTag(owner, L"other", new NumberCell(3));
  dst.tag->CopyValue(*src);
  EXPECT_EQ(Number(dst.tag).value, 3);
  // The source is named "other" and has no links; neither fact reaches the destination.
  EXPECT_STREQ(dst.tag->NameC(), L"t");
  EXPECT_EQ(dst.tag->synapser->links.count, 2);
}

TEST(Tag, EqualityComparesClassesAndValuesNotNames) {
  HCell owner;
  TagPath path;
  Tag one(owner, new NumberCell(1), L"one");
  Tag other(owner, new NumberCell(1), L"other");
  Tag two(owner, new NumberCell(2), L"one");
  // Name and value match those of `one`, so only the class can make the comparisons below false,
  // in both directions.
  LegacyTag legacy(owner, 5.2, new NumberCell(1), L"one", 5.3, path);
  ExTag ex(owner, L"ex");
  EXPECT_TRUE(one.operator==(other));
  EXPECT_FALSE(one.operator==(two));
  EXPECT_FALSE(one.operator==(legacy));
  EXPECT_FALSE(legacy.operator==(one));
  // An external tag does not even equal itself, so this comparison cannot serve as an identity
  // check.
  EXPECT_FALSE(ex.operator==(ex));
}

TEST(Tag, ChecksumsAddTheKeysAndTheNameHash) {
  const u64 nameHash = Fnv1a64(L"Name");
  // The sum is taken in 64 bits and may wrap around. The fixed number pins the hash and the class
  // keys, whereas the checks below compare one computed sum with another and would not notice if
  // both sides changed.
  EXPECT_EQ(Tag::kShortKey + nameHash + CellClassKey("StringCell"), 0x0D7BD3D589CFFF02ull);

  HCell owner;
  Tag tag(owner, new NumberCell(), L"Name");
  ExTag ex(owner, L"Name");
  BTag plain(owner, L"");
  EXPECT_EQ(tag.CalcTagCRC(), Tag::kShortKey + nameHash + NumberCell::kShortKey);
  // An external tag has no value, so its checksum is one term shorter than that of a Tag.
  EXPECT_EQ(ex.CalcTagCRC(), ExTag::kShortKey + nameHash);
  EXPECT_EQ(plain.CalcTagCRC(), BTag::kShortKey + Fnv1a64(L""));
}

TEST(Tag, DestructionDeletesTheValueAndKillsLinksToTheTag) {
  // The event list is shared between tests, so it has to be emptied before anything is recorded.
  Events().clear();
  Probe linked("linked");
  // Declared outside the block so that it outlives the tag and can show that the reference went
  // null.
  SSlave<Cell> watch;
  {
    HCell owner;
    Tag* tag = AddCellTag(owner, L"t", new Probe("value"));
    tag->SynapserM().Link(linked);
    watch = tag;
    EXPECT_EQ(watch.Get(), tag);
  }
  EXPECT_EQ(watch.Get(), nullptr);
  // Checked while `linked` is still alive, so "~value" has to be the only entry.
  EXPECT_EQ(Events(), std::vector<std::string>{"~value"});  // the linked cell lives on
}

TEST(ExTag, SetTagLinksAndReleaseTagUnlinks) {
  HCell source, user;
  Tag* tag = AddTag(source, L"t", new NumberCell());
  ExTag* ex = new ExTag(user, L"x");
  // Hands the tag over to the cell's tag list; nothing here deletes it afterwards.
  user.tags.Move(ex, 1);
  {
    // Dies at the end of the block and leaves a dead link in the tag's synapser.
    Probe gone;
    tag->SynapserM().Link(gone);
  }
  ex->SetTag(*tag);
  EXPECT_EQ(ex->target.Get(), tag);
  ASSERT_EQ(tag->synapser->links.count, 1);  // the dead link went first
  // The connection runs both ways: the external tag knows its target, and the target's synapser
  // links back to it so that changes reach it. ReleaseTag has to undo both sides.
  EXPECT_EQ(tag->synapser->links[0]->Get(), ex);

  ex->ReleaseTag();
  EXPECT_EQ(ex->target.Get(), nullptr);
  EXPECT_EQ(tag->synapser->links.count, 0);
  ex->ReleaseTag();  // nothing to release
}

TEST(ExTag, DirtyMarksTheOwnerAndTheCleanLinks) {
  Probe user, linked;
  ExTag* ex = new ExTag(user, L"x");
  user.tags.Move(ex, 1);
  ex->SynapserM().Link(linked);
  user.Refresh();
  linked.Refresh();
  ex->Dirty();
  EXPECT_TRUE(user.IsDirty());
  EXPECT_TRUE(linked.IsDirty());
  // An external tag passes the mark on to its owner and links but does not become dirty itself.
  EXPECT_FALSE(ex->IsDirty());

  HCell other;
  ExTag copy(other, L"y");
  copy.Copy(*ex);
  EXPECT_STREQ(copy.NameC(), L"x");
  EXPECT_EQ(copy.synapser.object, nullptr);  // only the name
}

TEST(ExTag, ReconnectRestoresTargetsAcrossTheTree) {
  HCell root;
  HCell* child = new HCell();
  root.ConnectAdd(child);
  Tag* tag = AddTag(root, L"t", new NumberCell());
  ExTag* inChild = new ExTag(*child, L"x");
  child->tags.Move(inChild, 1);
  Tag* childTag = AddTag(*child, L"c", new NumberCell());
  HCell* grandchild = new HCell();
  child->ConnectAdd(grandchild);
  ExTag* inGrandchild = new ExTag(*grandchild, L"y");
  grandchild->tags.Move(inGrandchild, 1);
  Probe plain;

  // Only the tag's side is linked, and the external tag's target is still unset. ReconnectExTags
  // has to derive the target from these links.
  tag->SynapserM().Link(*inChild);
  tag->SynapserM().Link(plain);  // not an external tag: left alone
  childTag->SynapserM().Link(*inGrandchild);
  // Called on the root alone, yet it must also handle the links of the child's tag, which lead to
  // the grandchild.
  root.ReconnectExTags();
  EXPECT_EQ(inChild->target.Get(), tag);
  EXPECT_EQ(inGrandchild->target.Get(), childTag);
}

TEST(DeclaredTags, AllocTagsBuildsMissingLevelsBaseFirst) {
  const std::vector<std::wstring> names = {L"Count", L"Plain", L"Name", L"Child", L"Out", L"D0", L"D1",
                                           L"D2",    L"D3",    L"D4",   L"D5",    L"D6",  L"D7"};
  Derived8 cell;
  // The five tags of the base class come first, followed by the eight of the derived class, D0 to
  // D7, at indexes 5 to 12.
  ASSERT_EQ(cell.tags.count, 13);
  for (s32 i = 0; i < 13; ++i) EXPECT_EQ(cell.tags[i]->NameC(), names[i]) << i;
  // 13 tags less the two external ones at indexes 4 and 11.
  EXPECT_EQ(cell.CalcTagsCount(), 11);
  EXPECT_TRUE(cell.tags[4]->IsExTag());
  EXPECT_TRUE(cell.tags[11]->IsExTag());
  EXPECT_EQ(cell.tags[0]->owner, &cell);
  // A hierarchical value names its tag as parent.
  EXPECT_EQ(cell.TagP(3)->value->ShortKey(), Leaf::kShortKey);
  EXPECT_EQ(static_cast<HCell*>(cell.TagP(3)->value.object)->parent.Get(), cell.tags[3]);

  struct Case {
    // With 0 tags left both levels are missing, with 5 only the derived level is, and with 13
    // there is nothing to build. In each case the result must be the full list in the same order.
    s32 keep;
    s32 after;
  } cases[] = {{0, 13}, {5, 13}, {13, 13}};
  for (const Case& c : cases) {
    Derived8 d;
    while (d.tags.count > c.keep) d.tags.Delete(d.tags.count - 1);  // drop the tags beyond `keep`
    const BTag* first = c.keep > 0 ? d.tags[0] : nullptr;
    d.AllocTags();
    ASSERT_EQ(d.tags.count, c.after) << c.keep;
    // With keep at 0 there is no earlier tag whose identity could be checked.
    if (first) {
      EXPECT_EQ(d.tags[0], first) << c.keep;  // existing tags stay
    }
    for (s32 i = 0; i < 13; ++i) EXPECT_EQ(d.tags[i]->NameC(), names[i]) << c.keep << " " << i;
  }
}

// A declared tag refers to its declaration's name; a tag that takes another name gets a copy of
// its own and the declaration, and the other tags of the class, keep theirs.
TEST(DeclaredTags, NamesAreSharedWithTheDeclarationUntilChanged) {
  Base5 a, b;
  // Compares addresses, not texts: the name is not copied when the tag is built.
  EXPECT_EQ(a.tags.items[0]->name.data, Base5::kTags[0].name);
  EXPECT_EQ(a.tags.items[4]->name.data, Base5::kTags[4].name);  // the external tag too
  HCell owner;
  Tag renamed(owner, new NumberCell(), L"Renamed");
  static_cast<Tag*>(b.tags.items[0])->Copy(renamed);
  EXPECT_STREQ(b.tags.items[0]->NameC(), L"Renamed");
  EXPECT_STREQ(a.tags.items[0]->NameC(), L"Count");
  EXPECT_STREQ(Base5::kTags[0].name, L"Count");
  // Has to come before the direct write below. Changing the name gives the tag its own buffer;
  // writing to index 4, the 'n' of "Plain", while it still referred to the declaration would alter
  // the declared name itself.
  b.tags.items[1]->name.Add(L'2', 1);
  b.tags.items[1]->name.data[4] = L'x';
  EXPECT_STREQ(Base5::kTags[1].name, L"Plain");
  // Lookup goes by the tag's current name, so the renamed tag is no longer found in b while a
  // still finds its own.
  EXPECT_EQ(b.FindTag(L"Count"), -1);
  EXPECT_EQ(a.FindTag(L"Count"), 0);
}

TEST(DeclaredTags, DefaultTagsRunsFromTheLastTagToTheFirst) {
  Derived8 cell;
  // -1 marks the number tags, so a tag left untouched by DefaultTags can be told from one that was
  // set. Index 3 holds a cell, and 4 and 11 are external.
  for (s32 i : {0, 1, 2, 5, 6, 7, 12}) {
    if (Tag* t = cell.TagP(i)) Number(t).value = -1;
  }
  cell.Refresh();
  // Each tag has to be clean before the call, or the dirty column below would prove nothing. The
  // events are cleared after this so that only DefaultTags is recorded.
  for (BTag* t : cell.tags) t->Refresh();
  Events().clear();
  cell.DefaultTags();
  // By index this is 12, 6, 3, 2, 0. D0 at index 5 takes its default 10 as well, as the table
  // below shows, but records no event.
  const std::vector<std::string> order = {"D7", "D1", "Leaf.DefaultTags", "Name", "Count"};
  EXPECT_EQ(Events(), order);
  struct Case {
    s32 index;
    s32 value;
    bool dirty;
  } cases[] = {{0, 7, true}, {1, -1, false}, {2, 1, true}, {5, 10, true}, {6, 11, true}, {7, -1, false}, {12, 17, true}};
  // Tags 1 and 7 have no default: they keep -1 and stay clean, so only tags that are set become
  // dirty.
  for (const Case& c : cases) {
    EXPECT_EQ(Number(cell.TagP(c.index)).value, c.value) << c.index;
    EXPECT_EQ(cell.TagP(c.index)->IsDirty(), c.dirty) << c.index;
  }
  EXPECT_TRUE(cell.IsDirty());
}

TEST(DeclaredTags, DirtSynapseRefreshesTheTagAndMarksItsLinks) {
  Base5 cell;
  Probe follower;
  Tag* name = cell.TagP(2);
  Tag* plain = cell.TagP(1);
  name->SynapserM().Link(follower);
  plain->SynapserM().Link(follower);
  cell.Refresh();  // the dirty "Name" tag marks its links
  EXPECT_TRUE(follower.IsDirty());
  EXPECT_FALSE(name->IsDirty());
  EXPECT_FALSE(cell.IsDirty());

  follower.Refresh();
  plain->Dirty();  // dirties the tag and its links directly
  // Dirty has just marked the follower directly. Cleaning it again makes sure that a mark seen
  // after the cell's refresh could only come from that refresh.
  follower.Refresh();
  cell.Refresh();  // "Plain" has no dirt synapse: its links stay clean
  EXPECT_FALSE(follower.IsDirty());
  // The tag itself is refreshed with the cell; only the marking of its links is left out.
  EXPECT_FALSE(plain->IsDirty());
}

TEST(LegacyTag, IsATagWithVersionsAndACopiedPath) {
  HCell owner;
  TagPath path;
  // The path gets an item, a text and a tag name, so the equality check below does not merely
  // compare two empty paths.
  path.Move(new s_TagPathItem(HCell::kShortKey, L"Name"), 1);
  path.SetStringPath(L"HCell", HCell::kShortKey, L"Name", 0);
  path.tagName = L"Name";
  LegacyTag legacy(owner, 5.2036, new NumberCell(4), L"OldName", 5.2037, path);
  EXPECT_TRUE(legacy.IsTag());
  EXPECT_EQ(legacy.ShortKey(), LegacyTag::kShortKey);
  EXPECT_EQ(legacy.oldVersion, 5.2036);
  EXPECT_EQ(legacy.newVersion, 5.2037);
  EXPECT_TRUE(legacy.path == path);
  // The legacy tag copies the items instead of sharing them, so it does not depend on the lifetime
  // of the local path.
  EXPECT_NE(legacy.path.items[0], path.items[0]);  // its own items
  // The same three terms as for a Tag, with the legacy class key; the versions and the path do not
  // enter the checksum.
  EXPECT_EQ(legacy.CalcTagCRC(), LegacyTag::kShortKey + Fnv1a64(L"OldName") + NumberCell::kShortKey);
}

}  // namespace
