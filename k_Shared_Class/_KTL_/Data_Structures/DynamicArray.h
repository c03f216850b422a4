// DynamicArray<V>: a growable array of plain values.
//
// Holds values, never objects: elements are moved bit for bit and nothing is constructed or
// destroyed per element. The buffer comes from the C allocator and is owned only while
// `capacity` > 0 (an array with capacity 0 may point at memory it does not own; its first
// growth copies the elements into a buffer of its own). Growth is exact, by the caller's
// step or to the size needed, never geometric. The free routines below work on the raw
// fields so that they also serve arrays embedded in other records; each returns the
// (possibly moved) buffer. Indices are 0-based, intervals inclusive, searches answer -1.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

namespace array_detail {
template <class V>
inline size_t Bytes(s32 n) {
  return sizeof(V) * static_cast<size_t>(n);
}

// The size that linear growth adds to: the capacity, or the count of a borrowed buffer
// (capacity 0) that already holds elements.
inline s32 Base(s32 count, s32 capacity) { return count > capacity ? count : capacity; }

// Resizes the buffer to `newCap` elements. A buffer with capacity 0 is not owned: its `count`
// elements are copied into a fresh one.
template <class V>
inline V* Grow(V* arr, s32 oldCap, s32 count, s32 newCap) {
  if (oldCap > 0) return static_cast<V*>(std::realloc(static_cast<void*>(arr), Bytes<V>(newCap)));
  V* fresh = static_cast<V*>(std::malloc(Bytes<V>(newCap)));
  if (arr && count > 0)
    std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(arr), Bytes<V>(count < newCap ? count : newCap));
  return fresh;
}

// Offset of `p` inside the first `n` elements of `arr`, or -1 when it lies outside.
template <class V>
inline s64 OffsetIn(const V* arr, s32 n, const V* p) {
  if (!arr || !p || n <= 0) return -1;
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(arr);
  const std::uintptr_t q = reinterpret_cast<std::uintptr_t>(p);
  if (q < a || q >= a + Bytes<V>(n)) return -1;
  return static_cast<s64>((q - a) / sizeof(V));
}

// A bitwise copy of one element, taken before the buffer it may live in moves.
template <class V>
struct Stash {
  alignas(V) unsigned char bytes[sizeof(V)];
  explicit Stash(const V& v) { std::memcpy(bytes, static_cast<const void*>(&v), sizeof(V)); }
  void To(V* dst) const { std::memcpy(static_cast<void*>(dst), bytes, sizeof(V)); }
};
}  // namespace array_detail

// Appends `item`; a full array grows by `step` elements (a step below 1 counts as 1).
template <class V>
V* AddItemRefToArray(V* arr, s32& count, s32& capacity, const V& item, s32 step) {
  const array_detail::Stash<V> v(item);
  if (count >= capacity) {
    const s32 cap = array_detail::Base(count, capacity) + (step > 0 ? step : 1);
    arr = array_detail::Grow(arr, capacity, count, cap);
    capacity = cap;
  }
  v.To(arr + count);
  ++count;
  return arr;
}

// Appends `n` copies of `item`; grows by `n` when short.
template <class V>
V* AddArrayItemToArray(V* arr, s32& count, s32& capacity, const V& item, s32 n) {
  if (n <= 0) return arr;
  const array_detail::Stash<V> v(item);
  if (capacity < count + n) {
    const s32 cap = array_detail::Base(count, capacity) + n;
    arr = array_detail::Grow(arr, capacity, count, cap);
    capacity = cap;
  }
  for (s32 i = 0; i < n; ++i) v.To(arr + count + i);
  count += n;
  return arr;
}

