// Tag records: byte layout, data versions, the log lines of HCell::Import, skipping, legacy
// tags and stored links.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/DataVersion.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/LogHCell.h"
#include "record_test_classes.h"
#include "tests/support/scratch.h"

using namespace rectest;

namespace {

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one. After a failed export the test is marked as failed, but the caller still gets the
// bytes written so far.
Bytes Exported(const HCell& cell, bool withLinks = false) {
  MemBlock block;
  MemBlockWriter writer(block);
  EXPECT_TRUE(cell.Export(writer, withLinks));
  return BytesOf(block);
}

// Gives lower-case hex without prefix or leading zeros, the form in which the log prints keys. The
// cast makes the argument match %llx on platforms where u64 is unsigned long.
std::string Hex(u64 v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%llx", static_cast<unsigned long long>(v));
  return buf;
}

// Pins the record layout: the tag count, then name, class key, body size and body. The body size
// of 25 is 4 for the length of the version text, 16 for its eight two-byte units, 4 for the
// integer and 1 for the closing byte.
TEST(TagRecord, OneIntTagIsWrittenByteForByte) {
  RecCount cell;
  cell.Count().Ini(7);
  const Bytes expected =
      Put().U32(1).Str(L"Count").U64(IntCell::kShortKey).U64(4 + 16 + 4 + 1).Str(L"5.500000").U32(7).U8(0).bytes;
  const Bytes bytes = Exported(cell);
  EXPECT_EQ(bytes, expected);

  RecCount read;
  // Clears the dirty state first; otherwise the dirty checks below could pass without Import
  // having marked anything.
  read.Refresh();
  MemBlock block;
  Fill(block, bytes);
  MemBlockReader reader(block);
  ASSERT_TRUE(read.Import(reader, kDataVersion, nullptr));
  EXPECT_EQ(reader.RemainingBytes(), 0u);
  EXPECT_EQ(read.Count().value, 7);
  EXPECT_TRUE(read.IsDirty());
  EXPECT_TRUE(read.TagP(0)->IsDirty());
  EXPECT_EQ(Exported(read), expected);
}

// Even an import that brings no tags marks the cell dirty, which shows because Refresh runs just
// before it.
TEST(TagRecord, ACellWithoutTagsWritesAZeroCount) {
  HCell cell;
  const Bytes bytes = Exported(cell);
  EXPECT_EQ(bytes, Bytes(4, 0));
  cell.Refresh();
  MemBlock block;
  Fill(block, bytes);
  MemBlockReader reader(block);
  ASSERT_TRUE(cell.Import(reader, kDataVersion, nullptr));
  EXPECT_TRUE(cell.IsDirty());
}

TEST(TagRecord, RoundTripGivesTheSameBytes) {
  RecCell cell;
  cell.Count().Ini(-3);
  // The accented letter takes the text through the two-byte units with a character outside ASCII.
  cell.Name().Ini(L"Ab\u00e9");
  cell.Inner().Count().Ini(11);
  const Bytes first = Exported(cell);
  RecCell read;
  read.Refresh();
  MemBlock block;
  Fill(block, first);
  MemBlockReader reader(block);
  ASSERT_TRUE(read.Import(reader, kDataVersion, nullptr));
  EXPECT_EQ(reader.RemainingBytes(), 0u);
  EXPECT_EQ(read.Count().value, -3);
  EXPECT_EQ(read.Inner().Count().value, 11);
  EXPECT_TRUE(read.Inner().IsDirty());
  EXPECT_EQ(Exported(read), first);

  // A cell without tags builds them before reading.
  RecCell bare;
  // Leaves the cell with no tags at all. Import then has to end with four tags and the same bytes
  // as a cell that had them from the start.
  bare.tags.Reset();
  // The first reader stands at the end of the block, so reading the same bytes again takes a new
  // one.
  MemBlockReader again(block);
  ASSERT_TRUE(bare.Import(again, kDataVersion, nullptr));
  ASSERT_EQ(bare.tags.count, 4);
  EXPECT_EQ(Exported(bare), first);
}

// Record texts carry six decimals and chunk texts four. An empty text and the small values 0 and
// 0.7 read as 5.2036, yet 5.2035 stays as it is, so 5.2036 is a substitute for those inputs and
// not a lower bound.
TEST(DataVersion, TextsAreWrittenAndReadInTheCLocale) {
  auto check = [] {
    DynamicString<wchar_t> text;
    WriteDataVersion(kDataVersion, kDataVersionRecordFormat, text);
    EXPECT_STREQ(text.data, L"5.500000");
    WriteDataVersion(kDataVersion, kDataVersionChunkFormat, text);
    EXPECT_STREQ(text.data, L"5.5000");
    struct Case {
      const wchar_t* text;
      bool ok;
      double version;
    } cases[] = {
        {L"", true, 5.2036},      {L"0", true, 5.2036},      {L"0.7", true, 5.2036},
        {L"5.500000", true, 5.5}, {L"5.2035", true, 5.2035}, {L"abc", false, 0},
    };
    for (const Case& c : cases) {
      DynamicString<wchar_t> t(c.text);
      // Makes sure the parser gets a string without units, whatever length the constructor stores
      // for an empty literal.
      if (c.text[0] == 0) t.count = 0;
      double v = -1;
      EXPECT_EQ(ParseRecordVersion(t, v), c.ok) << c.text;
      if (c.ok) {
        // Compares the doubles exactly: parsing has to give the same value as the literal, since
        // versions are compared with limits elsewhere.
        EXPECT_EQ(v, c.version);
      }
    }
  };
  check();
  // Where a locale with a decimal comma is installed, nothing changes under it.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    check();
    // The locale belongs to the whole process, so leaving the comma in place would change number
    // formatting for tests that run later.
    std::setlocale(LC_ALL, "C");
  }
}

