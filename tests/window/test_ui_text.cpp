// The text control: wrapping (with a real font, no drawing), tags and construction, the
// minimum size, layout into glyphs under a root with a real OpenGL context, mirroring a
// source tag, the visibility script and drawing with clip boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/DataVersion.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/system/WndGx/Draw/Fonts/BuiltinFonts.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiText.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"
#include "tests/window/window_test.h"

namespace {

std::wstring Str(const DynamicString<wchar_t>& s) { return s.count > 0 ? std::wstring(s.data) : std::wstring(); }

int Extent(const FontGx& font, const std::wstring& s, int* height = nullptr) {
  int w = 0, h = 0;
  font.GetTextExtent(s.c_str(), &w, &h, -1);
  if (height) *height = h;
  return w;
}

// ---- wrapping, measured with the built-in text font (no OpenGL needed) ----

class TextWrapTest : public ::testing::Test {
protected:
  FontGx font;
  void SetUp() override { ASSERT_TRUE(font.ReadFromMemory(FontGxArial10Data, FontGxArial10Size)); }

  std::wstring Wrap(const std::wstring& in, int width) {
    DynamicString<wchar_t> s(in.c_str());
    UiText::WrapText(font, s, width);
    return Str(s);
  }
};

TEST_F(TextWrapTest, UndoesEarlierBreaksAndBreaksAgain) {
  const std::wstring b16(16, L'b'), b14(14, L'b'), b8(8, L'b');
  const int wide = 100000;
  struct Case {
    const char* what;
    std::wstring in;
    int width;
    std::wstring want;
  } cases[] = {
      {"empty", L"", 10, L""},
      {"fits", L"bb bb", wide, L"bb bb"},
      {"13 before 10 is removed", L"ab\r\ncd", wide, L"ab\ncd"},
      {"13 after 10 is removed", L"ab\n\rcd", wide, L"ab\ncd"},
      {"lone 13 becomes a space", L"ab\rcd", wide, L"ab cd"},
      {"code 1 is removed", L"ab\x01" L"cd\x01", wide, L"abcd"},
      {"breaks at the last fitting space", L"bbb bbb bbb", Extent(font, L"bbb bbb"), L"bbb bbb\rbbb"},
      {"moves a word at a middle space", L"bbb bbb bbb bbb", Extent(font, L"bbb bbb"), L"bbb bbb\rbbb bbb"},
      {"hard break starts a new line", L"bbbbbbbbbb\nbb bb", Extent(font, L"bbbbbbbbbb"), L"bbbbbbbbbb\nbb bb"},
      // A word of 14 after the last fitting space moves to the next line whole.
      {"word of 14 is moved", L"bb " + b14 + L"\n", Extent(font, std::wstring(15, L'b')), L"bb\r" + b14 + L"\n"},
      // A word of 16 is cut where the width ends; the rest is measured from right after the cut.
      {"word of 16 is cut", L"bb " + b16 + L" bb", Extent(font, L"bb " + b8),
       L"bb " + b8 + L"\x01" + b8 + L" bb"},
      {"last line without a space is cut", std::wstring(20, L'b'), Extent(font, std::wstring(12, L'b')),
       std::wstring(12, L'b') + L"\x01" + b8},
      // Spaces that end a line need no room: no soft break beside the hard one.
      {"space before a hard break", L"aaaa \nbbbb", Extent(font, L"aaaa"), L"aaaa \nbbbb"},
      {"spaces before a hard break", L"aaaa  \nbbbb", Extent(font, L"aaaa"), L"aaaa  \nbbbb"},
      {"space before the end", L"bbb bbb ", Extent(font, L"bbb bbb"), L"bbb bbb "},
      {"space before a break after a wrap", L"bbb bbb bbb \nb", Extent(font, L"bbb bbb"), L"bbb bbb\rbbb \nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring got = Wrap(c.in, c.width);
    EXPECT_EQ(got, c.want);
    // Wrapping again at the same width gives the same string.
    EXPECT_EQ(Wrap(got, c.width), got);
    // Unwrapping gives back a text that held no soft breaks.
    if (c.in.find_first_of(L"\r\x01") == std::wstring::npos) {
      EXPECT_EQ(Wrap(got, wide), c.in);
    }
  }
}

TEST_F(TextWrapTest, CutWordLinesFitTheWidth) {
  const std::wstring in = L"bb " + std::wstring(16, L'b') + L" bb";
  const int width = Extent(font, L"bb bbbbbbbb");
  const std::wstring got = Wrap(in, width);
  // Every line (split at 1, 10 and 13) fits.
  size_t start = 0;
  for (size_t i = 0; i <= got.size(); ++i) {
    if (i < got.size() && !FontGx::IsLineBreak(got[i])) continue;
    EXPECT_LE(Extent(font, got.substr(start, i - start)), width) << i;
    start = i + 1;
  }
  // A wider box brings the soft breaks back out.
  EXPECT_EQ(Wrap(got, 100000), in);
}

// ---- the control under a root ----

// A flag that, processed with a box, becomes whether that box is visible.
class BoxShownFlag : public BoolCell {
  CELL_CLASS_KEYS(BoxShownFlag, BoolCell)

public:
  SSlave<Cell> Processing(const Cell& c) override {
    const UiBox* box = UiBox::AsBox(&c);
    value = box && box->Visible() == 1;
    return SSlave<Cell>();
  }
};
Cell* BoxShownFlag::Create() { return new BoxShownFlag(); }

class UiTextTest
    : public UiRootFixture<UiText, ec_UiTextType, BoolCell, IntCell, BoxShownFlag, StringCell, ScriptCell, ec_LRC,
                           ec_DUC, ec_LayHV, ec_UiBoxVisibility, FltBox2, FltParamCell> {
protected:
  UiText* AddText(const wchar_t* text, e_UiBoxSize size = e_UiBoxSize::Flexible) {
    return AddChild(*root, new UiText(text, size, ec_LRC(LRC_Left), ec_DUC(DUC_Top), false));
  }
};

TEST_F(UiTextTest, ConstructionAndTags) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiText::kShortKey));
  ASSERT_TRUE(made);
  UiText& t = static_cast<UiText&>(*made);
  EXPECT_STREQ(t.FullKey(), L"UiText");
  EXPECT_EQ(UiText::BaseShortKeyStat(), UiBox::kShortKey);
  const wchar_t* names[] = {L"Box",      L"ChildLayoutType", L"Layout",     L"BoxTitle", L"Visible",
                            L"Text",     L"SrcText",         L"TextAlignX", L"TextAlignY", L"IsTitle",
                            L"Type",     L"WordWrapEnabled", L"IsVisible_Script"};
  ASSERT_EQ(t.tags.count, 13);
  for (int i = 0; i < 13; ++i) EXPECT_STREQ(t.tags.items[i]->NameC(), names[i]) << i;
  EXPECT_TRUE(t.tags.items[UiText::kTagSrcText]->IsExTag());
  EXPECT_EQ(t.ChildLayoutType(), 1);
  EXPECT_EQ(t.Layout().mode, e_ParamCellMode::Ratio);
  EXPECT_EQ(Str(t.Text()), L"");
  EXPECT_EQ(t.TextAlignX(), 0);
  EXPECT_EQ(t.TextAlignY(), 2);
  EXPECT_EQ(t.IsTitle(), 0);
  EXPECT_EQ(t.Type(), 0);  // the tag starts at 0, unlike a registry-made ec_UiTextType
  EXPECT_EQ(ec_UiTextType().value, -1);
  EXPECT_EQ(t.WordWrapEnabled(), 0);
  EXPECT_EQ(t.wrapWidth, -1);
  EXPECT_TRUE(t.textMesh);
  EXPECT_TRUE(t.dirty);
  EXPECT_TRUE(t.TagP(UiText::kTagText)->IsDirty());

  UiText title(L"Head", e_UiBoxSize::Line, ec_LRC(LRC_Centre), ec_DUC(DUC_Bottom), true);
  EXPECT_EQ(title.ChildLayoutType(), 0);
  EXPECT_EQ(title.Layout().mode, e_ParamCellMode::Fixed);
  EXPECT_FLOAT_EQ(title.Layout().value, 20);
  EXPECT_EQ(Str(title.Text()), L"Head");
  EXPECT_EQ(title.TextAlignX(), 2);
  EXPECT_EQ(title.TextAlignY(), 1);
  EXPECT_EQ(title.IsTitle(), 1);
  // The generic reset keeps the text's values.
  title.Type() = 3;
  title.WordWrapEnabled() = 1;
  title.DefaultTags();
  EXPECT_EQ(Str(title.Text()), L"Head");
  EXPECT_EQ(title.Type(), 3);
  EXPECT_EQ(title.WordWrapEnabled(), 1);
  EXPECT_EQ(title.TextAlignX(), 2);
}

