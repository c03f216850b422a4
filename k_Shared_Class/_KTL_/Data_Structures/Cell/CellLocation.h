// CellLocation: the stored address of a cell in a gated hierarchy.
//
// `gateKey` (OWNED, a copy) names the gated root; `path` leads from that root down to the
// target, root first: a step of 0 or more is a child index, a step below 0 selects tag k
// written as ~k (tag 0 is -1). `key` is the target's class key, 0 when computing the location
// failed; `crc` is the target's path checksum, which must still match when the location is
// resolved (HCell::GetCellFromHierarchy).
//
// Record: gate key class (u64), the gate key's own payload, the path (int32 count, then the
// int32 steps), the target class key (u64) and the checksum (u64). ImportData changes nothing
// unless the whole record was read.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class MemBlockReader;
class MemBlockWriter;

class CellLocation {
public:
  SObject<GateKey> gateKey;  // null until computed or read
  DynamicArray<int> path;
  u64 key = 0;
  u64 crc = 0;

  CellLocation() = default;
  // Copies path, key and checksum and clones the gate key.
  CellLocation(const CellLocation& other) { Copy(other); }
  CellLocation& operator=(const CellLocation& other) {
    Copy(other);
    return *this;
  }
  virtual ~CellLocation() = default;

  // Reads the record. A gate key class that is not registered, makes nothing or does not
  // derive from GateKey fails, as does a path count below 0 or beyond the remaining bytes.
  virtual bool ImportData(MemBlockReader& reader);
  // Writes the record; false without a gate key or when the gate key's export fails.
  virtual bool ExportData(MemBlockWriter& writer) const;

  void Copy(const CellLocation& other);
  // Empties the location: no gate key, no steps, key and checksum 0.
  void Clear();
  // A clone of `key` (null for null, or when the registry cannot clone its class).
  static GateKey* CloneGateKey(const GateKey* key);
};