// The version a record's text gives reaches the value: a nested cell logs it in its head.
TEST(DataVersion, RecordVersionTextReachesTheValue) {
  struct Case {
    const wchar_t* text;
    const char* head;
  } cases[] = {
      {L"", "5.2036"},
      {L"0.3", "5.2036"},
      {L"5.2035", "5.2035"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // RecCount has no tag "Stray", which makes the nested cell log a warning. That warning is the
    // means of seeing which version the nested cell was given.
    const Bytes inner = Put().U32(1).Record(L"Stray", IntCell::kShortKey, Body(L"5.2036", IntPayload(1))).bytes;
    // RecCell at 5.3: records are matched by name; "Inner" holds a RecCount.
    const Bytes data = Put().U32(1).Record(L"Inner", RecCount::kShortKey, Body(c.text, inner)).bytes;
    RecCell cell;
    MemBlock block;
    Fill(block, data);
    MemBlockReader reader(block);
    ASSERT_TRUE(cell.Import(reader, 5.3, nullptr));
    // The head has to show the version from the record's text, not the 5.3 given to the outer
    // Import. For "0.3" the parser turns the text into 5.2036, and the nested cell logs 5.2036.
    const std::string expected = std::string("Warning: RecCount     ") + c.head +
                                 ",FEATURE DISABLED IN RELEASE!,Stray        : No matching tag or legacy tag in new "
                                 "version, tag was skipped!\n";
    EXPECT_EQ(log.Take(), expected);
  }
}

// Short names are padded to their column; a longer class name is printed whole and pushes the rest
// to the right. An empty tag name also drops the tag's class, which is why the second line lacks
// "IntCell" although it is passed. The last call shows that the log is UTF-8: U+00E9 comes out as
// the bytes c3 a9.
TEST(LogHCell, HeadsHaveTheirFixedWidths) {
  LogCapture log;
  LogHCell(LogPath(), L"Error", L"HCell", 5.5, L"IntCell", L"Count", L"n=%d '%ls'", 3, L"x");
  EXPECT_EQ(log.Take(), "Error  : HCell        5.5000,IntCell   ,Count        : n=3 'x'\n");
  LogHCell(LogPath(), L"Warning", L"HCell", 5.2036, L"IntCell", L"", L"plain");
  EXPECT_EQ(log.Take(), "Warning: HCell        5.2036                 : plain\n");
  LogHCell(LogPath(), L"Error", L"AVeryLongClassName", 5.5, nullptr, nullptr, L"%ls", L"\u00e9");
  EXPECT_EQ(log.Take(), "Error  : AVeryLongClassName 5.5000                 : \xc3\xa9\n");
}

TEST(LogHCell, WithoutALogPathWritesTheFallbackFile) {
  std::string tmpl = test_support::TempTemplate("vorna_recfallback_");
  // mkdtemp writes the final name into the template itself, so it needs the mutable buffer.
  // Stopping here on failure is harmless to other tests because the global paths are changed
  // further down.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << tmpl;
  const char* folder = tmpl.c_str();
  // Both globals are shared with the other tests, so copies are kept and put back as soon as the
  // two lines are written.
  const Path<wchar_t> savedPath = g_log_path, savedFolder = g_log_fallback_folder;
  // An empty log path sends the output to the fallback folder. The next call passes an empty path
  // directly, and both lines must end up in the same file in order.
  g_log_path.count = 0;
  UTF8_to_UCS2(folder, g_log_fallback_folder);
  LogHCell(LogPath(), L"Error", L"HCell", 5.5, nullptr, nullptr, L"Invalid tags count!");
  LogHCell(L"", L"Error", L"HCell", 5.5, nullptr, nullptr, L"again");
  g_log_path = savedPath;
  g_log_fallback_folder = savedFolder;
  const std::string file = std::string(folder) + "/vorna_debug.log";
  std::string text;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    char buf[512];
    text.assign(buf, std::fread(buf, 1, sizeof(buf), f));
    std::fclose(f);
  }
  std::remove(file.c_str());
  // rmdir removes only an empty folder, so the log file has to go first.
  rmdir(folder);
  EXPECT_EQ(text,
            "Error  : HCell        5.5000                 : Invalid tags count!\n"
            "Error  : HCell        5.5000                 : again\n");
}

