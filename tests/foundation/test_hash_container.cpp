/*
 * Checks an open-addressed hash table that owns heap-allocated pairs, by driving insertion,
 * lookup, resizing and destruction and then reading its raw slots and entry count. Pairs go in
 * through Move and are found again with FindP, which gives the pair, or FindInternal, which gives
 * its slot. The fixture zeroes a live-instance counter before a test and expects zero after it, so
 * ownership is checked beside the results. A table must be sized with ResizeAndRehash before
 * insertion, because an unsized one takes no pairs. The last test uses owned polymorphic keys,
 * hashed through a traits specialisation.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/HashContainer.h"

#include <gtest/gtest.h>

#include <memory>

#include <vector>

namespace {

// A value that counts live instances, so that deleted pairs can be seen.
struct Tracked {
  static inline int live = 0;
  int id = 0;
  explicit Tracked(int i) : id(i) { ++live; }
  Tracked(const Tracked& o) : id(o.id) { ++live; }
  ~Tracked() { --live; }
};

using Table = HashContainer<HashKeySimple, Tracked, 75>;

Table::PairType* NewPair(u64 key, int id = 0) { return new Table::PairType{HashKeySimple(key), Tracked(id)}; }

// Ids count from 0 while keys count from the first key, so a test can work out an id as key minus
// first key. ASSERT_TRUE in a helper returns from the helper only; the calling test goes on.
void InsertKeys(Table& t, u64 from, s32 n) {
  for (s32 i = 0; i < n; ++i) ASSERT_TRUE(t.Move(NewPair(from + static_cast<u64>(i), static_cast<int>(i)), 1));
}

// Counts filled slots straight from the array, independently of entries, so that the two can be
// checked against each other.
s32 OccupiedSlots(const Table& t) {
  s32 n = 0;
  for (s32 i = 0; i < t.table.count; ++i) n += t.table.items[i] != nullptr;
  return n;
}

class HashContainerTest : public ::testing::Test {
protected:
  void SetUp() override { Tracked::live = 0; }
  // Runs after the tables of the test body are destroyed: a positive count is a leak, a negative
  // one a double deletion.
  void TearDown() override { EXPECT_EQ(Tracked::live, 0) << "pairs leaked or deleted twice"; }
};

TEST_F(HashContainerTest, PresizedTableRebuildsOnItsFortyNinthPair) {
  Table t;
  t.ResizeAndRehash(64);
  InsertKeys(t, 1000, 48);
  EXPECT_EQ(t.table.count, 64);
  EXPECT_EQ(t.entries, 48);

  // 48 pairs are exactly 75 percent of 64 slots and still fit; this one goes over the limit, so
  // the table doubles.
  ASSERT_TRUE(t.Move(NewPair(5000, 48)));
  EXPECT_EQ(t.table.count, 128);
  EXPECT_EQ(t.entries, 49);
  EXPECT_EQ(OccupiedSlots(t), 49);
  for (u64 k = 1000; k < 1048; ++k) {
    const Table::PairType* p = t.FindP(HashKeySimple(k));
    ASSERT_NE(p, nullptr) << k;
    EXPECT_EQ(p->second.id, static_cast<int>(k - 1000));
    EXPECT_EQ(t.table.items[t.FindInternal(HashKeySimple(k))], p);
  }
  EXPECT_NE(t.FindP(HashKeySimple(5000)), nullptr);
}

TEST_F(HashContainerTest, GrowthTestUsesTruncatingPercentages) {
  struct Case {
    s32 presize, inserts, size;
  };
  // A table doubles when the new pair would take it over 75 percent. With 10 slots, 7 pairs are 70
  // percent and fit, while an eighth makes 80 and gives 20 slots. With 1 slot the first pair is
  // already 100 percent, giving 2, and the second would fill those, giving 4.
  const Case cases[] = {
      {64, 48, 64}, {64, 49, 128}, {10, 7, 10}, {10, 8, 20}, {1, 1, 2}, {1, 2, 4},
      {3, 2, 3},    {3, 3, 6},     {4, 3, 4},   {4, 4, 8},   {2, 3, 4}, {2, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.presize << ", " << c.inserts << " pairs");
    Table t;
    t.ResizeAndRehash(c.presize);
    InsertKeys(t, 1, c.inserts);
    EXPECT_EQ(t.table.count, c.size);
    EXPECT_EQ(t.entries, c.inserts);
  }
}

TEST_F(HashContainerTest, LargeBatchDoublesMoreThanOnce) {
  struct Case {
    s32 presize, batch, size;
  };
  // The second argument of Move announces how many pairs to make room for at once: 96 is 75
  // percent of 128, but 97 needs 256. From 8 slots, 1000 pairs pass 1024, whose limit is 768, and
  // end at 2048.
  const Case cases[] = {{64, 48, 64}, {64, 96, 128}, {64, 97, 256}, {64, 100, 256}, {8, 1000, 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.presize << ", batch " << c.batch);
    Table t;
    t.ResizeAndRehash(c.presize);
    ASSERT_TRUE(t.Move(NewPair(1), c.batch));
    EXPECT_EQ(t.table.count, c.size);
  }
}

TEST_F(HashContainerTest, EqualKeyReplacesAndDeletesOldPair) {
  Table t;
  t.ResizeAndRehash(16);
  ASSERT_TRUE(t.Move(NewPair(42, 1)));
  ASSERT_TRUE(t.Move(NewPair(7, 2)));
  EXPECT_EQ(Tracked::live, 2);

  ASSERT_TRUE(t.Move(NewPair(42, 3)));
  EXPECT_EQ(t.entries, 2);
  EXPECT_EQ(Tracked::live, 2);  // the old pair is gone
  EXPECT_EQ(t.FindP(HashKeySimple(42))->second.id, 3);
  EXPECT_EQ(OccupiedSlots(t), 2);

  Table::PairType* stored = t.FindP(HashKeySimple(7));
  ASSERT_TRUE(t.Move(stored));  // the very pair again: kept, not deleted
  EXPECT_EQ(t.FindP(HashKeySimple(7)), stored);
  EXPECT_EQ(t.entries, 2);
  EXPECT_EQ(Tracked::live, 2);
}

TEST_F(HashContainerTest, CollidingKeysTakeConsecutiveSlotsAndWrap) {
  Table t;
  t.ResizeAndRehash(8);
  struct Case {
    u64 key;
    s32 slot;
  };
  const Case cases[] = {
      {3, 3}, {11, 4}, {19, 5},  // equal modulo 8
      {7, 7}, {15, 0}, {23, 1},  // from the last slot round to slot 0
  };
  // Six pairs in 8 slots are exactly 75 percent, so the table keeps its size and the expected
  // slots hold.
  for (const Case& c : cases) ASSERT_TRUE(t.Move(NewPair(c.key)));
  EXPECT_EQ(t.table.count, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(t.FindInternal(HashKeySimple(c.key)), c.slot);
  }
  EXPECT_EQ(t.FindInternal(HashKeySimple(31)), -1);  // probes 7, 0, 1, stops at empty 2
  EXPECT_EQ(t.FindInternal(HashKeySimple(27)), -1);
}

TEST_F(HashContainerTest, SlotIsUnsignedHashModuloSize) {
  struct Case {
    u64 key;
    s32 size, slot;
  };
  // 2^64-1 modulo 10 is 5 and 2^63 modulo 3 is 2; read as signed numbers, these keys would give
  // negative remainders.
  const Case cases[] = {
      {0xFFFFFFFFFFFFFFFFull, 10, 5}, {0xFFFFFFFFFFFFFFFFull, 64, 63}, {0x8000000000000000ull, 3, 2}, {0, 7, 0},
  };
  for (const Case& c : cases) {
    Table t;
    t.ResizeAndRehash(c.size);
    ASSERT_TRUE(t.Move(NewPair(c.key)));
    EXPECT_EQ(t.FindInternal(HashKeySimple(c.key)), c.slot);
    EXPECT_NE(t.table.items[c.slot], nullptr);
  }
}

TEST_F(HashContainerTest, AbsentKeys) {
  Table unsized;
  EXPECT_EQ(unsized.FindInternal(HashKeySimple(1)), -1);
  EXPECT_EQ(unsized.FindP(HashKeySimple(1)), nullptr);

  Table empty;
  empty.ResizeAndRehash(64);
  EXPECT_EQ(empty.FindP(HashKeySimple(1)), nullptr);
  EXPECT_EQ(empty.FindP(u64{0}), nullptr);

  Table some;
  some.ResizeAndRehash(64);
  // Keys 0 to 39 fill slots 0 to 39, so the search for 64 starts at slot 0 and passes all 40 pairs
  // before it meets an empty slot.
  InsertKeys(some, 0, 40);
  EXPECT_EQ(some.FindP(HashKeySimple(64)), nullptr);  // collides with key 0
  EXPECT_NE(some.FindP(u64{39}), nullptr);
  const Table& view = some;
  EXPECT_EQ(view.FindP(u64{39}), some.FindP(u64{39}));

  EXPECT_FALSE(some.Move(nullptr));
  EXPECT_EQ(some.entries, 40);
}

TEST_F(HashContainerTest, UnsizedTableRefusesInsertion) {
  Table t;
  // A refused pair stays with the caller, so unique_ptr deletes it; had the table kept it too, it
  // would be deleted twice.
  std::unique_ptr<Table::PairType> pair(NewPair(9));
  EXPECT_FALSE(t.Move(pair.get(), 1));
  EXPECT_FALSE(t.Move(pair.get(), 1000));
  EXPECT_EQ(t.table.count, 0);
  EXPECT_EQ(t.entries, 0);
  EXPECT_EQ(t.FindP(u64{9}), nullptr);
}

TEST_F(HashContainerTest, RehashKeepsEveryPair) {
  struct Case {
    s32 from, to, pairs, size;
  };
  // Going from 64 slots to 4 with 30 pairs doubles through 8, 16 and 32, whose limit is 24, and
  // settles at 64.
  const Case cases[] = {
      {8, 32, 5, 32},
      {64, 64, 30, 64},
      {64, 4, 30, 64},  // smaller than the pairs: reinsertion grows it again
      {16, 0, 6, 16},   // no slots: the table keeps its pairs and its slots
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    Table t;
    t.ResizeAndRehash(c.from);
    InsertKeys(t, 100, c.pairs);
    t.ResizeAndRehash(c.to);
    EXPECT_EQ(t.table.count, c.size);
    EXPECT_EQ(t.entries, c.pairs);
    EXPECT_EQ(OccupiedSlots(t), c.pairs);
    for (s32 i = 0; i < c.pairs; ++i) ASSERT_NE(t.FindP(u64{100} + static_cast<u64>(i)), nullptr);
  }
}

TEST_F(HashContainerTest, DestroyingTableDeletesEveryPair) {
  {
    Table t;
    t.ResizeAndRehash(64);
    InsertKeys(t, 0, 100);
    EXPECT_EQ(Tracked::live, 100);
  }
  EXPECT_EQ(Tracked::live, 0);
}

// A key class with a payload, held by an owning holder: its hash and equality come from a
// specialisation of HashKeyTraits, and lookups take the key itself.
struct NamedKey {
  static inline int live = 0;
  u64 kind = 0;
  int payload = 0;
  NamedKey(u64 k, int p) : kind(k), payload(p) { ++live; }
  virtual ~NamedKey() { --live; }
  // Hash and equality use the same two fields, so equal keys give equal hashes, as the table
  // needs.
  virtual u64 KeyShort() const { return kind ^ static_cast<u64>(payload); }
  bool operator==(const NamedKey& o) const { return kind == o.kind && payload == o.payload; }
};

}  // namespace

// Must stand in the namespace of the primary template and before the first table with this key
// type, hence the break in the unnamed namespace. The NamedKey overloads let a lookup pass a bare
// key without building an owning holder.
template <>
struct HashKeyTraits<SObject<const NamedKey>> {
  static u64 Hash(const SObject<const NamedKey>& k) { return k.object->KeyShort(); }
  static u64 Hash(const NamedKey& k) { return k.KeyShort(); }
  static bool Equal(const SObject<const NamedKey>& stored, const SObject<const NamedKey>& probe) {
    return *stored.object == *probe.object;
  }
  static bool Equal(const SObject<const NamedKey>& stored, const NamedKey& probe) { return *stored.object == probe; }
};

namespace {

TEST_F(HashContainerTest, OwnedKeysThroughTraits) {
  NamedKey::live = 0;
  using KeyTable = HashContainer<SObject<const NamedKey>, SObject<Tracked>, 75>;
  auto pair = [](u64 kind, int payload, int id) {
    return new KeyTable::PairType{SObject<const NamedKey>(new NamedKey(kind, payload)), SObject<Tracked>(new Tracked(id))};
  };
  {
    KeyTable t;
    t.ResizeAndRehash(64);
    ASSERT_TRUE(t.Move(pair(0x10, 1, 1)));
    ASSERT_TRUE(t.Move(pair(0x10, 2, 2)));
    ASSERT_TRUE(t.Move(pair(0x20, 1, 3)));
    EXPECT_EQ(t.entries, 3);

    const NamedKey probe(0x10, 2);
    const KeyTable::PairType* p = t.FindP(probe);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->second.object->id, 2);
    EXPECT_EQ(t.FindP(NamedKey(0x30, 0)), nullptr);

    ASSERT_TRUE(t.Move(pair(0x10, 2, 4)));  // replaces key and value together
    EXPECT_EQ(t.entries, 3);
    EXPECT_EQ(NamedKey::live, 4);  // three stored, plus the probe
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(t.FindP(probe)->second.object->id, 4);
  }
  EXPECT_EQ(NamedKey::live, 0);
  EXPECT_EQ(Tracked::live, 0);
}

}  // namespace