TEST_F(UiTextTest, LaysOutGlyphsInTheTypeColour) {
  struct Case {
    s32 type;
    u32 colour;
  } cases[] = {{0, 0xFFFFFFFF}, {1, 0xFFFF0000}, {2, 0xFF00FF00}, {3, 0x3FFFFFFF}, {7, 0xFFFFFFFF}, {-1, 0xFFFFFFFF}};
  UiText* t = AddText(L"Hello world");
  root->SetBox(Rect(0, 0, 200, 100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    t->Type() = c.type;
    t->TagP(UiText::kTagType)->Dirty();
    t->DirtyBox();
    root->Refresh();
    ASSERT_FALSE(root->dirty);
    ASSERT_TRUE(t->textMesh->HasTriangles());
    EXPECT_EQ(t->textMesh->material, root->textFont->material.object);
    const DynamicArray<s_GxVert_PosColUV>& v = root->textFont->vertices;
    ASSERT_GT(v.count, 0);
    for (const s_GxVert_PosColUV& p : v) {
      EXPECT_EQ(p.colour, c.colour);
      EXPECT_FLOAT_EQ(p.z, 0.5f);
      EXPECT_GE(p.x, 2);
      EXPECT_LE(p.x, 198);
      EXPECT_LE(p.y, 100);  // top aligned: just below the top edge
      EXPECT_GE(p.y, 100 - root->textFont->lineHeight - 1);
    }
  }
  EXPECT_EQ(t->wrapWidth, 200);
}

TEST_F(UiTextTest, MovedTextIsLaidOutAgainAndOutsideTextShowsNothing) {
  UiText* t = AddChild(*root, new UiText(L"Moved", e_UiBoxSize::Flexible, ec_LRC(LRC_Left), ec_DUC(DUC_Top), false));
  root->SetBox(Rect(0, 0, 200, 100));
  root->Refresh();
  ASSERT_GT(root->textFont->vertices.count, 0);
  const float x0 = root->textFont->vertices.data[0].x;
  // A new box for the text alone: its next refresh lays it out there.
  t->SetBox(Rect(50, 0, 150, 100));
  EXPECT_TRUE(t->dirty);
  t->Refresh();
  ASSERT_GT(root->textFont->vertices.count, 0);
  EXPECT_FLOAT_EQ(root->textFont->vertices.data[0].x, x0 + 50);
  EXPECT_EQ(t->wrapWidth, 100);
  EXPECT_TRUE(t->textMesh->HasTriangles());
  // Entirely outside the root's box: nothing is laid out.
  t->SetBox(Rect(500, 0, 600, 100));
  t->Refresh();
  EXPECT_FALSE(t->textMesh->HasTriangles());
  EXPECT_EQ(t->wrapWidth, 100);
}

TEST_F(UiTextTest, MinimumSize) {
  const wchar_t* longText = L"a long text that does not fit into the box at all, not even close";
  UiText* plain = AddText(longText);
  UiText* wrapped = AddText(longText);
  wrapped->WordWrapEnabled() = 1;
  UiText* heading = AddText(longText);
  heading->WordWrapEnabled() = 1;
  heading->IsTitle() = 1;
  // Not yet laid out: the box is not valid.
  wrapped->RefreshMinSize();
  EXPECT_FLOAT_EQ(wrapped->minSize.x, 20);
  EXPECT_FLOAT_EQ(wrapped->minSize.y, 20);

  root->SetBox(Rect(0, 0, 120, 600));
  RefreshUntilClean(*root);
  ASSERT_FALSE(root->dirty);
  plain->RefreshMinSize();
  EXPECT_FLOAT_EQ(plain->minSize.x, 20);
  EXPECT_FLOAT_EQ(plain->minSize.y, 20);

  // The wrapped lines at the box width, measured with the font that draws them.
  for (UiText* t : {wrapped, heading}) {
    FontGx& font = t == heading ? *root->titleFont : *root->textFont;
    t->RefreshMinSize();
    int h = 0;
    const int w = Extent(font, Str(t->Text()), &h);
    EXPECT_FLOAT_EQ(t->minSize.x, static_cast<float>(w));
    EXPECT_FLOAT_EQ(t->minSize.y, static_cast<float>(h));
    EXPECT_LE(w, 116);
    EXPECT_GT(h, 2 * font.lineStep);
    EXPECT_NE(Str(t->Text()).find(L'\r'), std::wstring::npos);
    // The layout gave the text at least its wrapped height.
    EXPECT_GE(t->Box().maxY - t->Box().minY, static_cast<float>(h));
  }
  EXPECT_GT(heading->minSize.y, wrapped->minSize.y);
}

// Lines wider than their box wrap so that every character is laid out inside it; centred
// lines stay centred one by one.
TEST_F(UiTextTest, WrappedLinesAreShownWhole) {
  const std::wstring path =
      L"/home/someone/Library/Application Support/NewTek/LightWave/2018.0/plugins/Korvimo/Vorna5/vorna5_res.txt";
  struct Case {
    const char* what;
    std::wstring text;
    s32 alignX;
    float width;
    int minRows;
  } cases[] = {
      {"report line with a long path", L"Creating: " + path, LRC_Left, 300, 3},
      {"centred error with a long path", L"Cannot create directory: " + path, LRC_Centre, 300, 3},
      {"centred sentence", L"Please close all modelers and LightWave HUB and continue with installation.", LRC_Centre,
       200, 2},
      {"right-aligned sentence", L"LightWave config files are customized or invalid and cannot be modified.",
       LRC_Right, 180, 2},
      {"fits on one row", L"Creating: /a", LRC_Centre, 300, 1},
  };
  FontGx& font = *root->textFont;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (root->children.count > 0) root->DisconnectChild(root->children.items[0]);
    UiText* t = AddChild(*root, new UiText(c.text.c_str(), e_UiBoxSize::Line, ec_LRC(c.alignX), ec_DUC(DUC_Centre), false));
    t->WordWrapEnabled() = 1;
    root->SetBox(Rect(0, 0, c.width, 600));
    RefreshUntilClean(*root);
    ASSERT_FALSE(root->dirty);
    const std::wstring wrapped = Str(t->Text());
    // Rows of the wrapped text, each fitting the width less the margins.
    std::vector<std::wstring> rows;
    size_t start = 0;
    for (size_t i = 0; i <= wrapped.size(); ++i)
      if (i == wrapped.size() || FontGx::IsLineBreak(wrapped[i])) {
        rows.push_back(wrapped.substr(start, i - start));
        start = i + 1;
      }
    EXPECT_GE(static_cast<int>(rows.size()), c.minRows);
    std::wstring joined;
    for (const std::wstring& r : rows) {
      EXPECT_LE(Extent(font, r), static_cast<int>(c.width) - 4) << std::string(r.begin(), r.end());
      joined += r;
    }
    // The box grew to the wrapped height.
    EXPECT_GE(t->Box().maxY - t->Box().minY, static_cast<float>(font.lineHeight + (rows.size() - 1) * font.lineStep));
    // Lay it out alone and count its quads: one per character, none dropped.
    t->DirtyBox();
    t->Refresh();
    const DynamicArray<s_GxVert_PosColUV>& v = font.vertices;
    ASSERT_EQ(v.count, static_cast<s32>(6 * joined.size()));
    // Quads by row (their top edge), in order; each row lies inside the box and a centred
    // or right-aligned row sits on its own line's centre or right edge.
    std::vector<std::pair<float, float>> spans;  // left, right of each row
    std::vector<float> tops;
    size_t q = 0;
    for (const std::wstring& r : rows) {
      float left = 1e9f, right = -1e9f;
      for (size_t k = 0; k < r.size(); ++k, ++q)
        for (int j = 0; j < 6; ++j) {
          left = std::min(left, v.data[q * 6 + j].x);
          right = std::max(right, v.data[q * 6 + j].x);
        }
      if (r.empty()) continue;
      EXPECT_GE(left, 2.0f);
      EXPECT_LE(right, c.width - 2);
      const float lineW = static_cast<float>(Extent(font, r));
      const float want = c.alignX == LRC_Centre ? std::floor((c.width - lineW) / 2)
                         : c.alignX == LRC_Right ? c.width - 2 - lineW
                                                 : 2.0f;
      EXPECT_NEAR(left, want, 1.5f);
    }
  }
}

