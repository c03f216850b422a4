// Gate keys, the drag-and-drop exchange file and the file gate (plain and password mode), on
// real files below a temporary home folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/system/ServicesClasses.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/Gates/HyperlinkGateKey.h"
#include "sysio_test_util.h"

using namespace sysio_test;

namespace {

// Registers the cell classes before the first test runs, since CreateFromKey and the reading of
// chunks find a class by its key. GoogleTest takes ownership of the object handed to
// AddGlobalTestEnvironment, so nothing here deletes it.
class GateRegistry : public ::testing::Environment {
public:
  void SetUp() override {
    RegisterCellClasses({&AddCellsClasses, &AddServicesClasses});
    Cell::RegisterClass<DragDropGate>();
    Cell::RegisterClass<DragDropGateKey>();
    Cell::RegisterClass<HddGate>();
    Cell::RegisterClass<HddGateKey>();
    Cell::RegisterClass<HyperlinkGateKey>();
  }
};
::testing::Environment* const g_registry = ::testing::AddGlobalTestEnvironment(new GateRegistry);

// Equality as the table of gated cells asks it, through the root class.
bool Same(const Cell& a, const Cell& b) { return a == b; }

// `count` takes in the terminator: L"x" has 2, L"" has 1 and a string without data has 0. The last
// two both give an empty result, and `data` is not read for them.
std::wstring Text(const DynamicString<wchar_t>& s) { return s.count > 1 ? std::wstring(s.data) : std::wstring(); }

// Appends the raw bytes of a value in the machine's own order. The literals in these tests, such
// as "\x07\x00\x00\x00" for 7, take that to be little-endian.
template <class T>
void Put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// Reads from the start with a reader of its own, so a writer or reader already on the block keeps
// its position.
std::string Bytes(const MemBlock& block) {
  std::string out(block.Size(), '\0');
  MemBlockReader reader(block);
  if (!out.empty()) {
    EXPECT_TRUE(reader.ReadNextRaw(out.data(), out.size()));
  }
  return out;
}

// The bytes of one chunk as the stream holds them, with version 5.5000.
std::string ChunkBytes(u64 key, const std::string& data, u64 checksum, u32 children = 0) {
  // The header takes 64 bytes, with the payload after it: one IntCell chunk has 68 bytes, and a
  // stream holding just that chunk has 72 with its count.
  std::string out;
  Put(out, key);
  Put(out, s32{-2});
  Put(out, u64{0});
  Put(out, children);
  Put(out, static_cast<u64>(data.size()));
  Put(out, checksum);
  // Byte length of the version text that follows: a 4-byte count and 6 characters of 2 bytes each.
  // The characters are cast to u16 because wchar_t is wider on this platform.
  Put(out, u64{16});
  Put(out, u32{6});
  for (char c : std::string("5.5000")) Put(out, static_cast<u16>(c));
  return out + data;
}

// The count is written as given and not compared with the chunks, which lets a test build streams
// whose count is wrong.
std::string Stream(u32 count, const std::string& chunks) {
  std::string out;
  Put(out, count);
  return out + chunks;
}

// A temporary home folder holding the product-and-version folder, and a log beside it.
class GateFiles : public ::testing::Test {
protected:
  TempDir t;
  // Declared after `t` and so destroyed before it: the folder HOME points to still exists while
  // this object goes.
  std::unique_ptr<ScopedEnv> home;
  std::string folder, exchange;

  void SetUp() override {
    home = std::make_unique<ScopedEnv>("HOME", t.path.c_str());
    folder = t / "Library/Preferences/Korvimo/VORNA/ver0.0";
    exchange = folder + "/drag_drop.vorna";
    // The gates do not make this folder themselves; without it every Open of the exchange file
    // would fail.
    std::filesystem::create_directories(folder);
    g_log_path = Path<wchar_t>(t.Wide("vorna.log").c_str());
  }
  void TearDown() override {
    // The tests make gated cells with `new` and do not delete them. The table is static, so cells
    // left in it would show up in the next test, and one of those expects zero entries.
    GCell::s_gcelltable.DestroyAll();
    g_log_path = Path<wchar_t>();
  }
};

// ---- keys ----

TEST(GateKeys, ClassKeysAndShortKeys) {
  const DragDropGateKey drag;
  const HddGateKey document(Path<wchar_t>(L"/home/user/Documents/scene.vorna"));
  const HddGateKey unnamed{Path<wchar_t>(L"")};
  const HyperlinkGateKey link(L"https://www.korvimo.com/vorna");
  const struct {
    const GateKey& key;
    // The key of the gate class that serves this key, 0 when there is none, and the hash of the
    // key with its text. `document` and `unnamed` agree in the class values and differ only in the
    // last.
    u64 shortKey, gateShortKey, keyShort;
  } cases[] = {
      {drag, 0xe0452510142f755dull, 0x98d0bdcef3b03e92ull, 0x789598dee79f4bcfull},
      {document, 0xfe90b757aed0b450ull, 0xf82f227a353dfff7ull, 0xbcd71ac5a2ee5698ull},
      {unnamed, 0xfe90b757aed0b450ull, 0xf82f227a353dfff7ull, 0xcd4d09c91fcf6882ull},
      {link, 0x29529fca6dd2d918ull, 0, 0x087a70dcf885598cull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key.FullKey()));
    EXPECT_EQ(c.key.ShortKey(), c.shortKey);
    EXPECT_EQ(c.key.GateShortKey(), c.gateShortKey);
    EXPECT_EQ(c.key.KeyShort(), c.keyShort);
    EXPECT_TRUE(Cell::IsInherited(c.key.ShortKey(), GateKey::kShortKey));
  }
  EXPECT_EQ(DragDropGate::kShortKey, 0x98d0bdcef3b03e92ull);
  EXPECT_EQ(HddGate::kShortKey, 0xf82f227a353dfff7ull);
  EXPECT_TRUE(Cell::IsInherited(DragDropGate::kShortKey, VirtualGate::kShortKey));
  EXPECT_TRUE(Cell::IsInherited(HddGate::kShortKey, VirtualGate::kShortKey));
}

