// Shared binary forms of strings, arrays and containers, written to and read from memory blocks.
//
//   string form     int32 length L (characters without the terminator), then L u16 units, the
//                   low 16 bits of each character; read back zero-extended.
//   array form      int32 count n, then the n elements' raw bytes (plain values only).
//   container form  int32 slot count n, then per slot a presence byte (1 element, 0 null slot)
//                   and, for an element, its own form.
//
// Elements of a container are written and read through ElementExport / ElementImport: wide
// strings in the string form, DynamicArray<V> in the array form, a Pair of a u64-valued key and
// an SObject<MemBlock> as a keyed memory block, and any other type through its
// own members `Export(writer)` / `Import(reader)`, or, for cells, `Export(writer, false)` /
// `Import(reader, 0.0, nullptr)`. A type without such members gets free overloads of
// ElementExport / ElementImport beside it.
//
// Imports answer false at the first short read or refused count; a count that is negative or
// larger than the bytes left for it is refused before anything is allocated.
#pragma once

#include <type_traits>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/HashContainer.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

// String form. Export always answers true.
bool ExportString(const DynamicString<wchar_t>& s, MemBlockWriter& writer);
// L < 0 or L above half the remaining bytes: false, string unchanged. L = 0 empties the string
// (count 0). A short read empties it and answers false.
bool ImportString(DynamicString<wchar_t>& s, MemBlockReader& reader);

// Array form, for arrays of plain values (int32, float, double, 2D and 3D vectors). Always true.
template <class V>
  requires std::is_trivially_copyable_v<V>
bool ArrayExport(const DynamicArray<V>& array, MemBlockWriter& writer) {
  const s32 n = array.count > 0 ? array.count : 0;
  writer.AddRaw(&n, sizeof(n));
  if (n > 0) writer.AddRaw(array.data, sizeof(V) * static_cast<u64>(n));
  return true;
}

// Empties the array, then reads the count: false when it cannot be read, is negative or asks
// for more elements than the remaining bytes hold; otherwise the array gets exactly n elements.
template <class V>
  requires std::is_trivially_copyable_v<V>
bool ArrayImport(DynamicArray<V>& array, MemBlockReader& reader) {
  array.count = 0;
  s32 n = 0;
  if (!reader.ReadNext(n)) return false;
  if (n < 0 || static_cast<u64>(n) > reader.RemainingBytes() / sizeof(V)) return false;
  if (n == 0) return true;
  array.ReAlloc(n);
  if (!reader.ReadNextRaw(array.data, sizeof(V) * static_cast<u64>(n))) {
    array.count = 0;
    return false;
  }
  return true;
}

// Element forms inside a container.
inline bool ElementExport(const DynamicString<wchar_t>& s, MemBlockWriter& writer) { return ExportString(s, writer); }
inline bool ElementImport(DynamicString<wchar_t>& s, MemBlockReader& reader) { return ImportString(s, reader); }

template <class V>
  requires std::is_trivially_copyable_v<V>
bool ElementExport(const DynamicArray<V>& array, MemBlockWriter& writer) {
  return ArrayExport(array, writer);
}
template <class V>
  requires std::is_trivially_copyable_v<V>
bool ElementImport(DynamicArray<V>& array, MemBlockReader& reader) {
  return ArrayImport(array, reader);
}

// Keyed memory block: a pair of a key holding a u64 `value` (a U64Cell) and an optional block.
template <class K>
  requires std::is_same_v<decltype(K::value), u64>
bool ElementExport(const Pair<K, SObject<MemBlock>>& item, MemBlockWriter& writer) {
  return ExportKeyedMemBlock(item.first.value, item.second, writer);
}
template <class K>
  requires std::is_same_v<decltype(K::value), u64>
bool ElementImport(Pair<K, SObject<MemBlock>>& item, MemBlockReader& reader) {
  return ImportKeyedMemBlock(item.first.value, item.second, reader);
}

template <class T>
  requires requires(const T& e, MemBlockWriter& w) { e.Export(w); } ||
           requires(const T& e, MemBlockWriter& w) { e.Export(w, false); }
bool ElementExport(const T& element, MemBlockWriter& writer) {
  if constexpr (requires { element.Export(writer); })
    return element.Export(writer);
  else
    return element.Export(writer, false);
}
template <class T>
  requires requires(T& e, MemBlockReader& r) { e.Import(r); } ||
           requires(T& e, MemBlockReader& r) { e.Import(r, 0.0, nullptr); }
bool ElementImport(T& element, MemBlockReader& reader) {
  if constexpr (requires { element.Import(reader); })
    return element.Import(reader);
  else
    return element.Import(reader, 0.0, nullptr);
}

// Container form. False only when an element's export fails (the bytes are then incomplete).
template <class T>
bool ContExport(const Container<T>& cont, MemBlockWriter& writer) {
  const s32 n = cont.count > 0 ? cont.count : 0;
  writer.AddRaw(&n, sizeof(n));
  for (s32 i = 0; i < n; ++i) {
    const T* element = cont.items[i];
    const u8 present = element ? 1 : 0;
    writer.AddRaw(&present, 1);
    if (element && !ElementExport(*element, writer)) return false;
  }
  return true;
}

// Deletes the container's elements, then reads the slot count: false when it cannot be read,
// is negative or is above the remaining bytes (each slot takes at least its presence byte).
// A failing element ends the import with false; it and the elements before it stay.
template <class T>
bool ContImport(Container<T>& cont, MemBlockReader& reader) {
  cont.Reset();
  s32 n = 0;
  if (!reader.ReadNext(n)) return false;
  if (n < 0 || static_cast<u64>(n) > reader.RemainingBytes()) return false;
  cont.ReAllocMem(n);
  for (s32 i = 0; i < n; ++i) {
    u8 present = 0;
    if (!reader.ReadNext(present)) return false;
    if (present == 0) {
      cont.Move(nullptr, 1);
      continue;
    }
    T* element = new T();
    cont.Move(element, 1);
    if (!ElementImport(*element, reader)) return false;
  }
  return true;
}
