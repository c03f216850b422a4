/*
 * Pins down how DynamicArray grows, edits, searches and owns its buffer, both through its methods
 * and through free functions that work on its bare fields. Most append helpers take data, count
 * and capacity apart, change the two numbers by reference and return the buffer, so the caller has
 * to store the result back into data. Tests build input with Make and compare contents through
 * Items; capacity is checked apart, since it alone tells growth by a step from exact growth. A
 * capacity of 0 beside a non-null buffer marks borrowed memory.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Adds the values one by one, so the capacity is the one Add's own growth leaves; the bulk append
// test counts on 2 for two values.
DynamicArray<int> Make(std::initializer_list<int> values) {
  DynamicArray<int> a;
  for (int v : values) a.Add(v);
  return a;
}

// Copies count elements, so spare capacity does not show in a comparison.
std::vector<int> Items(const DynamicArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

TEST(DynamicArray, AddItemGrowsByStep) {
  struct Case {
    s32 step, appends, capacity;
  };
  // A full buffer grows by one whole step: with step 16 the 17th append takes the capacity from 16
  // to 32. Step 0 still has to make room, so two appends give 2.
  const Case cases[] = {
      {16, 1, 16}, {16, 16, 16}, {16, 17, 32}, {1, 3, 3}, {64, 65, 128}, {0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << ", " << c.appends << " appends");
    DynamicArray<int> a;
    for (int i = 0; i < c.appends; ++i) a.data = AddItemRefToArray(a.data, a.count, a.capacity, i * 3, c.step);
    EXPECT_EQ(a.count, c.appends);
    EXPECT_EQ(a.capacity, c.capacity);
    for (int i = 0; i < c.appends; ++i) ASSERT_EQ(a[i], i * 3);
  }
}

TEST(DynamicArray, BulkAppendsGrowExactly) {
  DynamicArray<int> a = Make({1, 2});
  a.data = AddArrayItemToArray(a.data, a.count, a.capacity, 9, 3);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 9, 9, 9}));
  EXPECT_EQ(a.capacity, 5);  // capacity 2 + 3

  const int src[] = {4, 5, 6, 7};
  // The array is full at 5, so four more elements need a capacity of 9.
  a.data = AddArrayToArray(a.data, a.count, a.capacity, src, 4, 64);
  EXPECT_EQ(a.count, 9);
  EXPECT_EQ(a.capacity, 9);  // exact; the step is not used
  // A length of 0 and a negative repeat count must both leave the count at 9.
  a.data = AddArrayToArray(a.data, a.count, a.capacity, src, 0, 64);
  a.data = AddArrayItemToArray(a.data, a.count, a.capacity, 1, -2);
  EXPECT_EQ(a.count, 9);

  DynamicArray<int> b = Make({8});
  // This overload takes the arrays whole and updates b itself, so no pointer is stored back; 1 + 9
  // elements fill the capacity of 10.
  AddArrayToArray(b, a);
  EXPECT_EQ(Items(b), (std::vector<int>{8, 1, 2, 9, 9, 9, 4, 5, 6, 7}));
  EXPECT_EQ(b.capacity, 10);
  AddArrayToArray(b, DynamicArray<int>());
  EXPECT_EQ(b.count, 10);
}

TEST(DynamicArray, AppendsFromTheArrayItself) {
  DynamicArray<int> a = Make({1, 2, 3});
  // Source and target share one count, so the length to copy must be fixed before the count rises.
  AddArrayToArray(a, a);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 1, 2, 3}));

  // The source pointer lies inside the full buffer that has to grow, so the old elements must stay
  // readable until they are copied.
  a.data = AddArrayToArray(a.data, a.count, a.capacity, a.data + 1, 2, 1);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 1, 2, 3, 2, 3}));

  a.Add(a[0]);  // the buffer moves while the element is read
  EXPECT_EQ(a[a.count - 1], 1);
  // The argument refers to an element that the insertion shifts. Read too late, a[2] would hold 2,
  // the old a[1], in place of 3.
  a.Include(a[2], 0);
  EXPECT_EQ(a[0], 3);
  EXPECT_EQ(a[3], 3);
}

TEST(DynamicArray, IncludeItem) {
  struct Case {
    s32 index;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {0, {9, 1, 2, 3}},
      {1, {1, 9, 2, 3}},
      {3, {1, 2, 3, 9}},  // index == count appends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Without spare room the insertion has to grow the buffer, with 4 free slots it shifts in
    // place; both paths must give the same order.
    for (s32 spare : {0, 4}) {
      DynamicArray<int> a = Make({1, 2, 3});
      a.ReAllocMem(a.count + spare);
      const s32 cap = a.capacity;
      a.Include(9, c.index);
      EXPECT_EQ(Items(a), c.expected);
      EXPECT_EQ(a.capacity, spare ? cap : cap + 1);
    }
  }
}

TEST(DynamicArray, DeleteInterval) {
  struct Case {
    s32 first, last;
    std::vector<int> expected;
  };
  // Both ends are inclusive. When first is above last, the interval runs from first to the end and
  // on from 0 to last: 3..0 of five elements removes indices 3, 4 and 0.
  const Case cases[] = {
      {1, 2, {0, 3, 4}}, {0, 0, {1, 2, 3, 4}}, {4, 4, {0, 1, 2, 3}}, {2, 4, {0, 1}},
      {3, 10, {0, 1, 2}},  // the tail is cut
      {0, 4, {}},
      {2, 1, {}},       // wraps: everything goes
      {3, 0, {1, 2}},   // wraps: only the elements between stay
      {4, 1, {2, 3}},   {1, 0, {}}, {4, 0, {1, 2, 3}},
      {7, 1, {2, 3, 4}},  // clamped: nothing after the end, the head up to 1 goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    DynamicArray<int> a = Make({0, 1, 2, 3, 4});
    const s32 cap = a.capacity;
    a.DeleteInterval(c.first, c.last);
    EXPECT_EQ(Items(a), c.expected);
    EXPECT_EQ(a.capacity, cap);
  }
}

TEST(DynamicArray, FindAndReverse) {
  DynamicArray<int> a = Make({5, 7, 5, 9});
  EXPECT_EQ(ArrayFind(a, 5), 0);
  // The third argument is the index where the search starts, and that index is itself examined:
  // from 1 the next 5 is at 2.
  EXPECT_EQ(ArrayFind(a, 5, 1), 2);
  EXPECT_EQ(ArrayFind(a, 9, 3), 3);
  EXPECT_EQ(ArrayFind(a, 4), -1);
  EXPECT_EQ(ArrayFind(a, 7, 2), -1);
  EXPECT_EQ(ArrayFind(DynamicArray<int>(), 1), -1);

  struct Case {
    std::initializer_list<int> in;
    s32 n;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{}, 0, {}}, {{1}, 1, {1}}, {{1, 2, 3, 4}, 4, {4, 3, 2, 1}}, {{1, 2, 3, 4, 5}, 5, {5, 4, 3, 2, 1}},
      {{1, 2, 3, 4, 5}, 3, {3, 2, 1, 4, 5}},
  };
  for (const Case& c : cases) {
    DynamicArray<int> r = Make(c.in);
    // Takes a bare pointer and a length, so a prefix can be turned alone: a length of 3 out of 5
    // leaves the last two in place.
    ReverseArray(r.data, c.n);
    EXPECT_EQ(Items(r), c.expected);
  }
}

TEST(DynamicArray, EqualityIsOrderedAndNaNNeverEqual) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> a, b;
    bool equal;
  };
  const Case cases[] = {
      {{}, {}, true},
      {{1, 2}, {1, 2}, true},
      {{1, 2}, {2, 1}, false},
      {{1, 2}, {1, 2, 3}, false},
      {{nan}, {nan}, false},
      {{0.0f}, {-0.0f}, true},
  };
  for (const Case& c : cases) {
    DynamicArray<float> a, b;
    for (float f : c.a) a.Add(f);
    for (float f : c.b) b.Add(f);
    // Elements compare by value. A bytewise comparison would get both the NaN and the signed zero
    // case the other way round.
    EXPECT_EQ(IsEqualArrayFwd(a, b), c.equal);
  }
}

TEST(DynamicArray, ReAllocSetsCountAndGrowsExactly) {
  DynamicArray<int> a;
  a.ReAllocMem(0);
  EXPECT_EQ(a.data, nullptr);
  a.ReAlloc(5);
  EXPECT_EQ(a.count, 5);
  EXPECT_EQ(a.capacity, 5);
  a.ReAllocMem(3);  // never shrinks
  EXPECT_EQ(a.capacity, 5);
  int* buffer = a.data;
  a.ReAlloc(0);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.data, buffer);  // the buffer is kept
  a.ReAlloc(2);
  EXPECT_EQ(a.capacity, 5);
  // ReAllocMem changes the capacity alone; the count of 2 set by ReAlloc stays.
  a.ReAllocMem(8);
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.capacity, 8);
}

TEST(DynamicArray, BorrowedBufferIsCopiedOnGrowthAndNeverFreed) {
  int borrowed[3] = {1, 2, 3};
  {
    DynamicArray<int> a;
    a.data = borrowed;
    a.count = 3;
    // Capacity 0 leaves no room, so Add moves to a buffer of 4. The old one is a stack array and
    // must not be freed.
    a.Add(4);
    EXPECT_NE(a.data, borrowed);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(a.capacity, 4);
  }
  {
    DynamicArray<int> b;
    b.data = borrowed;
    b.count = 3;
    b.ReAlloc(2);  // capacity 0: a fresh buffer of exactly 2
    EXPECT_NE(b.data, borrowed);
    EXPECT_EQ(Items(b), (std::vector<int>{1, 2}));
    EXPECT_EQ(b.capacity, 2);
  }
  {
    DynamicArray<int> c;  // capacity 0: the destructor leaves the buffer alone
    c.data = borrowed;
    c.count = 3;
    // No elements means no buffer is needed, so the borrowed pointer stays until the destructor
    // runs.
    c.ReAlloc(0);
    EXPECT_EQ(c.data, borrowed);
  }
  EXPECT_EQ(borrowed[2], 3);
}

TEST(DynamicArray, CopiesAreIndependent) {
  DynamicArray<int> a = Make({1, 2, 3});
  DynamicArray<int> b(a);
  b[0] = 7;
  EXPECT_EQ(a[0], 1);
  DynamicArray<int> c = Make({9, 9, 9, 9, 9});
  // The target is longer than the source, so its count has to drop from 5 to 3.
  c = a;
  EXPECT_EQ(Items(c), Items(a));
  // The move takes the buffer and leaves null behind, so it has one owner.
  DynamicArray<int> d(std::move(c));
  EXPECT_EQ(c.data, nullptr);
  EXPECT_EQ(Items(d), Items(a));
}

TEST(DynamicArray, IsNeverSelfMastered) {
  DynamicArray<int> a;
  EXPECT_FALSE(a.IsThisSM());
  EXPECT_EQ(a.ThisSMC(), nullptr);
  EXPECT_EQ(a.ThisSLC(), nullptr);
  EXPECT_EQ(a.ThisSM(), nullptr);
  EXPECT_EQ(a.ThisSL(), nullptr);
}

// Declares no comparison operator, yet the search orders it by pos.
struct Stop {
  float pos;
  u32 color;
};

TEST(DynamicArray, FindBinTreeSpan) {
  DynamicArray<Stop> stops;
  for (float p : {0.0f, 0.5f, 1.0f}) stops.Add({p, 0});
  struct Case {
    float pos;
    s32 span;
  };
  // The span is the index of the last position not above the value: 0.2 gives 0 and 7 gives 2. A
  // value before the first position, or a NaN, gives -1.
  const Case cases[] = {
      {-0.1f, -1}, {0.0f, 0}, {0.2f, 0}, {0.5f, 1}, {0.99f, 1}, {1.0f, 2}, {7.0f, 2},
      {std::numeric_limits<float>::quiet_NaN(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    EXPECT_EQ(stops.FindBinTreeSpan({c.pos, 0}), c.span);
  }

  EXPECT_EQ(DynamicArray<Stop>().FindBinTreeSpan({0.0f, 0}), -1);
  DynamicArray<float> one;
  one.Add(2.0f);
  EXPECT_EQ(one.FindBinTreeSpan(1.0f), -1);
  EXPECT_EQ(one.FindBinTreeSpan(2.0f), 0);

  DynamicArray<float> many;  // bisection over a longer array, with a repeated position
  // Index 51 repeats 50, so 50.5 and 51.5 must both give span 51, the later of the equal pair.
  for (int i = 0; i < 100; ++i) many.Add(i == 51 ? 50.0f : static_cast<float>(i));
  // Ends at 98.5, whose span is 98, so span + 1 stays inside the array.
  for (int i = 0; i < 99; ++i) {
    const s32 span = many.FindBinTreeSpan(i + 0.5f);
    ASSERT_LE(many[span], i + 0.5f);
    ASSERT_LT(i + 0.5f, many[span + 1]);
  }

  DynamicArray<float> broken;  // a NaN inside the array must not hang the search
  for (float f : {0.0f, std::nanf(""), 2.0f, 3.0f}) broken.Add(f);
  // A NaN breaks the sorted order, so no exact span is asked for, just an end to the search and an
  // index that has a successor.
  const s32 span = broken.FindBinTreeSpan(1.0f);
  EXPECT_GE(span, 0);
  EXPECT_LT(span, 3);
}

}  // namespace