TEST(GateKeys, DefaultDocumentNamesAreNumberedInOrder) {
  // The counter is shared by the whole process, and each default HddGateKey made by another test
  // moves it on, so the numbers are only known after a reset.
  HddGateKey::s_count = 0;
  HddGateKey first, second;
  EXPECT_EQ(Text(first.path), L"document01.vorna");
  EXPECT_EQ(Text(second.path), L"document02.vorna");
  HddGateKey named(Path<wchar_t>(L"/x.vorna"));  // takes no number
  // The factory goes through the default constructor, so this key takes the next number, 3.
  std::unique_ptr<Cell> made(Cell::CreateFromKey(HddGateKey::kShortKey));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Text(static_cast<HddGateKey&>(*made).path), L"document03.vorna");
  // The number is raised before use and padded to two digits: 9 gives "10", as 0 gave "01".
  HddGateKey::s_count = 9;
  EXPECT_EQ(Text(HddGateKey().path), L"document10.vorna");
}

// Payload, copy, equality and clone of the keys that carry a text.
template <class K>
void CheckTextKey(std::function<DynamicString<wchar_t>&(K&)> text, const wchar_t* other) {
  // `text` returns a reference to the key's string member, so one check serves classes that name
  // that member differently. The template argument must be given by the caller, as a lambda does
  // not let K be deduced.
  K key;
  text(key) = DynamicString<wchar_t>(L"d\u00e9");
  MemBlock block;
  MemBlockWriter writer(block);
  ASSERT_TRUE(key.Export(writer, false));
  // A 4-byte count of 2, without the terminator, then 2 bytes for each character: 0x64 and 0xe9.
  // The length 8 is passed because the literal holds zero bytes.
  EXPECT_EQ(Bytes(block), std::string("\x02\x00\x00\x00\x64\x00\xe9\x00", 8));

  K read;
  MemBlockReader reader(block);
  ASSERT_TRUE(read.Import(reader, 5.5, nullptr));
  EXPECT_TRUE(Same(read, key));
  EXPECT_EQ(read.KeyShort(), key.KeyShort());

  // Every truncation fails and leaves the text as it was.
  const std::string whole = Bytes(block);
  // Cuts of 0 to 3 bytes end inside the count and cuts of 4 to 7 inside the text. An Import that
  // filled the string while reading would lose "kept" on the later ones.
  for (size_t n = 0; n < whole.size(); ++n) {
    MemBlock cut;
    MemBlockWriter(cut).AddRaw(whole.data(), n);
    MemBlockReader r(cut);
    K target;
    text(target) = DynamicString<wchar_t>(L"kept");
    EXPECT_FALSE(target.Import(r, 5.5, nullptr)) << n;
    EXPECT_EQ(Text(text(target)), L"kept");
  }

  K different;
  text(different) = DynamicString<wchar_t>(other);
  EXPECT_FALSE(Same(different, key));
  different.Copy(key);
  EXPECT_TRUE(Same(different, key));
  std::unique_ptr<Cell> clone(key.Clone());  // the table of gated cells stores clones
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(Same(*clone, key));

  // An empty text has two forms, with a terminator and without data. They must compare equal and
  // hash alike, or one channel could be looked up under two different keys.
  K empty, alsoEmpty;
  text(empty) = DynamicString<wchar_t>(L"");  // only the terminator
  text(alsoEmpty) = DynamicString<wchar_t>();
  EXPECT_TRUE(Same(empty, alsoEmpty));
  EXPECT_EQ(empty.KeyShort(), alsoEmpty.KeyShort());
}

