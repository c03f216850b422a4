// Sorting of pointer ranges in place.
//
// SortCont puts items[first..last] into ascending order by moving only the pointers: the
// records themselves never move and nothing is allocated. Ranges of 2 to 15 elements go
// through a fixed sorting network for their size, longer ones through smoothsort (constant
// extra space, no recursion, O(n log n) at worst and close to linear on nearly sorted input).
//
// The order is a functor less(a, b) on two element pointers, a strict weak order. The default,
// SortByName, compares the records' `name` texts (any member that converts to const wchar_t*)
// with wcscmp and puts null elements first; ties keep no particular order.
#pragma once

#include <cwchar>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

template <class T>
struct SortByName {
  bool operator()(const T* a, const T* b) const {
    if (!b) return false;
    if (!a) return true;
    return std::wcscmp(static_cast<const wchar_t*>(a->name), static_cast<const wchar_t*>(b->name)) < 0;
  }
};

// Leonardo numbers L(0) = L(1) = 1, L(k + 2) = L(k + 1) + L(k) + 1: the sizes of the heaps of
// smoothsort, all 46 that fit in 32 bits.
inline constexpr u32 SmoothSortLEONARDO[46] = {
    1,         1,         3,         5,         9,         15,        25,        41,
    67,        109,       177,       287,       465,       753,       1219,      1973,
    3193,      5167,      8361,      13529,     21891,     35421,     57313,     92735,
    150049,    242785,    392835,    635621,    1028457,   1664079,   2692537,   4356617,
    7049155,   11405773,  18454929,  29860703,  48315633,  78176337,  126491971, 204668309,
    331160281, 535828591, 866988873, 1402817465, 2269806339u, 3672623805u};

// One compare-exchange of a network: after it, element `lo` is not greater than element `hi`.
struct SortNetworkStep {
  u8 lo, hi;
};

