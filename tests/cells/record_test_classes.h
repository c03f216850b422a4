// Cell classes, a gated root and byte and log helpers for the tests of tag records, cell
// locations and tag paths.
//
// RecCount has one tag "Count" (IntCell); RecCell has "Count", "Name" (StringCell), "Inner"
// (a RecCount) and "Out" (an external tag). RecLegacy declares legacy tags for the version
// rules. NullGate is a gate that moves no bytes, enough to make a GCell a gated root for a
// NamedGateKey.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cell_test_classes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellLocation.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"
#include "tests/support/scratch.h"
#include "tests/support/test_files.h"

namespace rectest {

using Bytes = std::vector<u8>;

// The buffer is sized from the block first, so a single read takes the whole content. An empty
// block skips the read, since data() of an empty vector may be null.
inline Bytes BytesOf(const MemBlock& block) {
  Bytes out(block.Size());
  MemBlockReader reader(block);
  if (!out.empty()) reader.ReadNextRaw(out.data(), out.size());
  return out;
}

// Counterpart of BytesOf. Empty input leaves the block untouched and keeps a possibly null pointer
// away from AddRaw.
inline void Fill(MemBlock& block, const Bytes& bytes) {
  MemBlockWriter writer(block);
  if (!bytes.empty()) writer.AddRaw(bytes.data(), bytes.size());
}

// Little-endian byte builder for hand-made records.
struct Put {
  // The result so far. The methods append to it and return *this, so a record can be written as
  // one chained expression that ends in .bytes.
  Bytes bytes;
  Put& U8(u8 v) {
    bytes.push_back(v);
    return *this;
  }
  Put& U32(u32 v) {
    // Shifting fixes the byte order whatever the host's own is: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<u8>(v >> (8 * i)));
    return *this;
  }
  Put& U64(u64 v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<u8>(v >> (8 * i)));
    return *this;
  }
  // String form: count, then u16 units.
  Put& Str(const wchar_t* s) {
    // The count is in characters and leaves out the terminator, which is not written either.
    // L"Out" gives 03 00 00 00 and then 4F 00 75 00 74 00, ten bytes in all.
    const u32 n = static_cast<u32>(std::wcslen(s));
    U32(n);
    for (u32 i = 0; i < n; ++i) {
      // Only the low 16 bits of each character are kept, low byte first, so names have to stay
      // within the 16-bit range.
      bytes.push_back(static_cast<u8>(s[i] & 0xFF));
      bytes.push_back(static_cast<u8>((s[i] >> 8) & 0xFF));
    }
    return *this;
  }
  Put& Raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  // A tag record: name, key, block size, then `body` (version, payload, links flag, ...).
  Put& Record(const wchar_t* name, u64 key, const Bytes& body) {
    Str(name);
    U64(key);
    // The size is taken from `body` in bytes, so it agrees with what follows. A record with a
    // wrong size has to be put together from the single steps. With Body(L"5.2036", IntPayload(7))
    // it is 4 + 12 + 4 + 1 = 21.
    U64(body.size());
    return Raw(body);
  }
};

// Record body: version text, payload, links flag 0.
inline Bytes Body(const wchar_t* version, const Bytes& payload) { return Put().Str(version).Raw(payload).U8(0).bytes; }
// The cast keeps the two's complement bits, so -1 becomes FF FF FF FF.
inline Bytes IntPayload(s32 v) { return Put().U32(static_cast<u32>(v)).bytes; }

// Sends the log to a file of its own for the life of the object.
class LogCapture {
public:
  LogCapture() {
    std::string name = test_support::TempTemplate("vorna_reclog_");
    // mkstemp creates the file and writes the name it chose back into the buffer, so `name` is the
    // real path from here on.
    const int fd = mkstemp(name.data());
    // ADD_FAILURE marks the test as failed but lets the constructor finish. `file_` then stays
    // empty, which tells the destructor that there is nothing to remove.
    if (fd < 0) ADD_FAILURE() << "cannot make the log file " << name << ": " << std::strerror(errno);
    // Only the path is needed later, so the descriptor is closed at once and does not leak.
    if (fd >= 0) close(fd);
    file_ = fd >= 0 ? name : std::string();
    // Has to come before the new path is set. Captures that overlap must end in reverse order,
    // because each one puts back the path it found.
    saved_ = g_log_path;
    DynamicString<wchar_t> wide;
    UTF8_to_UCS2(file_.c_str(), wide);
    g_log_path = wide;
  }
  ~LogCapture() {
    // The log is pointed away from the file before the file is removed.
    g_log_path = saved_;
    if (!file_.empty()) std::remove(file_.c_str());
  }
  // A copy would restore the path and remove the file a second time.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // What was logged since the last call.
  std::string Take() {
    std::string text;
    // A file that cannot be opened counts as nothing logged, and the result is an empty string.
    if (FILE* f = std::fopen(file_.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
      std::fclose(f);
    }
    test_support::WriteFile(file_, "");  // emptied for the next capture
    return text;
  }

private:
  std::string file_;
  Path<wchar_t> saved_;
};

class RecCount : public HCell {
  CELL_CLASS_KEYS(RecCount, HCell)

public:
  static const s_TagDecl kTags[];
  // This level's tags start where the base's end. kTagCount has to match the number of entries in
  // kTags, which is declared without a bound and defined below the class.
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 1, kTagsEnd = kTagsBegin + kTagCount;

