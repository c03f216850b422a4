// A byte-buffer gate and its keys, shared by the cell tests and the chunk-stream fuzz target.
//
// MemGate keeps each channel's bytes in a process-wide store keyed by the channel name of its
// MemGateKey; a channel can refuse opening, fail writes past a byte limit and records the
// sizes of the reads made on it. SoleGateKey opens a MemGate on the one channel "" and carries
// no data; LostGateKey names a gate class that is not registered.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

namespace gatetest {

using Bytes = std::vector<u8>;

struct Channel {
  Bytes bytes;
  s64 writeLimit = -1;  // bytes accepted before writes fail; -1 for no limit
  bool refuseOpen = false;
  std::vector<u64> reads;  // size of every read made
};

inline std::map<std::wstring, Channel>& Channels() {
  static std::map<std::wstring, Channel> channels;
  return channels;
}
inline Channel& ChannelOf(const std::wstring& name) { return Channels()[name]; }

inline std::wstring Text(const DynamicString<wchar_t>& s) { return s.count > 1 ? std::wstring(s.data) : std::wstring(); }

class MemGateKey : public GateKey {
  CELL_CLASS_KEYS(MemGateKey, GateKey)

public:
  DynamicString<wchar_t> name;

  MemGateKey() = default;
  explicit MemGateKey(const wchar_t* n) : name(n) {}
  u64 GateShortKey() const override { return CellClassKey("MemGate"); }
  u64 KeyShort() const override { return GateKey::KeyShort() ^ Fnv1a64(name.TextOrEmpty()); }
  void Copy(const Cell& other) override {
    if (other.ShortKey() == kShortKey) name = static_cast<const MemGateKey&>(other).name;
  }
  bool operator==(const Cell& other) const override {
    return other.ShortKey() == kShortKey && Text(static_cast<const MemGateKey&>(other).name) == Text(name);
  }
  bool Import(MemBlockReader& reader, double, CellLinkList*) override {
    DynamicString<wchar_t> read;
    if (!ImportString(read, reader)) return false;
    name = read;
    return true;
  }
  bool Export(MemBlockWriter& writer, bool) const override { return ExportString(name, writer); }
};
inline Cell* MemGateKey::Create() { return new MemGateKey(); }

class SoleGateKey : public GateKey {
  CELL_CLASS_KEYS(SoleGateKey, GateKey)

public:
  u64 GateShortKey() const override { return CellClassKey("MemGate"); }
};
inline Cell* SoleGateKey::Create() { return new SoleGateKey(); }

class LostGateKey : public GateKey {
  CELL_CLASS_KEYS(LostGateKey, GateKey)

public:
  u64 GateShortKey() const override { return CellClassKey("NoSuchGate"); }
};
inline Cell* LostGateKey::Create() { return new LostGateKey(); }

class MemGate : public VirtualGate {
  CELL_CLASS_KEYS(MemGate, VirtualGate)

public:
  SObject<GateKey> key{new MemGateKey()};
  std::wstring channel;
  e_RW mode = e_RW_Closed;
  size_t pos = 0;
  u64 written = 0;

  void IniKey(const GateKey& k) override {
    key.Reset(static_cast<GateKey*>(k.Clone()));
    channel = k.ShortKey() == MemGateKey::kShortKey ? Text(static_cast<const MemGateKey&>(k).name) : L"";
  }
  bool Open(e_RW m) override {
    Channel& c = ChannelOf(channel);
    if (mode != e_RW_Closed || c.refuseOpen) return false;
    mode = m;
    pos = 0;
    written = 0;
    if (m == e_RW_Write) c.bytes.clear();
    return true;
  }
  bool Close() override {
    mode = e_RW_Closed;
    return true;
  }
  bool Write(const void* data, u64 size) override {
    if (mode != e_RW_Write) return false;
    Channel& c = ChannelOf(channel);
    if (c.writeLimit >= 0 && written + size > static_cast<u64>(c.writeLimit)) return false;
    const u8* p = static_cast<const u8*>(data);
    c.bytes.insert(c.bytes.end(), p, p + size);
    written += size;
    return true;
  }
  bool Read(void* buffer, u64 size) override {
    if (mode != e_RW_Read) return false;
    Channel& c = ChannelOf(channel);
    c.reads.push_back(size);
    if (size > c.bytes.size() - pos) return false;
    if (size > 0) std::memcpy(buffer, c.bytes.data() + pos, size);
    pos += size;
    return true;
  }
  bool IsOpen() const override { return mode != e_RW_Closed; }
  const GateKey& Key() const override { return *key; }
};
inline Cell* MemGate::Create() { return new MemGate(); }

}  // namespace gatetest