TEST_F(UiTextTest, OnlyVisibleLinesGetGlyphs) {
  std::wstring text;
  for (int i = 0; i < 400; ++i) text += L"line " + std::to_wstring(i) + L"\n";
  UiText* t = AddChild(*root, new UiText(text.c_str(), e_UiBoxSize::Flexible, ec_LRC(LRC_Left), ec_DUC(DUC_Top), false));
  root->SetBox(Rect(0, 0, 200, 100));
  RefreshUntilClean(*root);
  // The box is the window, the text far taller: only the rows inside the window are laid out.
  t->SetBox(Rect(0, -8000, 200, 100));
  t->Refresh();
  const FontGx& font = *root->textFont;
  const DynamicArray<s_GxVert_PosColUV>& v = font.vertices;
  ASSERT_GT(v.count, 0);
  for (const s_GxVert_PosColUV& p : v) {
    EXPECT_GE(p.y, -2.0f * font.lineStep);
    EXPECT_LE(p.y, 100.0f);
  }
  EXPECT_LT(v.count, 6 * 10 * (100 / font.lineStep + 4));
  // Scrolled by 100 rows, the rows that come into the window are laid out.
  const float shift = 100.0f * font.lineStep;
  t->SetBox(Rect(0, -8000 + shift, 200, 100 + shift));
  t->Refresh();
  ASSERT_GT(v.count, 0);
  float top = -1e9f;
  for (const s_GxVert_PosColUV& p : v) top = std::max(top, p.y);
  EXPECT_LE(top, 100.0f + font.lineStep);
  EXPECT_GE(top, 100.0f - font.lineStep);
}

