/*
 * Reads and writes a document file, either directly or, when Ciphered() holds, through a group
 * buffer of chained cipher blocks. Open settles the path and prepares the cipher; Write fills the
 * buffer and WriteGroup empties it, while ReadGroup refills it for Read. Close pads and writes
 * what is left, so an enciphered file is complete only after Close returns true. The chain links
 * each block to the one before, so data must pass strictly in order.
 */
#include "k_Shared_Class/system/Gates/HddGate.h"

#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"
#include "k_Shared_Class/PlatfLinux/WSysIO.h"
#include "k_Shared_Class/system/Gates/GateFile.h"

namespace {
constexpr u64 kNoSizeLimit = ~0ull;

// Whether the last component of `path` has a "." after its first character.
bool HasExtension(const Path<wchar_t>& path) {
  const wchar_t* text = path.TextOrEmpty();
  const wchar_t* name = std::wcsrchr(text, L'/');
  name = name ? name + 1 : text;
  const wchar_t* dot = std::wcsrchr(name, L'.');
  // A dot in front is no extension: ".notes" gives false and "a.b" true. "/x.d/file" gives false,
  // as only the last component is searched.
  return dot && dot != name;
}
}  // namespace

// ---- HddGateKey ----

s32 HddGateKey::s_count = 0;

Cell* HddGateKey::Create() { return new HddGateKey(); }

// The first key made this way gets document01.vorna, the second document02.vorna. Keys made by
// Create use up numbers too.
HddGateKey::HddGateKey() { path.Printf(64, L"document%02i.vorna", ++s_count); }

u64 HddGateKey::GateShortKey() const { return HddGate::kShortKey; }

// Mixes in the path, so that keys of different documents differ, barring a hash collision.
u64 HddGateKey::KeyShort() const { return GateKey::KeyShort() ^ Fnv1a64(path.TextOrEmpty()); }

void HddGateKey::Copy(const Cell& other) {
  // A key of another class is ignored and path stays as it was; the test must come first because
  // static_cast checks nothing.
  if (other.ShortKey() == kShortKey) path = static_cast<const HddGateKey&>(other).path;
}

bool HddGateKey::operator==(const Cell& other) const {
  return other.ShortKey() == kShortKey && path.Cmp(static_cast<const HddGateKey&>(other).path) == 0;
}

bool HddGateKey::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  // Read into a local, so that a failed import keeps the old path.
  DynamicString<wchar_t> read;
  if (!ImportString(read, reader)) return false;
  path = read;
  return true;
}

bool HddGateKey::Export(MemBlockWriter& writer, bool /*withLinks*/) const { return ExportString(path, writer); }

// ---- HddGate ----

Cell* HddGate::Create() { return new HddGate(); }

HddGate::HddGate(const Path<wchar_t>& path, const char* pw) : key(path), password(pw) {}

HddGate::~HddGate() {
  // A failure to write the last data goes unreported here; call Close first to learn of it.
  Close();
  Wipe();
}

void HddGate::IniKey(const GateKey& k) { key.Copy(k); }

bool HddGate::Open(e_RW m) {
  if (mode != e_RW_Closed || (m != e_RW_Read && m != e_RW_Write)) return false;
  held = 0;
  consumed = 0;
  failed = false;
  // This leaves key material in place before the file is open, so each failing exit below has to
  // call Wipe.
  if (Ciphered()) PrepareCipher();
  // A stream already present is used as it stands, and no path is asked for.
  if (!file) {
    if (key.path.IsEmpty()) {
      Path<wchar_t> chosen;
      SysIO* s = sys.ObjDefer();
      const bool picked = m == e_RW_Write ? s->SaveFileDialog(chosen, L"Save Vorna file", FileFilter_Vorna)
                                          : s->OpenFileDialog(chosen, L"Open Vorna file", FileFilter_Vorna);
      if (!picked || chosen.IsEmpty()) {
        Wipe();
        return false;
      }
      if (!HasExtension(chosen)) chosen.AddString(L".vorna");
      // Kept even if the file then fails to open, so the next Open does not ask again.
      key.path = chosen;
    }
    file = OpenGateFile(key.path.data, m, kNoSizeLimit);
    if (!file) {
      Wipe();
      return false;
    }
  }
  mode = m;
  return true;
}