// At the current version, records are matched by position: a wrong key or name is skipped with a
// warning, while a wrong count, a cut header or a cut payload fails the import. Older data is
// matched by name, so two records for a cell with one tag are accepted. For newer data the head
// shows the program's own 5.5000 and the message shows the 5.6000 that was refused.
TEST(HCellImport, LogsEveryProblemWithItsHead) {
  const std::string intKey = Hex(IntCell::kShortKey), strKey = Hex(StringCell::kShortKey);
  const Bytes countRecord = Put().Record(L"Count", IntCell::kShortKey, Body(L"5.500000", IntPayload(5))).bytes;
  struct Case {
    const char* what;
    bool legacyCell;
    double version;
    // Two cases give a false body size. 1000 runs past the end of the data and fails with the
    // header; 3 ends inside the version text, so the tag itself fails after its header was read.
    Bytes data;
    // The result does not follow from the word in the log: a legacy tag leading to an external tag
    // logs an error and the import still succeeds, while one with an invalid path makes it fail.
    bool ok;
    std::string log;
  } cases[] = {
      {"newer data", false, 5.6, Put().U32(1).Raw(countRecord).bytes, false,
       "Error  : RecCount     5.5000                 : Cannot import newer version: 5.6000!\n"},
      {"count unreadable", false, 5.5, Put().U8(1).U8(0).bytes, false,
       "Error  : RecCount     5.5000                 : Invalid tags count!\n"},
      {"negative count", false, 5.2, Put().U32(0xFFFFFFFF).bytes, false,
       "Error  : RecCount     5.2000                 : Invalid tags count!\n"},
      {"count differs", false, 5.5, Put().U32(2).Raw(countRecord).bytes, false,
       "Error  : RecCount     5.5000                 : Imported tags count doesn't match with HCell!\n"},
      {"header cut", false, 5.5, Put().U32(1).Str(L"Count").bytes, false,
       "Error  : RecCount     5.5000,IntCell   ,Count        : Header import failed!\n"},
      {"block size past the end", false, 5.5, Put().U32(1).Str(L"Count").U64(IntCell::kShortKey).U64(1000).bytes, false,
       "Error  : RecCount     5.5000,IntCell   ,Count        : Header import failed!\n"},
      {"other key", false, 5.5,
       Put().U32(1).Record(L"Count", StringCell::kShortKey, Body(L"5.500000", Put().Str(L"x").bytes)).bytes, true,
       "Warning: RecCount     5.5000,IntCell   ,Count        : Tag skipped, expected key is " + intKey +
           " but imported key is " + strKey + " and name 'Count'!\n"},
      {"other name", false, 5.5, Put().U32(1).Record(L"Cnt", IntCell::kShortKey, Body(L"5.5", IntPayload(1))).bytes,
       true,
       "Warning: RecCount     5.5000,IntCell   ,Count        : Tag skipped, expected key is " + intKey +
           " but imported key is " + intKey + " and name 'Cnt'!\n"},
      {"payload cut", false, 5.5,
       Put().U32(1).Record(L"Count", IntCell::kShortKey, Put().Str(L"5.5").U8(1).bytes).bytes, false,
       "Error  : RecCount     5.5000,IntCell   ,Count        : Tag import failed!\n"},
      {"block size behind the payload", false, 5.5,
       Put().U32(1).Str(L"Count").U64(IntCell::kShortKey).U64(3).Raw(Body(L"5.5", IntPayload(1))).bytes, false,
       "Error  : RecCount     5.5000,IntCell   ,Count        : Tag import failed!\n"},
      {"older header cut", false, 5.2036, Put().U32(1).Str(L"Cou").bytes, false,
       "Error  : RecCount     5.2036                 : Import of tag header failed!\n"},
      {"older record nobody takes", false, 5.2036,
       Put().U32(2).Record(L"Stray", IntCell::kShortKey, Body(L"", IntPayload(1))).Raw(countRecord).bytes, true,
       "Warning: RecCount     5.2036,FEATURE DISABLED IN RELEASE!,Stray        : No matching tag or legacy tag in new "
       "version, tag was skipped!\n"},
      {"legacy tag to an external tag", true, 5.2036,
       Put().U32(1).Record(L"ToEx", IntCell::kShortKey, Body(L"", IntPayload(1))).bytes, true,
       "Error  : RecLegacy    5.2036,FEATURE DISABLED IN RELEASE!,ToEx         : Legacy tag 'ToEx' version 5.2036 must "
       "point to Tag or LegacyTag!\n"},
      {"legacy tag to nowhere", true, 5.2036,
       Put().U32(1).Record(L"Gone", IntCell::kShortKey, Body(L"", IntPayload(1))).bytes, false,
       "Error  : RecLegacy    5.2036,FEATURE DISABLED IN RELEASE!,Gone         : Legacy tag 'Gone' version 5.2036 "
       "points to invalid path!\n"},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps its lines apart from those of the case before.
    LogCapture log;
    // The two new expressions have unrelated pointer types, so one is cast to HCell* to give the
    // conditional a common type.
    std::unique_ptr<HCell> cell(c.legacyCell ? static_cast<HCell*>(new RecLegacy()) : new RecCount());
    MemBlock block;
    Fill(block, c.data);
    MemBlockReader reader(block);
    EXPECT_EQ(cell->Import(reader, c.version, nullptr), c.ok) << c.what;
    EXPECT_EQ(log.Take(), c.log) << c.what;
    if (c.version > kDataVersion) {
      // Newer data is refused before anything is read, so the reader still has the complete block
      // in front of it.
      EXPECT_EQ(reader.RemainingBytes(), c.data.size()) << c.what;
    }
  }
}