TEST(GateKeys, TextKeysTravelCopyAndCompare) {
  CheckTextKey<HddGateKey>([](HddGateKey& k) -> DynamicString<wchar_t>& { return k.path; }, L"/other.vorna");
  CheckTextKey<HyperlinkGateKey>([](HyperlinkGateKey& k) -> DynamicString<wchar_t>& { return k.address; },
                                 L"https://example.com");

  // Same text, other class: another channel; Copy takes nothing across classes.
  HddGateKey document(Path<wchar_t>(L"x"));
  HyperlinkGateKey link(L"x");
  EXPECT_FALSE(Same(document, link));
  EXPECT_FALSE(Same(link, document));
  link.Copy(HddGateKey(Path<wchar_t>(L"y")));
  EXPECT_EQ(Text(link.address), L"x");
}

TEST_F(GateFiles, GatedCellsFindTheirGatesByKey) {
  // The constructor enters each cell in the static table, so no variable is needed to keep them;
  // TearDown destroys them through the table.
  GCell* drag = new GCell(DragDropGateKey());
  GCell* a = new GCell(HddGateKey(Path<wchar_t>(L"/a.vorna")));
  GCell* b = new GCell(HddGateKey(Path<wchar_t>(L"/b.vorna")));
  GCell* link = new GCell(HyperlinkGateKey(L"https://example.com"));
  EXPECT_EQ(GCell::s_gcelltable.entries, 4);
  // The lookup is made with a fresh key object, so it can only succeed by the key's value and not
  // by its address.
  EXPECT_EQ(GCell::s_gcelltable.FindMP(DragDropGateKey())->second.object, drag);
  EXPECT_EQ(GCell::s_gcelltable.FindMP(HddGateKey(Path<wchar_t>(L"/a.vorna")))->second.object, a);
  EXPECT_EQ(GCell::s_gcelltable.FindMP(HddGateKey(Path<wchar_t>(L"/b.vorna")))->second.object, b);
  ASSERT_NE(drag->GateP(), nullptr);
  EXPECT_EQ(drag->GateP()->ShortKey(), DragDropGate::kShortKey);
  ASSERT_NE(b->GateP(), nullptr);
  // The gate holds a key with the path of its own cell, which shows that two cells of one key
  // class do not share a gate.
  EXPECT_EQ(Text(static_cast<HddGate*>(b->GateP())->key.path), L"/b.vorna");
  EXPECT_EQ(link->GateP(), nullptr);  // no gate serves a web address
}

TEST_F(GateFiles, FactoriesMakeGatesOutsideTheTable) {
  for (u64 key : {DragDropGate::kShortKey, DragDropGateKey::kShortKey, HddGate::kShortKey, HddGateKey::kShortKey,
                  HyperlinkGateKey::kShortKey}) {
    std::unique_ptr<Cell> made(Cell::CreateFromKey(key));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ShortKey(), key);
  }
  // Creating a gate or a key by its class key must not enter anything in the table; only gated
  // cells are entered there.
  EXPECT_EQ(GCell::s_gcelltable.entries, 0);
  HddGate gate;
  EXPECT_FALSE(gate.IsOpen());
  EXPECT_EQ(gate.password.Length(), 0);
  // The number after "document" depends on which tests ran before, so only the 8 letters are
  // compared.
  EXPECT_EQ(Text(gate.key.path).substr(0, 8), L"document");
}

// ---- drag-and-drop gate ----

class DragDrop : public GateFiles {};