  // During construction the virtual call reaches this class's own override and no further one, so
  // each class that adds a level makes the call in its own constructor.
  RecCount() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
  // The cast is unchecked and relies on the first entry of kTags being declared as IntCell.
  IntCell& Count() const { return static_cast<IntCell&>(*TagP(0)->value); }
};
inline Cell* RecCount::Create() { return new RecCount(); }
// The tag gets an initialiser with the value 0, while "Count" of RecCell is declared without one.
inline const s_TagDecl RecCount::kTags[] = {DeclareTag<IntCell>(L"Count", &IniTagValue<IntCell, 0>)};

class RecCell : public HCell {
  CELL_CLASS_KEYS(RecCell, HCell)

public:
  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 4, kTagsEnd = kTagsBegin + kTagCount;

  RecCell() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
  // The three accessors use fixed positions, so reordering kTags would make them cast to the wrong
  // class.
  IntCell& Count() const { return static_cast<IntCell&>(*TagP(0)->value); }
  StringCell& Name() const { return static_cast<StringCell&>(*TagP(1)->value); }
  RecCount& Inner() const { return static_cast<RecCount&>(*TagP(2)->value); }
};
inline Cell* RecCell::Create() { return new RecCell(); }
inline const s_TagDecl RecCell::kTags[] = {
    DeclareTag<IntCell>(L"Count"),
    DeclareTag<StringCell>(L"Name"),
    DeclareTag<RecCount>(L"Inner"),
    DeclareExTag(L"Out"),
};

// Legacy tags: "Old" twice (5.2035 and 5.2036, both to "Value"), "Twin" twice at 5.2036
// (to "Value" and to "Other"), "ToEx" to the external tag, "Gone" to a tag that is not there.
class RecLegacy : public HCell {
  CELL_CLASS_KEYS(RecLegacy, HCell)

public:
  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 3, kTagsEnd = kTagsBegin + kTagCount;
  static const s_LegacyTagDecl kLegacyTags[];
  static constexpr s32 kLegacyTagsBegin = HCell::kLegacyTagsEnd, kLegacyTagCount = 6,
                       kLegacyTagsEnd = kLegacyTagsBegin + kLegacyTagCount;

  RecLegacy() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
  // Static, so that its address can be given to RunLegacyTagQuery. The base level and this one
  // work on the same query object, the base first.
  static void FindLegacyTag(s_LegacyTagQuery& query) {
    HCell::FindLegacyTag(query);
    FindLegacyTagLevel(query, kLegacyTagsBegin, kLegacyTags, kLegacyTagCount);
  }
  void AllocLegacyTag(int number, SObject<LegacyTag>& out) override {
    // A false result means that the number was not handled at this level, and it is passed on to
    // the base class.
    if (!AllocLegacyTagLevel(number, kLegacyTagsBegin, kLegacyTags, kLegacyTagCount, out))
      HCell::AllocLegacyTag(number, out);
  }
  int LegacyTagFindByVerName(double version, const wchar_t* name, double limit) const override {
    // The two lookups differ only in the key argument: null here, the address of `key` in the one
    // below.
    return RunLegacyTagQuery(&FindLegacyTag, version, name, nullptr, limit);
  }
  int LegacyTagFindByVerNameKey(double version, const wchar_t* name, u64 key, double limit) const override {
    return RunLegacyTagQuery(&FindLegacyTag, version, name, &key, limit);
  }
  IntCell& Value() const { return static_cast<IntCell&>(*TagP(0)->value); }
  IntCell& Other() const { return static_cast<IntCell&>(*TagP(1)->value); }
};
inline Cell* RecLegacy::Create() { return new RecLegacy(); }
inline const s_TagDecl RecLegacy::kTags[] = {
    DeclareTag<IntCell>(L"Value"),
    DeclareTag<IntCell>(L"Other"),
    DeclareExTag(L"Out"),
};

// Builds a path of one step that names RecLegacy and the tag. The name is not checked here, so
// "Missing" passes like the others.
inline void PathTo(TagPath& path, const wchar_t* name) {
  path.Move(new s_TagPathItem(RecLegacy::kShortKey, name), 1);
  path.tagName = name;
}

// The "Old" ranges meet at 5.2036. The "Twin" entries agree in name, class and both versions, so
// only their targets tell them apart.
inline const s_LegacyTagDecl RecLegacy::kLegacyTags[] = {
    DeclareLegacyTag<IntCell>(L"Old", 5.2035, 5.2036, [](TagPath& p) { PathTo(p, L"Value"); }),
    DeclareLegacyTag<IntCell>(L"Old", 5.2036, 5.2037, [](TagPath& p) { PathTo(p, L"Value"); }),
    DeclareLegacyTag<IntCell>(L"Twin", 5.2036, 5.2037, [](TagPath& p) { PathTo(p, L"Value"); }),
    DeclareLegacyTag<IntCell>(L"Twin", 5.2036, 5.2037, [](TagPath& p) { PathTo(p, L"Other"); }),
    DeclareLegacyTag<IntCell>(L"ToEx", 5.2036, 5.2037, [](TagPath& p) { PathTo(p, L"Out"); }),
    DeclareLegacyTag<IntCell>(L"Gone", 5.2036, 5.2037, [](TagPath& p) { PathTo(p, L"Missing"); }),
};

// A gated key with a name as its payload, served by NullGate.
class NamedGateKey : public GateKey {
  CELL_CLASS_KEYS(NamedGateKey, GateKey)

public:
  DynamicString<wchar_t> name;

