// Tag paths: readable text, item and path equality, copying and the byte form.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <memory>

#include "cell_test_classes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/TagPath.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/TagPathCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdHCell.h"
#include "record_test_classes.h"

using namespace celltest;

namespace {

// Reads the block through a fresh reader from its start. The empty check keeps the data pointer of
// an empty vector, which may be null, away from ReadNextRaw.
std::vector<u8> Bytes(const MemBlock& block) {
  std::vector<u8> out(block.Size());
  MemBlockReader reader(block);
  if (!out.empty()) reader.ReadNextRaw(out.data(), out.size());
  return out;
}

// The text joins name(key) parts with "->" and prints keys as lower-case hex without a prefix, so
// 0xabc becomes "C(abc)". The second call on the same path also shows that the text is replaced,
// not extended.
TEST(TagPath, SetStringPathWritesNamesAndKeys) {
  TagPath path;
  path.SetStringPath(L"StdHCell", CellClassKey("StdHCell"), L"PARENT", 0, L"Mode", 0);
  EXPECT_STREQ(path.text.data, L"StdHCell(5fbb0c60696bf471)->PARENT(0)->Mode(0)");
  path.SetStringPath(L"A", 1, nullptr, 0, L"C", 0xabc);  // a null name is skipped
  EXPECT_STREQ(path.text.data, L"A(1)->C(abc)");
}

// Two items match when their keys are the same or one class derives from the other, in either
// direction, and their indexes agree. The names take no part: "x" and "y" in the first case still
// compare equal.
TEST(TagPath, ItemsAreEqualAcrossBaseAndDerivedKeys) {
  struct Case {
    const char* what;
    s_TagPathItem a, b;
    bool equal;
  } cases[] = {
      {"same", {HCell::kShortKey, L"x", 2}, {HCell::kShortKey, L"y", 2}, true},
      {"class and its base", {Probe::kShortKey, L"", 2}, {HCell::kShortKey, L"", 2}, true},
      {"base and its class", {HCell::kShortKey, L"", 2}, {Probe::kShortKey, L"", 2}, true},
      {"unrelated classes", {Probe::kShortKey, L"", 2}, {Box::kShortKey, L"", 2}, false},
      {"different indexes", {HCell::kShortKey, L"", 2}, {HCell::kShortKey, L"", 3}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.what;
  s_TagPathItem hashed(HCell::kShortKey, L"");
  // Only the hash differs here, so this pins it as part of equality. It has to be set by hand
  // because the constructor does not give items with different names different hashes.
  hashed.nameHash = 1;
  EXPECT_FALSE(hashed == s_TagPathItem(HCell::kShortKey, L""));
}

// Changes one property of the copy at a time. The tag name is put back before the index is
// touched, so the second mismatch can come only from the index, which goes from 1 to 0.
TEST(TagPath, CopyAndEquality) {
  TagPath a;
  a.Move(new s_TagPathItem(HCell::kShortKey, L"Name", 1), 1);
  a.Move(new s_TagPathItem(Probe::kShortKey, L"PARENT"), 1);
  a.tagName = L"Name";
  a.byName = true;
  a.SetStringPath(L"HCell", HCell::kShortKey, L"Name", 0);
  TagPath b;
  b.Copy(a);
  EXPECT_TRUE(b == a);
  EXPECT_FALSE(b.byName);  // not copied
  EXPECT_TRUE(b.text == a.text);
  EXPECT_EQ(b.items[1]->name, a.items[1]->name);
  b.tagName = L"Other";
  EXPECT_FALSE(b == a);
  b.tagName = L"Name";
  b.items[0]->index.value = 0;
  EXPECT_FALSE(b == a);
  // Removes the item with the changed index, leaving one item against two, so the mismatch now
  // comes from the differing length.
  b.Delete(0);
  EXPECT_FALSE(b == a);
}

TEST(TagPath, RecordRoundTripsAndRefusesShortData) {
  TagPath path;
  path.Move(new s_TagPathItem(0x1122334455667788ull, L"Name", 3), 1);
  // Gives "P(0)", four characters stored as two-byte units whatever the size of wchar_t. The slot
  // count therefore starts at byte 4 + 8 = 12, the presence byte is 16, the key starts at 17 and
  // the index at 25.
  path.SetStringPath(L"P", 0);
  MemBlock block;
  MemBlockWriter writer(block);
  ASSERT_TRUE(path.Export(writer));
  const std::vector<u8> bytes = Bytes(block);
  // text "P(0)": count 4 and four units; one slot, present; key, index, name hash.
  ASSERT_EQ(bytes.size(), 4u + 8u + 4u + 1u + 20u);
  s32 slots = 0, index = 0;
  u64 key = 0;
  // The key and index lie at odd offsets, so they are copied out instead of being read through a
  // cast pointer. The item's name is absent from the record: 20 bytes are 8 for the key, 4 for the
  // index and 8 for the hash.
  std::memcpy(&slots, &bytes[12], 4);
  std::memcpy(&key, &bytes[17], 8);
  std::memcpy(&index, &bytes[25], 4);
  EXPECT_EQ(slots, 1);
  EXPECT_EQ(bytes[16], 1);
  EXPECT_EQ(key, 0x1122334455667788ull);
  EXPECT_EQ(index, 3);

  TagPath read;
  MemBlockReader reader(block);
  ASSERT_TRUE(read.Import(reader));
  EXPECT_TRUE(read == path);
  EXPECT_TRUE(read.text == path.text);

  // Tries each length from 0 to 36 of the 37 bytes. Import has to read the whole record before it
  // changes its target; storing fields as they arrive would fail here once the cut falls behind
  // the text.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    MemBlock shortBlock;
    MemBlockWriter w(shortBlock);
    w.AddRaw(bytes.data(), cut);
    TagPath target;
    target.Move(new s_TagPathItem(HCell::kShortKey, L"kept", 9), 1);
    target.text = L"kept";
    MemBlockReader r(shortBlock);
    EXPECT_FALSE(target.Import(r)) << cut;
    ASSERT_EQ(target.count, 1) << cut;  // unchanged
    EXPECT_EQ(target.items[0]->index.value, 9) << cut;
    EXPECT_STREQ(target.text.data, L"kept") << cut;
  }
}

// A path of (key, name, index) steps.
struct Step {
  u64 key;
  const wchar_t* name;
  s32 index;
};
void MakePath(TagPath& path, std::initializer_list<Step> steps) {
  for (const Step& st : steps) path.Move(new s_TagPathItem(st.key, st.name, st.index), 1);
}

// With a version, steps are matched by name and their index of -1 is not used for the search. The
// first key must fit the start cell and may not be 0, while later steps may leave their key at 0.
// An empty name in a later step stops at the cell reached so far.
TEST(EvalTagPath, FollowsNamesParentsAndLegacyTags) {
  using rectest::RecCell;
  using rectest::RecCount;
  using rectest::RecLegacy;
  HCell parent;
  RecCell* cell = new RecCell();
  // Puts the cell into a tag of parent, which gives the "PARENT" step something to reach. Parent
  // itself is held nowhere, so the same step fails from there.
  AddCellTag(parent, L"Held", cell);
  StdHCell std;
  RecLegacy legacy;
  AddTag(legacy, L"Old", new IntCell());  // a tag of the same name as two legacy tags
  struct Case {
    const char* what;
    HCell* start;
    // The array behind this list lives as long as the case, because the list is initialised in
    // place by braces. Copying the list elsewhere would not extend that lifetime.
    std::initializer_list<Step> steps;
    double version;
    bool ok;
    const HCell* cell;
    // A result of -1 means the cell itself and no tag of it. Cell and index are compared only
    // where ok is true, so the values in failing cases are fillers.
    s32 index;
  } cases[] = {
      {"a tag", cell, {{RecCell::kShortKey, L"Name", -1}}, 5.5, true, cell, 1},
      {"into a held cell", cell, {{RecCell::kShortKey, L"Inner", -1}, {0, L"Count", -1}}, 5.5, true, &cell->Inner(), 0},
      {"the held cell itself", cell, {{RecCell::kShortKey, L"Inner", -1}, {0, L"", -1}}, 5.5, true, &cell->Inner(), -1},
      {"PARENT from a cell held in a tag", cell, {{RecCell::kShortKey, L"PARENT", -1}}, 5.5, true, &parent, -1},
      {"PARENT of a root", &parent, {{HCell::kShortKey, L"PARENT", -1}}, 5.5, false, nullptr, 0},
      {"a missing name", cell, {{RecCell::kShortKey, L"Missing", -1}}, 5.5, false, nullptr, 0},
      {"through a plain value", cell, {{RecCell::kShortKey, L"Count", -1}, {0, L"Count", -1}}, 5.5, false, nullptr, 0},
      {"through an external tag", cell, {{RecCell::kShortKey, L"Out", -1}, {0, L"", -1}}, 5.5, false, nullptr, 0},
      {"a first key the cell does not derive from", cell, {{StdHCell::kShortKey, L"Name", -1}}, 5.5, false, nullptr, 0},
      {"a first key of 0", cell, {{0, L"Name", -1}}, 5.5, false, nullptr, 0},
      {"a legacy tag at its version", &std, {{StdHCell::kShortKey, L"OldName", -1}}, 5.2036, true, &std,
       StdHCell::kName},
      {"a legacy name without a version", &std, {{StdHCell::kShortKey, L"OldName", -1}}, -1, false, nullptr, 0},
      {"legacy and tag: the legacy tag at its version", &legacy, {{RecLegacy::kShortKey, L"Old", -1}}, 5.2036, true,
       &legacy, 0},
      {"legacy and tag: the tag at another version", &legacy, {{RecLegacy::kShortKey, L"Old", -1}}, 5.2030, true,
       &legacy, 3},
  };
  for (const Case& c : cases) {
    TagPath path;
    MakePath(path, c.steps);
    // Version -1 with this flag searches by name but leaves legacy names out, so "OldName" fails.
    // With the flag clear, version -1 walks by index, as the next test does.
    path.byName = c.version == -1;
    SSlave<HCell> out;
    // No case expects -7, so a successful walk that forgets to set the index is noticed.
    Index index(-7);
    EXPECT_EQ(c.start->EvalTagPath(out, index, path, c.version), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(out.Get(), c.cell) << c.what;
      EXPECT_EQ(index.value, c.index) << c.what;
    }
  }
  TagPath empty;
  SSlave<HCell> out;
  Index index(-1);
  // A path without items is a failure, not a way to name the start cell.
  EXPECT_FALSE(cell->EvalTagPath(out, index, empty, 5.5));
}

// Here the index picks the tag and the key checks the cell it is applied to. {RecCell, 2} enters
// the held cell, then {RecCount, 0} checks that cell's class and selects its first tag. A base
// class key is accepted, but unlike in the walk by name, 0 is refused in a later step too.
TEST(EvalTagPath, FollowsTagIndexesWithoutAVersion) {
  using rectest::RecCell;
  using rectest::RecCount;
  RecCell cell;
  struct Case {
    const char* what;
    std::initializer_list<Step> steps;
    bool ok;
    const HCell* cell;
    s32 index;
  } cases[] = {
      {"one tag", {{RecCell::kShortKey, L"", 1}}, true, &cell, 1},
      {"into a held cell", {{RecCell::kShortKey, L"", 2}, {RecCount::kShortKey, L"", 0}}, true, &cell.Inner(), 0},
      {"a base class key", {{HCell::kShortKey, L"", 2}, {HCell::kShortKey, L"", 0}}, true, &cell.Inner(), 0},
      {"an index below 0 ends the walk", {{RecCell::kShortKey, L"", 2}, {RecCount::kShortKey, L"", -1}}, true,
       &cell.Inner(), -1},
      {"a first index below 0", {{RecCell::kShortKey, L"", -1}}, true, &cell, -1},
      {"an item key of 0", {{RecCell::kShortKey, L"", 2}, {0, L"", 0}}, false, nullptr, 0},
      {"a value of another class", {{RecCell::kShortKey, L"", 2}, {RecCell::kShortKey, L"", 0}}, false, nullptr, 0},
      {"through an external tag", {{RecCell::kShortKey, L"", 3}, {HCell::kShortKey, L"", 0}}, false, nullptr, 0},
      {"through a plain value", {{RecCell::kShortKey, L"", 0}, {Cell::kShortKey, L"", 0}}, false, nullptr, 0},
      {"an index beyond the tags", {{RecCell::kShortKey, L"", 4}}, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    TagPath path;
    MakePath(path, c.steps);
    SSlave<HCell> out;
    Index index(-7);
    EXPECT_EQ(cell.EvalTagPath(out, index, path, -1), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(out.Get(), c.cell) << c.what;
      EXPECT_EQ(index.value, c.index) << c.what;
    }
  }
}

// Processing takes over the path from another TagPathCell and returns null; the comparison before
// it shows that the new cell really started out different.
TEST(TagPathCell, HoldsCopiesComparesAndStoresOnePath) {
  TagPath path;
  MakePath(path, {{HCell::kShortKey, L"Name", 2}});
  path.SetStringPath(L"HCell", HCell::kShortKey, L"Name", 0);
  TagPathCell cell;
  cell.Ini(path);
  EXPECT_TRUE(cell.value == path);
  EXPECT_TRUE(cell.IsProcess(TagPathCell::kShortKey));
  // The cell answers to its own class key and refuses the key of HCell, the class its path happens
  // to point into.
  EXPECT_FALSE(cell.IsProcess(HCell::kShortKey));

  std::unique_ptr<Cell> clone(cell.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->operator==(cell));
  TagPathCell other;
  EXPECT_FALSE(other.operator==(cell));
  EXPECT_EQ(other.Processing(cell).Get(), nullptr);
  EXPECT_TRUE(other.operator==(cell));
  other.Processing(IntCell());  // another class: ignored
  EXPECT_TRUE(other.operator==(cell));

  MemBlock block;
  MemBlockWriter writer(block);
  ASSERT_TRUE(cell.Export(writer, false));
  TagPathCell read;
  MemBlockReader reader(block);
  ASSERT_TRUE(read.Import(reader, 5.5, nullptr));
  EXPECT_TRUE(read.operator==(cell));
  EXPECT_TRUE(read.value.text == path.text);

  MemBlock cut;
  MemBlockWriter cutWriter(cut);
  const std::vector<u8> bytes = Bytes(block);
  // Drops the last byte. Since read already holds a good path, the check after the failed import
  // shows that the old value survives.
  cutWriter.AddRaw(bytes.data(), bytes.size() - 1);
  MemBlockReader cutReader(cut);
  EXPECT_FALSE(read.Import(cutReader, 5.5, nullptr));
  EXPECT_TRUE(read.operator==(cell));
}

}  // namespace
