// GateKey: the cell that names one channel instance (a file, the clipboard, the exchange file)
// and the gate class that serves it.
//
// A key class without instance data names the one channel of its class: two keys are the same
// channel when operator== accepts them (equal class keys by default). Key classes with data
// (a file path) override operator==, Copy, Import and Export and mix their data into
// KeyShort. The registry never makes a GateKey itself (its factory returns null).
//
// HashKeyTraits<SObject<const GateKey>> lets the table of gated cells hash owned copies of
// keys by KeyShort() and look them up with a plain `const GateKey&`.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/HashContainer.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class GateKey : public Cell {
  CELL_CLASS_KEYS(GateKey, Cell)

public:
  GateKey() = default;
  ~GateKey() override = default;

  // Class key of the gate class that serves this key; 0 here.
  virtual u64 GateShortKey() const { return 0; }
  // Hash of the key in the table of gated cells.
  virtual u64 KeyShort() const { return GateShortKey() ^ ShortKey(); }
};

// An owned key hashes by KeyShort(); the stored key's operator== decides equality. A null
// holder hashes to 0 and equals nothing.
template <>
struct HashKeyTraits<SObject<const GateKey>> {
  static u64 Hash(const SObject<const GateKey>& key) { return key.object ? key.object->KeyShort() : 0; }
  static u64 Hash(const GateKey& key) { return key.KeyShort(); }
  static bool Equal(const SObject<const GateKey>& stored, const SObject<const GateKey>& probe) {
    return stored.object && probe.object && *stored.object == *probe.object;
  }
  static bool Equal(const SObject<const GateKey>& stored, const GateKey& probe) {
    return stored.object && *stored.object == probe;
  }
};
