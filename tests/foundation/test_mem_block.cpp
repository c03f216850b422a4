// Memory blocks, their writer and reader, and the shared binary forms.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

namespace {

using Bytes = std::vector<u8>;

// Appends the raw bytes of a value in machine byte order, to build the expected wire contents. Use
// it with types that have no padding, as padding bytes have no fixed value.
template <class T>
void Put(Bytes& out, const T& v) {
  const u8* p = reinterpret_cast<const u8*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

// Gives 3, 10, 17 and so on modulo 256. As 7 is odd, the values repeat only after 256 bytes, so a
// lost or shifted byte shows up in a comparison.
Bytes Pattern(u64 n) {
  Bytes b(n);
  for (u64 i = 0; i < n; ++i) b[i] = static_cast<u8>(i * 7 + 3);
  return b;
}

// Makes a new writer on each call; a second Fill therefore appends to the block and does not
// replace its data.
void Fill(MemBlock& block, const Bytes& bytes) {
  MemBlockWriter w(block);
  w.AddRaw(bytes.data(), bytes.size());
}

// All data bytes of a block, read back through a reader.
Bytes Content(const MemBlock& block) {
  Bytes out(block.Size());
  MemBlockReader r(block);
  EXPECT_TRUE(r.ReadNextRaw(out.data(), out.size()));
  EXPECT_EQ(r.RemainingBytes(), 0u);
  return out;
}

u64 CountChunks(const MemBlock& block) {
  u64 n = 0;
  for (const MemBlock::Block* b = block.head; b; b = b->next) ++n;
  return n;
}

struct Vec2D {
  double x, y;
};
struct Vec3D {
  double x, y, z;
};

// Element with its own one-argument forms: an int32 that must not be negative.
struct Record {
  s32 value = 0;
  bool Export(MemBlockWriter& w) const { return value >= 0 && w.AddRaw(&value, sizeof(value)); }
  // The value is stored before it is judged, so a refused record keeps its negative value.
  bool Import(MemBlockReader& r) { return r.ReadNext(value) && value >= 0; }
};

// Element shaped like a cell: versioned import and an export with a link flag.
struct CellLike {
  u64 value = 0;
  // The starting values differ from what the container forms are expected to pass (version 0, no
  // links, false), so a call that did not happen is noticed.
  double seenVersion = -1;
  bool sawLinks = true;
  mutable bool exportedWithLinks = true;
  bool Export(MemBlockWriter& w, bool withLinks) const {
    exportedWithLinks = withLinks;
    return w.AddRaw(&value, sizeof(value));
  }
  bool Import(MemBlockReader& r, double version, const void* links) {
    seenVersion = version;
    sawLinks = links != nullptr;
    return r.ReadNext(value);
  }
};

}  // namespace

// ---- writer -------------------------------------------------------------------------------

TEST(MemBlockWriter, ChunksFillExactlyAndGrowOnlyWhenMoreBytesCome) {
  // An empty block already has one chunk with 0 bytes used. 3000 bytes in chunks of 1024 fill two
  // and leave 952 in a third. A total of exactly 1024 stays in one full chunk; a second one comes
  // with byte 1025.
  struct Case {
    u64 chunkSize, total, piece, chunks, usedInLast;
  } cases[] = {
      {1024, 0, 1, 1, 0},       {1024, 1, 1, 1, 1},        {1024, 1024, 1024, 1, 1024},
      {1024, 1024, 1, 1, 1024}, {1024, 1025, 1025, 2, 1},  {1024, 1025, 7, 2, 1},
      {1024, 3000, 3000, 3, 952}, {3, 10, 4, 4, 1},        {3, 9, 2, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chunk " << c.chunkSize << " total " << c.total << " piece " << c.piece);
    MemBlock block(c.chunkSize);
    MemBlockWriter w(block);
    const Bytes data = Pattern(c.total);
    // A write of no bytes succeeds and adds no chunk, even for total 0, where data() may be null.
    EXPECT_TRUE(w.AddRaw(data.data(), 0));
    for (u64 at = 0; at < c.total; at += c.piece) {
      u64 n = c.total - at < c.piece ? c.total - at : c.piece;
      EXPECT_TRUE(w.AddRaw(data.data() + at, n));
    }
    EXPECT_EQ(CountChunks(block), c.chunks);
    EXPECT_EQ(block.chunkCount, c.chunks);
    EXPECT_EQ(block.usedInLast, c.usedInLast);
    EXPECT_EQ(block.Size(), c.total);
    EXPECT_EQ(Content(block), data);
  }
}

TEST(MemBlockWriter, NewWriterAppendsAfterExistingData) {
  MemBlock block(4);
  // With chunks of 4, six bytes leave two free places in the second chunk. The new writer fills
  // those first and puts 0xCC in a third chunk, hence 1 byte used at the end.
  const Bytes first = Pattern(6), second = {0xAA, 0xBB, 0xCC};
  Fill(block, first);
  Fill(block, second);
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(Content(block), expected);
  EXPECT_EQ(block.usedInLast, 1u);
}

TEST(MemBlockWriter, SetPatchesWrittenBytesAcrossChunkBorders) {
  // Set takes an offset from the start of the data and needs all 8 bytes of the value to lie
  // inside what is written: 2040 + 8 = 2048 passes, 2041 does not. With chunks of 3, offset 2
  // covers bytes 2 to 9, which touch chunks 0 to 3.
  struct Case {
    u64 chunkSize, size, at;
    bool ok;
  } cases[] = {
      {1024, 2048, 1020, true},  // 4 bytes in each chunk
      {1024, 2048, 0, true},       {1024, 2048, 2040, true}, {1024, 2048, 2041, false},
      {1024, 2048, 5000, false},   {1024, 1030, 1020, true}, {1024, 1000, 996, false},
      {3, 20, 2, true},  // spans four chunks
      {8, 8, 0, true},             {8, 0, 0, false},
  };
  const u64 value = 0x1122334455667788ull;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chunk " << c.chunkSize << " size " << c.size << " at " << c.at);
    MemBlock block(c.chunkSize);
    const Bytes data = Pattern(c.size);
    Fill(block, data);
    MemBlockWriter w(block);
    EXPECT_EQ(w.Set(value, c.at), c.ok);
    // A refused Set must change nothing, not even the bytes that would have fitted; a successful
    // one overwrites and does not lengthen the block.
    Bytes expected = data;
    if (c.ok) std::memcpy(expected.data() + c.at, &value, sizeof(value));
    EXPECT_EQ(Content(block), expected);
    EXPECT_EQ(block.Size(), c.size);
  }
}

TEST(MemBlockWriter, SetFillsAPlaceholderWrittenEarlier) {
  MemBlock block;
  MemBlockWriter w(block);
  const u64 placeholder = 0;
  // The size before the write is the offset of the placeholder. Writing goes on past it, here into
  // a second chunk, and Set returns to fill in the length once it is known.
  const u64 at = block.Size();
  w.AddRaw(&placeholder, sizeof(placeholder));
  const Bytes body = Pattern(1500);
  w.AddRaw(body.data(), body.size());
  ASSERT_TRUE(w.Set(static_cast<u64>(body.size()), at));
  MemBlockReader r(block);
  u64 size = 0;
  ASSERT_TRUE(r.ReadNext(size));
  EXPECT_EQ(size, body.size());
  EXPECT_EQ(r.RemainingBytes(), body.size());
}

// ---- reader -------------------------------------------------------------------------------

TEST(MemBlockReader, ReadsAcrossChunksAndCountsRemainingBytes) {
  // With chunks of 1 or 3 bytes, pieces of 4, 7 and 11 cross several borders in one read. The
  // pieces add up to 23, all the data, so the reader stands at the end after the loop.
  for (u64 chunkSize : {1ull, 3ull, 5ull, 1024ull}) {
    SCOPED_TRACE(chunkSize);
    MemBlock block(chunkSize);
    const Bytes data = Pattern(23);
    Fill(block, data);
    MemBlockReader r(block);
    EXPECT_EQ(r.RemainingBytes(), 23u);
    Bytes got;
    for (u64 piece : {0ull, 1ull, 4ull, 7ull, 11ull}) {
      Bytes buf(piece);
      ASSERT_TRUE(r.ReadNextRaw(buf.data(), piece));
      got.insert(got.end(), buf.begin(), buf.end());
      EXPECT_EQ(r.RemainingBytes(), 23u - got.size());
    }
    EXPECT_EQ(got, data);
    u8 extra = 0;
    EXPECT_FALSE(r.ReadNextRaw(&extra, 1));
    EXPECT_TRUE(r.ReadNextRaw(&extra, 0));
  }
}

TEST(MemBlockReader, ShortReadFailsAfterConsumingWhatWasThere) {
  MemBlock block(3);
  Fill(block, {1, 2, 3, 4, 5, 6});
  MemBlockReader r(block);
  u8 head[4];
  ASSERT_TRUE(r.ReadNextRaw(head, 4));
  EXPECT_EQ(r.RemainingBytes(), 2u);
  u8 tail[4] = {0, 0, 0, 0};
  // Only 5 and 6 are left: they are copied and consumed although the call fails. A caller cannot
  // repeat the read with a smaller size and must treat the target as partly written.
  EXPECT_FALSE(r.ReadNextRaw(tail, 4));
  EXPECT_EQ(tail[0], 5);
  EXPECT_EQ(tail[1], 6);
  EXPECT_EQ(r.RemainingBytes(), 0u);
}

TEST(MemBlockReader, EmptyBlockHasNoData) {
  MemBlock block;
  MemBlockReader r(block);
  EXPECT_EQ(r.RemainingBytes(), 0u);
  u8 b = 0;
  EXPECT_TRUE(r.ReadNextRaw(&b, 0));
  EXPECT_FALSE(r.ReadNextRaw(&b, 1));
  s32 v = 7;
  EXPECT_FALSE(r.ReadNext(v));
  // Unlike ReadNextRaw, a failed ReadNext leaves its target as it was.
  EXPECT_EQ(v, 7);
}

TEST(MemBlockReader, SeesBytesAppendedAfterItReachedTheEnd) {
  MemBlock block(4);
  Fill(block, {1, 2, 3, 4});
  MemBlockReader r(block);
  u8 buf[4];
  ASSERT_TRUE(r.ReadNextRaw(buf, 4));
  // The first chunk is full, so this byte goes into a new one linked behind it. The reader stands
  // at the end of the old chunk and must pick up the new link on its next read.
  Fill(block, {9});
  EXPECT_EQ(r.RemainingBytes(), 1u);
  ASSERT_TRUE(r.ReadNextRaw(buf, 1));
  EXPECT_EQ(buf[0], 9);
}

TEST(MemBlockReader, ReadNextTakesRawScalars) {
  Bytes in;
  Put<s32>(in, -5);
  Put<u64>(in, 0xF00DFACEull);
  Put<double>(in, 2.5);
  in.push_back(0);
  in.push_back(1);
  in.push_back(2);  // any byte but 0 reads as true
  in.push_back(0xEE);
  // Chunks of 5 make the u64, at bytes 4 to 11, span three chunks.
  MemBlock block(5);
  Fill(block, in);
  MemBlockReader r(block);
  s32 i = 0;
  u64 u = 0;
  double d = 0;
  bool b0 = true, b1 = false, b2 = false;
  ASSERT_TRUE(r.ReadNext(i) && r.ReadNext(u) && r.ReadNext(d) && r.ReadNext(b0) && r.ReadNext(b1) && r.ReadNext(b2));
  EXPECT_EQ(i, -5);
  EXPECT_EQ(u, 0xF00DFACEull);
  EXPECT_EQ(d, 2.5);
  EXPECT_FALSE(b0);
  EXPECT_TRUE(b1);
  EXPECT_TRUE(b2);
  s32 untouched = 42;
  EXPECT_FALSE(r.ReadNext(untouched));  // one byte left
  EXPECT_EQ(untouched, 42);
}

// ---- memory-block form --------------------------------------------------------------------

TEST(MemBlockForm, RoundTripsAndRebuildsChunks) {
  // The form is a u64 byte count followed by the data; chunk borders are not part of it. The
  // import builds its own chunks of 1024: 2049 bytes give three, with 1 byte in the last, whatever
  // chunks the wire had.
  struct Case {
    u64 size, chunks, usedInLast;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {1023, 1, 1023}, {1024, 1, 1024}, {2048, 2, 1024}, {2049, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    MemBlock source;
    const Bytes data = Pattern(c.size);
    Fill(source, data);
    MemBlock wire(7);
    MemBlockWriter w(wire);
    ASSERT_TRUE(source.Export(w));
    Bytes expected;
    Put<u64>(expected, c.size);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(Content(wire), expected);

    MemBlock back;
    MemBlockReader r(wire);
    ASSERT_TRUE(back.Import(r));
    EXPECT_EQ(CountChunks(back), c.chunks);
    EXPECT_EQ(back.usedInLast, c.usedInLast);
    EXPECT_EQ(Content(back), data);
    EXPECT_EQ(r.RemainingBytes(), 0u);
  }
}

TEST(MemBlockForm, RefusesBadSizesWithoutAllocating) {
  // The announced size is checked against the bytes left before the old data is dropped, so the
  // block keeps 7 and 8. A size of 5 with 4 bytes present is refused, and so is ~0, where adding
  // to the size would wrap round.
  struct Case {
    const char* name;
    Bytes wire;
  } cases[] = {
      {"no size", {1, 2, 3}},
      {"size above the data", [] { Bytes b; Put<u64>(b, 5); b.insert(b.end(), {1, 2, 3, 4}); return b; }()},
      {"huge size", [] { Bytes b; Put<u64>(b, ~0ull); return b; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemBlock wire;
    Fill(wire, c.wire);
    MemBlock block;
    Fill(block, {7, 8});
    MemBlockReader r(wire);
    EXPECT_FALSE(block.Import(r));
    EXPECT_EQ(Content(block), (Bytes{7, 8}));
    EXPECT_EQ(block.chunkCount, 1u);
  }
}

TEST(MemBlockForm, ImportReplacesEarlierDataAndRefusesItsOwnReader) {
  MemBlock wire;
  MemBlockWriter w(wire);
  MemBlock source;
  Fill(source, {4, 5, 6});
  source.Export(w);
  MemBlock block;
  Fill(block, Pattern(3000));
  MemBlockReader r(wire);
  ASSERT_TRUE(block.Import(r));
  EXPECT_EQ(Content(block), (Bytes{4, 5, 6}));

  // Importing a block from its own bytes would drop the data under the reader, so it is refused
  // and all 8 + 3 bytes stay.
  MemBlockReader self(wire);
  EXPECT_FALSE(wire.Import(self));
  EXPECT_EQ(wire.Size(), 11u);
}

TEST(MemBlockForm, OptionalBlockFollowsItsPresenceByte) {
  MemBlock wire;
  MemBlockWriter w(wire);
  SObject<MemBlock> none, some(new MemBlock());
  Fill(*some, Pattern(1500));
  ASSERT_TRUE(ExportMemBlock(none, w));
  ASSERT_TRUE(ExportMemBlock(some, w));
  EXPECT_EQ(wire.Size(), 1u + 1u + 8u + 1500u);

  MemBlockReader r(wire);
  SObject<MemBlock> a(new MemBlock(16));
  Fill(*a, {7});
  ASSERT_TRUE(ImportMemBlock(a, r));  // presence 0 empties the holder: no stale block
  EXPECT_EQ(a.object, nullptr);
  SObject<MemBlock> b(new MemBlock(16));
  Fill(*b, {1});
  ASSERT_TRUE(ImportMemBlock(b, r));
  ASSERT_TRUE(b.object);
  EXPECT_EQ(b->chunkSize, 1024u);
  EXPECT_EQ(Content(*b), Pattern(1500));
  SObject<MemBlock> c;
  EXPECT_FALSE(ImportMemBlock(c, r));  // no presence byte left
  EXPECT_FALSE(c.object);
}

TEST(MemBlockForm, OptionalBlockWithBadSizeFails) {
  MemBlock wire;
  // Presence 1 and a size of 100 with nothing behind it. The holder has a block after the failure,
  // but an empty one, so a non-null holder does not mean that the import succeeded.
  Bytes bytes = {1};
  Put<u64>(bytes, 100);
  Fill(wire, bytes);
  MemBlockReader r(wire);
  SObject<MemBlock> holder;
  EXPECT_FALSE(ImportMemBlock(holder, r));
  ASSERT_TRUE(holder.object);
  EXPECT_EQ(holder->Size(), 0u);

  SObject<MemBlock> own(new MemBlock());
  // Presence 1 and size 0 are a complete form in themselves, so the refusal can come only from
  // holder and reader sharing one block.
  Fill(*own, {1, 0, 0, 0, 0, 0, 0, 0, 0});
  MemBlockReader selfReader(*own);
  EXPECT_FALSE(ImportMemBlock(own, selfReader));  // would delete the block being read
  EXPECT_EQ(own->Size(), 9u);
}

TEST(MemBlockForm, KeyedBlockRoundTripsAndStopsAtFirstFailure) {
  MemBlock wire;
  MemBlockWriter w(wire);
  SObject<MemBlock> payload(new MemBlock());
  Fill(*payload, {10, 20});
  SObject<MemBlock> empty;
  ASSERT_TRUE(ExportKeyedMemBlock(0xABCDull, payload, w));
  ASSERT_TRUE(ExportKeyedMemBlock(0x1234ull, empty, w));
  // Four bytes are too few for a key. The third import fails there and leaves key at 0x1234.
  u8 partial[4] = {1, 2, 3, 4};
  w.AddRaw(partial, sizeof(partial));

  MemBlockReader r(wire);
  u64 key = 0;
  SObject<MemBlock> got;
  ASSERT_TRUE(ImportKeyedMemBlock(key, got, r));
  EXPECT_EQ(key, 0xABCDull);
  ASSERT_TRUE(got.object);
  EXPECT_EQ(Content(*got), (Bytes{10, 20}));
  SObject<MemBlock> none;
  ASSERT_TRUE(ImportKeyedMemBlock(key, none, r));
  EXPECT_EQ(key, 0x1234ull);
  EXPECT_FALSE(none.object);
  EXPECT_FALSE(ImportKeyedMemBlock(key, none, r));
  EXPECT_EQ(key, 0x1234ull);
}

// ---- string form --------------------------------------------------------------------------

TEST(StringForm, ExportsLengthAndLow16BitsOfEachCharacter) {
  // The form is an s32 length without the terminator, then one u16 per character, cut to its low
  // 16 bits: 0x1F600 becomes 0xF600 and -23 becomes 0xFFE9. No surrogate pairs are made, so such
  // characters do not come back as they were.
  struct Case {
    const char* name;
    DynamicString<wchar_t> s;
    std::vector<u16> units;
  } cases[] = {
      {"never set", DynamicString<wchar_t>(), {}},
      {"only terminator", DynamicString<wchar_t>(L""), {}},
      {"ab", DynamicString<wchar_t>(L"ab"), {u'a', u'b'}},
      {"wide", [] { DynamicString<wchar_t> s; const wchar_t t[] = {0x1F600, -23, 0x00E9, 0}; s.SetString(t); return s; }(),
       {0xF600, 0xFFE9, 0x00E9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemBlock wire;
    MemBlockWriter w(wire);
    ASSERT_TRUE(ExportString(c.s, w));
    Bytes expected;
    Put<s32>(expected, static_cast<s32>(c.units.size()));
    for (u16 u : c.units) Put<u16>(expected, u);
    EXPECT_EQ(Content(wire), expected);

    DynamicString<wchar_t> back(L"old");
    MemBlockReader r(wire);
    ASSERT_TRUE(ImportString(back, r));
    ASSERT_EQ(back.Length(), static_cast<s32>(c.units.size()));
    // Length 0 comes back as count 0, without a terminator; otherwise the last counted element is
    // the terminator.
    if (c.units.empty()) {
      EXPECT_EQ(back.count, 0);
    }
    for (size_t i = 0; i < c.units.size(); ++i) EXPECT_EQ(back.data[i], static_cast<wchar_t>(c.units[i]));
    if (back.count > 0) {
      EXPECT_EQ(back.data[back.count - 1], 0);
    }
  }
}

TEST(StringForm, LongTextRoundTripsOverChunkBorders) {
  DynamicString<wchar_t> s;
  for (int i = 0; i < 3000; ++i) s.Add(static_cast<wchar_t>(L'A' + i % 50), 3001);
  // 4 + 6000 bytes spread over 61 chunks of 100. As the units start at even offsets, borders fall
  // between characters, not inside them.
  MemBlock wire(100);
  MemBlockWriter w(wire);
  ExportString(s, w);
  EXPECT_EQ(wire.Size(), 4u + 6000u);
  DynamicString<wchar_t> back;
  MemBlockReader r(wire);
  ASSERT_TRUE(ImportString(back, r));
  EXPECT_TRUE(back == s);
}

TEST(StringForm, RefusedLengthsLeaveTheTextAndAllocateNothing) {
  // Length 3 needs 6 bytes and 5 are there. The largest s32 would overflow if doubled in 32 bits;
  // a comparison with half the remaining bytes needs no such product.
  struct Case {
    const char* name;
    Bytes wire;
  } cases[] = {
      {"no length", {3, 0}},
      {"negative", [] { Bytes b; Put<s32>(b, -1); Put<u16>(b, 'x'); return b; }()},
      {"above half the rest", [] { Bytes b; Put<s32>(b, 3); Put<u16>(b, 'x'); Put<u16>(b, 'y'); b.push_back(0); return b; }()},
      {"maximum", [] { Bytes b; Put<s32>(b, 0x7FFFFFFF); return b; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemBlock wire;
    Fill(wire, c.wire);
    DynamicString<wchar_t> s(L"keep");
    const s32 capacity = s.capacity;
    MemBlockReader r(wire);
    EXPECT_FALSE(ImportString(s, r));
    EXPECT_TRUE(s == DynamicString<wchar_t>(L"keep"));
    EXPECT_EQ(s.capacity, capacity);
  }
}

TEST(StringForm, ZeroLengthEmptiesTheText) {
  MemBlock wire;
  Bytes b;
  Put<s32>(b, 0);
  Fill(wire, b);
  DynamicString<wchar_t> s(L"text");
  MemBlockReader r(wire);
  ASSERT_TRUE(ImportString(s, r));
  EXPECT_EQ(s.count, 0);
}

// ---- array form ---------------------------------------------------------------------------

template <class V>
void ExpectArrayRoundTrip(const std::vector<V>& values) {
  DynamicArray<V> a;
  for (const V& v : values) a.Add(v);
  // Chunks of 5 bytes make elements of 4, 8, 16 and 24 bytes cross borders.
  MemBlock wire(5);
  MemBlockWriter w(wire);
  ASSERT_TRUE(ArrayExport(a, w));
  Bytes expected;
  Put<s32>(expected, static_cast<s32>(values.size()));
  for (const V& v : values) Put<V>(expected, v);
  EXPECT_EQ(Content(wire), expected);

  DynamicArray<V> back;
  // An element already present shows that the import replaces and does not append.
  back.Add(values.empty() ? V{} : values[0]);
  MemBlockReader r(wire);
  ASSERT_TRUE(ArrayImport(back, r));
  ASSERT_EQ(back.count, static_cast<s32>(values.size()));
  if (!values.empty()) {
    // Compares bits, so -0.0f must come back with its sign; == would accept 0.0f as well.
    EXPECT_EQ(std::memcmp(back.data, values.data(), sizeof(V) * values.size()), 0);
  }
}

TEST(ArrayForm, RoundTripsEveryElementType) {
  ExpectArrayRoundTrip<s32>({});
  ExpectArrayRoundTrip<s32>({1, -2, 0x7FFFFFFF});
  ExpectArrayRoundTrip<float>({1.5f, -0.0f});
  ExpectArrayRoundTrip<double>({1.5, -2.0, 1e300});
  ExpectArrayRoundTrip<Vec2D>({{1, 2}, {3, 4}});
  ExpectArrayRoundTrip<Vec3D>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
}

TEST(ArrayForm, RefusedCountsEmptyTheArrayAndAllocateNothing) {
  // Unlike a string, an array loses its old contents on refusal but keeps its storage: count 0,
  // capacity 1. Count 3 needs 12 bytes and has 8.
  struct Case {
    const char* name;
    Bytes wire;
  } cases[] = {
      {"no count", {1}},
      {"negative", [] { Bytes b; Put<s32>(b, -1); Put<s32>(b, 5); return b; }()},
      {"count 3 with 8 bytes", [] { Bytes b; Put<s32>(b, 3); Put<s32>(b, 1); Put<s32>(b, 2); return b; }()},
      {"count above the bytes", [] { Bytes b; Put<s32>(b, 1000); Put<s32>(b, 1); return b; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemBlock wire;
    Fill(wire, c.wire);
    DynamicArray<s32> a;
    a.Add(9);
    MemBlockReader r(wire);
    EXPECT_FALSE(ArrayImport(a, r));
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 1);
  }
}

TEST(ArrayForm, ElementCountIsCheckedAgainstElementSize) {
  // 3 doubles announced, 16 bytes present: refused before the array grows.
  MemBlock wire;
  Bytes b;
  Put<s32>(b, 3);
  Put<double>(b, 1.0);
  Put<double>(b, 2.0);
  Fill(wire, b);
  DynamicArray<double> a;
  MemBlockReader r(wire);
  EXPECT_FALSE(ArrayImport(a, r));
  EXPECT_EQ(a.capacity, 0);
}

// ---- container form -----------------------------------------------------------------------

TEST(ContainerForm, StringsWithNullSlotRoundTrip) {
  Container<DynamicString<wchar_t>> c;
  c.Move(new DynamicString<wchar_t>(L"ab"));
  c.Move(nullptr);
  c.Move(new DynamicString<wchar_t>());
  MemBlock wire;
  MemBlockWriter w(wire);
  // After the s32 count, a slot is a presence byte and, if that is 1, the element's own form. A
  // null slot and an empty string thus stay apart: a single byte 0 against a byte 1 and a length
  // of 0.
  ASSERT_TRUE(ContExport(c, w));
  Bytes expected;
  Put<s32>(expected, 3);
  expected.push_back(1);
  Put<s32>(expected, 2);
  Put<u16>(expected, 'a');
  Put<u16>(expected, 'b');
  expected.push_back(0);
  expected.push_back(1);
  Put<s32>(expected, 0);
  EXPECT_EQ(Content(wire), expected);

  Container<DynamicString<wchar_t>> back;
  back.Move(new DynamicString<wchar_t>(L"old"));
  MemBlockReader r(wire);
  ASSERT_TRUE(ContImport(back, r));
  ASSERT_EQ(back.count, 3);
  ASSERT_TRUE(back[0] && back[2]);
  EXPECT_TRUE(*back[0] == DynamicString<wchar_t>(L"ab"));
  EXPECT_EQ(back[1], nullptr);
  EXPECT_EQ(back[2]->count, 0);
}

TEST(ContainerForm, ArraysRecordsAndCellsUseTheirOwnForms) {
  Container<DynamicArray<s32>> arrays;
  arrays.Move(new DynamicArray<s32>());
  arrays[0]->Add(4);
  arrays[0]->Add(5);
  Container<Record> records;
  records.Move(new Record{7});
  Container<CellLike> cells;
  cells.Move(new CellLike());
  cells[0]->value = 99;

  MemBlock wire;
  MemBlockWriter w(wire);
  ASSERT_TRUE(ContExport(arrays, w));
  ASSERT_TRUE(ContExport(records, w));
  ASSERT_TRUE(ContExport(cells, w));
  EXPECT_FALSE(cells[0]->exportedWithLinks);
  EXPECT_EQ(wire.Size(), (4u + 1 + 4 + 8) + (4u + 1 + 4) + (4u + 1 + 8));

  // The wire has no marks between containers, so they must be read in the order in which they were
  // written.
  Container<DynamicArray<s32>> a;
  Container<Record> b;
  Container<CellLike> c;
  MemBlockReader r(wire);
  ASSERT_TRUE(ContImport(a, r));
  ASSERT_TRUE(ContImport(b, r));
  ASSERT_TRUE(ContImport(c, r));
  ASSERT_EQ(a.count, 1);
  ASSERT_EQ(a[0]->count, 2);
  EXPECT_EQ((*a[0])[1], 5);
  ASSERT_EQ(b.count, 1);
  EXPECT_EQ(b[0]->value, 7);
  ASSERT_EQ(c.count, 1);
  EXPECT_EQ(c[0]->value, 99u);
  EXPECT_EQ(c[0]->seenVersion, 0.0);
  EXPECT_FALSE(c[0]->sawLinks);
}

TEST(ContainerForm, KeyedMemoryBlocksKeepKeysAndPayloadPresence) {
  using Item = Pair<HashKeySimple, SObject<MemBlock>>;
  Container<Item> items;
  items.Move(new Item{HashKeySimple(0x51ull), SObject<MemBlock>(new MemBlock())});
  Fill(*items[0]->second, {1, 2, 3});
  items.Move(new Item{HashKeySimple(0x52ull), SObject<MemBlock>()});
  MemBlock wire;
  MemBlockWriter w(wire);
  ASSERT_TRUE(ContExport(items, w));
  // The count takes 4 bytes, the item with a payload 21 and the one without 10. The first byte of
  // an item tells that the item exists, the byte after the key whether it has a payload.
  EXPECT_EQ(wire.Size(), 4u + (1 + 8 + 1 + 8 + 3) + (1 + 8 + 1));

  Container<Item> back;
  MemBlockReader r(wire);
  ASSERT_TRUE(ContImport(back, r));
  ASSERT_EQ(back.count, 2);
  EXPECT_EQ(back[0]->first.value, 0x51ull);
  ASSERT_TRUE(back[0]->second.object);
  EXPECT_EQ(Content(*back[0]->second), (Bytes{1, 2, 3}));
  EXPECT_EQ(back[1]->first.value, 0x52ull);
  EXPECT_FALSE(back[1]->second.object);
}

TEST(ContainerForm, ExportStopsAtFailingElement) {
  Container<Record> records;
  records.Move(new Record{1});
  records.Move(new Record{-1});
  records.Move(new Record{3});
  MemBlock wire;
  MemBlockWriter w(wire);
  EXPECT_FALSE(ContExport(records, w));
  // The count, the whole first record and the second one's presence byte are there: that byte is
  // written before the element is tried, nothing is taken back, and the third record is not
  // reached.
  EXPECT_EQ(wire.Size(), 4u + 1 + 4 + 1);
}

TEST(ContainerForm, FailingElementKeepsElementsReadSoFar) {
  Bytes b;
  Put<s32>(b, 4);
  b.push_back(1);
  Put<s32>(b, 10);
  b.push_back(0);
  b.push_back(1);
  Put<s32>(b, -5);  // refused by the element's own import
  b.push_back(1);
  Put<s32>(b, 20);
  MemBlock wire;
  Fill(wire, b);
  Container<Record> c;
  MemBlockReader r(wire);
  EXPECT_FALSE(ContImport(c, r));
  // The refused third element stays in the container, after the 10 and the null slot, so a caller
  // that goes on after a failure may meet a rejected value. The 20 behind it is not read.
  ASSERT_EQ(c.count, 3);
  EXPECT_EQ(c[0]->value, 10);
  EXPECT_EQ(c[1], nullptr);
  ASSERT_TRUE(c[2]);
}

TEST(ContainerForm, RefusedCountsResetTheContainerAndAllocateNothing) {
  // An element needs at least its presence byte, so count 3 with 2 bytes left is refused at once.
  // Count 2 with 5 bytes passes that check; the first string uses all 5 and the second finds no
  // presence byte, which leaves one element.
  struct Case {
    const char* name;
    Bytes wire;
    s32 count;
  } cases[] = {
      {"no count", {1, 2}, 0},
      {"negative", [] { Bytes b; Put<s32>(b, -1); b.push_back(0); return b; }(), 0},
      {"count above the bytes", [] { Bytes b; Put<s32>(b, 3); b.push_back(0); b.push_back(0); return b; }(), 0},
      {"missing presence byte", [] { Bytes b; Put<s32>(b, 2); b.push_back(1); Put<s32>(b, 0); return b; }(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemBlock wire;
    Fill(wire, c.wire);
    Container<DynamicString<wchar_t>> cont;
    cont.Move(new DynamicString<wchar_t>(L"old"), 1);
    MemBlockReader r(wire);
    EXPECT_FALSE(ContImport(cont, r));
    EXPECT_EQ(cont.count, c.count);
    if (c.count == 0) {
      EXPECT_EQ(cont.capacity, 1);
    }
  }
}