TEST_F(DragDrop, IsDataTable) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> prepare;
    bool data;
  } cases[] = {
      {"missing", [](const std::string&) {}, false},
      {"empty", [](const std::string& p) { WriteFile(p, ""); }, false},
      {"one byte", [](const std::string& p) { WriteFile(p, "x"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the file, so that "missing" is true to its name and no bytes of an
    // earlier case are left.
    unlink(exchange.c_str());
    c.prepare(exchange);
    DragDropGate gate;
    EXPECT_EQ(gate.IsData(), c.data);
  }
  // The same gate reports no data while it is open, even though 3 bytes were written, and reports
  // them once it is closed.
  DragDropGate gate;
  ASSERT_TRUE(gate.Open(e_RW_Write));
  ASSERT_TRUE(gate.Write("abc", 3));
  EXPECT_FALSE(gate.IsData());  // open
  EXPECT_TRUE(gate.Close());
  EXPECT_TRUE(gate.IsData());
}

TEST_F(DragDrop, OpenNeedsTheProductFolderAndAClosedGate) {
  DragDropGate gate;
  ASSERT_TRUE(gate.Open(e_RW_Write));
  EXPECT_FALSE(gate.Open(e_RW_Write));
  EXPECT_FALSE(gate.Open(e_RW_Read));
  // The mode is checked before the size: even a read of zero bytes fails on a gate that is open
  // for writing.
  EXPECT_FALSE(gate.Read(nullptr, 0));  // not open for reading
  EXPECT_TRUE(gate.Close());
  EXPECT_TRUE(gate.Close());  // closing a closed gate
  EXPECT_FALSE(gate.Write("x", 1));

  std::filesystem::remove_all(t / "Library/Preferences/Korvimo/VORNA");
  EXPECT_FALSE(gate.Open(e_RW_Write));
  EXPECT_FALSE(gate.Open(e_RW_Read));
  // WriteCell opens the gate itself, so it has to pass on the failure to open.
  EXPECT_FALSE(gate.WriteCell(IntCell()));
  EXPECT_FALSE(Exists(t / "Library/Preferences/Korvimo/VORNA"));  // never created
}

TEST_F(DragDrop, ValueCellsAreWrittenAsOneChunkAndReadBack) {
  IntCell seven;
  seven.value = 7;
  DragDropGate gate;
  ASSERT_TRUE(gate.WriteCell(seven));
  EXPECT_FALSE(gate.IsOpen());
  // The whole file is 72 bytes: the count 1, the 64-byte header and the 4 bytes of the value 7.
  // Comparing it in full pins the format, so a change to any header field shows here.
  EXPECT_EQ(ReadFile(exchange),
            Stream(1, ChunkBytes(IntCell::kShortKey, std::string("\x07\x00\x00\x00", 4), 0xefcdfd40d90d2c18ull)));

  StringCell text;
  text.value = DynamicString<wchar_t>(L"Drag \u00e9");
  VirtualGate_Get_GateMode_Msg message;
  message.mode = e_RW_Write;
  const struct {
    const Cell& cell;
    // The class asked for may be a base: with Cell::kShortKey the IntCell is accepted and still
    // comes back as an IntCell, not cut down to a Cell.
    u64 expected;
  } cases[] = {
      {seven, IntCell::kShortKey},
      {seven, Cell::kShortKey},
      {text, StringCell::kShortKey},
      {message, VirtualGate_Get_GateMode_Msg::kShortKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cell.FullKey()));
    // Replaces the chunk of the case before. Were it appended, the file would no longer hold the
    // single chunk that ReadCell takes.
    ASSERT_TRUE(gate.WriteCell(c.cell));
    SMaster<Cell> read;
    ASSERT_TRUE(gate.ReadCell(read, c.expected));
    ASSERT_NE(read.Get(), nullptr);
    EXPECT_EQ(read->ShortKey(), c.cell.ShortKey());
    EXPECT_TRUE(*read.Get() == c.cell);
    // The exported bytes are compared too, so the check does not rest only on the operator== of
    // the class under test.
    MemBlock a, b;
    MemBlockWriter wa(a), wb(b);
    ASSERT_TRUE(read->Export(wa, false));
    ASSERT_TRUE(c.cell.Export(wb, false));
    EXPECT_EQ(Bytes(a), Bytes(b));
    EXPECT_FALSE(gate.IsOpen());
  }
}

TEST_F(DragDrop, HierarchiesAreWrittenUnderADetachedRoot) {
  GCell* app = new GCell(DragDropGateKey());  // the application's gated cell of the channel
  // Follows the cell without keeping it alive. The root written for the hierarchy is a gated cell
  // as well, and it must neither replace nor destroy this one.
  SSlave<HCell> watch(app);
  HCell tree;
  HCell* first = new HCell();
  tree.ConnectAdd(first);
  first->ConnectAdd(new HCell());
  tree.ConnectAdd(new HCell());

  DragDropGate gate;
  ASSERT_TRUE(gate.WriteCell(tree));
  EXPECT_EQ(watch.Get(), app);
  EXPECT_EQ(GCell::s_gcelltable.entries, 1);
  // Writing must leave the caller's tree as it was: the tree hangs under the temporary root for
  // the file only, and its own children and their parent links stay.
  EXPECT_EQ(tree.children.count, 2);
  EXPECT_EQ(first->parent.Get(), &tree);

  Container<Chunk> chunks;
  ASSERT_TRUE(gate.LoadChunks(chunks));
  const struct {
    u64 key;
    u32 children;
  } expected[] = {{GCell::kShortKey, 1}, {HCell::kShortKey, 2}, {HCell::kShortKey, 1}, {HCell::kShortKey, 0},
                  {HCell::kShortKey, 0}};
  // Chunks come parent first, each with its number of direct children: root 1, tree 2, `first` 1,
  // the cell below `first` 0, then the second child 0. The reader needs this order to rebuild the
  // tree from the counts alone.
  ASSERT_EQ(chunks.count, 5);
  for (s32 i = 0; i < 5; ++i) {
    EXPECT_EQ(chunks.items[i]->key, expected[i].key) << i;
    EXPECT_EQ(chunks.items[i]->children, expected[i].children) << i;
  }

  // The temporary root is rebuilt as a hierarchy, never as one dropped cell.
  SMaster<Cell> read;
  // A dropped cell has to be a single chunk, and this file holds five. After a refusal `read`
  // still holds a plain Cell, so callers can use it without a null check.
  EXPECT_FALSE(gate.ReadCell(read, Cell::kShortKey));
  ASSERT_NE(read.Get(), nullptr);
  EXPECT_EQ(read->ShortKey(), Cell::kShortKey);
}

TEST_F(DragDrop, DamagedExchangeFilesAreRefused) {
  IntCell seven;
  seven.value = 7;
  DragDropGate gate;
  ASSERT_TRUE(gate.WriteCell(seven));
  const std::string valid = ReadFile(exchange);
  const std::string data("\x07\x00\x00\x00", 4);
  const u64 crc = 0xefcdfd40d90d2c18ull;
  const u64 noSuchKey = CellClassKey("NoSuchCell");

  struct Case {
    std::string name;
    std::function<void()> prepare;
    // Most cases ask for the right class, so that the damage is the reason for the refusal; the
    // cases about the class set their own.
    u64 expected = IntCell::kShortKey;
  };
  std::vector<Case> cases;
  // Covers each length from 0 to one byte less than the whole. `n` is captured by value because
  // the lambdas run after this loop has ended.
  for (size_t n = 0; n < valid.size(); ++n)
    cases.push_back({"truncated to " + std::to_string(n), [&, n] { WriteFile(exchange, valid.substr(0, n)); }});
  // The inner lambda keeps its own copy of `b`: the parameter is gone by the time a case is
  // prepared.
  const auto bytes = [&](std::string b) { return [&, b] { WriteFile(exchange, b); }; };
  std::string flipped = valid;
  // The last byte belongs to the payload, so the header stays intact and only the checksum
  // disagrees.
  flipped.back() ^= 1;
  cases.push_back({"bad checksum", bytes(flipped)});
  cases.push_back({"two chunks", bytes(Stream(2, ChunkBytes(IntCell::kShortKey, data, crc) +
                                                     ChunkBytes(IntCell::kShortKey, data, crc)))});
  cases.push_back({"unknown key", bytes(Stream(1, ChunkBytes(noSuchKey, data, crc)))});
  cases.push_back({"no chunk", bytes(Stream(0, ""))});
  // The header gives the size as 2, so the stream is complete in itself; the refusal has to come
  // from IntCell, whose value needs 4 bytes.
  cases.push_back({"short payload", bytes(Stream(1, ChunkBytes(IntCell::kShortKey, data.substr(0, 2), 0)))});
  cases.push_back({"class without a factory", bytes(Stream(1, ChunkBytes(GateKey::kShortKey, "", 0))),
                   GateKey::kShortKey});
  // substr(4) drops the true count and keeps the one chunk, so the stream claims 0x7fffffff chunks
  // and ends after the first. The count must not be relied on before the chunks have been read.
  cases.push_back({"huge chunk count", bytes(Stream(0x7fffffff, valid.substr(4)))});
  Case unexpected{"unexpected class", bytes(valid)};
  unexpected.expected = StringCell::kShortKey;
  cases.push_back(unexpected);
  Case none{"no expected class", bytes(valid)};
  none.expected = 0;
  cases.push_back(none);
  cases.push_back({"oversized", [&] {
                     WriteFile(exchange, valid);
                     // Lengthens the valid file with zeros to one byte past the limit. The chunk
                     // at its start is still good, so a reader that did not look at the size could
                     // accept it.
                     ASSERT_EQ(truncate(exchange.c_str(), DragDropGate::kMaxExchangeFileSize + 1), 0);
                   }});
  cases.push_back({"pipe", [&] {
                     unlink(exchange.c_str());
                     // Opening a pipe for reading waits for a writer, and there is none here: a
                     // gate that opened it in the plain way would hang the test.
                     ASSERT_EQ(mkfifo(exchange.c_str(), 0600), 0);
                   }});
  cases.push_back({"folder", [&] {
                     unlink(exchange.c_str());
                     std::filesystem::create_directory(exchange);
                   }});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left a pipe or a folder at this path. WriteFile would block on the
    // one and fail on the other, and unlink does not remove a folder.
    std::filesystem::remove_all(exchange);
    c.prepare();
    SMaster<Cell> read;
    EXPECT_FALSE(gate.ReadCell(read, c.expected));
    ASSERT_NE(read.Get(), nullptr);
    EXPECT_EQ(read->ShortKey(), Cell::kShortKey);
    // One gate serves every case, so a failed read that left it open would make the following
    // reads fail for the wrong reason.
    EXPECT_FALSE(gate.IsOpen());
  }

  // The valid file itself still reads.
  std::filesystem::remove_all(exchange);
  WriteFile(exchange, valid);
  SMaster<Cell> read;
  EXPECT_TRUE(gate.ReadCell(read, IntCell::kShortKey));
}