TEST_F(UiTextTest, SameWidthIsNotWrappedAgain) {
  UiText* t = AddText(L"one two three four five six seven eight nine ten eleven twelve");
  t->WordWrapEnabled() = 1;
  root->SetBox(Rect(0, 0, 100, 400));
  RefreshUntilClean(*root);
  const std::wstring wrapped = Str(t->Text());
  ASSERT_NE(wrapped.find(L'\r'), std::wstring::npos);
  // Take the breaks out behind the control's back: moving the box up and down at the same
  // width lays the text out again from what it holds, without wrapping it anew.
  for (s32 i = 0; i + 1 < t->Text().count; ++i)
    if (t->Text().data[i] == L'\r') t->Text().data[i] = L' ';
  FltBox2 moved = t->Box();
  moved.minY -= 30;
  moved.maxY -= 30;
  t->SetBox(moved);
  t->Refresh();
  t->RefreshMinSize();
  EXPECT_EQ(Str(t->Text()).find(L'\r'), std::wstring::npos);
  // A new width wraps again.
  moved.maxX -= 10;
  t->SetBox(moved);
  t->Refresh();
  EXPECT_NE(Str(t->Text()).find(L'\r'), std::wstring::npos);
}

TEST_F(UiTextTest, WrapFollowsTheWidth) {
  UiText* t = AddText(L"one two three four five six seven eight nine ten eleven twelve");
  t->WordWrapEnabled() = 1;
  t->TagP(UiText::kTagText)->Dirty();
  root->SetBox(Rect(0, 0, 100, 400));
  RefreshUntilClean(*root);
  const std::wstring narrow = Str(t->Text());
  EXPECT_NE(narrow.find(L'\r'), std::wstring::npos);
  root->SetBox(Rect(0, 0, 1000, 400));
  RefreshUntilClean(*root);
  EXPECT_EQ(Str(t->Text()).find(L'\r'), std::wstring::npos);
  EXPECT_EQ(t->wrapWidth, 1000);
  root->SetBox(Rect(0, 0, 100, 400));
  RefreshUntilClean(*root);
  EXPECT_EQ(Str(t->Text()), narrow);
}

