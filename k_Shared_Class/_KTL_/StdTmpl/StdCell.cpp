/*
 * Implements a cell holding an integer and an integer array. Export writes the integer first and
 * the array second, and Import reads them back in that order.
 */
#include "k_Shared_Class/_KTL_/StdTmpl/StdCell.h"

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

Cell* StdCell::Create() { return new StdCell(); }

void StdCell::Copy(const Cell& other) {
  // Matching keys are what make the static_cast below valid; a cell of another class is ignored
  // silently.
  if (&other == this || other.ShortKey() != kShortKey) return;
  const StdCell& src = static_cast<const StdCell&>(other);
  value = src.value;
  array = src.array;
}

bool StdCell::operator==(const Cell& other) const {
  if (other.ShortKey() != ShortKey()) return false;
  const StdCell& o = static_cast<const StdCell&>(other);
  return value == o.value && IsEqualArrayFwd(array, o.array);
}

bool StdCell::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  s32 readValue = 0;
  DynamicArray<int> readArray;
  // Both parts land in locals, and the fields change only once both reads succeed.
  if (!reader.ReadNext(readValue) || !ArrayImport(readArray, reader)) return false;
  value = readValue;
  array = std::move(readArray);
  return true;
}

bool StdCell::Export(MemBlockWriter& writer, bool /*withLinks*/) const {
  writer.AddRaw(&value, sizeof(value));
  return ArrayExport(array, writer);
}