bool HddGate::Close() {
  bool ok = !(mode == e_RW_Write && failed);
  if (ok && mode == e_RW_Write && Ciphered() && held > 0) {
    // Rounds up to whole blocks: with 16-byte blocks, 20 held bytes become 35 / 16 * 16 = 32, the
    // last 12 zero. The true length is not recorded here.
    const u64 padded = (held + kBlockSize - 1) / kBlockSize * kBlockSize;
    std::memset(group + held, 0, padded - held);
    ok = WriteGroup(padded);
  }
  // fclose stands before ok in the condition, so that the stream is closed even after an earlier
  // failure.
  if (file) ok = std::fclose(file) == 0 && ok;
  file = nullptr;
  mode = e_RW_Closed;
  Wipe();
  return ok;
}

bool HddGate::Write(const void* data, u64 size) {
  if (mode != e_RW_Write || failed) return false;
  if (!Ciphered()) return size == 0 || std::fwrite(data, 1, size, file) == size;
  const u8* from = static_cast<const u8*>(data);
  while (size > 0) {
    // A full group waits until more data arrives, so the last one is left for Close.
    if (held == kGroupSize) {
      if (!WriteGroup(kGroupSize)) return false;
      held = 0;
    }
    const u64 take = size < kGroupSize - held ? size : kGroupSize - held;
    std::memcpy(group + held, from, take);
    held += take;
    from += take;
    size -= take;
  }
  return true;
}

bool HddGate::Read(void* buffer, u64 size) {
  if (mode != e_RW_Read || failed) return false;
  if (!Ciphered()) return size == 0 || std::fread(buffer, 1, size, file) == size;
  u8* to = static_cast<u8*>(buffer);
  while (size > 0) {
    // Equal values mean the buffer is used up, which also holds right after Open, when both are 0.
    if (consumed == held && !ReadGroup()) return false;
    const u64 take = size < held - consumed ? size : held - consumed;
    std::memcpy(to, group + consumed, take);
    consumed += take;
    to += take;
    size -= take;
  }
  return true;
}

void HddGate::PrepareCipher() {
  char bytes[32];
  const s32 n = password.Length();
  // Repeats the password to fill 32 bytes: "abc" runs round ten times and ends in "ab". The length
  // must not be 0, as it is the divisor.
  for (s32 i = 0; i < 32; ++i) bytes[i] = password.data[i % n];
  Aes::MakeKey(cipher, bytes, reinterpret_cast<const char*>(g_arg_coder_iv), 32, static_cast<int>(kBlockSize));
  explicit_bzero(bytes, sizeof(bytes));
  // Writer and reader must both start the chain from this vector, or the first block would not
  // come back.
  std::memcpy(chain, g_arg_coder_iv, kBlockSize);
}

// Enciphers the buffer in place, so a group can be passed only once. n must be a multiple of
// kBlockSize.
bool HddGate::WriteGroup(u64 n) {
  for (u64 at = 0; at < n; at += kBlockSize) {
    u8* block = group + at;
    for (u64 i = 0; i < kBlockSize; ++i) block[i] ^= chain[i];
    Aes::EncryptBlock(cipher, reinterpret_cast<const char*>(block), reinterpret_cast<char*>(block));
    std::memcpy(chain, block, kBlockSize);
  }
  if (std::fwrite(group, 1, n, file) == n) return true;
  failed = true;
  return false;
}

bool HddGate::ReadGroup() {
  const u64 n = std::fread(group, 1, kGroupSize, file);
  // A short group at the end of the file is accepted if it is whole blocks. No bytes at all or a
  // broken block marks the gate failed, and further reads are refused until the next Open.
  if (n == 0 || n % kBlockSize != 0) {
    failed = true;
    held = consumed = 0;
    return false;
  }
  for (u64 at = 0; at < n; at += kBlockSize) {
    u8* block = group + at;
    u8 stored[kBlockSize];
    // Saved before the block is deciphered in place, because the next block is chained to the
    // cipher bytes.
    std::memcpy(stored, block, kBlockSize);
    Aes::DecryptBlock(cipher, reinterpret_cast<const char*>(block), reinterpret_cast<char*>(block));
    for (u64 i = 0; i < kBlockSize; ++i) block[i] ^= chain[i];
    std::memcpy(chain, stored, kBlockSize);
  }
  held = n;
  consumed = 0;
  return true;
}

// Also resets held, so Close may call it only after the last group is written.
void HddGate::Wipe() {
  explicit_bzero(&cipher, sizeof(cipher));
  explicit_bzero(chain, sizeof(chain));
  explicit_bzero(group, sizeof(group));
  held = 0;
  consumed = 0;
}
