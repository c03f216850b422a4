// ContainerCell<Self, L, Base>: the common shape of the container value cells, a cell whose
// `value` is a list L.
//
// L is either a Container<E> (owns its elements through pointers; a slot may be empty) or a
// DynamicArray of plain values (a VectorArray included). Copies are deep: element cells are
// cloned through the registry, other elements copied; an empty slot stays empty. Self is the
// registered class; Base is Cell or the abstract ContCell.
//
//   Copy, Processing  when other is of Self's family: `value` is emptied (capacity kept) and
//                     gets a copy of each of other's elements in order; otherwise nothing
//   IsProcess         Self's key or a key derived from it
//   operator==        equal class keys and elements equal index by index (two empty slots are
//                     equal, an empty slot and an element are not; NaN is never equal)
//   Import / Export   the container form (int32 count, per slot a presence byte and the
//                     element's payload) or the array form (int32 count, raw elements). An
//                     import reads into a temporary list and replaces `value` only when it
//                     succeeds; counts beyond what the remaining bytes can hold are refused
//                     before anything is allocated
//   Ini(list)         replaces `value` by copies of the list's elements, as Copy does
#pragma once

#include <type_traits>
#include <utility>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

namespace container_cell_detail {

template <class E>
void CopyList(Container<E>& dst, const Container<E>& src) {
  dst.Reset();
  CopyContToCont(dst, src);
}

template <class V>
void CopyList(DynamicArray<V>& dst, const DynamicArray<V>& src) {
  dst.count = 0;
  AddArrayToArray(dst, src);
}

template <class E>
bool ImportList(Container<E>& dst, MemBlockReader& reader) {
  Container<E> read;
  if (!ContImport(read, reader)) return false;
  dst.Reset();
  MoveCont(dst, read);
  return true;
}

template <class L>
  requires requires(L& a) { a.data; }
bool ImportList(L& dst, MemBlockReader& reader) {
  L read;
  if (!ArrayImport(read, reader)) return false;
  dst = std::move(read);
  return true;
}

// Same count and elements equal index by index; two empty slots are equal, an empty slot and
// an element are not. Element cells compare through their virtual operator==.
template <class E>
bool EqualList(const Container<E>& a, const Container<E>& b) {
  if (a.count != b.count) return false;
  for (s32 i = 0; i < a.count; ++i) {
    const E* x = a.items[i];
    const E* y = b.items[i];
    if (!x || !y) {
      if (x != y) return false;
      continue;
    }
    bool same;
    if constexpr (std::is_base_of_v<Cell, E>)
      same = x->operator==(*y);
    else
      same = *x == *y;
    if (!same) return false;
  }
  return true;
}

template <class V>
bool EqualList(const DynamicArray<V>& a, const DynamicArray<V>& b) {
  return IsEqualArrayFwd(a, b);
}

template <class E>
bool ExportList(const Container<E>& src, MemBlockWriter& writer) {
  return ContExport(src, writer);
}

template <class V>
bool ExportList(const DynamicArray<V>& src, MemBlockWriter& writer) {
  return ArrayExport(src, writer);
}

}  // namespace container_cell_detail

template <class Self, class L, class Base = Cell>
class ContainerCell : public Base {
public:
  using ListType = L;

  L value;

  ContainerCell() = default;
  ~ContainerCell() override = default;

  void Copy(const Cell& other) override { TakeList(other); }
  SSlave<Cell> Processing(const Cell& c) override {
    TakeList(c);
    return SSlave<Cell>();
  }
  bool IsProcess(u64 key) const override { return Cell::IsInherited(key, Self::kShortKey); }
  bool operator==(const Cell& other) const override {
    return other.ShortKey() == this->ShortKey() && container_cell_detail::EqualList(value, static_cast<const Self&>(other).value);
  }
  bool Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) override {
    return container_cell_detail::ImportList(value, reader);
  }
  bool Export(MemBlockWriter& writer, bool /*withLinks*/) const override {
    return container_cell_detail::ExportList(value, writer);
  }

  virtual void Ini(const L& list) {
    if (&list != &value) container_cell_detail::CopyList(value, list);
  }

protected:
  // Copies of the elements of `other` when it is of Self's family; true when taken.
  bool TakeList(const Cell& other) {
    if (&other == this) return true;
    const Self* o = CellCast<Self>(other);
    if (!o) return false;
    container_cell_detail::CopyList(value, o->value);
    return true;
  }
};
