// StdHCell: its declared tags, defaults, stored form and the chain of its legacy tags.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ContainerCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/VectorCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/DataVersion.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdHCell.h"
#include "record_test_classes.h"

using namespace rectest;

namespace {

// A failed export marks the test as failed but does not stop it; the bytes written so far are
// still returned.
Bytes Exported(const HCell& cell) {
  MemBlock block;
  MemBlockWriter writer(block);
  EXPECT_TRUE(cell.Export(writer, false));
  return BytesOf(block);
}

// The version goes to Import as the version of the data, so a test can present hand-made bytes as
// an old record.
bool ImportBytes(HCell& cell, const Bytes& bytes, double version) {
  MemBlock block;
  Fill(block, bytes);
  MemBlockReader reader(block);
  return cell.Import(reader, version, nullptr);
}

// The cast is unchecked and relies on the tag at kName holding a StringCell, which
// DeclaresItsTagsInOrder verifies. The result is writable even for a const cell.
StringCell& NameOf(const StdHCell& cell) { return static_cast<StringCell&>(*cell.TagP(StdHCell::kName)->value); }

TEST(StdHCell, DeclaresItsTagsInOrder) {
  EXPECT_EQ(StdHCell::kShortKey, 0x5fbb0c60696bf471ull);
  StdHCell cell;
  struct Expect {
    const wchar_t* name;
    u64 valueKey;  // 0 for the external tag
  } expected[] = {
      {L"Count", IntCell::kShortKey},        {L"Vector", Vec3DCell::kShortKey},
      {L"Sys", CSysDCell::kShortKey},        {L"ContainerVec", ContVec3DCell::kShortKey},
      {L"DAV3DArray", DAV3DCell::kShortKey}, {L"Name", StringCell::kShortKey},
      {L"Index", IdxCell::kShortKey},        {L"OutCount", 0},
  };
  // Fatal, because the loop uses the tag index to index `expected` as well.
  ASSERT_EQ(cell.tags.count, static_cast<s32>(std::size(expected)));
  for (s32 i = 0; i < cell.tags.count; ++i) {
    EXPECT_STREQ(cell.tags.items[i]->NameC(), expected[i].name);
    if (expected[i].valueKey) {
      ASSERT_NE(cell.TagP(i), nullptr);
      EXPECT_EQ(cell.TagP(i)->value->ShortKey(), expected[i].valueKey);
    } else {
      EXPECT_TRUE(cell.tags.items[i]->IsExTag());
    }
  }
  // Eight tags are declared, but the external one is not counted.
  EXPECT_EQ(cell.CalcTagsCount(), 7);

  auto& count = static_cast<IntCell&>(*cell.TagP(StdHCell::kCount)->value);
  count.Ini(5);
  NameOf(cell).Ini(L"kept");
  // Clears the dirty marks left by construction and Ini, so that a mark seen below comes from
  // DefaultTags. Count goes from 5 back to 0 and is marked; Name has no default to take and keeps
  // both its text and its clean state.
  cell.Refresh();
  cell.DefaultTags();
  EXPECT_EQ(count.value, 0);
  EXPECT_TRUE(cell.TagP(StdHCell::kCount)->IsDirty());
  EXPECT_FALSE(cell.TagP(StdHCell::kName)->IsDirty());
  EXPECT_TRUE(NameOf(cell).value == DynamicString<wchar_t>(L"kept"));
}

TEST(StdHCell, RoundTripGivesTheSameBytes) {
  StdHCell cell;
  static_cast<IntCell&>(*cell.TagP(StdHCell::kCount)->value).Ini(3);
  static_cast<Vec3DCell&>(*cell.TagP(StdHCell::kVector)->value).Ini(Vec3<double>(1, -2, 0.5));
  NameOf(cell).Ini(L"std");
  static_cast<IdxCell&>(*cell.TagP(StdHCell::kIndex)->value).value.value = 4;
  const Bytes first = Exported(cell);
  StdHCell read;
  ASSERT_TRUE(ImportBytes(read, first, kDataVersion));
  // Tag equality looks at classes and values but not at names, so the exported bytes are compared
  // as well.
  for (s32 i = 0; i < StdHCell::kOutCount; ++i) EXPECT_TRUE(read.TagP(i)->operator==(*cell.TagP(i))) << i;
  EXPECT_EQ(Exported(read), first);
}

TEST(StdHCell, LegacyPathsReadAsTheirTexts) {
  StdHCell cell;
  const wchar_t* texts[] = {
      L"StdHCell(5fbb0c60696bf471)->OldName(0)",
      L"StdHCell(5fbb0c60696bf471)->Name(0)",
      L"StdHCell(5fbb0c60696bf471)->Index(0)",
      L"StdHCell(5fbb0c60696bf471)->PARENT(0)->Mode(0)",
  };
  // The index given to AllocLegacyTag picks the text at the same position. Path 0 ends in
  // "OldName", which is itself a legacy name, and path 3 leaves the cell through its parent.
  for (int i = 0; i < 4; ++i) {
    SObject<LegacyTag> legacy;
    cell.AllocLegacyTag(i, legacy);
    ASSERT_TRUE(legacy) << i;
    EXPECT_STREQ(legacy->path.text.data, texts[i]) << i;
  }
  SObject<LegacyTag> none;
  // An index just past the last legacy tag leaves the holder empty.
  cell.AllocLegacyTag(4, none);
  EXPECT_FALSE(none);
}

TEST(StdHCell, VeryOldNameFollowsTheChainToName) {
  StdHCell cell;
  // Both lookups answer the index that AllocLegacyTag takes: 0 for "VeryOldName", found with its
  // value key, and 1 for "OldName", found by version and name alone.
  EXPECT_EQ(cell.LegacyTagFindByVerNameKey(5.2035, L"VeryOldName", IntCell::kShortKey, 1e300), 0);
  EXPECT_EQ(cell.LegacyTagFindByVerName(5.2036, L"OldName", 1e300), 1);
  SObject<LegacyTag> veryOld;
  cell.AllocLegacyTag(0, veryOld);
  ASSERT_TRUE(veryOld);
  SSlave<HCell> target;
  Index index(-1);
  // The path of legacy tag 0 names "OldName", which no current tag carries. The evaluation
  // therefore has to go on through legacy tag 1 and end at the index of "Name" in the same cell.
  ASSERT_TRUE(cell.EvalTagPath(target, index, veryOld->path, veryOld->newVersion));
  EXPECT_EQ(target.Get(), &cell);
  EXPECT_EQ(index.value, StdHCell::kName);
}

TEST(StdHCell, OldRecordsLandInTheirNewPlaces) {
  LogCapture log;
  // "OldName" (a string of 5.2036) ends in "Name".
  StdHCell cell;
  // The data is a tag count of 1 followed by one record: name, key of the value class and body.
  ASSERT_TRUE(ImportBytes(
      cell, Put().U32(1).Record(L"OldName", StringCell::kShortKey, Body(L"", Put().Str(L"old").bytes)).bytes, 5.2036));
  EXPECT_TRUE(NameOf(cell).value == DynamicString<wchar_t>(L"old"));
  // "VeryOldName" (5.2035) goes the whole chain; the string tag does not take a number.
  ASSERT_TRUE(ImportBytes(cell, Put().U32(1).Record(L"VeryOldName", IntCell::kShortKey, Body(L"", IntPayload(7))).bytes,
                          5.2035));
  // Still the text of the previous import: the number 7 is left out, yet the import as a whole
  // succeeds.
  EXPECT_TRUE(NameOf(cell).value == DynamicString<wchar_t>(L"old"));
  // "Index" as a number reaches the index tag, which takes index values only.
  ASSERT_TRUE(
      ImportBytes(cell, Put().U32(1).Record(L"Index", IntCell::kShortKey, Body(L"", IntPayload(2))).bytes, 5.2036));
  // The 2 from the record is not stored, and again Import answers true.
  EXPECT_EQ(static_cast<IdxCell&>(*cell.TagP(StdHCell::kIndex)->value).value.value, -1);
  // A value of the wrong class is skipped silently, without a log line.
  EXPECT_EQ(log.Take(), "");

  // "Mode" belongs to the parent, whether the cell is a child or held in a tag.
  const Bytes mode = Put().U32(1).Record(L"Mode", IntCell::kShortKey, Body(L"", IntPayload(9))).bytes;
  HCell parent;
  IntCell* parentMode = new IntCell();
  celltest::AddTag(parent, L"Mode", parentMode);
  StdHCell* child = new StdHCell();
  parent.ConnectAdd(child);
  // The child itself has no "Mode" tag, so the 9 has to travel over the parent step of the path.
  ASSERT_TRUE(ImportBytes(*child, mode, 5.2036));
  EXPECT_EQ(parentMode->value, 9);
  // Back to 0, so that the second 9 can only come from the import into the held cell.
  parentMode->Ini(0);
  StdHCell* held = new StdHCell();
  celltest::AddCellTag(parent, L"Held", held);
  // Version 5.2030 is lower than the 5.2036 used above, and the same legacy tag still takes the
  // record.
  ASSERT_TRUE(ImportBytes(*held, mode, 5.2030));
  EXPECT_EQ(parentMode->value, 9);
  EXPECT_EQ(log.Take(), "");

  StdHCell orphan;
  // With no parent the path cannot be followed. Unlike a value of the wrong class, this makes the
  // whole import fail and logs an error.
  EXPECT_FALSE(ImportBytes(orphan, mode, 5.2036));
  EXPECT_EQ(log.Take(),
            "Error  : StdHCell     5.2036,FEATURE DISABLED IN RELEASE!,Mode         : Legacy tag 'Mode' version 5.2036 "
            "points to invalid path!\n");
}

}  // namespace
