// The chunk stream: cutting a hierarchy into chunks, the byte layout written by SaveChunks and
// its reading by LoadChunks, with every refusal of damaged or truncated input.
#include <gtest/gtest.h>

#include <string>

#include "gate_test_classes.h"

using namespace gatetest;
using celltest::Box;
using celltest::NumberCell;
using celltest::Probe;

namespace {

// The data of a cell without tags is a 32-bit zero count, and this is the checksum of those four
// bytes. As a literal it keeps the exact-byte test independent of the checksum function.
constexpr u64 kCrcOfFourZeros = 0xD2F9D878AC61A52Full;

// One chunk in stream form, with a version block unless `marker` carries none.
struct RawChunk {
  // The defaults describe one valid chunk of an empty root. A test overrides just the field it
  // wants to damage, so a refusal can be traced to that field.
  u64 key = GCell::kShortKey;
  s32 marker = -2;
  u64 reserved = 0;
  u32 children = 0;
  Bytes data = Bytes(4, 0);
  std::wstring version = L"5.5000";
  bool checksum = true;  // write the data's CRC, else 0
  s64 versionSize = -1;  // the stored version block size; -1 for the real one
  s64 dataSize = -1;  // the stored data size; -1 for the real one
};

// The text is stored as a 32-bit length and 16-bit units, without a terminator. L"5.5000" gives 4
// + 6 * 2 = 16 bytes, and the narrowing keeps this size where wchar_t is wider.
Bytes VersionBlock(const std::wstring& v) {
  Bytes b;
  Put(b, static_cast<u32>(v.size()));
  for (wchar_t c : v) Put(b, static_cast<u16>(c));
  return b;
}

// Builds the byte layout without SaveChunks, so reading is tested against a second description of
// the format. The count comes first, then for each chunk 40 bytes of fixed fields, the optional
// version part and the data.
Bytes Stream(const std::vector<RawChunk>& chunks) {
  Bytes out;
  Put(out, static_cast<u32>(chunks.size()));
  for (const RawChunk& c : chunks) {
    Put(out, c.key);
    Put(out, c.marker);
    Put(out, c.reserved);
    Put(out, c.children);
    // A forged size changes only the stored number; the bytes written further down stay the real
    // ones, so size and content can disagree.
    Put(out, c.dataSize >= 0 ? static_cast<u64>(c.dataSize) : static_cast<u64>(c.data.size()));
    // The checksum covers the data alone. Empty data gets a zero here, whatever the flag says.
    Put(out, c.checksum && !c.data.empty() ? CalcCrc64WE(c.data.data(), c.data.size()) : 0ull);
    // Read as unsigned, -2 is 0xFFFFFFFE and -1 is 0xFFFFFFFF, so one comparison picks out the two
    // markers that are followed by a version part.
    if (static_cast<u32>(c.marker) >= 0xFFFFFFFEu) {
      const Bytes block = VersionBlock(c.version);
      Put(out, c.versionSize >= 0 ? static_cast<u64>(c.versionSize) : static_cast<u64>(block.size()));
      out.insert(out.end(), block.begin(), block.end());
    }
    out.insert(out.end(), c.data.begin(), c.data.end());
  }
  return out;
}

// Reads `bytes` from a fresh channel; the gate must be closed afterwards.
bool Load(const Bytes& bytes, Container<Chunk>& chunks) {
  ChannelOf(L"in").bytes = bytes;
  MemGate gate;
  gate.IniKey(MemGateKey(L"in"));
  const bool ok = gate.LoadChunks(chunks);
  // The check stands here so that it covers refused streams as well as accepted ones: a caller
  // never gets back an open gate from LoadChunks.
  EXPECT_FALSE(gate.IsOpen());
  return ok;
}

// Root with two children, the first of which has one child.
GCell* FourCellTree() {
  // The caller receives a bare pointer and must take ownership of the root. In stream order the
  // cells are GCell, Probe, Box and Base5, because the first child's subtree comes before the
  // second child.
  GCell* root = DetachedRoot(L"tree");
  Probe* first = new Probe();
  root->ConnectAdd(first);
  first->ConnectAdd(new Box());
  root->ConnectAdd(new celltest::Base5());
  return root;
}

class ChunkStream : public GateTest {};

TEST_F(ChunkStream, EmptyGatedRootIsSeventyTwoExactBytes) {
  std::unique_ptr<GCell> root(DetachedRoot(L"empty"));
  // The width of each field follows from the type of its literal: 1u and -2 take four bytes, a ull
  // value takes eight. The sum is 4 for the count, 40 for the fixed fields, 8 + 16 for the version
  // and 4 for the data, which makes 72.
  Bytes expected;
  Put(expected, 1u);
  Put(expected, 0x441EC00AAE3B4DE5ull);
  Put(expected, -2);
  Put(expected, 0ull);
  Put(expected, 0u);
  Put(expected, 4ull);
  Put(expected, kCrcOfFourZeros);
  Put(expected, 16ull);
  const Bytes version = VersionBlock(L"5.5000");
  expected.insert(expected.end(), version.begin(), version.end());
  Put(expected, 0u);
  ASSERT_EQ(expected.size(), 72u);
  EXPECT_EQ(SaveTree(*root), expected);
  EXPECT_FALSE(root->gate->IsOpen());
}

TEST_F(ChunkStream, EmptyListIsAZeroCountBothWays) {
  MemGate gate;
  gate.IniKey(MemGateKey(L"none"));
  Container<Chunk> none;
  ASSERT_TRUE(gate.SaveChunks(none));
  // An empty list is still written as a count of zero, four bytes long. A channel with no bytes at
  // all is a different thing and is refused on reading.
  EXPECT_EQ(ChannelOf(L"none").bytes, Bytes(4, 0));
  EXPECT_FALSE(gate.IsOpen());
  Container<Chunk> read;
  EXPECT_TRUE(Load(Bytes(4, 0), read));
  EXPECT_EQ(read.count, 0);
}

// Each cell is followed by its whole subtree. Together with the child counts this is enough to
// rebuild the shape: 2, 1, 0, 0 places Box under Probe and Base5 back under the root.
TEST_F(ChunkStream, CuttingIsPreOrderWithChildCounts) {
  std::unique_ptr<GCell> root(FourCellTree());
  Container<Chunk> chunks;
  ASSERT_TRUE(ExportChunks(*root, chunks, false));
  const u64 keys[] = {GCell::kShortKey, Probe::kShortKey, Box::kShortKey, celltest::Base5::kShortKey};
  const u32 children[] = {2, 1, 0, 0};
  ASSERT_EQ(chunks.count, 4);
  for (s32 i = 0; i < 4; ++i) {
    EXPECT_EQ(chunks[i]->key, keys[i]) << i;
    EXPECT_EQ(chunks[i]->children, children[i]) << i;
    EXPECT_EQ(Text(chunks[i]->version), L"5.5000") << i;
    EXPECT_EQ(chunks[i]->reserved, 0u) << i;
  }
  // Data is each cell's own Export: the tagless cells write a zero tag count.
  EXPECT_EQ(Content(chunks[0]->data), Bytes(4, 0));
  MemBlock base5;
  MemBlockWriter w(base5);
  // The second child of the root is the fourth chunk. Its expected bytes come from a direct
  // Export, so the test need not know the layout of that class.
  ASSERT_TRUE(root->children[1]->Export(w, false));
  EXPECT_EQ(Content(chunks[3]->data), Content(base5));
}

// The failing cell stands between two good ones. If cutting skipped it and went on, three chunks
// would be left instead of two.
TEST_F(ChunkStream, CuttingStopsAtTheFirstFailedExport) {
  std::unique_ptr<GCell> root(DetachedRoot(L"fail"));
  root->ConnectAdd(new Probe());
  root->ConnectAdd(new FailingExport());
  root->ConnectAdd(new Probe());
  Container<Chunk> chunks;
  EXPECT_FALSE(ExportChunks(*root, chunks, false));
  ASSERT_EQ(chunks.count, 2);  // root and the first child; the failed chunk is dropped
  EXPECT_EQ(chunks[1]->key, Probe::kShortKey);
}

TEST_F(ChunkStream, ReadsBackWhatItWrote) {
  std::unique_ptr<GCell> root(FourCellTree());
  // The saved bytes are kept before anything is read, to serve as the reference for the second
  // save at the end.
  const Bytes stored = SaveTree(*root);
  Container<Chunk> written, read;
  ASSERT_TRUE(ExportChunks(*root, written, true));
  ASSERT_TRUE(LoadChannel(L"tree", read));
  ASSERT_EQ(read.count, written.count);
  for (s32 i = 0; i < read.count; ++i) {
    EXPECT_EQ(read[i]->key, written[i]->key);
    EXPECT_EQ(read[i]->children, written[i]->children);
    EXPECT_EQ(Text(read[i]->version), L"5.5000");
    EXPECT_EQ(Content(read[i]->data), Content(written[i]->data));
  }
  // Saving the chunks just read must give the same bytes again, so reading loses nothing that
  // writing needs.
  MemGate again;
  again.IniKey(MemGateKey(L"again"));
  ASSERT_TRUE(again.SaveChunks(read));
  EXPECT_EQ(ChannelOf(L"again").bytes, stored);
}

TEST_F(ChunkStream, MarkersDecideTheVersion) {
  struct Case {
    s32 marker;
    const wchar_t* stored;
    const wchar_t* read;
  } cases[] = {
      {-2, L"5.4000", L"5.4000"},  // the stored version
      {-1, L"5.4000", L"5.2036"},  // a block that is read and ignored
      {0, L"", L"5.2036"},  // no block
      {7, L"", L"5.2036"},
      {static_cast<s32>(0xFFFFFFFD), L"", L"5.2036"},
  };
  // Only -2 makes the stored text count. With -1 the block must still be consumed, or the data
  // after it would be read from the wrong place. 0xFFFFFFFD, just below the two special values, is
  // treated like any ordinary marker.
  for (const Case& c : cases) {
    RawChunk chunk;
    chunk.marker = c.marker;
    chunk.version = c.stored;
    chunk.reserved = 0x1122334455667788ull;
    // Three children are announced though no further chunk follows. Loading still succeeds,
    // because it fills a flat list and does not check the counts against the tree they describe.
    chunk.children = 3;
    Container<Chunk> read;
    ASSERT_TRUE(Load(Stream({chunk}), read)) << c.marker;
    ASSERT_EQ(read.count, 1);
    EXPECT_EQ(Text(read[0]->version), c.read) << c.marker;
    EXPECT_EQ(read[0]->reserved, 0x1122334455667788ull);  // kept, not interpreted
    EXPECT_EQ(read[0]->children, 3u);
    EXPECT_EQ(Content(read[0]->data), Bytes(4, 0));
  }
}

// The number kept shows how far the reader came. A bad key or version stops it before the chunk
// joins the list, leaving 1. Bad data is noticed only after the chunk has joined, leaving 2, so
// after a failure the last chunk may be incomplete.
TEST_F(ChunkStream, RefusesDamagedStreamsKeepingTheChunksBefore) {
  RawChunk good;
  RawChunk unregistered;
  unregistered.key = CellClassKey("NotAClass");
  RawChunk flipped;
  flipped.data = {1, 2, 3, 4};
  Bytes flippedStream = Stream({good, flipped});
  // The last data byte changes from 4 to 0x44 after the checksum was taken over 1, 2, 3, 4, so
  // size and structure stay valid and only the comparison can fail.
  flippedStream.back() ^= 0x40;
  RawChunk noVersion;
  noVersion.versionSize = 0;
  RawChunk shortVersion;  // a block whose string claims more units than it holds
  shortVersion.version = L"5.5";
  // The text needs 4 + 3 * 2 = 10 bytes. Six leave room for the length of 3 and a single unit.
  shortVersion.versionSize = 6;
  RawChunk bigVersion;
  bigVersion.versionSize = 1ll << 40;
  RawChunk bigData;
  bigData.data = {9};
  // Without a checksum to compare, the refusal has to come from the size itself.
  bigData.checksum = false;
  bigData.dataSize = 0x7F7F7F7F7F7F7F7Fll;

  struct Case {
    const char* what;
    Bytes bytes;
    s32 kept;
  } cases[] = {
      {"unregistered key", Stream({good, unregistered}), 1},
      {"checksum mismatch", flippedStream, 2},
      {"version block size 0", Stream({good, noVersion}), 1},
      {"unreadable version string", Stream({good, shortVersion}), 1},
      {"version block beyond the stream", Stream({good, bigVersion}), 1},
      {"data beyond the stream", Stream({good, bigData}), 2},
      {"count beyond the chunks", [&] {
         Bytes b = Stream({good});
         // The count is little-endian, so setting its first byte to 2 announces a second chunk
         // that the stream does not hold.
         b[0] = 2;
         return b;
       }(), 1},
      {"no count", Bytes{1, 0}, 0},
  };
  for (const Case& c : cases) {
    Container<Chunk> read;
    EXPECT_FALSE(Load(c.bytes, read)) << c.what;
    EXPECT_EQ(read.count, c.kept) << c.what;
  }
}

TEST_F(ChunkStream, AStoredZeroChecksumIsNotCompared) {
  RawChunk chunk;
  chunk.data = {1, 2, 3, 4};
  // A stored zero stands for "no checksum" and lets the data through. Any other value that does
  // not match is refused, as the flipped byte above shows.
  chunk.checksum = false;
  Container<Chunk> read;
  ASSERT_TRUE(Load(Stream({chunk}), read));
  EXPECT_EQ(Content(read[0]->data), (Bytes{1, 2, 3, 4}));
}

TEST_F(ChunkStream, EveryTruncationIsRefused) {
  std::unique_ptr<GCell> root(FourCellTree());
  const Bytes full = SaveTree(*root);
  // The cut falls once after each byte, and so inside every field of every chunk. The full stream
  // is loaded at the end to show that only the missing bytes caused the refusals.
  for (size_t n = 0; n < full.size(); ++n) {
    Container<Chunk> read;
    EXPECT_FALSE(Load(Bytes(full.begin(), full.begin() + static_cast<long>(n)), read)) << n;
  }
  Container<Chunk> read;
  EXPECT_TRUE(Load(full, read));
}

TEST_F(ChunkStream, LargeDataArrivesInMebibytePieces) {
  RawChunk chunk;
  // Three full pieces exactly, so the resulting block has three nodes with no shorter one at the
  // end.
  chunk.data.assign(3 * VirtualGate::kMaxPiece, 0);
  for (size_t i = 0; i < chunk.data.size(); ++i) chunk.data[i] = static_cast<u8>(i * 7);
  Container<Chunk> read;
  ASSERT_TRUE(Load(Stream({chunk}), read));
  const MemBlock& data = read[0]->data;
  EXPECT_EQ(data.chunkSize, VirtualGate::kMaxPiece);
  EXPECT_EQ(data.chunkCount, 3u);
  EXPECT_EQ(Content(data), chunk.data);
  const std::vector<u64>& reads = ChannelOf(L"in").reads;
  // Guards the iterator arithmetic below, which would step before the start of a shorter list.
  // Only the last three reads belong to the data; the ones before it fetched the count and the
  // chunk's fields.
  ASSERT_GE(reads.size(), 3u);
  EXPECT_EQ(std::vector<u64>(reads.end() - 3, reads.end()), std::vector<u64>(3, VirtualGate::kMaxPiece));

  RawChunk small;  // a small block gets one node of its own size
  small.data = {5, 6, 7};
  Container<Chunk> one;
  ASSERT_TRUE(Load(Stream({small}), one));
  EXPECT_EQ(one[0]->data.chunkSize, 3u);
}

TEST_F(ChunkStream, EveryFailedWriteClosesTheGate) {
  std::unique_ptr<GCell> root(FourCellTree());
  const Bytes full = SaveTree(*root);
  Container<Chunk> chunks;
  ASSERT_TRUE(ExportChunks(*root, chunks, true));
  MemGate gate;
  gate.IniKey(MemGateKey(L"limited"));
  // Each limit makes the save break off at another byte, so every single write gets its turn to
  // fail. One gate and one chunk list serve all rounds, which also shows that a failed save leaves
  // both usable.
  for (size_t limit = 0; limit < full.size(); ++limit) {
    ChannelOf(L"limited").writeLimit = static_cast<s64>(limit);
    EXPECT_FALSE(gate.SaveChunks(chunks)) << limit;
    EXPECT_FALSE(gate.IsOpen()) << limit;
  }
  ChannelOf(L"limited").writeLimit = -1;
  EXPECT_TRUE(gate.SaveChunks(chunks));
  // Comparing the whole channel shows that nothing from the failed attempts is left in front of
  // the good stream.
  EXPECT_EQ(ChannelOf(L"limited").bytes, full);
}

TEST_F(ChunkStream, OpensWhenClosedAndAlwaysLeavesClosed) {
  Container<Chunk> chunks;
  MemGate gate;
  gate.IniKey(MemGateKey(L"door"));
  // A channel that cannot be opened must give a plain false from both directions.
  ChannelOf(L"door").refuseOpen = true;
  EXPECT_FALSE(gate.SaveChunks(chunks));
  EXPECT_FALSE(gate.LoadChunks(chunks));
  ChannelOf(L"door").refuseOpen = false;

  ASSERT_TRUE(gate.Open(e_RW_Write));  // opened by the caller beforehand
  EXPECT_TRUE(gate.SaveChunks(chunks));
  EXPECT_FALSE(gate.IsOpen());
  ASSERT_TRUE(gate.Open(e_RW_Read));
  EXPECT_TRUE(gate.LoadChunks(chunks));
  EXPECT_FALSE(gate.IsOpen());
  ASSERT_TRUE(gate.Open(e_RW_Write));  // open the wrong way: reading fails and closes
  EXPECT_FALSE(gate.LoadChunks(chunks));
  EXPECT_FALSE(gate.IsOpen());
}

// A version given as a number is turned into text with four decimals, so 5.5 becomes "5.5000". A
// version given as text is kept as it is, and both can be read back as numbers.
TEST_F(ChunkStream, ChunkConstructorsWriteOrKeepTheVersion) {
  Chunk written(1, 5.5, 2, 3);
  EXPECT_EQ(Text(written.version), L"5.5000");
  EXPECT_DOUBLE_EQ(written.VersionValue(), 5.5);
  Chunk kept(1, DynamicString<wchar_t>(L"5.2036"), 0, 0);
  EXPECT_EQ(Text(kept.version), L"5.2036");
  EXPECT_DOUBLE_EQ(kept.VersionValue(), 5.2036);
}

TEST_F(ChunkStream, GateModeMessageCarriesFourBytes) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(VirtualGate_Get_GateMode_Msg::kShortKey));
  ASSERT_NE(made, nullptr);
  auto& msg = static_cast<VirtualGate_Get_GateMode_Msg&>(*made);
  EXPECT_EQ(msg.mode, -1);
  msg.mode = e_RW_Write;
  MemBlock block;
  MemBlockWriter w(block);
  ASSERT_TRUE(msg.Export(w, false));
  // The mode is written as one 32-bit little-endian number, so 1 becomes 1, 0, 0, 0.
  EXPECT_EQ(Content(block), (Bytes{1, 0, 0, 0}));
  VirtualGate_Get_GateMode_Msg back;
  MemBlockReader r(block);
  ASSERT_TRUE(back.Import(r, 5.5, nullptr));
  EXPECT_EQ(back.mode, 1);
  MemBlock nothing;
  MemBlockReader empty(nothing);
  // With no bytes to read, Import reports failure and leaves the mode at 1 from the import before;
  // it does not fall back to the initial -1.
  EXPECT_FALSE(back.Import(empty, 5.5, nullptr));
  EXPECT_EQ(back.mode, 1);
  std::unique_ptr<Cell> copy(msg.Clone());
  EXPECT_EQ(static_cast<VirtualGate_Get_GateMode_Msg&>(*copy).mode, 1);
}

TEST_F(ChunkStream, AbstractGateClassesAreNeverMade) {
  // Both classes can be named as bases in the checks below, but asking for an instance gives null.
  for (u64 key : {VirtualGate::kShortKey, GateKey::kShortKey}) EXPECT_EQ(Cell::CreateFromKey(key), nullptr);
  EXPECT_TRUE(Cell::IsInherited(MemGate::kShortKey, VirtualGate::kShortKey, HCell::kShortKey));
  EXPECT_TRUE(Cell::IsInherited(MemGateKey::kShortKey, GateKey::kShortKey));
  MemGateKey a(L"x");
  SoleGateKey sole;
  // The short form of a gate key is the XOR of the gate's class key and the key's own class key. A
  // key that carries a name also mixes in the hash of that name, so two names on the same kind of
  // gate give different results.
  EXPECT_EQ(sole.KeyShort(), CellClassKey("MemGate") ^ SoleGateKey::kShortKey);
  EXPECT_EQ(a.KeyShort(), CellClassKey("MemGate") ^ MemGateKey::kShortKey ^ Fnv1a64(L"x"));
}

}  // namespace