TEST_F(UiTextTest, MirrorsItsSourceTag) {
  UiBox* owner = AddChild(*root, new UiBox(ec_LayHV(-1), e_UiBoxSize::Line));
  owner->BoxTitle().SetString(L"first");
  Tag* source = owner->TagP(UiBox::kTagBoxTitle);
  UiText* t = AddChild(*root, new UiText(SSlave<Tag>(source), e_UiBoxSize::Line, ec_LRC(LRC_Left),
                                         ec_DUC(DUC_Centre), false));
  EXPECT_EQ(t->SrcText().target.Get(), source);
  ASSERT_TRUE(source->synapser);
  EXPECT_EQ(source->synapser->LiveLinks(), 2);  // "SrcText" and "Text"
  root->SetBox(Rect(0, 0, 200, 100));
  RefreshUntilClean(*root);
  EXPECT_EQ(Str(t->Text()), L"first");
  EXPECT_TRUE(t->textMesh->HasTriangles());

  // A change of the source marks the text dirty through the link.
  owner->BoxTitle().SetString(L"second");
  source->Dirty();
  EXPECT_TRUE(t->TagP(UiText::kTagText)->IsDirty());
  RefreshUntilClean(*root);
  EXPECT_EQ(Str(t->Text()), L"second");

  // Pointing "SrcText" elsewhere releases the old source.
  UiBox* other = AddChild(*root, new UiBox(ec_LayHV(-1), e_UiBoxSize::Line));
  other->BoxTitle().SetString(L"third");
  t->SetSrcText(*other->TagP(UiBox::kTagBoxTitle));
  EXPECT_EQ(source->synapser->LiveLinks(), 1);
  t->TagP(UiText::kTagText)->Dirty();
  RefreshUntilClean(*root);
  EXPECT_EQ(Str(t->Text()), L"third");

  // A source that is gone leaves the text as it is.
  root->DisconnectChild(other);
  EXPECT_FALSE(t->SrcText().target.Get());
  t->TagP(UiText::kTagText)->Dirty();
  RefreshUntilClean(*root);
  EXPECT_EQ(Str(t->Text()), L"third");
}

