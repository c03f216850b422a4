// The clipboard gate on the system clipboard of a real window (Xvfb in the test run).
#include <gtest/gtest.h>

#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/VectorCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/WndGx/ClipboardGate.h"
#include "k_Shared_Class/system/WndGx/OpenGL_platf/GlWndGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/window/window_test.h"

namespace {

class ClipboardTest : public WindowTest<> {
protected:
  ClipboardGate* gate = nullptr;  // the gate of the application's clipboard cell

  void SetUp() override {
    GlTest::SetUp();
    RegisterWindowLayerCells();
    ASSERT_NO_FATAL_FAILURE(OpenWindow(L"clipboard", Vec2<int>(0, 0), Vec2<int>(200, 100)));
    GCell* cell = new GCell(ClipboardGateKey());  // owned by the table
    ASSERT_NE(cell->gate.object, nullptr);
    ASSERT_EQ(cell->gate->ShortKey(), ClipboardGate::kShortKey);
    gate = static_cast<ClipboardGate*>(cell->gate.object);
  }

  void SetClipboard(const char* text) {
    DynamicString<char> t(text);
    wnd->WriteClipboard(t);
  }
  std::string Clipboard() {
    DynamicString<char> t;
    wnd->ReadClipboard(t);
    return t.count > 0 ? std::string(t.data) : std::string();
  }
  // Pastes: the cell the gate reads from the clipboard.
  SMaster<Cell> Paste() {
    SMaster<Cell> cell;
    EXPECT_TRUE(gate->Open(e_RW_Read));
    EXPECT_TRUE(gate->ReadCell(cell));
    gate->Close();
    return cell;
  }
};

TEST_F(ClipboardTest, StringCellsTravelAsPlainText) {
  StringCell s;
  s.value = L"Gr\u00fc\u00dfe, world";
  ASSERT_TRUE(gate->Open(e_RW_Write));
  ASSERT_TRUE(gate->WriteCell(s));
  ASSERT_TRUE(gate->Close());
  EXPECT_EQ(Clipboard(), "Gr\xc3\xbc\xc3\x9f" "e, world");

  SMaster<Cell> back = Paste();
  ASSERT_NE(back.Get(), nullptr);
  ASSERT_EQ(back.Get()->ShortKey(), StringCell::kShortKey);
  EXPECT_EQ(static_cast<StringCell*>(back.Get())->value, s.value);
}

TEST_F(ClipboardTest, OtherCellsTravelAsBase64ChunkStreams) {
  IntCell n;
  n.value = -123456;
  ASSERT_TRUE(gate->Open(e_RW_Write));
  ASSERT_TRUE(gate->WriteCell(n));
  EXPECT_FALSE(gate->IsOpen());  // the cell's chunk closed the gate
  const std::string text = Clipboard();
  ASSERT_FALSE(text.empty());
  EXPECT_GT(Base64_DecodedSize(text.c_str(), text.size()), 0u);

  SMaster<Cell> back = Paste();
  ASSERT_NE(back.Get(), nullptr);
  ASSERT_EQ(back.Get()->ShortKey(), IntCell::kShortKey);
  EXPECT_EQ(static_cast<IntCell*>(back.Get())->value, -123456);

  // A second copy replaces the first.
  Vec2DCell v;
  v.value = Vec2<double>(1.5, -2.25);
  ASSERT_TRUE(gate->Open(e_RW_Write));
  ASSERT_TRUE(gate->WriteCell(v));
  back = Paste();
  ASSERT_NE(back.Get(), nullptr);
  ASSERT_EQ(back.Get()->ShortKey(), Vec2DCell::kShortKey);
  EXPECT_EQ(static_cast<Vec2DCell*>(back.Get())->value.x, 1.5);
  EXPECT_EQ(static_cast<Vec2DCell*>(back.Get())->value.y, -2.25);
}

// Base64 text of a chunk stream of one chunk of class `key` with an empty data block.
std::string StreamText(u64 key) {
  struct Header {
    u32 count;
    u64 key;
    s32 marker;
    u64 reserved;
    u32 children;
    u64 size;
    u64 checksum;
  } __attribute__((packed)) h{1, key, 0, 0, 0, 0, 0};
  DynamicString<char> text;
  text.ImportBase64(&h, sizeof(h));
  return text.data;
}

TEST_F(ClipboardTest, OutsideTextPastesAsText) {
  struct Case {
    const char* name;
    std::string clipboard;
  };
  const Case cases[] = {
      {"word with a character outside the alphabet", "ab!d"},
      {"plain word that is valid Base64", "Test"},
      {"Base64 of zero chunks", "AAAAAAAA"},
      {"Base64 of a truncated stream", "AQAAAA=="},
      {"misplaced padding", "ab=d"},
      {"empty clipboard", ""},
      {"UTF-8 text", "\xc3\xb6l"},
      {"stream of an unregistered class", StreamText(0x1234567890ABCDEFull)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetClipboard(c.clipboard.c_str());
    const s32 gatedCells = GCell::s_gcelltable.entries;
    SMaster<Cell> back = Paste();
    ASSERT_NE(back.Get(), nullptr);
    ASSERT_EQ(back.Get()->ShortKey(), StringCell::kShortKey);
    DynamicString<char> utf8;
    UCS2_to_UTF8(static_cast<StringCell*>(back.Get())->value, utf8);
    EXPECT_EQ(std::string(utf8.count > 0 ? utf8.data : ""), c.clipboard);
    EXPECT_EQ(GCell::s_gcelltable.entries, gatedCells);  // nothing entered the table
    EXPECT_EQ(WndGx::WndM(), wnd);
  }
}

TEST_F(ClipboardTest, GatedCellsAreNeverMadeFromTheClipboard) {
  // A complete window record: importing it would open a second system window.
  Container<Chunk> chunks;
  Chunk* chunk = new Chunk(WndGx::kShortKey, 5.5, 0, 0);
  chunks.Move(chunk, 1);
  MemBlockWriter writer(chunk->data);
  ASSERT_TRUE(wnd->Export(writer, false));
  ASSERT_TRUE(gate->SaveChunks(chunks));
  const std::string text = Clipboard();
  ASSERT_FALSE(text.empty());

  const s32 windows = GlWndGx::s_windows.count;
  const s32 gatedCells = GCell::s_gcelltable.entries;
  SMaster<Cell> back = Paste();
  ASSERT_NE(back.Get(), nullptr);
  EXPECT_EQ(back.Get()->ShortKey(), StringCell::kShortKey);
  EXPECT_EQ(GlWndGx::s_windows.count, windows);
  EXPECT_EQ(GCell::s_gcelltable.entries, gatedCells);
}

// A pasted hierarchical cell belongs to the paste's master: it goes with the master. A refused
// one (its import fails) is deleted at once; the sanitizer build's leak check sees both.
TEST_F(ClipboardTest, PastedHierarchicalCellsBelongToTheMaster) {
  UiBox box(ec_LayHV(0), e_UiBoxSize(e_UiBoxSize::Line));
  box.BoxTitle().SetString(L"copied");
  ASSERT_TRUE(gate->Open(e_RW_Write));
  ASSERT_TRUE(gate->WriteCell(box));
  SSlave<Cell> watch;
  {
    SMaster<Cell> back = Paste();
    ASSERT_NE(back.Get(), nullptr);
    ASSERT_EQ(back.Get()->ShortKey(), UiBox::kShortKey);
    EXPECT_EQ(static_cast<UiBox*>(back.Get())->BoxTitle(), DynamicString<wchar_t>(L"copied"));
    watch = back.Get();
  }
  EXPECT_EQ(watch.Get(), nullptr);  // deleted with its master

  // A stream of a hierarchical class whose data does not import: the text is pasted instead.
  Container<Chunk> chunks;
  Chunk* chunk = new Chunk(UiBox::kShortKey, 5.5, 0, 0);
  chunks.Move(chunk, 1);
  MemBlockWriter(chunk->data).AddRaw("\x05\x00\x00\x00\x01", 5);
  ASSERT_TRUE(gate->Open(e_RW_Write));
  ASSERT_TRUE(gate->SaveChunks(chunks));
  const std::string text = Clipboard();
  SMaster<Cell> refused = Paste();
  ASSERT_NE(refused.Get(), nullptr);
  ASSERT_EQ(refused.Get()->ShortKey(), StringCell::kShortKey);
  DynamicString<char> utf8;
  UCS2_to_UTF8(static_cast<StringCell*>(refused.Get())->value, utf8);
  EXPECT_EQ(std::string(utf8.count > 0 ? utf8.data : ""), text);
}

TEST_F(ClipboardTest, ModesAreKeptApart) {
  u8 byte = 7;
  EXPECT_FALSE(gate->Write(&byte, 1));
  EXPECT_FALSE(gate->Read(&byte, 1));
  EXPECT_TRUE(gate->Close());  // closing a closed gate is harmless

  ASSERT_TRUE(gate->Open(e_RW_Write));
  EXPECT_FALSE(gate->Open(e_RW_Write));
  EXPECT_FALSE(gate->Open(e_RW_Read));
  EXPECT_FALSE(gate->Read(&byte, 1));
  SMaster<Cell> cell;
  EXPECT_FALSE(gate->ReadCell(cell));
  EXPECT_TRUE(gate->Write("\x01\x02\x03", 3));
  ASSERT_TRUE(gate->Close());
  EXPECT_EQ(Clipboard(), "AQID");

  ASSERT_TRUE(gate->Open(e_RW_Read));
  EXPECT_FALSE(gate->Write(&byte, 1));
  EXPECT_FALSE(gate->WriteCell(StringCell()));
  u8 two[2] = {};
  EXPECT_TRUE(gate->Read(two, 2));
  EXPECT_EQ(two[0], 1);
  EXPECT_EQ(two[1], 2);
  EXPECT_FALSE(gate->Read(two, 2));  // one byte left
  EXPECT_TRUE(gate->Read(two, 1));
  EXPECT_EQ(two[0], 3);
  gate->Close();

  // Nothing written: the clipboard keeps its text.
  ASSERT_TRUE(gate->Open(e_RW_Write));
  gate->Close();
  EXPECT_EQ(Clipboard(), "AQID");
}

TEST_F(ClipboardTest, WithoutAWindowEveryOpenFails) {
  ClipboardGate watching;  // made while the window lives
  GCell::s_gcelltable.DestroyAll();  // the window and the application's clipboard cell
  GCell::s_gcelltable.ResizeAndRehash(64);
  ASSERT_EQ(WndGx::WndM(), nullptr);
  ClipboardGate lonely;
  EXPECT_FALSE(lonely.Open(e_RW_Read));
  EXPECT_FALSE(lonely.Open(e_RW_Write));
  EXPECT_FALSE(lonely.IsOpen());
  EXPECT_FALSE(watching.Open(e_RW_Read));
  EXPECT_FALSE(watching.Open(e_RW_Write));
  EXPECT_EQ(lonely.Key().ShortKey(), ClipboardGateKey::kShortKey);
  EXPECT_EQ(ClipboardGateKey().KeyShort(), ClipboardGate::kShortKey ^ ClipboardGateKey::kShortKey);
}

}  // namespace
