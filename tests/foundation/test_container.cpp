/*
 * Checks the container of owned pointers: growth, insertion, deletion, copying and the transfer of
 * elements between containers. Container methods are tested side by side with free functions that
 * work directly on the pointer array, its count and its capacity. Elements are counted in static
 * members as they are made and destroyed, and the fixture compares the count with zero after each
 * test, so ownership errors show up even where the values look right. Helper functions fill a
 * container and read it back as plain numbers, with null slots included.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An owned element that counts live instances.
struct Item {
  static inline int live = 0;
  int value = 0;

  Item() { ++live; }
  explicit Item(int v) : value(v) { ++live; }
  // Written by hand because a generated copy constructor would not count, and the destructor would
  // then take live below zero.
  Item(const Item& o) : value(o.value) { ++live; }
  virtual ~Item() { --live; }
  bool operator==(const Item& o) const { return value == o.value; }
};

// Reached only through Item's virtual destructor.
struct DerivedItem : Item {
  // A separate counter that hides the one in Item; a DerivedItem raises both. It returns to zero
  // only if deleting through an Item pointer reaches this destructor.
  static inline int live = 0;
  explicit DerivedItem(int v) : Item(v) { ++live; }
  ~DerivedItem() override { --live; }
};

// An element that copies itself through its own Clone.
struct Record {
  static inline int clones = 0;
  int value = 0;
  explicit Record(int v) : value(v) {}
  // The counter shows whether copying a container went through Clone or through the copy
  // constructor.
  Record* Clone() const {
    ++clones;
    return new Record(value);
  }
};

// A self-mastered object for the watching-reference containers.
struct Watched {
  // The master gets the address of its own object and is destroyed with it. That is how an SSlave
  // to a deleted Watched becomes a dead reference.
  SMaster<Watched> master{this};
  virtual ~Watched() = default;
  virtual bool IsThisSM() const { return true; }
  virtual const SRef<Watched>* ThisSLC() const { return &master; }
  virtual SRef<Watched>* ThisSL() { return &master; }
};

void Fill(Container<Item>& c, std::initializer_list<int> values) {
  for (int v : values) c.Move(new Item(v));
}

// Values in order; -1 stands for a null slot.
std::vector<int> Values(const Container<Item>& c) {
  std::vector<int> out;
  for (Item* i : c) out.push_back(i ? i->value : -1);
  return out;
}

class ContainerTest : public ::testing::Test {
protected:
  void SetUp() override { Item::live = DerivedItem::live = 0; }
  // Runs after the locals of the test are gone, so the containers have already deleted their
  // elements. A value above zero means a leak, one below zero a double deletion.
  void TearDown() override { EXPECT_EQ(Item::live, 0) << "elements leaked or deleted twice"; }
};

TEST_F(ContainerTest, AppendGrowsByStep) {
  struct Case {
    s32 step, appends, capacity;
  };
  // A full array grows by the step, so the 17th append with step 16 gives 32. Step 0 still has to
  // make room, and two appends end at capacity 2.
  const Case cases[] = {{16, 16, 16}, {16, 17, 32}, {1, 3, 3}, {64, 1, 64}, {0, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << ", " << c.appends << " appends");
    Container<Item> cont;
    // The result has to be stored back, because growing can move the pointer array; count and
    // capacity are updated through the arguments.
    for (int i = 0; i < c.appends; ++i) cont.items = MoveItemToCont(cont.items, cont.count, cont.capacity, new Item(i), c.step);
    EXPECT_EQ(cont.count, c.appends);
    EXPECT_EQ(cont.capacity, c.capacity);
    EXPECT_EQ(cont[c.appends - 1]->value, c.appends - 1);
  }
}

TEST_F(ContainerTest, IncludeAtIndex) {
  struct Case {
    s32 index;
    std::vector<int> expected;
  };
  // Index 3 equals the count and means appending; a smaller index moves the later elements up by
  // one.
  const Case cases[] = {{0, {9, 1, 2, 3}}, {2, {1, 2, 9, 3}}, {3, {1, 2, 3, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Container<Item> cont;
    for (int v : {1, 2, 3}) cont.Move(new Item(v), 3);  // full: capacity 3
    cont.items = IncludeItemToCont(cont.items, cont.count, cont.capacity, new Item(9), c.index, 4);
    EXPECT_EQ(Values(cont), c.expected);
    EXPECT_EQ(cont.capacity, 7);  // capacity + step
    cont.Include(new Item(8), 0, 4);  // room left: no growth
    EXPECT_EQ(cont.capacity, 7);
    EXPECT_EQ(cont[0]->value, 8);
  }
}

TEST_F(ContainerTest, DeletingAndReplacingDeleteTheElement) {
  Container<Item> c;
  Fill(c, {0, 1, 2, 3, 4});

  DeleteItemInCont(c.items, c.count, 1);
  EXPECT_EQ(Values(c), (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(Item::live, 4);

  c.DeleteFast(0);  // the last element takes the slot
  EXPECT_EQ(Values(c), (std::vector<int>{4, 2, 3}));
  EXPECT_EQ(Item::live, 3);

  // The new element raises live by one and deleting the old one lowers it again, so the count
  // stays at 3.
  ReplaceInCont(c.items, c.count, new Item(7), 1);
  EXPECT_EQ(Values(c), (std::vector<int>{4, 7, 3}));
  EXPECT_EQ(Item::live, 3);
  // Deleting the old element first would leave the slot with a dangling pointer, so this case has
  // to be recognised.
  c.Replace(c[1], 1);  // replacing an element by itself keeps it
  EXPECT_EQ(c[1]->value, 7);

  c.Replace(nullptr, 2);
  c.DeleteFast(2);  // a null slot
  EXPECT_EQ(Values(c), (std::vector<int>{4, 7}));

  Item* taken = c.Take(0);  // given up, not deleted
  EXPECT_EQ(Values(c), (std::vector<int>{7}));
  // One element is left in the container and the other now belongs to the caller, who has to
  // delete it.
  EXPECT_EQ(Item::live, 2);
  delete taken;
}

TEST_F(ContainerTest, DeleteInterval) {
  struct Case {
    s32 first, last;
    std::vector<int> expected;
  };
  // Both ends are included, and a last index beyond the end is cut to it. If first is greater than
  // last, the interval wraps around: 3..0 deletes 3, 4 and 0 and leaves 1 and 2, while 2..1
  // deletes everything.
  const Case cases[] = {
      {1, 2, {0, 3, 4}}, {0, 4, {}},  // the whole container
      {2, 4, {0, 1}},    {3, 9, {0, 1, 2}}, {0, 0, {1, 2, 3, 4}},
      {2, 1, {}},        {3, 0, {1, 2}},    {4, 2, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    Container<Item> cont;
    Fill(cont, {0, 1, 2, 3, 4});
    DeleteContInterval(cont.items, cont.count, c.first, c.last);
    EXPECT_EQ(Values(cont), c.expected);
    EXPECT_EQ(Item::live, static_cast<int>(c.expected.size()));
  }
}

TEST_F(ContainerTest, ResetAndDestructorDeleteThroughVirtualDestructor) {
  {
    Container<Item> c;
    c.Move(new DerivedItem(1));
    c.Move(nullptr);
    c.Move(new Item(2));
    Item** array = c.items;
    // Deletes the elements, passing over the null slot, but keeps the memory for reuse.
    c.Reset();
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(c.items, array);  // the pointer array stays
    EXPECT_EQ(c.capacity, 16);
    EXPECT_EQ(DerivedItem::live, 0);

    // Left in place on purpose, so that the destructor of the container has something to delete at
    // the end of the block.
    c.Move(new DerivedItem(3));
  }
  EXPECT_EQ(DerivedItem::live, 0);
}

TEST_F(ContainerTest, ReAllocMakesAndDeletesElements) {
  Container<Item> c;
  Fill(c, {5});
  // Sets the count, not just the room: two default elements with value 0 are added. Going down to
  // 1 deletes the surplus again.
  c.ReAlloc(3);
  EXPECT_EQ(Values(c), (std::vector<int>{5, 0, 0}));
  EXPECT_EQ(c.capacity, 16);
  c.ReAlloc(1);
  EXPECT_EQ(Values(c), (std::vector<int>{5}));
  EXPECT_EQ(Item::live, 1);

  Container<Item> exact;
  exact.ReAlloc(4);
  EXPECT_EQ(exact.capacity, 4);
  // Asking for less than the present capacity does not shrink the array.
  exact.ReAllocMem(2);
  EXPECT_EQ(exact.capacity, 4);
}

TEST_F(ContainerTest, CopyMakesIndependentElements) {
  Container<Item> src;
  src.Move(nullptr);
  src.Move(new Item(4));
  Container<Item> dst;
  dst.Move(new Item(1), 1);
  // Appends copies behind the existing elements, and a null slot is copied as a null slot.
  CopyContToCont(dst, src);
  EXPECT_EQ(Values(dst), (std::vector<int>{1, -1, 4}));
  EXPECT_EQ(dst.capacity, 3);  // exactly count + n
  ASSERT_NE(dst[2], src[1]);
  dst[2]->value = 6;
  EXPECT_EQ(src[1]->value, 4);

  // The count must be taken before copying starts, or the loop would chase its own growing end;
  // here 3 + 3 gives 6.
  CopyContToCont(dst, dst);  // the source moves with the growth
  EXPECT_EQ(Values(dst), (std::vector<int>{1, -1, 6, 1, -1, 6}));
  EXPECT_EQ(dst.capacity, 6);

  // Reset here because the fixture only resets the Item counters.
  Record::clones = 0;
  Container<Record> records;
  records.Move(new Record(3));
  Container<Record> copies;
  CopyContToCont(copies, records);
  EXPECT_EQ(Record::clones, 1);
  EXPECT_EQ(copies[0]->value, 3);
}

TEST_F(ContainerTest, MoveAndIncludeTransferOwnership) {
  struct Case {
    const char* name;
    s32 index;  // -1: MoveCont
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"move to the end", -1, {1, 2, 7, 8}},
      {"include at the front", 0, {7, 8, 1, 2}},
      {"include in the middle", 1, {1, 7, 8, 2}},
      {"include at the end", 2, {1, 2, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Container<Item> dst, src;
    // Step 1 leaves dst full at capacity 2, so the exact reservation of 2 + 2 = 4 can be seen.
    for (int v : {1, 2}) dst.Move(new Item(v), 1);
    Fill(src, {7, 8});
    if (c.index < 0)
      MoveCont(dst, src);
    else
      IncludeCont(dst, src, c.index);
    EXPECT_EQ(Values(dst), c.expected);
    EXPECT_EQ(dst.capacity, 4);  // reserved exactly
    EXPECT_EQ(src.count, 0);
    EXPECT_EQ(Item::live, 4);
  }

  Container<Item> self;
  Fill(self, {1, 2});
  // Source and target are the same container here, and both calls have to leave it unchanged.
  MoveCont(self, self);
  IncludeCont(self, self, 1);
  EXPECT_EQ(Values(self), (std::vector<int>{1, 2}));
}

TEST_F(ContainerTest, ShrinkDropsDeadReferences) {
  struct Case {
    const char* name;
    std::vector<char> refs;  // 'l' live, 'd' dead, 'n' null entry
    std::vector<char> kept;
    bool removed;
  };
  const Case cases[] = {
      {"one live, one deleted", {'l', 'd'}, {'l'}, true},
      {"only live", {'l', 'l'}, {'l', 'l'}, false},
      {"nulls and dead around live ones", {'n', 'l', 'd', 'd', 'l', 'n'}, {'l', 'l'}, true},
      {"empty", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before refs, so it is destroyed after it: the references go first, then the objects
    // they watch.
    Container<Watched> owners;
    Container<SSlave<Watched>> refs;
    std::vector<Watched*> live;
    for (char kind : c.refs) {
      if (kind == 'n') {
        refs.Move(nullptr);
        continue;
      }
      Watched* w = new Watched();
      refs.Move(new SSlave<Watched>(w));
      if (kind == 'l') {
        owners.Move(w);
        live.push_back(w);
      } else {
        // The reference already exists at this point, so it goes dead instead of being null from
        // the start.
        delete w;
      }
    }
    // Returns true if at least one entry was removed; null entries go as well as dead references.
    EXPECT_EQ(ShrinkContEmpty(refs), c.removed);
    ASSERT_EQ(refs.count, static_cast<s32>(c.kept.size()));
    for (s32 i = 0; i < refs.count; ++i) EXPECT_EQ(refs[i]->Get(), live[i]);  // order kept
  }
}

TEST_F(ContainerTest, EqualityComparesElementsInOrder) {
  struct Case {
    std::vector<int> a, b;  // -1: a null slot
    bool equal;
  };
  // Elements are compared by value and position, not by address, and a null slot equals only
  // another null slot.
  const Case cases[] = {
      {{}, {}, true},         {{1, 2}, {1, 2}, true},   {{1, 2}, {2, 1}, false},
      {{1}, {1, 1}, false},   {{-1, 2}, {-1, 2}, true}, {{-1, 2}, {1, 2}, false},
  };
  for (const Case& c : cases) {
    Container<Item> a, b;
    for (int v : c.a) a.Move(v < 0 ? nullptr : new Item(v));
    for (int v : c.b) b.Move(v < 0 ? nullptr : new Item(v));
    EXPECT_EQ(IsEqualArrayFwd(a, b), c.equal);
  }
}

}  // namespace
