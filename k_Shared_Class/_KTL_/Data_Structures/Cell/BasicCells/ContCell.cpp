/*
 * Gives access to the elements of the two string lists. Each indexed read that can find an element
 * goes through Element, whose null result becomes an empty text or a shared empty object.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ContCell.h"

namespace {
// Callers receive a reference, so the empty object must outlive the call; the static is built on
// first use and then shared.
const DynamicString<wchar_t>& EmptyString() {
  static const DynamicString<wchar_t> empty;
  return empty;
}

const StringCell& EmptyStringCell() {
  static const StringCell empty;
  return empty;
}

// Element `i` of `list`, or null for an empty slot or an index outside the list.
template <class E>
const E* Element(const Container<E>& list, int i) {
  // The range is tested before the slot is read: with three elements, -1 and 3 both give null.
  return i >= 0 && i < list.count ? list.items[i] : nullptr;
}
}  // namespace

// The class has pure virtual methods, so no object of it can be made.
Cell* ContCell::Create() { return nullptr; }

Cell* StringCellContCell::Create() { return new StringCellContCell(); }

const wchar_t* StringCellContCell::Name(int i) const {
  const StringCell* e = Element(value, i);
  return e ? e->value.TextOrEmpty() : L"";
}

const DynamicString<wchar_t>& StringCellContCell::ItemDASTR(int i) const {
  const StringCell* e = Element(value, i);
  return e ? e->value : EmptyString();
}

const StringCell& StringCellContCell::ItemStringCell(int i) const {
  const StringCell* e = Element(value, i);
  return e ? *e : EmptyStringCell();
}

Cell* StringContCell::Create() { return new StringContCell(); }

const wchar_t* StringContCell::Name(int i) const {
  const DynamicString<wchar_t>* e = Element(value, i);
  return e ? e->TextOrEmpty() : L"";
}

const DynamicString<wchar_t>& StringContCell::ItemDASTR(int i) const {
  const DynamicString<wchar_t>* e = Element(value, i);
  return e ? *e : EmptyString();
}

const StringCell& StringContCell::ItemStringCell(int /*i*/) const { return EmptyStringCell(); }