// ---- file gate ----

class FileGate : public GateFiles {
protected:
  std::string Plain(size_t n) const {
    std::string out(n, '\0');
    // A fixed pattern that starts 3, 10, 17 and wraps at 256: byte 36 is 255 and byte 37 is 6. The
    // stored checksums depend on it, so changing it invalidates the known answers.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return out;
  }
  // Writes `bytes` in pieces of 1, 7, 300 bytes and the rest.
  static bool WritePieces(HddGate& gate, const std::string& bytes) {
    size_t at = 0;
    for (size_t piece : {size_t{1}, size_t{7}, size_t{300}, bytes.size()}) {
      // Pieces shrink to what is left: 15 bytes go out as 1, 7, 7 and 0, and 1100 bytes as 1, 7,
      // 300 and 792. Writes of zero bytes therefore happen and must succeed.
      const size_t take = std::min(piece, bytes.size() - at);
      if (!gate.Write(bytes.data() + at, take)) return false;
      at += take;
    }
    return true;
  }
};

TEST_F(FileGate, PlainFilesGoStraightToTheFile) {
  const std::string path = t / "plain.vorna";
  // A null password selects plain mode, where the file holds exactly the bytes written, without
  // padding.
  HddGate gate(Path<wchar_t>(W(path).c_str()), nullptr);
  ASSERT_TRUE(gate.Open(e_RW_Write));
  EXPECT_FALSE(gate.Open(e_RW_Read));
  ASSERT_TRUE(WritePieces(gate, "hello, document"));
  EXPECT_FALSE(gate.Read(nullptr, 0));
  ASSERT_TRUE(gate.Close());
  EXPECT_EQ(ReadFile(path), "hello, document");

  char buffer[16] = {};
  ASSERT_TRUE(gate.Open(e_RW_Read));
  EXPECT_FALSE(gate.Write("x", 1));
  ASSERT_TRUE(gate.Read(buffer, 15));
  EXPECT_EQ(std::string(buffer, 15), "hello, document");
  EXPECT_FALSE(gate.Read(buffer, 1));  // at the end
  EXPECT_TRUE(gate.Close());
}