// A skipped record must leave its tag alone and must not shift the records behind it. Count keeps
// the 4 set beforehand, while Name and Inner take their stored values.
TEST(HCellImport, CurrentDataSkipsAMismatchedRecordAndReadsTheNext) {
  LogCapture log;
  RecCell cell;
  cell.Count().Ini(4);
  RecCell source;
  source.Name().Ini(L"kept");
  source.Inner().Count().Ini(2);
  const Bytes good = Exported(source);
  // Replace the first record ("Count") by one of another class.
  const Bytes countRecord = Put().Record(L"Count", IntCell::kShortKey, Body(L"5.500000", IntPayload(0))).bytes;
  // The count is 3 although RecCell has four tags, because the external tag is not written. A
  // count of 4 would fail the import before the first record.
  Bytes data = Put().U32(3).Record(L"Count", DblCell::kShortKey, Body(L"5.500000", Bytes(8, 0))).bytes;
  // Skips the four count bytes and the original first record, then keeps the rest. This works
  // because the integer's value does not change the record's length: name 14, key 8, size 8 and
  // body 25 make 55 bytes, so copying resumes at byte 59.
  data.insert(data.end(), good.begin() + 4 + countRecord.size(), good.end());
  MemBlock block;
  Fill(block, data);
  MemBlockReader reader(block);
  ASSERT_TRUE(cell.Import(reader, kDataVersion, nullptr));
  EXPECT_EQ(reader.RemainingBytes(), 0u);
  EXPECT_EQ(cell.Count().value, 4);
  EXPECT_TRUE(cell.Name().value == DynamicString<wchar_t>(L"kept"));
  EXPECT_EQ(cell.Inner().Count().value, 2);
  EXPECT_NE(log.Take().find("Tag skipped"), std::string::npos);
}

