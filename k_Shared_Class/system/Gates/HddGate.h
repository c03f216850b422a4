// HddGate: the file gate, a document file chosen by path or by a file dialog, plain or in
// the password mode.
//
//   HddGateKey  names one document file by its path
//   HddGate     the file behind such a key
//
// Password mode: AES-256 in CBC mode over the whole file, the key being the password's bytes
// repeated to 32 bytes and the first chaining vector the fixed g_arg_coder_iv. Bytes travel
// in groups of 512 (the last one padded with zeros to a multiple of 16). This is a stored
// format kept so that existing files stay readable; with a fixed vector and an unsalted,
// unstretched key it only obscures a file and does not protect it. Passwords are never
// logged.
//
// Document files are outside input: reading takes only a regular file, and a group whose
// length is 0 or not a multiple of 16 ends the read. Main thread only.
#pragma once

#include <cstdio>

#include "k_Shared_Class/_KTL_/Data_Structures/Aes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

class HddGateKey : public GateKey {
  CELL_CLASS_KEYS(HddGateKey, GateKey)

public:
  // Keys made with their default name so far in the process.
  static s32 s_count;

  Path<wchar_t> path;

  // Named "document%02i.vorna" after the next number of s_count: document01.vorna first.
  HddGateKey();
  explicit HddGateKey(const Path<wchar_t>& p) : path(p) {}
  ~HddGateKey() override = default;

  // The class key of HddGate.
  u64 GateShortKey() const override;
  // GateShortKey() XOR ShortKey() XOR the FNV-1a-64 of the path.
  u64 KeyShort() const override;
  // The path of another HddGateKey; nothing from other classes.
  void Copy(const Cell& other) override;
  // The same class key and an equal path (an empty path equals an empty one).
  bool operator==(const Cell& other) const override;
  // The path in the string form; reading replaces it only when the whole form is read.
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
};

class HddGate : public VirtualGate {
  CELL_CLASS_KEYS(HddGate, VirtualGate)

public:
  static constexpr u64 kGroupSize = 512;
  static constexpr u64 kBlockSize = 16;

  HddGateKey key;
  e_RW mode = e_RW_Closed;
  DynamicString<char> password;  // empty: a plain file
  FILE* file = nullptr;
  // Password mode.
  s_AesState cipher{};
  u8 chain[kBlockSize] = {};  // the running chaining vector
  u8 group[kGroupSize] = {};
  u64 held = 0;      // bytes in the group
  u64 consumed = 0;  // bytes of the group already served (reading)
  bool failed = false;  // a group could not be read or written

  // The default key name and no password (the registry's factory).
  HddGate() = default;
  HddGate(const Path<wchar_t>& path, const char* password);
  // Closes an open file.
  ~HddGate() override;

  // Copies the path of an HddGateKey.
  void IniKey(const GateKey& k) override;
  // False when already open. With an empty path, asks for one ("Save Vorna file" or "Open
  // Vorna file", filter "vorna"); cancelling fails, and a chosen path without an extension
  // gets ".vorna"; the chosen path becomes the key's. Opens with "wb" or "rb"; reading takes
  // only a regular file.
  bool Open(e_RW m) override;
  // In the password mode (writing), enciphers and writes the last group first. False when
  // bytes could not be written.
  bool Close() override;
  bool Write(const void* data, u64 size) override;
  bool Read(void* buffer, u64 size) override;
  bool IsOpen() const override { return mode != e_RW_Closed; }
  const GateKey& Key() const override { return key; }

private:
  bool Ciphered() const { return password.Length() > 0; }
  // Builds the key schedule and sets the chaining vector to g_arg_coder_iv.
  void PrepareCipher();
  // Enciphers the first `n` bytes of the group (a multiple of kBlockSize) and writes them.
  bool WriteGroup(u64 n);
  // Reads and deciphers the next group.
  bool ReadGroup();
  // Forgets the key schedule and the buffered bytes.
  void Wipe();
};
