// HyperlinkGateKey: a gate key that names a web address.
//
// No gate of this system serves it (GateShortKey() is 0, so a gated cell made for it has no
// gate); it exists so that stored data naming it can be read. Main thread only.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

class HyperlinkGateKey : public GateKey {
  CELL_CLASS_KEYS(HyperlinkGateKey, GateKey)

public:
  DynamicString<wchar_t> address;

  HyperlinkGateKey() = default;
  explicit HyperlinkGateKey(const wchar_t* a) : address(a) {}
  ~HyperlinkGateKey() override = default;

  // GateShortKey() XOR ShortKey() XOR the FNV-1a-64 of the address.
  u64 KeyShort() const override;
  // The address of another HyperlinkGateKey; nothing from other classes.
  void Copy(const Cell& other) override;
  // The same class key and an equal address (an empty address equals an empty one).
  bool operator==(const Cell& other) const override;
  // The address in the string form; reading replaces it only when the whole form is read.
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
};