  NamedGateKey() = default;
  explicit NamedGateKey(const wchar_t* n) : name(n) {}
  // Defined after NullGate, whose kShortKey it returns. NullGate in turn holds a NamedGateKey by
  // value and needs this class complete first.
  u64 GateShortKey() const override;
  void Copy(const Cell& other) override {
    // A cell of another class is ignored without notice and the name stays as it was.
    if (other.ShortKey() == kShortKey) name = static_cast<const NamedGateKey&>(other).name;
  }
  bool operator==(const Cell& other) const override {
    return other.ShortKey() == kShortKey && static_cast<const NamedGateKey&>(other).name == name;
  }
  bool Import(MemBlockReader& reader, double, CellLinkList*) override {
    // Read into a local first, so that a failed import leaves the old name in place.
    DynamicString<wchar_t> read;
    if (!ImportString(read, reader)) return false;
    name = read;
    return true;
  }
  bool Export(MemBlockWriter& writer, bool) const override { return ExportString(name, writer); }
};
inline Cell* NamedGateKey::Create() { return new NamedGateKey(); }

class NullGate : public VirtualGate {
  CELL_CLASS_KEYS(NullGate, VirtualGate)

public:
  NamedGateKey key;

  // Goes through NamedGateKey::Copy, so a key of another class leaves the stored name unchanged.
  void IniKey(const GateKey& k) override { key.Copy(k); }
  // Opening, reading and writing all fail, which agrees with IsOpen() answering false throughout.
  // Close succeeds, as there is nothing to close.
  bool Open(e_RW) override { return false; }
  bool Close() override { return true; }
  bool Write(const void*, u64) override { return false; }
  bool Read(void*, u64) override { return false; }
  bool IsOpen() const override { return false; }
  const GateKey& Key() const override { return key; }
};
inline Cell* NullGate::Create() { return new NullGate(); }
inline u64 NamedGateKey::GateShortKey() const { return NullGate::kShortKey; }

// A detached gated root for the key named `name`.
inline GCell* NewRoot(const wchar_t* name) { return new GCell(NamedGateKey(name), GCell::Detached{}); }

inline void RegisterRecordCells() {
  celltest::RegisterTestCells();
  Cell::RegisterClass<RecCount>();
  Cell::RegisterClass<RecCell>();
  Cell::RegisterClass<RecLegacy>();
  Cell::RegisterClass<NamedGateKey>();
  Cell::RegisterClass<NullGate>();
}

class RecordRegistryEnvironment : public ::testing::Environment {
public:
  // The environment from cell_test_classes.h runs RegisterTestCells as well, so those classes are
  // registered twice before the first test and registration has to stand being repeated.
  void SetUp() override { RegisterRecordCells(); }
};

}  // namespace rectest

// The variable exists for the effect of its initialiser. Being inline, it adds the environment
// once per program however many sources include the header. GoogleTest owns the object and deletes
// it.
inline ::testing::Environment* const g_record_registry_environment =
    ::testing::AddGlobalTestEnvironment(new rectest::RecordRegistryEnvironment);