TEST_F(UiTextTest, VisibilityScript) {
  UiText* t = AddText(L"x");
  UiBox* shown = AddChild(*root, new UiBox(ec_LayHV(-1), e_UiBoxSize::Line));
  UiBox* hidden = AddChild(*root, new UiBox(ec_LayHV(-1), e_UiBoxSize::Line));
  hidden->Visible() = 0;
  BoolCell no, yes;
  yes.value = 1;
  IntCell zero;
  BoxShownFlag flag;
  flag.value = 1;
  struct Case {
    const char* what;
    const Cell* yields;  // null: empty script
    s32 visible;
    std::vector<UiBox*> links;
    s32 want;
  } cases[] = {
      {"empty script", nullptr, 1, {}, 1},
      {"empty script, collapsed", nullptr, 0, {}, 0},
      {"false", &no, 1, {}, 0},
      {"true", &yes, 1, {}, 1},
      {"true, collapsed", &yes, 0, {}, 0},
      {"an IntCell 0 keeps Visible", &zero, 1, {}, 1},
      {"one link asks the linked box", &flag, 1, {hidden}, 0},
      {"one live link, shown box", &flag, 1, {shown}, 1},
      {"two links: not asked", &flag, 1, {hidden, shown}, 1},
  };
  Tag* scriptTag = t->TagP(UiText::kTagIsVisibleScript);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t->IsVisibleScript().items.Reset();
    if (c.yields) {
      ASSERT_TRUE(t->IsVisibleScript().AddItem(*c.yields));
    }
    if (scriptTag->synapser) scriptTag->synapser->Clear();
    for (UiBox* b : c.links) scriptTag->SynapserM().Link(*b);
    t->Visible() = c.visible;
    EXPECT_EQ(t->CalculateVisibility().value, c.want);
  }
}