// Unlike current data, older data survives a tag whose payload fails: the body size leads to the
// next record and Import still returns true. Of the two "Count" records, the one with the wrong
// class is reported and the later one with the right class is taken.
TEST(HCellImport, OlderDataIsMatchedByNameAndClassAndSkipsWhatFails) {
  LogCapture log;
  RecCell cell;
  cell.Name().Ini(L"before");
  cell.Inner().Count().Ini(3);
  // The first nested record is good and would set the count to 5, but the second header breaks
  // off. The nested import therefore fails as a whole, and the 3 set above has to remain.
  const Bytes brokenInner = Put()
                                .U32(2)
                                .Record(L"Count", IntCell::kShortKey, Body(L"", IntPayload(5)))
                                .Str(L"Cut")  // header without key and size
                                .bytes;
  const Bytes data = Put()
                         .U32(4)
                         .Record(L"Name", StringCell::kShortKey, Body(L"", Put().U32(1000).bytes))  // string cut
                         .Record(L"Inner", RecCount::kShortKey, Body(L"", brokenInner))
                         .Record(L"Count", StringCell::kShortKey, Body(L"", Put().Str(L"x").bytes))  // other class
                         .Record(L"Count", IntCell::kShortKey, Body(L"", IntPayload(8)))
                         .bytes;
  MemBlock block;
  Fill(block, data);
  MemBlockReader reader(block);
  ASSERT_TRUE(cell.Import(reader, 5.3, nullptr));
  EXPECT_EQ(reader.RemainingBytes(), 0u);
  EXPECT_EQ(cell.Count().value, 8);
  EXPECT_TRUE(cell.Name().value == DynamicString<wchar_t>(L"before"));
  EXPECT_EQ(cell.Inner().Count().value, 3);  // not half-written
  // Take hands out the lines gathered since the last call, so the text is kept for both searches.
  const std::string text = log.Take();
  EXPECT_NE(text.find("Count        : No matching tag"), std::string::npos) << text;
  EXPECT_NE(text.find("Import of tag header failed!"), std::string::npos) << text;  // the nested cell's
}