// Appends `n` elements of `src`, growing to exactly the size needed; `step` is not used.
// `src` may point into the array itself.
template <class V>
V* AddArrayToArray(V* arr, s32& count, s32& capacity, const V* src, s32 n, s32 /*step*/) {
  if (n <= 0) return arr;
  if (capacity < count + n) {
    const s64 at = capacity > 0 ? array_detail::OffsetIn(arr, capacity, src) : -1;
    arr = array_detail::Grow(arr, capacity, count, count + n);
    capacity = count + n;
    if (at >= 0) src = arr + at;
  }
  std::memmove(static_cast<void*>(arr + count), static_cast<const void*>(src), array_detail::Bytes<V>(n));
  count += n;
  return arr;
}

// Inserts `item` at `index` (index == count appends). A full array grows by one element.
template <class V>
V* IncludeItemToArray(V* arr, s32& count, s32& capacity, const V& item, s32 index) {
  if (index < 0) index = 0;
  if (index > count) index = count;
  const array_detail::Stash<V> v(item);
  if (count >= capacity) {
    const s32 cap = array_detail::Base(count, capacity) + 1;
    arr = array_detail::Grow(arr, capacity, count, cap);
    capacity = cap;
  }
  if (count > index)
    std::memmove(static_cast<void*>(arr + index + 1), static_cast<const void*>(arr + index),
                 array_detail::Bytes<V>(count - index));
  v.To(arr + index);
  ++count;
  return arr;
}

// Deletes the inclusive interval first..last. When last < first the interval wraps: the tail
// from `first` and the head up to `last` go, and the elements strictly between move to the
// front. Indices outside the array are clamped to it.
template <class V>
V* DeleteArrayInterval(V* arr, s32& count, s32 first, s32 last) {
  if (count <= 0) return arr;
  if (first <= last) {
    if (first < 0) first = 0;
    if (first >= count || last < 0) return arr;
    if (last >= count - 1) {
      count = first;
      return arr;
    }
    const s32 tail = count - last - 1;
    std::memmove(static_cast<void*>(arr + first), static_cast<const void*>(arr + last + 1), array_detail::Bytes<V>(tail));
    count = first + tail;
    return arr;
  }
  if (first > count) first = count;
  if (last < -1) last = -1;
  const s32 keep = first - last - 1;
  if (keep > 0)
    std::memmove(static_cast<void*>(arr), static_cast<const void*>(arr + last + 1), array_detail::Bytes<V>(keep));
  count = keep > 0 ? keep : 0;
  return arr;
}

// Index of the first element from `first` on equal to `item`, or -1.
template <class A, class V>
s32 ArrayFind(const A& array, const V& item, s32 first = 0) {
  for (s32 i = first < 0 ? 0 : first; i < array.count; ++i)
    if (array.data[i] == item) return i;
  return -1;
}

// Reverses the first `n` elements in place.
template <class V>
void ReverseArray(V* arr, s32 n) {
  for (s32 i = 0, j = n - 1; i < j; ++i, --j) {
    const array_detail::Stash<V> t(arr[i]);
    std::memcpy(static_cast<void*>(arr + i), static_cast<const void*>(arr + j), sizeof(V));
    t.To(arr + j);
  }
}

template <class V>
class DynamicArray {
public:
  V* data = nullptr;
  s32 count = 0;
  s32 capacity = 0;

  DynamicArray() = default;
  DynamicArray(const DynamicArray& o) { CopyFrom(o); }
  DynamicArray& operator=(const DynamicArray& o) {
    if (this != &o) {
      count = 0;
      CopyFrom(o);
    }
    return *this;
  }
  DynamicArray(DynamicArray&& o) noexcept : data(o.data), count(o.count), capacity(o.capacity) {
    o.data = nullptr;
    o.count = o.capacity = 0;
  }
  DynamicArray& operator=(DynamicArray&& o) noexcept {
    if (this != &o) {
      Free();
      data = o.data;
      count = o.count;
      capacity = o.capacity;
      o.data = nullptr;
      o.count = o.capacity = 0;
    }
    return *this;
  }

