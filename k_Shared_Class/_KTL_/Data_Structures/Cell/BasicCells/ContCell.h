// String list cells and their abstract base.
//
//   ContCell            lists texts without telling which kind of list it is; never made from
//                       its key
//   StringCellContCell  Container<StringCell>; elements in the StringCell payload
//   StringContCell      Container<DynamicString<wchar_t>>; elements in the string form
//
// Both lists start empty and behave as ContainerCell describes. The listing reads an empty
// slot or an index outside 0..Count()-1 as an empty text.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ContainerCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"

class ContCell : public Cell {
  CELL_CLASS_KEYS(ContCell, Cell)

public:
  ContCell() = default;
  ~ContCell() override = default;

  // True when the elements are plain wide strings.
  virtual bool IsDASTR() const = 0;
  // True when the elements are StringCells.
  virtual bool IsStringCell() const = 0;
  virtual s32 Count() const = 0;
  // The text of element `i`; the empty text for an empty string.
  virtual const wchar_t* Name(int i) const = 0;
  // Element `i` as a string; meant for lists where IsDASTR() is true.
  virtual const DynamicString<wchar_t>& ItemDASTR(int i) const = 0;
  // Element `i` as a StringCell; meant for lists where IsStringCell() is true.
  virtual const StringCell& ItemStringCell(int i) const = 0;
};

class StringCellContCell : public ContainerCell<StringCellContCell, Container<StringCell>, ContCell> {
  CELL_CLASS_KEYS(StringCellContCell, ContCell)

public:
  StringCellContCell() = default;
  ~StringCellContCell() override = default;

  bool IsDASTR() const override { return false; }
  bool IsStringCell() const override { return true; }
  s32 Count() const override { return value.count; }
  const wchar_t* Name(int i) const override;
  // The string of the element's cell.
  const DynamicString<wchar_t>& ItemDASTR(int i) const override;
  const StringCell& ItemStringCell(int i) const override;
};

class StringContCell : public ContainerCell<StringContCell, Container<DynamicString<wchar_t>>, ContCell> {
  CELL_CLASS_KEYS(StringContCell, ContCell)

public:
  StringContCell() = default;
  ~StringContCell() override = default;

  bool IsDASTR() const override { return true; }
  bool IsStringCell() const override { return false; }
  s32 Count() const override { return value.count; }
  const wchar_t* Name(int i) const override;
  const DynamicString<wchar_t>& ItemDASTR(int i) const override;
  // An empty StringCell: these elements are not cells.
  const StringCell& ItemStringCell(int i) const override;
};
