// Container<T>: a growable array of pointers to objects it OWNS.
//
// Deleting or replacing an element, Reset and the destructor delete it (through its virtual
// destructor when T has one). Null elements are allowed and skipped everywhere. The pointer
// array comes from the C allocator and grows linearly by the caller's step, or exactly where
// the final size is known (CopyContToCont, MoveCont, IncludeCont, ReAllocMem); elements are
// made and deleted with new/delete. The free routines work on the raw fields and return the
// (possibly moved) pointer array.
#pragma once

#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"

namespace cont_detail {
template <class T>
inline T** Grow(T** items, s32 oldCap, s32 count, s32 newCap) {
  T** fresh = static_cast<T**>(std::realloc(oldCap > 0 ? items : nullptr, sizeof(T*) * static_cast<size_t>(newCap)));
  if (oldCap <= 0 && items && count > 0) std::memcpy(fresh, items, sizeof(T*) * static_cast<size_t>(count));
  return fresh;
}

// A complete copy of one element: the element's own Clone where it has one, else its copy
// constructor.
template <class T>
inline T* CopyElement(const T* src) {
  if (!src) return nullptr;
  if constexpr (requires { src->Clone(); })
    return static_cast<T*>(src->Clone());
  else
    return new T(*src);
}

// Deletes one element, nulling its slot first.
template <class T>
inline void DeleteSlot(T** items, s32 i) {
  T* gone = items[i];
  items[i] = nullptr;
  delete gone;
}
}  // namespace cont_detail

// Appends `item` and takes ownership; a full container grows by `step` (below 1 counts as 1).
template <class T>
T** MoveItemToCont(T** items, s32& count, s32& capacity, T* item, s32 step) {
  if (count >= capacity) {
    const s32 cap = array_detail::Base(count, capacity) + (step > 0 ? step : 1);
    items = cont_detail::Grow(items, capacity, count, cap);
    capacity = cap;
  }
  items[count++] = item;
  return items;
}

// Inserts `item` at `index` and takes ownership; a full container gets a new pointer array of
// capacity + step.
template <class T>
T** IncludeItemToCont(T** items, s32& count, s32& capacity, T* item, s32 index, s32 step) {
  if (index < 0) index = 0;
  if (index > count) index = count;
  if (count >= capacity) {
    const s32 cap = array_detail::Base(count, capacity) + (step > 0 ? step : 1);
    T** fresh = static_cast<T**>(std::malloc(sizeof(T*) * static_cast<size_t>(cap)));
    if (index > 0) std::memcpy(fresh, items, sizeof(T*) * static_cast<size_t>(index));
    fresh[index] = item;
    if (count > index) std::memcpy(fresh + index + 1, items + index, sizeof(T*) * static_cast<size_t>(count - index));
    if (capacity > 0) std::free(items);
    capacity = cap;
    ++count;
    return fresh;
  }
  if (count > index) std::memmove(items + index + 1, items + index, sizeof(T*) * static_cast<size_t>(count - index));
  items[index] = item;
  ++count;
  return items;
}

// Deletes the element at `index` and closes the gap, keeping the order.
template <class T>
void DeleteItemInCont(T** items, s32& count, s32 index) {
  if (index < 0 || index >= count) return;
  T* gone = items[index];
  if (count - index - 1 > 0) std::memmove(items + index, items + index + 1, sizeof(T*) * static_cast<size_t>(count - index - 1));
  --count;
  delete gone;
}

// Deletes the elements of the inclusive interval (wrapping when last < first, as
// DeleteArrayInterval does) and closes the gap.
template <class T>
void DeleteContInterval(T** items, s32& count, s32 first, s32 last) {
  if (count <= 0) return;
  if (first <= last) {
    if (first < 0) first = 0;
    if (last > count - 1) last = count - 1;
    for (s32 i = first; i <= last; ++i) cont_detail::DeleteSlot(items, i);
  } else {
    for (s32 i = first < 0 ? 0 : first; i < count; ++i) cont_detail::DeleteSlot(items, i);
    for (s32 i = 0; i <= last && i < count; ++i) cont_detail::DeleteSlot(items, i);
  }
  DeleteArrayInterval(items, count, first, last);
}

// Deletes the element at `index` and stores `item` in its place.
template <class T>
void ReplaceInCont(T** items, s32 count, T* item, s32 index) {
  if (index < 0 || index >= count) return;
  T* old = items[index];
  items[index] = item;
  if (old != item) delete old;
}

// Appends an independent copy of each of the `n` source elements (nulls stay null), growing
// the capacity to exactly count + n. `src` may point into `items` itself.
template <class T>
T** CopyContToCont(T** items, s32& count, s32& capacity, T* const* src, s32 n) {
  if (n <= 0) return items;
  if (capacity < count + n) {
    const s64 at = capacity > 0 ? array_detail::OffsetIn<T*>(items, capacity, src) : -1;
    items = cont_detail::Grow(items, capacity, count, count + n);
    capacity = count + n;
    if (at >= 0) src = items + at;
  }
  for (s32 i = 0; i < n; ++i) items[count + i] = cont_detail::CopyElement<T>(src[i]);
  count += n;
  return items;
}

