/*
 * Copies and compares a web address only once the other cell's class key matches, since the
 * static_cast that follows is unchecked, and mixes the address into the short key.
 */
#include "k_Shared_Class/system/Gates/HyperlinkGateKey.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

Cell* HyperlinkGateKey::Create() { return new HyperlinkGateKey(); }

// TextOrEmpty makes an address without text hash like an empty one, so the two share a short key.
u64 HyperlinkGateKey::KeyShort() const {
  return GateKey::KeyShort() ^ Fnv1a64(address.TextOrEmpty());
}

void HyperlinkGateKey::Copy(const Cell& other) {
  if (other.ShortKey() == kShortKey) address = static_cast<const HyperlinkGateKey&>(other).address;
}

bool HyperlinkGateKey::operator==(const Cell& other) const {
  return other.ShortKey() == kShortKey && address.Cmp(static_cast<const HyperlinkGateKey&>(other).address) == 0;
}

bool HyperlinkGateKey::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  DynamicString<wchar_t> read;
  if (!ImportString(read, reader)) return false;
  address = read;
  return true;
}

bool HyperlinkGateKey::Export(MemBlockWriter& writer, bool /*withLinks*/) const {
  return ExportString(address, writer);
}