// A legacy tag takes data up to its old version, and the nearest one wins. For "Old", 5.2030 and
// 5.2035 give number 0, 5.2036 gives number 1, and 5.3 lies beyond both and gives -1.
TEST(LegacyTags, TheClosestOldVersionTakesAStoredTag) {
  RecLegacy cell;
  struct Case {
    double version;
    const wchar_t* name;
    u64 key;
    // The greatest distance allowed between the data's version and the tag's old version. 1e300 in
    // effect switches it off; with 0.0001, data at 5.2030 is too far from number 0 and finds
    // nothing.
    double limit;
    int number;
  } cases[] = {
      {5.2030, L"Old", IntCell::kShortKey, 1e300, 0},     {5.2035, L"Old", IntCell::kShortKey, 1e300, 0},
      {5.2036, L"Old", IntCell::kShortKey, 1e300, 1},     {5.3, L"Old", IntCell::kShortKey, 1e300, -1},
      {5.2030, L"Old", StringCell::kShortKey, 1e300, -1}, {5.2030, L"Old", IntCell::kShortKey, 0.0001, -1},
      {5.2036, L"Twin", IntCell::kShortKey, 1e300, 3},  // a tie: the later declaration
      {5.2030, L"Value", IntCell::kShortKey, 1e300, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell.LegacyTagFindByVerNameKey(c.version, c.name, c.key, c.limit), c.number) << c.version;
    // The search by name ignores the class, so the StringCell case is left out: by name alone,
    // 5.2030 and "Old" would find number 0 instead of -1.
    if (c.key == IntCell::kShortKey) {
      EXPECT_EQ(cell.LegacyTagFindByVerName(c.version, c.name, c.limit), c.number);
    }
  }
  HCell plain;
  EXPECT_EQ(plain.LegacyTagFindByVerName(5.0, L"Old", 1e300), -1);
  SObject<LegacyTag> made;
  cell.AllocLegacyTag(1, made);
  // Stops the test if nothing was made, because the lines below dereference the holder.
  ASSERT_TRUE(made);
  EXPECT_EQ(made->oldVersion, 5.2036);
  EXPECT_EQ(made->newVersion, 5.2037);
  EXPECT_EQ(made->value->ShortKey(), IntCell::kShortKey);
  cell.AllocLegacyTag(6, made);  // not declared: the holder keeps what it had
  EXPECT_EQ(made->oldVersion, 5.2036);
}

// Checks both that the value arrives and that the other tag stays at 0: "Old" at 5.2030 ends in
// Value, "Twin" at 5.2036 in Other.
TEST(LegacyTags, OldRecordsReachTheirNewTags) {
  struct Case {
    double version;
    Bytes data;
    s32 value, other;
  } cases[] = {
      {5.2030, Put().U32(1).Record(L"Old", IntCell::kShortKey, Body(L"", IntPayload(42))).bytes, 42, 0},
      {5.2036, Put().U32(1).Record(L"Twin", IntCell::kShortKey, Body(L"", IntPayload(5))).bytes, 0, 5},
      // A legacy record whose payload is cut hands nothing over.
      {5.2036, Put().U32(1).Record(L"Old", IntCell::kShortKey, Put().Str(L"").bytes).bytes, 0, 0},
  };
  for (const Case& c : cases) {
    LogCapture log;
    RecLegacy cell;
    MemBlock block;
    Fill(block, c.data);
    MemBlockReader reader(block);
    EXPECT_TRUE(cell.Import(reader, c.version, nullptr));
    EXPECT_EQ(cell.Value().value, c.value);
    EXPECT_EQ(cell.Other().value, c.other);
    // The log stays empty even for the cut payload, so that record is dropped silently and the
    // import still counts as a success.
    EXPECT_EQ(log.Take(), "");
  }
}

