// Tag paths: readable text, item and path equality, copying and the byte form.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cell_test_classes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/TagPath.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

using namespace celltest;

namespace {

std::vector<u8> Bytes(const MemBlock& block) {
  std::vector<u8> out(block.Size());
  MemBlockReader reader(block);
  if (!out.empty()) reader.ReadNextRaw(out.data(), out.size());
  return out;
}

TEST(TagPath, SetStringPathWritesNamesAndKeys) {
  TagPath path;
  path.SetStringPath(L"StdHCell", CellClassKey("StdHCell"), L"PARENT", 0, L"Mode", 0);
  EXPECT_STREQ(path.text.data, L"StdHCell(5fbb0c60696bf471)->PARENT(0)->Mode(0)");
  path.SetStringPath(L"A", 1, nullptr, 0, L"C", 0xabc);  // a null name is skipped
  EXPECT_STREQ(path.text.data, L"A(1)->C(abc)");
}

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
  hashed.nameHash = 1;
  EXPECT_FALSE(hashed == s_TagPathItem(HCell::kShortKey, L""));
}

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
  b.Delete(0);
  EXPECT_FALSE(b == a);
}

TEST(TagPath, RecordRoundTripsAndRefusesShortData) {
  TagPath path;
  path.Move(new s_TagPathItem(0x1122334455667788ull, L"Name", 3), 1);
  path.SetStringPath(L"P", 0);
  MemBlock block;
  MemBlockWriter writer(block);
  ASSERT_TRUE(path.Export(writer));
  const std::vector<u8> bytes = Bytes(block);
  // text "P(0)": count 4 and four units; one slot, present; key, index, name hash.
  ASSERT_EQ(bytes.size(), 4u + 8u + 4u + 1u + 20u);
  s32 slots = 0, index = 0;
  u64 key = 0;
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

}  // namespace