TEST_F(FileGate, PasswordModeKnownAnswers) {
  const struct {
    const char* password;
    size_t n;
    // The length rounded up to a multiple of 16: 1100 becomes 1104, 40 becomes 48 and 5 becomes
    // 16.
    size_t fileSize;
    u64 crc;
    const char* first16;
  } cases[] = {
      {"pw", 1100, 1104, 0xb7975841b6576528ull, "2b35484628f612085829634dbcc38aa2"},
      {"0123456789abcdefghijklmnopqrstuvWXYZ", 40, 48, 0xc1c26f03a7f23bf4ull, "a11ced1a7136863ff23dc929a00da02f"},
      {"x", 5, 16, 0xf913e66a94dabce9ull, "68521f9a98f0b1db75dbf1c609d95706"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    const std::string path = t / "secret.vorna";
    const std::string plain = Plain(c.n);
    HddGate gate(Path<wchar_t>(W(path).c_str()), c.password);
    ASSERT_TRUE(gate.Open(e_RW_Write));
    ASSERT_TRUE(WritePieces(gate, plain));
    ASSERT_TRUE(gate.Close());

    const std::string stored = ReadFile(path);
    // The cases share one path, so finding 48 bytes after a case that stored 1104 also shows that
    // opening for writing drops the old contents.
    ASSERT_EQ(stored.size(), c.fileSize);
    EXPECT_EQ(CalcCrc64WE(stored.data(), stored.size()), c.crc);
    char hex[33];
    // Each call writes two digits and a terminator, which the next call overwrites; the last one
    // lands in hex[32]. Without the cast to u8 a byte such as 0xb7 could be sign-extended and
    // print as "ff".
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", static_cast<u8>(stored[i]));
    EXPECT_STREQ(hex, c.first16);

    // Read back in other pieces; the zero padding follows, then the end.
    ASSERT_TRUE(gate.Open(e_RW_Read));
    // Filled with ones, so that the zeros expected after the text must have come from Read.
    std::string back(c.fileSize, '\1');
    ASSERT_TRUE(gate.Read(back.data(), 3));
    // The file does not keep the true length, so reading goes on through the padding; a caller has
    // to know from the data itself where it ends.
    ASSERT_TRUE(gate.Read(back.data() + 3, c.fileSize - 3));
    EXPECT_EQ(back.substr(0, c.n), plain);
    EXPECT_EQ(back.substr(c.n), std::string(c.fileSize - c.n, '\0'));
    char more;
    EXPECT_FALSE(gate.Read(&more, 1));
    EXPECT_TRUE(gate.Close());
  }
}

TEST_F(FileGate, PasswordModeEdgeSizes) {
  // Full groups are written only when more bytes follow; the last one is padded.
  for (size_t n : {size_t{0}, size_t{16}, size_t{512}, size_t{513}, size_t{1024}}) {
    SCOPED_TRACE(n);
    const std::string path = t / "sizes.vorna";
    HddGate gate(Path<wchar_t>(W(path).c_str()), "pw");
    ASSERT_TRUE(gate.Open(e_RW_Write));
    ASSERT_TRUE(WritePieces(gate, Plain(n)));
    ASSERT_TRUE(gate.Close());
    // Gives 0, 16, 512, 528 and 1024. A length that is already a multiple of 16 gets no extra
    // block, and an empty text leaves an empty file.
    EXPECT_EQ(ReadFile(path).size(), (n + 15) / 16 * 16);
    ASSERT_TRUE(gate.Open(e_RW_Read));
    std::string back(n, '\0');
    EXPECT_TRUE(gate.Read(back.data(), n));
    EXPECT_EQ(back, Plain(n));
    EXPECT_TRUE(gate.Close());
  }
}

TEST_F(FileGate, PasswordModeRefusesBadGroupsAndDiffersByPassword) {
  const std::string path = t / "groups.vorna";
  {
    HddGate gate(Path<wchar_t>(W(path).c_str()), "pw");
    ASSERT_TRUE(gate.Open(e_RW_Write));
    ASSERT_TRUE(gate.Write(Plain(600).data(), 600));
    ASSERT_TRUE(gate.Close());
  }
  const std::string stored = ReadFile(path);  // 512 + 96 bytes
  const struct {
    size_t length;
    size_t readable;  // bytes that still read before the failing group
  } cases[] = {{0, 0}, {15, 0}, {17, 0}, {512, 512}, {512 + 8, 512}, {607, 512}};
  // A group takes up to 512 bytes and is refused whole if its length is not a multiple of 16. So
  // 17 bytes yield nothing, not even the first 16, while 607 yield the full group of 512 and fail
  // on the remaining 95.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    WriteFile(path, stored.substr(0, c.length));
    HddGate gate(Path<wchar_t>(W(path).c_str()), "pw");
    // Opening does not look at the length, so even an empty or cut file opens; the error comes
    // with the first read that needs the bad group.
    ASSERT_TRUE(gate.Open(e_RW_Read));
    // One byte more than is readable, so that the single-byte reads below have room when
    // `readable` is 0.
    std::string back(c.readable + 1, '\0');
    if (c.readable > 0) {
      ASSERT_TRUE(gate.Read(back.data(), c.readable));
      EXPECT_EQ(back.substr(0, c.readable), Plain(600).substr(0, c.readable));
    }
    EXPECT_FALSE(gate.Read(back.data(), 1));
    EXPECT_FALSE(gate.Read(back.data(), 1));  // stays failed
    EXPECT_TRUE(gate.Close());
  }

  WriteFile(path, stored);
  HddGate wrong(Path<wchar_t>(W(path).c_str()), "pW");
  ASSERT_TRUE(wrong.Open(e_RW_Read));
  std::string back(600, '\0');
  // Another password is not reported as an error: the 600 bytes are read, but they are different
  // ones. Only the contents tell, hence the comparison.
  ASSERT_TRUE(wrong.Read(back.data(), 600));
  EXPECT_NE(back, Plain(600));
  EXPECT_TRUE(wrong.Close());
}

