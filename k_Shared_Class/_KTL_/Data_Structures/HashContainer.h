// HashContainer<K, V, LoadPercent>: open-addressing hash table of owned key-value pairs.
//
// Pair, HashKeySimple, HashKeyTraits, HashContainer.
//
// The table OWNS its pairs: `table` is a Container whose count is the number of slots and
// whose elements are the slots (null = empty). Probing is linear from hash modulo size. A
// table never shrinks and pairs leave only when the table is destroyed or when an insertion
// with an equal key replaces (and deletes) them. Growth: when an insertion would pass
// LoadPercent of the slots, the size doubles (repeatedly for a large batch). Owners presize
// with ResizeAndRehash before the first insertion; a table without slots refuses every
// insertion (doubling cannot leave size 0). Not locked: one thread at a time.
//
// Hash and equality come from HashKeyTraits<K>: by default the key's Hash() and ==. A key
// type that is not a class of its own (an owning holder of a key, for instance) specialises
// HashKeyTraits; the traits may also accept a lookup type other than K (FindP(probe) works
// for any type the traits' Hash and Equal take).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"

template <class K, class V>
struct Pair {
  K first;
  V second;
};

// A key holding one unsigned 64-bit value; its hash is the value itself.
struct HashKeySimple {
  u64 value = 0;

  HashKeySimple() = default;
  HashKeySimple(u64 v) : value(v) {}
  u64 Hash() const { return value; }
  bool operator==(const HashKeySimple& o) const { return value == o.value; }
};

template <class K>
struct HashKeyTraits {
  static u64 Hash(const K& key) { return key.Hash(); }
  // Whether the stored key accepts `probe` as the same key.
  static bool Equal(const K& stored, const K& probe) { return stored == probe; }
};

template <class K, class V, s32 LoadPercent = 75>
class HashContainer {
  static_assert(LoadPercent > 0 && LoadPercent <= 100, "load limit must lie in 1..100 percent");

public:
  using PairType = Pair<K, V>;
  using Traits = HashKeyTraits<K>;

  s32 entries = 0;
  Container<PairType> table;

  HashContainer() = default;
  HashContainer(const HashContainer&) = delete;
  HashContainer& operator=(const HashContainer&) = delete;

  // Inserts `pair` and takes ownership; `n` is the number of insertions about to be made and
  // only enters the growth test. An equal key's pair is replaced and deleted. False (the pair
  // stays the caller's) when no slot can take it.
  bool Move(PairType* pair, s32 n = 1) {
    if (!pair) return false;
    Grow(n);
    const s32 size = table.count;
    if (size < 1) return false;
    s32 slot = SlotOf(Traits::Hash(pair->first), size);
    for (s32 probe = 0; probe < size; ++probe) {
      PairType* there = table.items[slot];
      if (!there) {
        table.items[slot] = pair;
        ++entries;
        return true;
      }
      if (there == pair) return true;  // already stored
      if (Traits::Equal(there->first, pair->first)) {
        table.items[slot] = pair;  // stored before the old pair's destructors run
        delete there;
        return true;
      }
      slot = slot + 1 < size ? slot + 1 : 0;
    }
    return false;
  }

  // Rebuilds the table with `size` slots, inserting the pairs again in old slot order.
  void ResizeAndRehash(s32 size) {
    if (size < 0) size = 0;
    if (size == 0 && entries > 0) return;  // a table without slots could hold none of them
    PairType** old = table.items;
    const s32 oldCount = table.count;
    const s32 oldCapacity = table.capacity;
    table.items = size > 0 ? static_cast<PairType**>(std::calloc(static_cast<size_t>(size), sizeof(PairType*))) : nullptr;
    table.count = size;
    table.capacity = size;
    entries = 0;
    for (s32 i = 0; i < oldCount; ++i) {
      PairType* p = old[i];
      if (!p) continue;
      old[i] = nullptr;
      if (!Move(p, 1)) delete p;  // cannot happen below a 100 percent load limit
    }
    if (oldCapacity > 0) std::free(old);
  }

  // Slot of the pair whose key equals `key`, or -1.
  template <class Q = K>
  s32 FindInternal(const Q& key) const {
    const s32 size = table.count;
    if (size < 1) return -1;
    s32 slot = SlotOf(Traits::Hash(key), size);
    for (s32 probe = 0; probe < size; ++probe) {
      const PairType* there = table.items[slot];
      if (!there) return -1;
      if (Traits::Equal(there->first, key)) return slot;
      slot = slot + 1 < size ? slot + 1 : 0;
    }
    return -1;
  }

  // The pair whose key equals `key`, or null.
  template <class Q = K>
  PairType* FindP(const Q& key) {
    const s32 slot = FindInternal(key);
    return slot < 0 ? nullptr : table.items[slot];
  }
  template <class Q = K>
  const PairType* FindP(const Q& key) const {
    const s32 slot = FindInternal(key);
    return slot < 0 ? nullptr : table.items[slot];
  }

private:
  static s32 SlotOf(u64 hash, s32 size) { return static_cast<s32>(hash % static_cast<u64>(size)); }

  // Doubles the table as soon as `n` more pairs would pass the load limit (truncating
  // integer arithmetic, widened so that no intermediate overflows).
  void Grow(s32 n) {
    const s64 need = static_cast<s64>(entries) + n;
    s64 s = table.count;
    if (s < 1 || need <= s * LoadPercent / 100) return;
    s64 limit = 0;
    do {
      limit = s * (2 * LoadPercent) / 100;
      s *= 2;
    } while (limit < need && s < kMaxSlots);
    if (s > kMaxSlots) s = kMaxSlots;
    if (s > table.count) ResizeAndRehash(static_cast<s32>(s));
  }

  static constexpr s64 kMaxSlots = 0x40000000;
};