// Odd-even merge networks (Batcher) cut down to n elements, with the steps that never change
// the result removed. The steps for n elements start at SortNetworkFirst[n - 2].
inline constexpr SortNetworkStep SortNetworkSteps[] = {
    // 2 elements, 1 step
    {0, 1},
    // 3 elements, 3 steps
    {0, 1}, {0, 2}, {1, 2},
    // 4 elements, 5 steps
    {0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2},
    // 5 elements, 9 steps
    {0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}, {0, 4}, {2, 4}, {1, 2}, {3, 4},
    // 6 elements, 12 steps
    {0, 1}, {2, 3}, {4, 5}, {0, 2}, {1, 3}, {1, 2}, {0, 4}, {1, 5}, {2, 4}, {3, 5}, {1, 2}, {3, 4},
    // 7 elements, 16 steps
    {0, 1}, {2, 3}, {4, 5}, {0, 2}, {1, 3}, {4, 6}, {1, 2}, {5, 6}, {0, 4}, {1, 5}, {2, 6}, {2, 4},
    {3, 5}, {1, 2}, {3, 4}, {5, 6},
    // 8 elements, 19 steps
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {1, 2}, {5, 6}, {0, 4}, {1, 5},
    {2, 6}, {3, 7}, {2, 4}, {3, 5}, {1, 2}, {3, 4}, {5, 6},
    // 9 elements, 27 steps
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {1, 2}, {5, 6}, {0, 4}, {1, 5},
    {2, 6}, {3, 7}, {2, 4}, {3, 5}, {1, 2}, {3, 4}, {5, 6}, {0, 8}, {4, 8}, {2, 4}, {6, 8}, {1, 2},
    {3, 4}, {5, 6}, {7, 8},
    // 10 elements, 32 steps
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {1, 2}, {5, 6}, {0, 4},
    {1, 5}, {2, 6}, {3, 7}, {2, 4}, {3, 5}, {1, 2}, {3, 4}, {5, 6}, {0, 8}, {1, 9}, {4, 8}, {5, 9},
    {2, 4}, {3, 5}, {6, 8}, {7, 9}, {1, 2}, {3, 4}, {5, 6}, {7, 8},
    // 11 elements, 37 steps
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {8, 10}, {1, 2}, {5, 6},
    {9, 10}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {2, 4}, {3, 5}, {1, 2}, {3, 4}, {5, 6}, {0, 8}, {1, 9},
    {2, 10}, {4, 8}, {5, 9}, {6, 10}, {2, 4}, {3, 5}, {6, 8}, {7, 9}, {1, 2}, {3, 4}, {5, 6}, {7,
    8}, {9, 10},
    // 12 elements, 41 steps
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {8, 10}, {9,
    11}, {1, 2}, {5, 6}, {9, 10}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {2, 4}, {3, 5}, {1, 2}, {3, 4},
    {5, 6}, {0, 8}, {1, 9}, {2, 10}, {3, 11}, {4, 8}, {5, 9}, {6, 10}, {7, 11}, {2, 4}, {3, 5}, {6,
    8}, {7, 9}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10},
    // 13 elements, 48 steps
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {8, 10}, {9,
    11}, {1, 2}, {5, 6}, {9, 10}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {8, 12}, {2, 4}, {3, 5}, {10, 12},
    {1, 2}, {3, 4}, {5, 6}, {9, 10}, {11, 12}, {0, 8}, {1, 9}, {2, 10}, {3, 11}, {4, 12}, {4, 8},
    {5, 9}, {6, 10}, {7, 11}, {2, 4}, {3, 5}, {6, 8}, {7, 9}, {10, 12}, {1, 2}, {3, 4}, {5, 6}, {7,
    8}, {9, 10}, {11, 12},
    // 14 elements, 53 steps
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {8,
    10}, {9, 11}, {1, 2}, {5, 6}, {9, 10}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {8, 12}, {9, 13}, {2, 4},
    {3, 5}, {10, 12}, {11, 13}, {1, 2}, {3, 4}, {5, 6}, {9, 10}, {11, 12}, {0, 8}, {1, 9}, {2, 10},
    {3, 11}, {4, 12}, {5, 13}, {4, 8}, {5, 9}, {6, 10}, {7, 11}, {2, 4}, {3, 5}, {6, 8}, {7, 9},
    {10, 12}, {11, 13}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12},
    // 15 elements, 59 steps
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {8,
    10}, {9, 11}, {12, 14}, {1, 2}, {5, 6}, {9, 10}, {13, 14}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {8,
    12}, {9, 13}, {10, 14}, {2, 4}, {3, 5}, {10, 12}, {11, 13}, {1, 2}, {3, 4}, {5, 6}, {9, 10},
    {11, 12}, {13, 14}, {0, 8}, {1, 9}, {2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}, {4, 8}, {5, 9},
    {6, 10}, {7, 11}, {2, 4}, {3, 5}, {6, 8}, {7, 9}, {10, 12}, {11, 13}, {1, 2}, {3, 4}, {5, 6},
    {7, 8}, {9, 10}, {11, 12}, {13, 14},
};
inline constexpr s32 SortNetworkFirst[15] = {0, 1, 4, 9, 18, 30, 46, 65, 92, 124, 161, 202, 250, 303, 362};

namespace sort_detail {
template <class T>
inline void Swap(T** a, T** b) {
  T* t = *a;
  *a = *b;
  *b = t;
}

// Lowest set bit of a non-zero mask.
inline s32 LowestOrder(u64 mask) { return __builtin_ctzll(mask); }
}  // namespace sort_detail

template <class T, class Less = SortByName<T>>
void sortSmoothP(T** items, s32 first, s32 last, const Less& less = Less());

// Sorts a range of 2 to 15 elements with the network for its size. Shorter ranges are left
// as they are; longer ones, which have no network, are handed to smoothsort.
template <class T, class Less = SortByName<T>>
void SortNetworkP(T** items, s32 first, s32 last, const Less& less = Less()) {
  if (s64{last} - first < 1) return;
  const s32 n = last - first + 1;
  if (n > 15) {
    sortSmoothP(items, first, last, less);
    return;
  }
  T** base = items + first;
  for (s32 s = SortNetworkFirst[n - 2]; s < SortNetworkFirst[n - 1]; ++s) {
    T** lo = base + SortNetworkSteps[s].lo;
    T** hi = base + SortNetworkSteps[s].hi;
    if (less(*hi, *lo)) sort_detail::Swap(lo, hi);
  }
}

