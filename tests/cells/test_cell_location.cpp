// Cell locations: path checksums, computing and resolving locations, the location record.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "record_test_classes.h"

using namespace rectest;

namespace {

// Expected checksums are built from bytes laid out by hand, so the tests state the input of each
// checksum and not just its result.
u64 Crc(const Bytes& bytes) { return CalcCrc64WE(bytes.data(), bytes.size()); }

// A copy in a standard vector lets the tests compare a whole path with a braced list and print
// both on a mismatch.
std::vector<int> PathOf(const CellLocation& location) {
  return std::vector<int>(location.path.begin(), location.path.end());
}

// root "doc" -> first (RecCell) -> grandchild (RecCount); first's tag 2 holds a RecCount.
struct Tree {
  // Only the root is held by a smart pointer. The other two are handed to the tree through
  // ConnectAdd and never deleted here, so they must not be used once the tree is gone.
  std::unique_ptr<GCell> root{NewRoot(L"doc")};
  RecCell* first = new RecCell();
  RecCount* grandchild = new RecCount();
  Tree() {
    root->ConnectAdd(first);
    first->ConnectAdd(grandchild);
  }
};

TEST(PathChecksum, CoversCountsTagsAndAncestors) {
  HCell lone;
  // The hashed record holds 55000, the child count and the tag count, each in 32 bits. The class
  // key is added afterwards with wrapping 64-bit arithmetic and is not part of the hashed bytes.
  EXPECT_EQ(lone.CalcHCellPathCRC(), Crc(Put().U32(55000).U32(0).U32(0).bytes) + HCell::kShortKey);

  Tree tree;
  // The one child raises the first count to 1. The child's own content does not enter, so a
  // checksum depends on a cell and what lies above it, not on what lies below.
  const u64 rootCrc = Crc(Put().U32(55000).U32(1).U32(0).bytes) + GCell::kShortKey;
  EXPECT_EQ(tree.root->CalcHCellPathCRC(), rootCrc);
  const Tag& count = *tree.grandchild->TagP(0);
  // A tag's checksum follows the two counts inside the hashed record, so the number of tags and
  // their identity both matter.
  const u64 own = Crc(Put().U32(55000).U32(0).U32(1).U64(count.CalcTagCRC()).bytes) + RecCount::kShortKey;
  // The parent's path checksum is added whole, and it already holds the root's. A change in an
  // ancestor's counts or tags thus reaches each cell below it.
  EXPECT_EQ(tree.grandchild->CalcHCellPathCRC(), own + tree.first->CalcHCellPathCRC());
  // A cell held in a tag adds the tag's checksum and its owner's.
  RecCount& inner = tree.first->Inner();
  const Tag& innerTag = *tree.first->TagP(2);
  // The inner cell and the grandchild have the same class and the same kind of tag, hence the same
  // own part. Only the terms for the way up tell them apart.
  EXPECT_EQ(inner.CalcHCellPathCRC(), own + innerTag.CalcTagCRC() + tree.first->CalcHCellPathCRC());
}

// A step of zero or more is a child index; a tag index i is stored as -(i + 1). Tag 0 becomes -1,
// tag 2 becomes -3 and tag 3 becomes -4, so tag 0 cannot be mistaken for child 0.
TEST(CellLocation, LocationsLeadFromTheGatedRootAndResolveBack) {
  Tree tree;
  RecCount& inner = tree.first->Inner();
  struct Case {
    const char* what;
    const Cell* target;
    std::vector<int> path;
    // A tag and the cell held in it share the path {0, -3}. The class key decides which of the two
    // is meant: Tag for the tag, RecCount for its content.
    u64 key;
  } cases[] = {
      {"the root", tree.root.get(), {}, GCell::kShortKey},
      {"a grandchild", tree.grandchild, {0, 0}, RecCount::kShortKey},
      {"tag 2 of the first child", tree.first->tags.items[2], {0, -3}, Tag::kShortKey},
      {"the cell held in that tag", &inner, {0, -3}, RecCount::kShortKey},
      {"a tag of that cell", inner.tags.items[0], {0, -3, -1}, Tag::kShortKey},
      {"an external tag", tree.first->tags.items[3], {0, -4}, ExTag::kShortKey},
  };
  for (const Case& c : cases) {
    CellLocation location;
    ASSERT_TRUE(c.target->CalculateCellLocation(location)) << c.what;
    EXPECT_EQ(PathOf(location), c.path) << c.what;
    EXPECT_EQ(location.key, c.key) << c.what;
    ASSERT_TRUE(location.gateKey) << c.what;
    // The path starts below the root and does not name it. The gate key carries the root's name
    // and so says which hierarchy the steps belong to.
    EXPECT_TRUE(*location.gateKey == NamedGateKey(L"doc")) << c.what;
    EXPECT_EQ(tree.root->GetCellFromHierarchy(location).Get(), c.target) << c.what;
  }
  CellLocation rootLocation;
  tree.root->CalculateCellLocation(rootLocation);
  EXPECT_EQ(rootLocation.crc, tree.root->CalcHCellPathCRC());
}

TEST(CellLocation, CellsOutsideAGatedHierarchyHaveNone) {
  HCell plainRoot;
  RecCell* child = new RecCell();
  plainRoot.ConnectAdd(child);
  const Cell* targets[] = {&plainRoot, child, child->tags.items[0], &child->Inner()};
  for (const Cell* target : targets) {
    CellLocation location;
    // A non-zero key is planted first, so the zero found afterwards shows that a failed
    // calculation clears the record instead of leaving old values in it.
    location.key = 1;
    EXPECT_FALSE(target->CalculateCellLocation(location));
    EXPECT_EQ(location.key, 0u);
    EXPECT_EQ(location.path.count, 0);
  }
  IntCell value;
  CellLocation none;
  EXPECT_FALSE(value.CalculateCellLocation(none));
}

// Both locations are taken before the change. The inner cell's checksum includes its own counts,
// its tag, the first child and the root, so it fails when one of these changes but ignores its
// sibling, the grandchild.
TEST(CellLocation, ResolvingFailsWhenTheHierarchyChanged) {
  struct Case {
    const char* what;
    void (*change)(Tree&);
    bool innerResolves;  // the cell held in the first child's tag
  } cases[] = {
      {"a tag added to an ancestor", [](Tree& t) { celltest::AddTag(*t.first, L"Extra", new IntCell()); }, false},
      {"a child added to the root", [](Tree& t) { t.root->ConnectAdd(new HCell()); }, false},
      {"the grandchild replaced by one of its class with another tag",
       [](Tree& t) {
         // The first child has one child before and after the swap, so its own checksum stays the
         // same and the inner cell still resolves. At {0, 0} there is now a RecCount with two tags
         // instead of one, so the class matches but the checksum does not.
         t.first->DisconnectChild(t.grandchild);
         RecCount* other = new RecCount();
         celltest::AddTag(*other, L"Extra", new IntCell());
         t.first->ConnectAdd(other);
       },
       true},
  };
  for (const Case& c : cases) {
    Tree tree;
    CellLocation inner;
    ASSERT_TRUE(tree.first->Inner().CalculateCellLocation(inner));
    CellLocation deeper;
    ASSERT_TRUE(tree.grandchild->CalculateCellLocation(deeper));
    c.change(tree);
    EXPECT_EQ(tree.root->GetCellFromHierarchy(deeper).Get(), nullptr) << c.what;
    EXPECT_EQ(tree.root->GetCellFromHierarchy(inner).Get() != nullptr, c.innerResolves) << c.what;
  }
}

TEST(CellLocation, StepsThatLeadNowhereResolveToNull) {
  Tree tree;
  CellLocation good;
  ASSERT_TRUE(tree.grandchild->CalculateCellLocation(good));
  struct Case {
    const char* what;
    std::vector<int> path;
    u64 key;
  } cases[] = {
      {"child step beyond the children", {1}, RecCell::kShortKey},
      {"tag step beyond the tags", {0, -5}, Tag::kShortKey},
      {"through an external tag", {0, -4, -1}, Tag::kShortKey},
      {"into a plain value", {0, -1}, IntCell::kShortKey},
      {"below a plain value", {0, -1, 0}, RecCount::kShortKey},
      {"wrong class key", {0, 0}, RecCell::kShortKey},
  };
  for (const Case& c : cases) {
    CellLocation location;
    // The copy supplies a valid gate key and the grandchild's checksum; each row then replaces
    // only the path and the class key.
    location.Copy(good);
    // The copied steps must go first, or the new ones would be appended behind {0, 0}.
    location.path.count = 0;
    for (int step : c.path) location.path.Add(step);
    location.key = c.key;
    EXPECT_EQ(tree.root->GetCellFromHierarchy(location).Get(), nullptr) << c.what;
  }
  CellLocation wrongCrc(good);
  wrongCrc.crc += 1;
  EXPECT_EQ(tree.root->GetCellFromHierarchy(wrongCrc).Get(), nullptr);
  // The untouched location still resolves, so the failed lookups before it left the tree as it
  // was.
  EXPECT_EQ(tree.root->GetCellFromHierarchy(good).Get(), tree.grandchild);
}

TEST(CellLocation, RecordRoundTripsAndRefusesBadData) {
  Tree tree;
  CellLocation location;
  ASSERT_TRUE(tree.first->Inner().CalculateCellLocation(location));
  MemBlock block;
  MemBlockWriter writer(block);
  ASSERT_TRUE(location.ExportData(writer));
  const Bytes bytes = BytesOf(block);
  // The order is the gate key's class, its name, the number of steps, the steps, the class key and
  // the checksum. A negative step is stored as its 32-bit two's complement, so -3 becomes
  // 0xFFFFFFFD.
  const Bytes expected = Put()
                             .U64(NamedGateKey::kShortKey)
                             .Str(L"doc")
                             .U32(2)
                             .U32(0)
                             .U32(static_cast<u32>(-3))
                             .U64(RecCount::kShortKey)
                             .U64(location.crc)
                             .bytes;
  EXPECT_EQ(bytes, expected);

  CellLocation read;
  MemBlockReader reader(block);
  ASSERT_TRUE(read.ImportData(reader));
  EXPECT_EQ(PathOf(read), PathOf(location));
  EXPECT_EQ(read.key, location.key);
  EXPECT_EQ(read.crc, location.crc);
  EXPECT_EQ(tree.root->GetCellFromHierarchy(read).Get(), &tree.first->Inner());

  // A well-formed rest: no steps, key 1, checksum 2. With it in place, the first three rows can be
  // refused only for their gate key.
  const Bytes tail = Put().U32(0).U64(1).U64(2).bytes;
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"unregistered gate key class", Put().U64(CellClassKey("NoSuchKey")).Raw(tail).bytes},
      {"a class that is no gate key", Put().U64(IntCell::kShortKey).U32(0).Raw(tail).bytes},
      {"the abstract gate key", Put().U64(GateKey::kShortKey).Raw(tail).bytes},
      {"negative path count", Put().U64(NamedGateKey::kShortKey).Str(L"d").U32(0xFFFFFFFF).U64(1).U64(2).bytes},
      {"path count beyond the data", Put().U64(NamedGateKey::kShortKey).Str(L"d").U32(100).U64(1).U64(2).bytes},
  };
  for (const Case& c : cases) {
    MemBlock bad;
    Fill(bad, c.data);
    MemBlockReader r(bad);
    // The target starts as a full copy, so a reader that stored values before it had checked them
    // all would show up as a changed path or key.
    CellLocation target(location);
    EXPECT_FALSE(target.ImportData(r)) << c.what;
    EXPECT_EQ(PathOf(target), PathOf(location)) << c.what;
    EXPECT_EQ(target.key, location.key) << c.what;
  }
  // The cuts run from no bytes at all to all but the last one. Even when the gate key itself was
  // read completely, it must not stay in the target.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    MemBlock part;
    Fill(part, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    MemBlockReader r(part);
    CellLocation target;
    EXPECT_FALSE(target.ImportData(r)) << cut;
    EXPECT_FALSE(target.gateKey) << cut;
  }
  CellLocation empty;
  MemBlock out;
  MemBlockWriter w(out);
  // Without a gate key the record could not say which hierarchy it belongs to, so writing it is
  // refused.
  EXPECT_FALSE(empty.ExportData(w));
}

}  // namespace
