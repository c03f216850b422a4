/*
 * Copies, clears, reads and writes the stored address of a cell. Reading collects the whole record
 * in locals and moves it into the members at the end. With the path {2, -1}, a record takes 8
 * bytes, the gate key's payload, 12 bytes of path and 16 bytes of key and checksum.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellLocation.h"

#include <utility>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

GateKey* CellLocation::CloneGateKey(const GateKey* source) {
  if (!source) return nullptr;
  Cell* made = source->Clone();
  if (!made) return nullptr;
  GateKey* key = CellCast<GateKey>(made);
  // A clone of another class cannot be handed out, so it is freed here.
  if (!key) delete made;
  return key;
}

void CellLocation::Copy(const CellLocation& other) {
  if (&other == this) return;
  gateKey.Reset(CloneGateKey(other.gateKey.object));
  path = other.path;
  key = other.key;
  crc = other.crc;
}

void CellLocation::Clear() {
  gateKey.Reset();
  path.count = 0;
  key = 0;
  crc = 0;
}

bool CellLocation::ImportData(MemBlockReader& reader) {
  u64 gateClass = 0;
  if (!reader.ReadNext(gateClass)) return false;
  // Only gate key classes are made from the stored key.
  SObject<GateKey> readKey(static_cast<GateKey*>(Cell::CreateFromKey(gateClass, GateKey::kShortKey)));
  if (!readKey) return false;
  // The record holds no version and no links, hence 0.0 and null.
  if (!readKey->Import(reader, 0.0, nullptr)) return false;
  DynamicArray<int> readPath;
  if (!ArrayImport(readPath, reader)) return false;
  u64 readTarget = 0, readCrc = 0;
  if (!reader.ReadNext(readTarget) || !reader.ReadNext(readCrc)) return false;
  gateKey.Reset(readKey.Release());
  path = std::move(readPath);
  key = readTarget;
  crc = readCrc;
  return true;
}

bool CellLocation::ExportData(MemBlockWriter& writer) const {
  if (!gateKey) return false;
  const u64 gateClass = gateKey->ShortKey();
  writer.AddRaw(&gateClass, sizeof(gateClass));
  // On failure the writer already holds the class key.
  if (!gateKey->Export(writer, false)) return false;
  ArrayExport(path, writer);
  writer.AddRaw(&key, sizeof(key));
  writer.AddRaw(&crc, sizeof(crc));
  return true;
}