// Two linked cells under a gated root: A's "Count" links to B, A's "Name" to B's "Name" tag
// and to a cell that is gone.
struct LinkedTree {
  std::unique_ptr<GCell> root{NewRoot(L"doc")};
  RecCell* a = new RecCell();
  RecCell* b = new RecCell();
  LinkedTree() {
    root->ConnectAdd(a);
    root->ConnectAdd(b);
    a->TagP(0)->SynapserM().Link(*b);
    // This cell is destroyed when the constructor ends, so the link to it is dead before a test
    // starts. It is made before the live link on the same tag, which forces the export to pass
    // over it and still write the one behind it.
    auto gone = std::make_unique<RecCell>();
    a->TagP(1)->SynapserM().Link(*gone);
    a->TagP(1)->SynapserM().Link(*b->TagP(1));
  }
};

TEST(TagLinks, LiveLinksTravelAsLocationsAndResolveBack) {
  LinkedTree tree;
  // The stored locations carry the key of this gate, so without it the rest of the test would have
  // nothing to resolve.
  ASSERT_NE(tree.root->GateP(), nullptr);
  const Bytes withLinks = Exported(*tree.a, true);
  // Links are the only thing that sets A apart from a new RecCell, so leaving them out must give
  // the bytes of a default cell.
  EXPECT_EQ(Exported(*tree.a, false), Exported(RecCell()));  // no links, default values

  RecCell read;
  CellLinkList links;
  MemBlock block;
  Fill(block, withLinks);
  MemBlockReader reader(block);
  ASSERT_TRUE(read.Import(reader, kDataVersion, &links));
  EXPECT_EQ(reader.RemainingBytes(), 0u);
  ASSERT_EQ(links.count, 2);  // the dead link was not written
  EXPECT_EQ(tree.root->GetCellFromHierarchy(links.items[0]->first).Get(), tree.b);
  EXPECT_EQ(tree.root->GetCellFromHierarchy(links.items[1]->first).Get(), tree.b->TagP(1));
  EXPECT_TRUE(*links.items[0]->first.gateKey == NamedGateKey(L"doc"));

  // The pending links survive walks until they are confirmed.
  Synapser& countLinks = *read.TagP(0)->synapser;
  ASSERT_EQ(countLinks.links.count, 1);
  // The list entry and the synapser share one link object. Assigning to second further down
  // therefore completes the link inside the cell without another call.
  EXPECT_EQ(&links.items[0]->second, countLinks.links.items[0]);
  // A walk normally drops links that lead nowhere, and this one has no target yet. It must survive
  // because it is still pending.
  countLinks.DirtyLinks();
  EXPECT_EQ(countLinks.links.count, 1);
  // The target is filled in before ConfirmPendingLinks, since a link still empty after that call
  // is dropped by the next walk.
  links.items[0]->second = tree.root->GetCellFromHierarchy(links.items[0]->first);
  read.ConfirmPendingLinks();
  // Clears B first, so that its dirty state afterwards can only have come through the restored
  // link.
  tree.b->Refresh();
  read.TagP(0)->Dirty();
  EXPECT_TRUE(tree.b->IsDirty());
  read.TagP(1)->synapser->DirtyLinks();  // unresolved and confirmed: dropped
  EXPECT_EQ(read.TagP(1)->synapser->links.count, 0);

  // Read without a list, stored links add nothing.
  RecCell plain;
  MemBlockReader again(block);
  ASSERT_TRUE(plain.Import(again, kDataVersion, nullptr));
  for (s32 i = 0; i < plain.tags.count; ++i) EXPECT_FALSE(plain.tags.items[i]->HasLinks());
}

// A live target outside the tree makes the export with links fail, whereas a dead one is just left
// out. The same cell still exports without links, because the target's location is then not
// needed.
TEST(TagLinks, ALinkToACellWithoutLocationFailsTheExport) {
  LinkedTree tree;
  // This cell is not connected to the root, so it has no location that could be written.
  RecCell loose;
  tree.a->TagP(2)->SynapserM().Link(loose);
  MemBlock block;
  MemBlockWriter writer(block);
  EXPECT_FALSE(tree.a->Export(writer, true));
  MemBlock plain;
  MemBlockWriter plainWriter(plain);
  EXPECT_TRUE(tree.a->Export(plainWriter, false));
}

}  // namespace
