// CellClassList: the cell classes a library contributes to the registry, entered together.
//
// Each library lists its own classes with a function of its own (AddCellsClasses,
// AddServicesClasses, ...); RegisterCellClasses collects the lists of the libraries a program
// uses and enters every class in ASCII order of the class names, whichever list it came from,
// so that the registry's order does not depend on how the classes are spread over libraries.
#pragma once

#include <initializer_list>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"

class CellClassList {
public:
  struct Entry {
    const char* name;  // the class name; its CellClassKey is `key`
    u64 key;
    Cell* (*create)();
    u64 (*baseShortKeyStat)();
  };

  // A registered class `C` named `name` (its kShortKey is CellClassKey(name)).
  template <class C>
  void Add(const char* name) {
    Add(name, C::kShortKey, &C::Create, &C::BaseShortKeyStat);
  }
  // A class entered under `key` with its own factory and base-key function.
  void Add(const char* name, u64 key, Cell* (*create)(), u64 (*baseShortKeyStat)());

  // Enters every listed class into Cell::s_cell_table in ASCII order of the names; the
  // registry's answer for the last one, true for an empty list.
  bool Register() const;

private:
  std::vector<Entry> entries;
};

// A library's listing function.
using CellClassAdder = void (*)(CellClassList&);

// Enters the classes of every given listing function in one ASCII-ordered pass (see above).
bool RegisterCellClasses(std::initializer_list<CellClassAdder> adders);

// The classes of the cell library: the cells, tags, gate keys, enumeration and flag cells,
// the standard templates, the scene's unit cells and the pick classes (plain HCells).
void AddCellsClasses(CellClassList& list);
