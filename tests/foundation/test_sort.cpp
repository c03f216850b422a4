/*
 * Checks the sorting routines on arrays of record pointers. A Fixture owns the records and hands
 * its pointer array to the sort, so a test can compare the resulting names with std::sort and
 * confirm that the records themselves stayed put. The sort works in place, so expected names must
 * be taken before the call. Small networks are checked exhaustively, longer ranges with key shapes
 * from MakeKeys, and fixed seeds keep failures repeatable.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"

namespace {

// A record that sorts by its leading name, like a folder-scan entry.
struct Rec {
  // Holds the seven characters of "n%06d" and a terminator with room to spare.
  wchar_t name[16];
  // Index of the record at creation, which reveals a swap of record contents even between equal
  // names.
  int id;
};

// Owns the records; `items` is the pointer range under test.
struct Fixture {
  // Must not be resized once items is filled, since the pointers lead into this buffer.
  std::vector<Rec> recs;
  std::vector<Rec*> items;

  explicit Fixture(const std::vector<int>& keys) : recs(keys.size()) {
    for (size_t i = 0; i < keys.size(); ++i) {
      // Zero padding makes text order equal number order: n000009 sorts before n000010, while
      // unpadded n10 would sort before n9. This holds for keys from 0 to 999999.
      std::swprintf(recs[i].name, 16, L"n%06d", keys[i]);
      recs[i].id = static_cast<int>(i);
    }
    // The loop variable has to be a reference; a copy would leave pointers to a dead local.
    for (Rec& r : recs) items.push_back(&r);
  }
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> out;
    for (const Rec* r : items) out.push_back(r->name);
    return out;
  }
  // Every record is still in place with its own content, and each pointer appears once.
  void ExpectOnlyPointersMoved(const std::vector<int>& keys) const {
    // Sorting a copy by address puts duplicate pointers side by side for adjacent_find and leaves
    // items as the sort left it.
    std::vector<const Rec*> seen(items.begin(), items.end());
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    for (const Rec* r : items) {
      ASSERT_GE(r, recs.data());
      ASSERT_LT(r, recs.data() + recs.size());
    }
    for (size_t i = 0; i < recs.size(); ++i) {
      wchar_t want[16];
      std::swprintf(want, 16, L"n%06d", keys[i]);
      EXPECT_STREQ(recs[i].name, want);
      EXPECT_EQ(recs[i].id, static_cast<int>(i));
    }
  }
};

// Takes its argument by value, so the caller's list keeps its order.
std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Failure messages print the enumerator as a number, so shape=3 means AllEqual.
enum class Shape { Random, Sorted, Reversed, AllEqual, ManyEqual, OrganPipe, NearlySorted, Sawtooth };

// Starts from the ascending keys 0 to n-1 and reshapes them. With n = 0 the result is an empty
// vector for whichever shape is asked.
std::vector<int> MakeKeys(Shape shape, int n, std::mt19937& rng) {
  std::vector<int> k(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) k[static_cast<size_t>(i)] = i;
  switch (shape) {
    case Shape::Random:
      std::shuffle(k.begin(), k.end(), rng);
      break;
    case Shape::Sorted:
      break;
    case Shape::Reversed:
      std::reverse(k.begin(), k.end());
      break;
    case Shape::AllEqual:
      std::fill(k.begin(), k.end(), 7);
      break;
    case Shape::ManyEqual:
      for (int& v : k) v = static_cast<int>(rng() % 3);
      break;
    case Shape::OrganPipe:
      // Rises and then falls: n = 6 gives 0, 1, 2, 2, 1, 0.
      for (int i = 0; i < n; ++i) k[static_cast<size_t>(i)] = std::min(i, n - 1 - i);
      break;
    case Shape::NearlySorted:
      // Makes n / 8 + 1 random swaps, six for n = 40. The n > 1 test also keeps n = 0 away from
      // the modulo.
      for (int s = 0; s < n / 8 + 1 && n > 1; ++s) std::swap(k[rng() % n], k[rng() % n]);
      break;
    case Shape::Sawtooth:
      for (int i = 0; i < n; ++i) k[static_cast<size_t>(i)] = i % 5;
      break;
  }
  return k;
}

const Shape kShapes[] = {Shape::Random,    Shape::Sorted,    Shape::Reversed,     Shape::AllEqual,
                         Shape::ManyEqual, Shape::OrganPipe, Shape::NearlySorted, Shape::Sawtooth};

TEST(SortLeonardo, TableHoldsTheLeonardoNumbers) {
  EXPECT_EQ(SmoothSortLEONARDO[0], 1u);
  EXPECT_EQ(SmoothSortLEONARDO[1], 1u);
  // Widening to 64 bits keeps the sum from wrapping before it is compared.
  for (int k = 2; k < 46; ++k)
    EXPECT_EQ(u64{SmoothSortLEONARDO[k]}, u64{SmoothSortLEONARDO[k - 1]} + SmoothSortLEONARDO[k - 2] + 1) << k;
  EXPECT_EQ(SmoothSortLEONARDO[45], 3672623805u);
  // The next one would not fit in 32 bits.
  EXPECT_GT(u64{SmoothSortLEONARDO[45]} + SmoothSortLEONARDO[44] + 1, u64{0xFFFFFFFFu});
}

// By the 0-1 principle a network that sorts every sequence of zeros and ones sorts everything.
TEST(SortNetwork, EveryNetworkSortsAllZeroOneInputs) {
  Fixture f({0, 1});
  Rec* zero = f.items[0];
  Rec* one = f.items[1];
  for (int n = 2; n <= 15; ++n) {
    for (u32 bits = 0; bits < (1u << n); ++bits) {
      Rec* items[15];
      // Bit i selects the record for slot i. For n = 3 and bits = 5 the input is one, zero, one,
      // and the sorted result must be zero, one, one.
      for (int i = 0; i < n; ++i) items[i] = (bits >> i) & 1 ? one : zero;
      SortNetworkP(items, 0, n - 1);
      int ones = __builtin_popcount(bits);
      for (int i = 0; i < n; ++i) ASSERT_EQ(items[i], i < n - ones ? zero : one) << "n=" << n << " bits=" << bits;
    }
  }
}

TEST(SortNetwork, EveryPermutationOfDistinctNamesUpToEight) {
  for (int n = 2; n <= 8; ++n) {
    std::vector<int> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keys[static_cast<size_t>(i)] = i;
    Fixture f(keys);
    // The records lie in one array in key order, so ascending addresses are both the sorted answer
    // and the first permutation. next_permutation therefore walks through all n! orders, 40320 for
    // n = 8.
    std::vector<Rec*> perm = f.items;
    do {
      // Sorts a copy, because next_permutation needs perm as it was to find the following order.
      std::vector<Rec*> items = perm;
      SortCont(items.data(), 0, n - 1);
      ASSERT_EQ(items, f.items) << "n=" << n;
    } while (std::next_permutation(perm.begin(), perm.end()));
  }
}

TEST(SortCont, SizesZeroToFortyMatchStdSortOnEveryShape) {
  std::mt19937 rng(1234);
  for (int n = 0; n <= 40; ++n) {
    for (Shape shape : kShapes) {
      // The two shapes drawn fully from the generator get 20 rounds; the others run once per size.
      for (int round = 0; round < (shape == Shape::Random || shape == Shape::ManyEqual ? 20 : 1); ++round) {
        std::vector<int> keys = MakeKeys(shape, n, rng);
        Fixture f(keys);
        std::vector<std::wstring> want = Sorted(f.Names());
        SortCont(f.items.data(), 0, n - 1);
        // Names are compared rather than pointers, since records with equal names may end in
        // either order.
        ASSERT_EQ(f.Names(), want) << "n=" << n << " shape=" << static_cast<int>(shape);
        f.ExpectOnlyPointersMoved(keys);
      }
    }
  }
}

// Sizes around the Leonardo numbers exercise every heap shape of the build and the dismantle.
TEST(SortCont, LargeRangesMatchStdSort) {
  std::mt19937 rng(99);
  // 41, 67, 109, 287, 1219 and 5167 are themselves Leonardo numbers; 66, 68, 108, 110 and 1220 are
  // direct neighbours.
  for (int n : {41, 66, 67, 68, 108, 109, 110, 287, 1000, 1219, 1220, 5167, 20000}) {
    for (Shape shape : kShapes) {
      std::vector<int> keys = MakeKeys(shape, n, rng);
      Fixture f(keys);
      std::vector<std::wstring> want = Sorted(f.Names());
      SortCont(f.items.data(), 0, n - 1);
      ASSERT_EQ(f.Names(), want) << "n=" << n << " shape=" << static_cast<int>(shape);
      f.ExpectOnlyPointersMoved(keys);
    }
  }
}

TEST(SortCont, SortsOnlyTheGivenInterval) {
  std::mt19937 rng(5);
  struct Case {
    int size, first, last;
  };
  // Both bounds are inclusive. The last three cases hold one element, none, and a reversed
  // interval, and must leave the array untouched.
  const Case cases[] = {{30, 3, 9}, {60, 7, 50}, {60, 0, 15}, {60, 44, 59}, {40, 10, 10}, {40, 20, 19}, {40, 25, 5}};
  for (const Case& c : cases) {
    std::vector<int> keys = MakeKeys(Shape::Random, c.size, rng);
    Fixture f(keys);
    std::vector<Rec*> before = f.items;
    SortCont(f.items.data(), c.first, c.last);
    std::vector<std::wstring> names = f.Names();
    if (c.last > c.first) {
      EXPECT_TRUE(std::is_sorted(names.begin() + c.first, names.begin() + c.last + 1)) << c.first << ".." << c.last;
      // Sorting both slices by address shows that the interval still holds the same pointers,
      // whatever their new order.
      std::vector<Rec*> in(f.items.begin() + c.first, f.items.begin() + c.last + 1);
      std::vector<Rec*> was(before.begin() + c.first, before.begin() + c.last + 1);
      std::sort(in.begin(), in.end());
      std::sort(was.begin(), was.end());
      EXPECT_EQ(in, was);
    }
    for (int i = 0; i < c.size; ++i) {
      if (c.last <= c.first || i < c.first || i > c.last) {
        EXPECT_EQ(f.items[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << i;
      }
    }
  }
}

TEST(SortCont, NullElementsComeFirst) {
  for (int n : {5, 15, 16, 40}) {
    std::mt19937 rng(static_cast<u32>(n));
    Fixture f(MakeKeys(Shape::Random, n, rng));
    for (int i = 0; i < n; i += 3) f.items[static_cast<size_t>(i)] = nullptr;
    // Slots 0, 3, 6 and so on were cleared, which is n / 3 rounded up: two for n = 5, six for n =
    // 16.
    const int nulls = (n + 2) / 3;
    SortCont(f.items.data(), 0, n - 1);
    for (int i = 0; i < n; ++i) EXPECT_EQ(f.items[static_cast<size_t>(i)] == nullptr, i < nulls) << "n=" << n << " i=" << i;
    // Starting at nulls + 1 keeps both neighbours non-null. The keys are distinct, so the
    // comparison can be strict.
    for (int i = nulls + 1; i < n; ++i)
      EXPECT_LT(std::wcscmp(f.items[static_cast<size_t>(i - 1)]->name, f.items[static_cast<size_t>(i)]->name), 0);
  }
}

// Names compare by code unit, not by any collation.
TEST(SortCont, NamesCompareByCodeUnit) {
  const wchar_t* in[] = {L"b", L"B", L"a", L"\u00e9", L"Z", L"ab", L"", L"a b", L"A"};
  // A space is less than any letter, so "a b" precedes "ab", and capitals precede small letters.
  const wchar_t* want[] = {L"", L"A", L"B", L"Z", L"a", L"a b", L"ab", L"b", L"\u00e9"};
  std::vector<Rec> recs(std::size(in));
  std::vector<Rec*> items;
  for (size_t i = 0; i < recs.size(); ++i) {
    std::wcscpy(recs[i].name, in[i]);
    items.push_back(&recs[i]);
  }
  SortCont(items.data(), 0, static_cast<s32>(items.size()) - 1);
  for (size_t i = 0; i < items.size(); ++i) EXPECT_STREQ(items[i]->name, want[i]) << i;
}

// Any order can be given; here owned integers in a Container, descending.
TEST(SortCont, CustomOrderOnAContainer) {
  struct Num {
    int v;
  };
  // Answers whether a belongs before b, and gives false for equal values as a strict order
  // requires.
  struct Descending {
    bool operator()(const Num* a, const Num* b) const { return a->v > b->v; }
  };
  for (int n : {2, 9, 15, 16, 100}) {
    Container<Num> c;
    std::mt19937 rng(static_cast<u32>(n));
    for (int i = 0; i < n; ++i) c.Move(new Num{static_cast<int>(rng() % 50)});
    SortCont(c.items, 0, c.count - 1, Descending());
    // Values are drawn from 0 to 49, so 100 of them must contain repeats and equal neighbours have
    // to pass.
    for (int i = 1; i < c.count; ++i) EXPECT_GE(c.items[i - 1]->v, c.items[i]->v) << "n=" << n;
  }
}

// Smoothsort does close to linear work on input that is already in order.
TEST(SortSmooth, SortedInputTakesLinearComparisons) {
  struct Counting {
    // A pointer, so that copies of the comparer add to the same total.
    long* calls;
    bool operator()(const Rec* a, const Rec* b) const {
      ++*calls;
      return std::wcscmp(a->name, b->name) < 0;
    }
  };
  const int n = 100000;
  std::mt19937 rng(1);
  struct Case {
    Shape shape;
    long maxPerElement;
  };
  // The limit is 400000 comparisons for 100000 elements, whereas n log2 n would be about 1.66
  // million.
  for (Case c : {Case{Shape::Sorted, 4}, Case{Shape::AllEqual, 4}}) {
    Fixture f(MakeKeys(c.shape, n, rng));
    long calls = 0;
    sortSmoothP(f.items.data(), 0, n - 1, Counting{&calls});
    EXPECT_LT(calls, c.maxPerElement * n) << static_cast<int>(c.shape);
    EXPECT_EQ(f.Names(), Sorted(f.Names()));
  }
}

}  // namespace