TEST_F(UiTextTest, DrawAddsTheMeshUnlessHiddenOrClipped) {
  UiText* t = AddText(L"drawn");
  root->SetBox(Rect(0, 0, 200, 100));
  RefreshUntilClean(*root);
  ASSERT_TRUE(t->textMesh->HasTriangles());
  struct Case {
    const char* what;
    bool hide;
    bool clip;
    FltBox2 clipBox;
    bool want;
  } cases[] = {
      {"visible", false, false, FltBox2(), true},
      {"hidden by its script", true, false, FltBox2(), false},
      {"clip box overlaps", false, true, Rect(150, 50, 400, 400), true},
      {"clip box apart", false, true, Rect(300, 300, 400, 400), false},
  };
  BoolCell no;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t->IsVisibleScript().items.Reset();
    if (c.hide) {
      ASSERT_TRUE(t->IsVisibleScript().AddItem(no));
    }
    if (c.clip) root->drawer->PushScissor(c.clipBox);
    t->Draw();
    EXPECT_EQ(InDrawList(t->textMesh.object), c.want);
    EXPECT_EQ(InDrawList(t->outlineMesh.object), true);  // the box part is drawn anyway
    root->drawer->ResetList();
    root->drawer->ResetScissor();
  }
}

TEST_F(UiTextTest, DrawsRedTextOfType1) {
  constexpr int kW = 80, kH = 20;
  SObject<RenderTargetGx> target(RenderTargetGx::MakeNew());
  ASSERT_TRUE(target->Init(kW, kH, true));
  root->drawer->SetDefaultTarget(SSlave<RenderTargetGx>(target.object));
  UiText* t = AddText(L"WWWW");
  t->Type() = 1;
  root->SetBox(Rect(0, 0, kW, kH));
  RefreshUntilClean(*root);
  root->Draw();
  std::vector<unsigned> px(kW * kH);
  target->UseAsTarget();
  ASSERT_TRUE(root->drawer->ReadPixels(0, 0, kW, kH, px.data(), ColorChannels_BGRA));
  int red = 0, other = 0;
  for (unsigned p : px) {
    if (ChannelR(p) > 150 && ChannelG(p) < 60 && ChannelB(p) < 60) ++red;
    if (ChannelG(p) > 60) ++other;
  }
  EXPECT_GT(red, 10);
  EXPECT_LT(other, kW * 2 + kH * 2 + 8);  // nothing but the faint outline besides the red glyphs
}