TEST_F(FileGate, ChunkStreamsThroughPasswordFilesAndEveryTruncationFails) {
  const std::string path = t / "cells.vorna";
  Container<Chunk> chunks;
  for (u32 i = 0; i < 3; ++i) {
    Chunk* chunk = new Chunk(IntCell::kShortKey, 5.5, 0, 0);
    MemBlockWriter(chunk->data).AddRaw(&i, sizeof(i));
    chunks.Move(chunk, 4);
  }
  HddGate gate(Path<wchar_t>(W(path).c_str()), "secret");
  // SaveChunks and LoadChunks open and close the gate themselves, so it must be closed before each
  // call and is closed again afterwards, on failure too.
  ASSERT_TRUE(gate.SaveChunks(chunks));
  EXPECT_FALSE(gate.IsOpen());
  Container<Chunk> read;
  ASSERT_TRUE(gate.LoadChunks(read));
  ASSERT_EQ(read.count, 3);
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(Bytes(read.items[i]->data), Bytes(chunks.items[i]->data));

  const std::string stored = ReadFile(path);
  // Lengths that are not a multiple of 16 fail in the last group. The others decrypt, but lose at
  // least 16 bytes while the padding has at most 15, so some chunk data is missing and the stream
  // ends early.
  for (size_t n = 0; n < stored.size(); ++n) {
    WriteFile(path, stored.substr(0, n));
    Container<Chunk> again;
    EXPECT_FALSE(gate.LoadChunks(again)) << n;
    EXPECT_FALSE(gate.IsOpen());
  }
}

TEST_F(FileGate, ReadingTakesOnlyRegularFiles) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> prepare;
  } cases[] = {
      {"missing", [](const std::string&) {}},
      {"pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = t / "odd.vorna";
    std::filesystem::remove_all(path);
    c.prepare(path);
    HddGate gate(Path<wchar_t>(W(path).c_str()), nullptr);
    // A folder can be opened read-only on this platform and a pipe would wait for a writer, so
    // success of the system's open is not enough; the kind of file has to be checked.
    EXPECT_FALSE(gate.Open(e_RW_Read));
    EXPECT_FALSE(gate.IsOpen());
  }
  // Opening for writing creates the file but not the folders above it.
  HddGate nowhere(Path<wchar_t>(W(t / "no/such/folder.vorna").c_str()), nullptr);
  EXPECT_FALSE(nowhere.Open(e_RW_Write));
}