// Sifts the root of one Leonardo heap of the given order down until the heap is a max-heap.
// The root's right child sits just before it (order - 2), the left child before that subtree
// (order - 1).
template <class T, class Less>
void sortSmoothSiftP(T** root, s32 order, const Less& less) {
  while (order >= 2) {
    T** right = root - 1;
    T** left = right - SmoothSortLEONARDO[order - 2];
    T** child = right;
    s32 childOrder = order - 2;
    if (less(*right, *left)) {
      child = left;
      childOrder = order - 1;
    }
    if (!less(*root, *child)) return;
    sort_detail::Swap(root, child);
    root = child;
    order = childOrder;
  }
}

// `root` is the root of the heap of order `order`; `mask` holds one bit per heap of the
// sequence (bit k: a heap of order k), the heaps to the left having the higher orders. Moves
// the root left across the roots of the preceding heaps while the preceding root is greater
// than it and than its children, then sifts it down in the heap where it stops. Afterwards the
// roots up to this heap are in ascending order.
template <class T, class Less>
void sortSmoothInterheapSiftP(T** root, u64 mask, s32 order, const Less& less) {
  for (;;) {
    const u64 before = mask & ~((u64{2} << order) - 1);
    if (!before) break;
    T** prev = root - SmoothSortLEONARDO[order];
    if (!less(*root, *prev)) break;
    if (order >= 2) {
      T** right = root - 1;
      T** left = right - SmoothSortLEONARDO[order - 2];
      if (!less(*right, *prev) || !less(*left, *prev)) break;
    }
    sort_detail::Swap(root, prev);
    root = prev;
    order = sort_detail::LowestOrder(before);
  }
  sortSmoothSiftP(root, order, less);
}

// Smoothsort over items[first..last].
template <class T, class Less>
void sortSmoothP(T** items, s32 first, s32 last, const Less& less) {
  if (s64{last} - first < 1) return;
  T** base = items + first;
  const s64 n = s64{last} - first + 1;
  u64 mask = 0;

  // Build: element i becomes the root of a new rightmost heap.
  for (s64 i = 0; i < n; ++i) {
    s32 order;
    const s32 low = mask ? sort_detail::LowestOrder(mask) : -1;
    if (low >= 0 && ((mask >> low) & 2)) {
      // The two rightmost heaps have consecutive orders: they merge under the new root.
      mask &= ~(u64{3} << low);
      order = low + 2;
    } else if (low == 1) {
      order = 0;
    } else {
      order = 1;
    }
    mask |= u64{1} << order;

    // A heap is final when no later merge can take it in as a sub-heap: with a left
    // neighbour of the next order it merges with the next element; otherwise it becomes a
    // left child once a heap of order - 1 has grown beside it and one more element comes.
    const s64 remaining = n - 1 - i;
    bool isFinal;
    if ((mask >> (order + 1)) & 1)
      isFinal = remaining < 1;
    else
      isFinal = order == 0 || remaining < s64{SmoothSortLEONARDO[order - 1]} + 1;
    if (isFinal)
      sortSmoothInterheapSiftP(base + i, mask, order, less);
    else
      sortSmoothSiftP(base + i, order, less);
  }

  // Dismantle: the last root is the greatest of what remains; taking it off leaves its two
  // sub-heaps, whose roots are put back into order.
  for (s64 i = n - 1; i > 0; --i) {
    s32 order = sort_detail::LowestOrder(mask);
    mask &= ~(u64{1} << order);
    if (order < 2) continue;
    mask |= u64{3} << (order - 2);
    T** right = base + i - 1;
    T** left = right - SmoothSortLEONARDO[order - 2];
    sortSmoothInterheapSiftP(left, mask, order - 1, less);
    sortSmoothInterheapSiftP(right, mask, order - 2, less);
  }
}

// Sorts items[first..last] ascending; a range of one element, or with last before first, is
// left as it is.
template <class T, class Less = SortByName<T>>
void SortCont(T** items, s32 first, s32 last, const Less& less = Less()) {
  if (s64{last} - first < 1) return;
  if (s64{last} - first + 1 > 15)
    sortSmoothP(items, first, last, less);
  else
    SortNetworkP(items, first, last, less);
}
