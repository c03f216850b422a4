// ValueCell<Self, V, Arg>: the common shape of the value cells, a Cell with one field `value`.
//
// The cell owns its value (held inline; strings and the Index allocate on their own). It has
// no owner, dirty flag or links: the tag holding it does that. Self is the registered class
// (it names its keys with CELL_CLASS_KEYS); classes derived from Self elsewhere inherit the
// operations below, which all test class membership against Self's key:
//
//   Copy, Processing  value becomes other's value when other is of Self's family (a value
//                     message); anything else changes nothing; no answer cell
//   IsProcess         Self's key or a key derived from it
//   operator==        equal class keys and equal values (floating point by the processor's
//                     comparison: NaN unequal, 0 equal to -0)
//   Import / Export   the payload; an import reads into a temporary and changes `value` only
//                     when every byte was there
//   Ini(Arg)          sets `value`, with no checks and no dirty marking
//
// Payload forms: scalars raw, vectors, coordinate systems and rays through their own byte
// forms, strings and paths in the string form, an Index as its int32.
#pragma once

#include <type_traits>
#include <utility>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

namespace value_cell_detail {

// Payload of one value. Import commits to `value` only on success.
template <class V>
bool ImportValue(V& value, MemBlockReader& reader) {
  if constexpr (std::is_base_of_v<DynamicString<wchar_t>, V>) {
    V read;
    if (!ImportString(read, reader)) return false;
    value = std::move(read);
  } else if constexpr (std::is_arithmetic_v<V>) {
    V read;
    if (!reader.ReadNextRaw(&read, sizeof(V))) return false;
    value = read;
  } else {
    V read;
    if (!read.Import(reader)) return false;
    value = read;
  }
  return true;
}

inline bool ImportValue(Index& value, MemBlockReader& reader) {
  s32 read = 0;
  if (!reader.ReadNextRaw(&read, sizeof(read))) return false;
  value.value = read;
  return true;
}

template <class V>
bool ExportValue(const V& value, MemBlockWriter& writer) {
  if constexpr (std::is_base_of_v<DynamicString<wchar_t>, V>)
    return ExportString(value, writer);
  else if constexpr (std::is_arithmetic_v<V>)
    return writer.AddRaw(&value, sizeof(V));
  else
    return value.Export(writer);
}

inline bool ExportValue(const Index& value, MemBlockWriter& writer) { return writer.AddRaw(&value.value, sizeof(value.value)); }

template <class V>
bool EqualValue(const V& a, const V& b) {
  if constexpr (requires { a.IsEqual(b); })
    return a.IsEqual(b);
  else
    return a == b;
}

inline bool EqualValue(const Index& a, const Index& b) { return a.value == b.value; }

}  // namespace value_cell_detail

template <class Self, class V, class Arg = const V&>
class ValueCell : public Cell {
public:
  using ValueType = V;

  V value{};

  ValueCell() = default;
  ~ValueCell() override = default;

  void Copy(const Cell& other) override { TakeValue(other); }
  SSlave<Cell> Processing(const Cell& c) override {
    TakeValue(c);
    return SSlave<Cell>();
  }
  bool IsProcess(u64 key) const override { return IsInherited(key, Self::kShortKey); }
  bool operator==(const Cell& other) const override {
    return other.ShortKey() == ShortKey() && value_cell_detail::EqualValue(value, static_cast<const Self&>(other).value);
  }
  bool Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) override {
    return value_cell_detail::ImportValue(value, reader);
  }
  bool Export(MemBlockWriter& writer, bool /*withLinks*/) const override {
    return value_cell_detail::ExportValue(value, writer);
  }

  virtual void Ini(Arg v) { value = v; }

protected:
  // The value of `other` when it is of Self's family; true when it was taken.
  bool TakeValue(const Cell& other) {
    const Self* o = CellCast<Self>(other);
    if (!o) return false;
    value = o->value;
    return true;
  }
};

// Calls the virtual Ini of a tag's value cell where the tag's default is set; a literal text
// becomes a temporary DynamicString<wchar_t> on the way. Always true.
#define TAG_CALL_INI(cell, ...) ((cell).Ini(__VA_ARGS__), true)