template <class T>
class Container {
public:
  T** items = nullptr;
  s32 count = 0;
  s32 capacity = 0;

  Container() = default;
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;
  Container(Container&& o) noexcept : items(o.items), count(o.count), capacity(o.capacity) {
    o.items = nullptr;
    o.count = o.capacity = 0;
  }
  virtual ~Container() {
    Reset();
    if (capacity > 0) std::free(items);
  }

  // Deletes every element; the pointer array stays allocated.
  void Reset() {
    for (s32 i = 0; i < count; ++i) {
      T* gone = items[i];
      items[i] = nullptr;  // an element's destructor never meets a deleted slot
      delete gone;
    }
    count = 0;
  }
  // Grows the capacity to exactly `n` when it is smaller.
  void ReAllocMem(s32 n) {
    if (n <= capacity) return;
    items = cont_detail::Grow(items, capacity, count, n);
    capacity = n;
  }
  // Sets the count to `n`: new slots get a default element, surplus elements are deleted.
  void ReAlloc(s32 n) {
    if (n < 0) n = 0;
    while (count > n) delete items[--count];
    if (n > count) {
      ReAllocMem(n);
      while (count < n) items[count++] = new T();
    }
  }
  // Deletes the element at `index` and moves the last one into its slot (order not kept).
  void DeleteFast(s32 index) {
    if (index < 0 || index >= count) return;
    T* gone = items[index];
    items[index] = items[count - 1];
    --count;
    delete gone;
  }

  void Move(T* item, s32 step = 16) { items = MoveItemToCont(items, count, capacity, item, step); }
  void Include(T* item, s32 index, s32 step = 16) { items = IncludeItemToCont(items, count, capacity, item, index, step); }
  void Delete(s32 index) { DeleteItemInCont(items, count, index); }
  void Replace(T* item, s32 index) { ReplaceInCont(items, count, item, index); }
  // Gives up the element at `index` without deleting it, closing the gap.
  T* Take(s32 index) {
    T* t = items[index];
    if (count - index - 1 > 0) std::memmove(items + index, items + index + 1, sizeof(T*) * static_cast<size_t>(count - index - 1));
    --count;
    return t;
  }

  T* operator[](s32 i) const { return items[i]; }
  T** begin() const { return items; }
  T** end() const { return items + count; }
};

// Moves every element of `src` to the end of `dst` (capacity reserved exactly), nulls the
// slots of `src` and resets it.
template <class T>
void MoveCont(Container<T>& dst, Container<T>& src) {
  if (&dst == &src || src.count <= 0) return;
  dst.ReAllocMem(dst.count + src.count);
  std::memcpy(dst.items + dst.count, src.items, sizeof(T*) * static_cast<size_t>(src.count));
  dst.count += src.count;
  for (s32 i = 0; i < src.count; ++i) src.items[i] = nullptr;
  src.Reset();
}

// Inserts every element of `src` at `index` of `dst`, keeping both orders, then resets `src`.
template <class T>
void IncludeCont(Container<T>& dst, Container<T>& src, s32 index) {
  if (&dst == &src || src.count <= 0) return;
  if (index < 0) index = 0;
  if (index > dst.count) index = dst.count;
  dst.ReAllocMem(dst.count + src.count);
  if (dst.count > index)
    std::memmove(dst.items + index + src.count, dst.items + index, sizeof(T*) * static_cast<size_t>(dst.count - index));
  std::memcpy(dst.items + index, src.items, sizeof(T*) * static_cast<size_t>(src.count));
  dst.count += src.count;
  for (s32 i = 0; i < src.count; ++i) src.items[i] = nullptr;
  src.Reset();
}

// Appends copies of all of `src` to `dst`; `src` may be `dst` itself.
template <class T>
void CopyContToCont(Container<T>& dst, const Container<T>& src) {
  dst.items = CopyContToCont(dst.items, dst.count, dst.capacity, src.items, src.count);
}

// On a container of watching references: drops null entries and deletes the references whose
// object is gone, keeping the order of the rest. True when anything was removed.
template <class T>
bool ShrinkContEmpty(Container<SSlave<T>>& c) {
  s32 w = 0;
  for (s32 r = 0; r < c.count; ++r) {
    SSlave<T>* s = c.items[r];
    if (s && s->Get())
      c.items[w++] = s;
    else
      delete s;
  }
  const bool removed = w != c.count;
  c.count = w;
  return removed;
}

// Same count and pairwise equal elements by the element type's own ==. Two null slots count
// as equal, a null and an element as different.
template <class T>
bool IsEqualArrayFwd(const Container<T>& a, const Container<T>& b) {
  if (a.count != b.count) return false;
  for (s32 i = 0; i < a.count; ++i) {
    const T* x = a.items[i];
    const T* y = b.items[i];
    if (!x || !y) {
      if (x != y) return false;
      continue;
    }
    if (!(*x == *y)) return false;
  }
  return true;
}
