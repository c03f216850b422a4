// Cell: the root of every data object, its class keys and the registry of cell classes.
//
//   CellClassKey      CRC-64/WE of a class name, usable at compile time
//   s_CellDescriptor  registry entry: factory and base-key function of one class
//   CELL_CLASS_KEYS   the key members every registered class declares
//   Cell              virtual operations with their root defaults, Clone, IsInherited
//   CellIsA, CellCast the class test on keys and the cast it guards
//
// A class is identified by its 64-bit class key (ShortKey), the key of its direct base class
// (BaseShortKey, 0 for Cell) and its name (FullKey). The registry Cell::s_cell_table maps a
// class key to the class's factory and base-key function; it is filled once at start-up and
// read-only afterwards. Derivation is tested on keys alone by walking the registry's chain of
// base keys. Main thread only.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/HashContainer.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class Cell;
class CellLocation;
class MemBlockReader;
class MemBlockWriter;

// CRC-64/WE of the ASCII text `name` without its terminator.
constexpr u64 CellClassKey(const char* name) {
  u64 crc = ~0ull;
  for (; *name; ++name) crc = (crc << 8) ^ Crc64Table[((crc >> 56) ^ static_cast<u8>(*name)) & 0xFF];
  return ~crc;
}

// Registry entry of one class. `Create` returns a new cell owned by the caller, or null for
// a class that is never made from its key.
struct s_CellDescriptor {
  Cell* (*Create)() = nullptr;
  u64 (*BaseShortKeyStat)() = nullptr;
};

using CellTable = HashContainer<HashKeySimple, s_CellDescriptor>;

// Links read by an import that wait for resolution: each stored location with the link it
// fills in.
using CellLinkList = Container<Pair<CellLocation, SSlave<Cell>&>>;

// Key members of a registered class `Class` deriving from `Base`. The class defines its
// factory `Create` in its source file.
#define CELL_CLASS_KEYS(Class, Base)                                      \
public:                                                                   \
  static constexpr u64 kShortKey = CellClassKey(#Class);                  \
  static Cell* Create();                                                  \
  static u64 BaseShortKeyStat() { return Base::kShortKey; }               \
  u64 ShortKey() const override { return kShortKey; }                     \
  u64 BaseShortKey() const override { return Base::kShortKey; }           \
  const wchar_t* FullKey() const override { return L"" #Class; }

class Cell {
public:
  using SRefRootType = Cell;

  static constexpr u64 kShortKey = CellClassKey("Cell");
  // Registry of cell classes by class key.
  static CellTable s_cell_table;

  static Cell* Create();
  static u64 BaseShortKeyStat() { return 0; }

  Cell() = default;
  Cell(const Cell&) = default;
  Cell& operator=(const Cell&) = default;
  virtual ~Cell() = default;

  // Makes this cell equal in content to `other`; the root has no content.
  virtual void Copy(const Cell& other);
  // Copies only the value part; by default the whole content.
  virtual void CopyValue(const Cell& other);
  virtual void Dirty() {}
  virtual void DirtyRecur() {}
  virtual void Refresh() {}
  // Receives an action or message cell; may answer with a result cell.
  virtual SSlave<Cell> Processing(const Cell& action);
  virtual u64 ShortKey() const { return kShortKey; }
  virtual u64 BaseShortKey() const { return 0; }
  virtual const wchar_t* FullKey() const { return L"Cell"; }
  // A plain cell has no location.
  virtual bool CalculateCellLocation(CellLocation& out) const;
  virtual SSlave<Cell> GetCellFromHierarchy(const CellLocation& location);
  virtual bool IsDirty() const { return false; }
  virtual bool IsThisSM() const { return false; }
  // Whether this class accepts actions of class `actionKey` (a declaration only).
  virtual bool IsProcess(u64 actionKey) const;
  // Equal class keys.
  virtual bool operator==(const Cell& other) const { return ShortKey() == other.ShortKey(); }
  // Payload of the cell at data version `version`; `links`, when not null, collects the
  // locations of imported links. The root reads and writes nothing.
  virtual bool Import(MemBlockReader& reader, double version, CellLinkList* links);
  virtual bool Export(MemBlockWriter& writer, bool withLinks) const;
  // The embedded master of a self-mastered cell; null for other cells.
  virtual SRef<Cell>* ThisSM() { return nullptr; }
  virtual SRef<Cell>* ThisSL() { return nullptr; }
  virtual const SRef<Cell>* ThisSMC() const { return nullptr; }
  virtual const SRef<Cell>* ThisSLC() const { return nullptr; }

  // A new cell of the same class made by the registry and copied from this one; null when
  // the class is not registered or its factory makes nothing. Owned by the caller.
  Cell* Clone() const;

  // Whether class `key` is one of the base keys or derives from one of them. Absent base
  // keys are 0; a first base key of 0 gives false.
  static bool IsInherited(u64 key, u64 base1, u64 base2 = 0, u64 base3 = 0, u64 base4 = 0);

  // A new cell of class `key` from the registry, owned by the caller; null when the key is
  // not registered or its factory makes nothing. With `requiredBase` not 0, also null unless
  // the class derives from `requiredBase` (checked before anything is made).
  static Cell* CreateFromKey(u64 key, u64 requiredBase = 0);

  // Enters one class into the registry (a later entry for the same key replaces the earlier).
  static bool RegisterClass(u64 key, Cell* (*create)(), u64 (*baseShortKeyStat)());
  template <class C>
  static bool RegisterClass() {
    return RegisterClass(C::kShortKey, &C::Create, &C::BaseShortKeyStat);
  }
};

// Whether `cell` is of class T or derives from it (Cell::IsInherited on its class key); false
// for null.
template <class T>
bool CellIsA(const Cell* cell) {
  return cell && Cell::IsInherited(cell->ShortKey(), T::kShortKey);
}
template <class T>
bool CellIsA(const Cell& cell) {
  return CellIsA<T>(&cell);
}

// `cell` as a T when CellIsA<T>(cell); null otherwise.
template <class T>
T* CellCast(Cell* cell) {
  return CellIsA<T>(cell) ? static_cast<T*>(cell) : nullptr;
}
template <class T>
const T* CellCast(const Cell* cell) {
  return CellIsA<T>(cell) ? static_cast<const T*>(cell) : nullptr;
}
template <class T>
T* CellCast(Cell& cell) {
  return CellCast<T>(&cell);
}
template <class T>
const T* CellCast(const Cell& cell) {
  return CellCast<T>(&cell);
}