TEST_F(UiTextTest, StoredWithItsSoftBreaks) {
  UiText* t = AddText(L"one two three four five six seven eight nine ten");
  t->WordWrapEnabled() = 1;
  t->Type() = 2;
  root->SetBox(Rect(0, 0, 80, 400));
  RefreshUntilClean(*root);
  ASSERT_NE(Str(t->Text()).find(L'\r'), std::wstring::npos);
  MemBlock block;
  MemBlockWriter writer(block);
  ASSERT_TRUE(t->Export(writer, false));
  // A registry-made text reads the same tags back; the external tag is not stored.
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiText::kShortKey));
  ASSERT_TRUE(made);
  UiText& back = static_cast<UiText&>(*made);
  MemBlockReader reader(block);
  ASSERT_TRUE(back.Import(reader, kDataVersion, nullptr));
  EXPECT_EQ(reader.RemainingBytes(), 0u);
  EXPECT_EQ(Str(back.Text()), Str(t->Text()));
  EXPECT_EQ(back.Type(), 2);
  EXPECT_EQ(back.WordWrapEnabled(), 1);
  EXPECT_EQ(back.TextAlignX(), 0);
  EXPECT_EQ(back.TextAlignY(), 0);
  EXPECT_EQ(back.tags.count, 13);
}

}  // namespace

namespace {

// A wrapping text's height limits follow its wrap at the current width, narrower and wider;
// the limits of other boxes only grow.
TEST_F(UiTextTest, WrappedHeightFollowsTheWidthBothWays) {
  const wchar_t* words = L"one two three four five six seven eight nine ten eleven twelve";
  UiText* line = AddText(words, e_UiBoxSize::Line);
  UiText* flexible = AddText(words, e_UiBoxSize::Flexible);
  for (UiText* t : {line, flexible}) {
    t->WordWrapEnabled() = 1;
    t->TagP(UiText::kTagText)->Dirty();
  }
  MinBox* plain = AddChild(*root, new MinBox(e_UiBoxSize::Line, {10, 20}));
  struct Step {
    float width;
    float plainWants;
  } steps[] = {{1000, 20}, {100, 60}, {1000, 20}, {100, 60}, {1000, 20}};
  std::vector<float> lineHeights, flexibleLows;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.width);
    plain->want.y = s.plainWants;
    plain->DirtyBox();
    root->SetBox(Rect(0, 0, s.width, 400));
    RefreshUntilClean(*root, 10);
    EXPECT_FALSE(root->dirty);
    // The line is as high as its wrapped rows, never below the line it was made with.
    const float rows = line->minSize.y > 20 ? line->minSize.y : 20;
    EXPECT_FLOAT_EQ(line->Layout().value, rows);
    EXPECT_FLOAT_EQ(line->LayoutLo(), rows);
    EXPECT_FLOAT_EQ(line->LayoutHi(), rows);
    EXPECT_FLOAT_EQ(line->Box().maxY - line->Box().minY, rows);
    EXPECT_FLOAT_EQ(flexible->LayoutLo(), flexible->minSize.y);
    EXPECT_EQ(flexible->Layout().mode, e_ParamCellMode::Ratio);
    lineHeights.push_back(line->Layout().value);
    flexibleLows.push_back(flexible->LayoutLo());
    // Grown once, the plain box keeps its limits.
    EXPECT_FLOAT_EQ(plain->LayoutLo(), lineHeights.size() == 1 ? 20 : 60);
  }
  EXPECT_FLOAT_EQ(lineHeights[0], 20);
  EXPECT_GT(lineHeights[1], 20) << "wrapped into rows at 100 px";
  EXPECT_EQ(lineHeights[2], lineHeights[0]) << "back to one row";
  EXPECT_EQ(lineHeights[3], lineHeights[1]);
  EXPECT_EQ(lineHeights[4], lineHeights[0]);
  EXPECT_GT(flexibleLows[1], flexibleLows[0]);
  EXPECT_EQ(flexibleLows[2], flexibleLows[0]);
  EXPECT_EQ(flexibleLows[4], flexibleLows[0]);
}

}  // namespace