// A file-size limit makes every write past it fail, as a full disk does.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error instead, so this has to come before the limit is set.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    // Only the soft limit is lowered. The hard one stays, because a process without privileges
    // could not raise it again in the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal does, so there is no moment at which a long write
    // could end the process.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_DFL);
  }

private:
  rlimit saved_{};
};

TEST_F(FileGate, FailedWritesAreReported) {
  const std::string big = Plain(20000);
  const struct {
    const char* name;
    const char* password;
  } cases[] = {{"plain", nullptr}, {"password", "pw"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HddGate gate(Path<wchar_t>(W(t / "full.vorna").c_str()), c.password);
    ASSERT_TRUE(gate.Open(e_RW_Write));
    bool ok;
    {
      // The limit holds for every file this process writes, so its scope covers just the write and
      // the close, and the checks follow after it is lifted.
      FileSizeLimit limit(1000);
      ok = gate.Write(big.data(), big.size());
      // Close stands first so that it runs even when Write failed; the other way round, && would
      // skip it and leave the gate open. A write held back in a buffer may also fail only here.
      ok = gate.Close() && ok;
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(gate.IsOpen());
  }

  StringCell text;
  // 5000 characters of 2 bytes make a payload of 10000 bytes, far beyond the limit of 1000.
  text.value = DynamicString<wchar_t>(std::wstring(5000, L'a').c_str());
  DragDropGate drag;
  bool written;
  {
    FileSizeLimit limit(1000);
    written = drag.WriteCell(text);
  }
  EXPECT_FALSE(written);
  EXPECT_FALSE(drag.IsOpen());
}

// A zenity stub answers the file dialogs.
class FileGateDialogs : public FileGate {
protected:
  std::unique_ptr<ScopedEnv> path, display, record, output, status;

  void SetUp() override {
    FileGate::SetUp();
    t.Dir("bin");
    // The stub appends its arguments to the record, one on each line, prints the chosen path and
    // exits with the given status, 0 if none is set.
    WriteFile(t / "bin/zenity",
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$ZENITY_RECORD\"\n"
              "printf '%s\\n' \"$ZENITY_OUTPUT\"\n"
              "exit \"${ZENITY_STATUS:-0}\"\n");
    chmod((t / "bin/zenity").c_str(), 0755);
    // The stub's folder comes first, so it is found before an installed zenity; the system folders
    // stay for the shell.
    path = std::make_unique<ScopedEnv>("PATH", (t / "bin:/usr/bin:/bin").c_str());
    // Stands for a graphical session. No display has to be running, as the stub does not open one.
    display = std::make_unique<ScopedEnv>("DISPLAY", ":99");
    record = std::make_unique<ScopedEnv>("ZENITY_RECORD", (t / "record").c_str());
  }
};

TEST_F(FileGateDialogs, AnEmptyPathAsksForAFile) {
  t.File("in.vorna", "document");
  const struct {
    e_RW mode;
    // `opened` is the path the gate must end up with: ".vorna" is added to a name without an
    // extension, while "doc.bin" keeps its own. Empty means that the dialog was cancelled.
    std::string chosen, status, opened, calls;
  } cases[] = {
      {e_RW_Write, t / "doc", "0", t / "doc.vorna", "--file-selection\n--save\n--file-filter=*.vorna\n"},
      {e_RW_Write, t / "doc.bin", "0", t / "doc.bin", "--file-selection\n--save\n--file-filter=*.vorna\n"},
      {e_RW_Read, t / "in", "0", t / "in.vorna", "--file-selection\n--file-filter=*.vorna\n"},
      {e_RW_Write, t / "cancelled", "1", "", "--file-selection\n--save\n--file-filter=*.vorna\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    // The stub only appends, so without this the record would still hold the calls of the cases
    // before.
    unlink((t / "record").c_str());
    ScopedEnv out("ZENITY_OUTPUT", c.chosen.c_str());
    ScopedEnv st("ZENITY_STATUS", c.status.c_str());
    HddGate gate(Path<wchar_t>(L""), nullptr);
    // In the cancelled case the stub prints a path all the same and exits with 1, so the status
    // must decide and not the output.
    EXPECT_EQ(gate.Open(c.mode), !c.opened.empty());
    EXPECT_EQ(ReadFile(t / "record"), c.calls);
    if (c.opened.empty()) {
      EXPECT_FALSE(gate.IsOpen());
      // A cancelled dialog leaves the key as it was and creates no file, neither under the chosen
      // name nor with the extension added.
      EXPECT_TRUE(gate.key.path.IsEmpty());
      EXPECT_FALSE(Exists(c.chosen));
      EXPECT_FALSE(Exists(c.chosen + ".vorna"));
      continue;
    }
    // The chosen path, extension included, is stored in the gate's key.
    EXPECT_EQ(Text(gate.key.path), W(c.opened));
    EXPECT_TRUE(gate.Close());
    EXPECT_TRUE(Exists(c.opened));
  }
}

}  // namespace
