// StdCell: payload bytes, round trips and refused imports.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cell_test_classes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdCell.h"

namespace {

// Reads the block through a fresh reader, so it does not depend on how far another reader has
// gone. An empty block skips the raw read and gives an empty vector.
std::vector<u8> Bytes(const MemBlock& block) {
  std::vector<u8> out(block.Size());
  MemBlockReader reader(block);
  if (!out.empty()) reader.ReadNextRaw(out.data(), out.size());
  return out;
}

TEST(StdCell, ExportsTheNumberThenTheArray) {
  StdCell cell;
  cell.value = 0x01020304;
  cell.array.Add(7);
  cell.array.Add(-1);
  MemBlock block;
  MemBlockWriter writer(block);
  ASSERT_TRUE(cell.Export(writer, true));
  // The low byte comes first: 0x01020304 is stored as 4, 3, 2, 1. The element count 2 and the
  // elements 7 and -1 follow in four bytes each, 16 bytes in all.
  const std::vector<u8> expected = {4, 3, 2, 1, 2, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Bytes(block), expected);

  StdCell read;
  MemBlockReader reader(block);
  ASSERT_TRUE(read.Import(reader, 5.5, nullptr));
  EXPECT_TRUE(read.operator==(cell));
  // The import must use up all 16 bytes; a leftover would mean it misread the count.
  EXPECT_EQ(reader.RemainingBytes(), 0u);

  MemBlock again;
  MemBlockWriter w2(again);
  read.Export(w2, false);
  EXPECT_EQ(Bytes(again), expected);
}

TEST(StdCell, RefusedImportsLeaveTheCellUnchanged) {
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"empty", {}},
      {"short number", {1, 2}},
      {"no array", {1, 0, 0, 0}},
      {"negative count", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"count beyond the data", {1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    MemBlock block;
    MemBlockWriter writer(block);
    writer.AddRaw(c.bytes.data(), c.bytes.size());
    StdCell cell;
    // The last three cases start with a readable number 1. If it were stored before the array is
    // checked, 9 would be lost here.
    cell.value = 9;
    cell.array.Add(5);
    MemBlockReader reader(block);
    EXPECT_FALSE(cell.Import(reader, 5.5, nullptr)) << c.what;
    EXPECT_EQ(cell.value, 9) << c.what;
    // Fatal on purpose, because the next line indexes element 0.
    ASSERT_EQ(cell.array.count, 1) << c.what;
    EXPECT_EQ(cell.array[0], 5) << c.what;
  }
}

TEST(StdCell, CopiesAndClonesBothFields) {
  StdCell cell;
  cell.value = 3;
  cell.array.Add(1);
  std::unique_ptr<Cell> clone(cell.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->operator==(cell));
  StdCell other;
  // Shows that the two cells differ beforehand, so equality after Copy is due to Copy.
  EXPECT_FALSE(other.operator==(cell));
  other.Copy(cell);
  EXPECT_TRUE(other.operator==(cell));
  Cell plain;
  other.Copy(plain);  // another class: ignored
  EXPECT_EQ(other.value, 3);
}

}  // namespace