  // Smart-master interface: an array is never self-mastered.
  virtual bool IsThisSM() const { return false; }
  virtual const SMaster<DynamicArray>* ThisSMC() const { return nullptr; }
  virtual const SRef<DynamicArray>* ThisSLC() const { return nullptr; }
  virtual SMaster<DynamicArray>* ThisSM() { return nullptr; }
  virtual SRef<DynamicArray>* ThisSL() { return nullptr; }
  virtual ~DynamicArray() { Free(); }

  // Makes the count `n`, growing the capacity to exactly `n` when short; n <= 0 empties and
  // keeps the buffer.
  void ReAlloc(s32 n) {
    if (n <= 0) {
      count = 0;
      return;
    }
    ReAllocMem(n);
    count = n;
  }
  // Refers to the `n` elements at `p` without owning them (capacity 0). They must outlive the
  // array and are never written through it: the first growth copies them.
  void Borrow(const V* p, s32 n) {
    Free();
    if (!p || n <= 0) return;
    data = const_cast<V*>(p);
    count = n;
  }
  // Grows the capacity to exactly `n` when it is smaller.
  void ReAllocMem(s32 n) {
    if (n <= 0 || n <= capacity) return;
    data = array_detail::Grow(data, capacity, count, n);
    capacity = n;
  }

  void Add(const V& v, s32 step = 1) { data = AddItemRefToArray(data, count, capacity, v, step); }
  void Include(const V& v, s32 index) { data = IncludeItemToArray(data, count, capacity, v, index); }
  void DeleteInterval(s32 first, s32 last) { data = DeleteArrayInterval(data, count, first, last); }

  V& operator[](s32 i) { return data[i]; }
  const V& operator[](s32 i) const { return data[i]; }
  V* begin() { return data; }
  V* end() { return data + count; }
  const V* begin() const { return data; }
  const V* end() const { return data + count; }

  // On an array whose elements start with a float position, sorted ascending: -1 below the
  // first position (or when empty, or for a NaN), count - 1 at or above the last, else the i
  // with element i <= pos < element i + 1, found by bisection.
  s32 FindBinTreeSpan(const V& v) const {
    static_assert(sizeof(V) >= sizeof(float), "elements must start with a float position");
    if (count <= 0) return -1;
    const float pos = Position(v);
    if (!(pos >= Position(data[0]))) return -1;
    if (pos >= Position(data[count - 1])) return count - 1;
    // Invariant: element lo <= pos < element hi.
    s32 lo = 0, hi = count - 1;
    while (hi - lo > 1) {
      const s32 mid = lo + (hi - lo) / 2;
      if (pos < Position(data[mid]))
        hi = mid;
      else
        lo = mid;
    }
    return lo;
  }

private:
  static float Position(const V& v) {
    float f;
    std::memcpy(&f, static_cast<const void*>(&v), sizeof(float));
    return f;
  }
  void CopyFrom(const DynamicArray& o) {
    if (o.count > 0) data = AddArrayToArray(data, count, capacity, o.data, o.count, 1);
  }
  void Free() {
    if (capacity > 0) std::free(static_cast<void*>(data));
    data = nullptr;
    count = capacity = 0;
  }
};

// Appends all of `src` to `dst` with one exact reallocation; `src` may be `dst` itself.
template <class V>
void AddArrayToArray(DynamicArray<V>& dst, const DynamicArray<V>& src) {
  const s32 n = src.count;
  if (n <= 0) return;
  const s32 at = dst.count;
  dst.ReAlloc(at + n);
  std::memmove(static_cast<void*>(dst.data + at), static_cast<const void*>(src.data), array_detail::Bytes<V>(n));
}

// Same count and equal elements in order; floating-point NaN is never equal.
template <class V>
bool IsEqualArrayFwd(const DynamicArray<V>& a, const DynamicArray<V>& b) {
  if (a.count != b.count) return false;
  for (s32 i = 0; i < a.count; ++i)
    if (!(a.data[i] == b.data[i])) return false;
  return true;
}
