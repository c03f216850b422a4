// The edit field under the root of a real window (Xvfb in the test run): tags and binding,
// typing into string and number values, deleting, caret keys and selection, mouse placement,
// scrolling, the caret blink, leaving the editing state, and copy and paste through the
// application's clipboard gate.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/system/WndGx/ClipboardGate.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEdit.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/window/window_test.h"
#include "tests/window/ui_test_support.h"

namespace {

// A cell holding one value of each kind the field edits, and one it does not.
class EditValues : public HCell {
  CELL_CLASS_KEYS(EditValues, HCell)

public:
  static const s_TagDecl kTags[];
  // The four tags of this class sit behind those inherited from HCell, and kTagCount has to equal
  // the length of kTags below.
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 4;
  // These positions follow the order of kTags. The accessors below cast without a check to the
  // cell class expected at each position, so the numbers, the array and the casts have to change
  // together.
  static constexpr s32 kStr = 0, kInt = 1, kU64 = 2, kFloat = 3;

  // A virtual call from a constructor runs the version of the class under construction, so this
  // fills the tags of HCell and EditValues and would not reach an override in a class derived from
  // it.
  EditValues() { AllocTags(); }
  void AllocTags() override {
    // The inherited level has to be in place first, because kTagsBegin counts on it.
    HCell::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
  void DefaultTags() override {
    DefaultTagLevel(kTagsBegin, kTags, kTagCount);
    HCell::DefaultTags();
  }
  // The three accessors hand out the live value inside the tag. A plain write through such a
  // reference does not tell the tag, so a test that wants a bound field to notice the change calls
  // Dirty() on the tag itself.
  DynamicString<wchar_t>& Str() const { return static_cast<StringCell&>(*TagP(kStr)->value).value; }
  s32& Int() const { return static_cast<IntCell&>(*TagP(kInt)->value).value; }
  u64& U64() const { return static_cast<U64Cell&>(*TagP(kU64)->value).value; }
};
const s_TagDecl EditValues::kTags[] = {
    DeclareTag<StringCell>(L"Str"),
    DeclareTag<IntCell>(L"Int"),
    DeclareTag<U64Cell>(L"U64"),
    DeclareTag<FloatCell>(L"Float"),
};
Cell* EditValues::Create() { return new EditValues(); }

// Copies up to the terminating zero; the count check keeps an empty string from having its data
// pointer read at all.
std::wstring Str(const DynamicString<wchar_t>& s) { return s.count > 0 ? std::wstring(s.data) : std::wstring(); }

void RegisterEditCells() {
  // SetUp runs before each test, but the class registry outlives the tests, so the registration
  // happens once per process.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterWindowLayerCells();
  RegisterUiTestClasses();
  Cell::RegisterClass<WndGx>();
  Cell::RegisterClass<ClipboardGate>();
  Cell::RegisterClass<ClipboardGateKey>();
  Cell::RegisterClass<UiEdit>();
  Cell::RegisterClass<fc_UiEditStyle>();
  Cell::RegisterClass<EditValues>();
  Cell::RegisterClass<StringCell>();
  Cell::RegisterClass<IntCell>();
  Cell::RegisterClass<U64Cell>();
  Cell::RegisterClass<FloatCell>();
  Cell::RegisterClass<UiBox_Process_TimeDelta_Act>();
}

// The modifiers are positional: Key(k, false, true) is Ctrl, and Key(k, false, false, true) is
// Super.
WndEvent Key(s32 key, bool shift = false, bool ctrl = false, bool super = false) {
  WndEvent e;
  e.type = e_WndEventType::KeyDown;
  e.key = key;
  e.shift = shift;
  e.ctrl = ctrl;
  e.super = super;
  return e;
}

// The coordinates are in the same space as UiBox::Box(), so tests can pass box edges directly.
WndEvent Mouse(s32 type, float x, float y, bool shift = false) {
  WndEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.shift = shift;
  return e;
}

class UiEditTest : public WindowTest<> {
protected:
  UiRoot* root = nullptr;
  // The framework builds a new fixture for each test, so values written by one test do not leak
  // into the next. Being a member, the cell also outlives the test body whose fields are bound to
  // it.
  EditValues values;

  void SetUp() override {
    GlTest::SetUp();
    // A failed ASSERT inside a called function only leaves that function. Without this check the
    // set-up would go on to open a window after the base had already failed.
    if (HasFatalFailure()) return;
    RegisterEditCells();
    ASSERT_NO_FATAL_FAILURE(OpenWindow(L"edit", Vec2<int>(0, 0), Vec2<int>(200, 100)));
    // A borrowed pointer: the fixture never deletes the root.
    root = wnd->UiRootM();
    ASSERT_NE(root, nullptr);
    GCell* clip = new GCell(ClipboardGateKey());  // owned by the table
    ASSERT_NE(clip->gate.object, nullptr);
  }

  // A field of `width` pixels bound to value tag `tag` of `values`, laid out.
  UiEdit* AddEdit(s32 tag, float width = 200, u32 style = 0) {
    UiEdit* edit = AddChild(*root, new UiEdit(e_UiBoxSize::Line, fc_UiEditStyle(style)));
    edit->IniExTag(*values.TagP(tag));
    // The default layout of a field is a ratio of 100, so the width given to the root decides the
    // width of the field. Calling AddEdit again adds a further field and keeps the earlier ones.
    root->SetBox(Rect(0, 0, width, 100));
    // The refresh carries the bound value into edit->text. Tests read the text and the box
    // straight after AddEdit, so this has to come last.
    RefreshUntilClean(*root);
    return edit;
  }
  static float MidY(const UiEdit& e) { return (e.Box().minY + e.Box().maxY) / 2; }
  // Focuses `edit` with a click at its left end (caret at 0).
  void Focus(UiEdit& edit) {
    // The ASSERTs here end only Focus, not the calling test. With kSelectAllOnFocus this click
    // would also select the text, so the helper suits fields without that style.
    ASSERT_TRUE(edit.ProcessWndEvent(Mouse(e_WndEventType::LeftDown, edit.Box().minX, MidY(edit))));
    ASSERT_EQ(edit.state, UiEdit::kEditing);
  }
  void Type(UiEdit& edit, const std::wstring& s) {
    // One Char event per character, as a keyboard would send them, so a number is parsed and
    // stored again after each digit. The field has to be in the editing state already.
    for (wchar_t c : s) {
      WndEvent e;
      e.type = e_WndEventType::Char;
      e.code = static_cast<u32>(c);
      EXPECT_TRUE(edit.ProcessWndEvent(e));
    }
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
  // A selection is a pair of character indices with both ends included, and -1, -1 means none. The
  // caret is a boundary between characters and runs from 0 to the length. With "abcdef" fully
  // selected the pair is 0, 5, while a caret at the end is 6.
  static std::pair<s32, s32> Sel(const UiEdit& e) { return {e.SelStart(), e.SelEnd()}; }
};

TEST_F(UiEditTest, TagsStartValuesAndRegistry) {
  // Builds the field the way the registry does, from its own key and the key of its base, so this
  // fails if the class is not registered.
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UiEdit::kShortKey, UiBox::kShortKey));
  ASSERT_NE(made, nullptr);
  UiEdit& edit = static_cast<UiEdit&>(*made);
  const wchar_t* names[] = {L"EditStyle", L"CursorPos", L"SelStart", L"SelEnd",
                            L"ScrollX",   L"StrValue",  L"IntValue", L"U64Value"};
  // This is an ASSERT because the loop below indexes the tag array and must not run past its end.
  ASSERT_EQ(edit.tags.count, UiEdit::kTagsEnd);
  for (s32 i = 0; i < UiEdit::kTagCount; ++i) EXPECT_EQ(Str(edit.tags.items[UiEdit::kTagsBegin + i]->name), names[i]);
  EXPECT_EQ(edit.EditStyle(), 0u);
  EXPECT_EQ(edit.CursorPos(), 0);
  EXPECT_EQ(Sel(edit), std::make_pair(-1, -1));
  EXPECT_EQ(edit.ScrollX(), 0);
  EXPECT_EQ(edit.state, UiEdit::kIdle);
  EXPECT_EQ(edit.Layout().mode, e_ParamCellMode::Ratio);
  EXPECT_EQ(edit.Layout().defaultValue, 100.0f);
  EXPECT_NE(edit.backMesh.object, nullptr);
  EXPECT_NE(edit.textMesh.object, nullptr);

  SMaster<Cell> style(Cell::CreateFromKey(fc_UiEditStyle::kShortKey, FlagsCell::kShortKey));
  ASSERT_NE(style.Get(), nullptr);
  EXPECT_EQ(static_cast<fc_UiEditStyle*>(style.Get())->value, 0u);

  // Defaults keep the field's own tags.
  edit.CursorPos() = 3;
  edit.SelStart() = 1;
  edit.DefaultTags();
  EXPECT_EQ(edit.CursorPos(), 3);
  EXPECT_EQ(edit.SelStart(), 1);

  // No text or box has been set here, so the minimum is one unit in each direction.
  edit.RefreshMinSize();
  EXPECT_EQ(edit.minSize.x, UiBox::Unit());
  EXPECT_EQ(edit.minSize.y, UiBox::Unit());
}

TEST_F(UiEditTest, BindsByValueClassAndReadsValues) {
  values.Str() = L"hello";
  values.Int() = -42;
  // The largest 64-bit value, 2^64 - 1. It would read as -1 if the value passed through a signed
  // type on its way to the text.
  values.U64() = 18446744073709551615ull;
  struct Case {
    s32 tag;
    s32 boundTag;  // -1: ignored
    const wchar_t* shown;
  } cases[] = {
      {EditValues::kStr, UiEdit::kTagStrValue, L"hello"},
      {EditValues::kInt, UiEdit::kTagIntValue, L"-42"},
      {EditValues::kU64, UiEdit::kTagU64Value, L"18446744073709551615"},
      {EditValues::kFloat, -1, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // This field has no root and no layout; binding and ReadValue need neither.
    UiEdit edit(e_UiBoxSize::Line, fc_UiEditStyle(0));
    edit.IniExTag(*values.TagP(c.tag));
    for (s32 t : {UiEdit::kTagStrValue, UiEdit::kTagIntValue, UiEdit::kTagU64Value}) {
      Tag* target = static_cast<ExTag&>(*edit.tags.items[t]).target.Get();
      // Checks all three links and not just the expected one, so a value bound to two of them at
      // once would fail. The float row expects all three to be null.
      EXPECT_EQ(target, t == c.boundTag ? values.TagP(c.tag) : nullptr);
    }
    DynamicString<wchar_t> shown;
    edit.ReadValue(shown);
    EXPECT_EQ(Str(shown), c.shown);
    // An unbound field handles nothing.
    if (c.boundTag < 0) {
      EXPECT_FALSE(edit.ProcessWndEvent(Mouse(e_WndEventType::LeftDown, 0, 0)));
    }
  }

  // Rebinding drops the link to the earlier tag; a change of the bound value marks the field.
  EditValues other;
  UiEdit* edit = AddEdit(EditValues::kStr);
  // The count is compared with its own earlier value, because other links to the tag may exist.
  const s32 before = values.TagP(EditValues::kStr)->synapser->LiveLinks();
  edit->SetStrValue(*other.TagP(EditValues::kStr));
  EXPECT_EQ(values.TagP(EditValues::kStr)->synapser->LiveLinks(), before - 1);
  RefreshUntilClean(*root);
  other.Str() = L"fresh";
  // Assigning the string left the tag unaware of the change. Marking it is what travels over the
  // link and makes the field dirty.
  other.TagP(EditValues::kStr)->Dirty();
  EXPECT_TRUE(edit->dirty);
  RefreshUntilClean(*root);
  EXPECT_EQ(Str(edit->text), L"fresh");
}

TEST_F(UiEditTest, TypingWritesEveryKeyAndNumbersParse) {
  UiEdit* edit = AddEdit(EditValues::kInt);
  values.Int() = 0;
  Focus(*edit);
  // Focus leaves the caret at 0, where Backspace has nothing to remove, so the caret first goes
  // behind the "0".
  ASSERT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyEnd)));
  ASSERT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyBackspace)));  // "0" -> ""
  EXPECT_EQ(Str(edit->text), L"");
  // Text and stored number may differ while typing. "12x" stays on show as typed, while its
  // leading digits keep 12 in the value.
  struct Step {
    wchar_t c;
    const wchar_t* text;
    s32 stored;
  } steps[] = {{L'1', L"1", 1}, {L'2', L"12", 12}, {L'x', L"12x", 12}};
  for (const Step& s : steps) {
    Type(*edit, std::wstring(1, s.c));
    EXPECT_EQ(Str(edit->text), s.text);
    EXPECT_EQ(values.Int(), s.stored);
    EXPECT_EQ(edit->CursorPos(), static_cast<s32>(std::wcslen(s.text)));
  }
  // Through the root's dispatch as well.
  WndEvent three;
  three.type = e_WndEventType::Char;
  three.code = L'3';
  // Takes the 'x' off "12x", so the '3' sent through the root gives "123". The root passes the
  // event on to the focused field.
  edit->ProcessWndEvent(Key(UiEdit::kKeyBackspace));
  root->ProcessWndEvent(three);
  EXPECT_EQ(Str(edit->text), L"123");
  EXPECT_EQ(values.Int(), 123);
  // A text that is not a number stores 0, and the next read shows "0".
  ASSERT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyA, false, true)));
  Type(*edit, L"-");
  EXPECT_EQ(Str(edit->text), L"-");
  EXPECT_EQ(values.Int(), 0);
  // Dropping the focus does not call the field. It finds out during the refresh, goes idle and
  // reads its text anew from the value.
  root->focus = SSlave<Cell>();
  RefreshUntilClean(*root);
  EXPECT_EQ(edit->state, UiEdit::kIdle);
  EXPECT_EQ(Str(edit->text), L"0");
  EXPECT_EQ(edit->CursorPos(), 1);  // clamped to the new length

  // Unsigned values.
  UiEdit* u = AddEdit(EditValues::kU64);
  values.U64() = 0;
  Focus(*u);
  // Super works as the command modifier just as Ctrl does.
  ASSERT_TRUE(u->ProcessWndEvent(Key(UiEdit::kKeyA, false, false, true)));
  Type(*u, L"18446744073709551615");
  EXPECT_EQ(values.U64(), 18446744073709551615ull);

  // Numbers out of range are clamped.
  struct Clamp {
    UiEdit* field;
    const wchar_t* typed;
    s32 i;
    u64 u;
  } clamps[] = {{edit, L"99999999999", 2147483647, 0},
                {edit, L"-99999999999", -2147483647 - 1, 0},
                {u, L"99999999999999999999", 0, 18446744073709551615ull}};
  for (const Clamp& c : clamps) {
    SCOPED_TRACE(testing::Message() << c.typed);
    // Without the reset, a limit stored by an earlier row could make a later one pass.
    values.Int() = 0;
    values.U64() = 0;
    Focus(*c.field);
    ASSERT_TRUE(c.field->ProcessWndEvent(Key(UiEdit::kKeyA, false, true)));
    Type(*c.field, c.typed);
    // Clamping affects the stored number only; the text keeps all the digits typed.
    EXPECT_EQ(Str(c.field->text), c.typed);
    EXPECT_EQ(values.Int(), c.i);
    EXPECT_EQ(values.U64(), c.u);
  }
}

TEST_F(UiEditTest, DeletingAndInsertingAtTheCaret) {
  values.Str() = L"abcdef";
  UiEdit* edit = AddEdit(EditValues::kStr);
  Focus(*edit);
  struct Case {
    const char* what;
    s32 cursor;
    // Both ends are included. In "backspace selection", 1 to 3 covers "bcd", so "aef" is left and
    // the caret goes from 5 to the start of the gap, 1. In "char replaces selection", 0 to 2
    // removes "abc", 'Z' goes in at 0 and the caret ends at 1.
    s32 selS, selE;
    WndEvent event;
    const wchar_t* text;
    s32 cursorAfter;
  };
  WndEvent ch;
  ch.type = e_WndEventType::Char;
  ch.code = L'Z';
  const Case cases[] = {
      {"backspace mid", 3, -1, -1, Key(UiEdit::kKeyBackspace), L"abdef", 2},
      {"backspace selection", 5, 1, 3, Key(UiEdit::kKeyBackspace), L"aef", 1},
      {"delete after caret", 2, -1, -1, Key(UiEdit::kKeyDelete), L"abdef", 2},
      {"delete at end", 6, -1, -1, Key(UiEdit::kKeyDelete), L"abcdef", 6},
      {"delete selection", 0, 4, 5, Key(UiEdit::kKeyDelete), L"abcd", 4},
      {"char mid", 2, -1, -1, ch, L"abZcdef", 3},
      {"char at end", 6, -1, -1, ch, L"abcdefZ", 7},
      {"char replaces selection", 6, 0, 2, ch, L"Zdef", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Nothing is refreshed inside the loop, so text and value are both put back by hand. The caret
    // and selection are also set directly, which keeps a row independent of the one before.
    edit->text = L"abcdef";
    values.Str() = L"abcdef";
    edit->CursorPos() = c.cursor;
    edit->SelStart() = c.selS;
    edit->SelEnd() = c.selE;
    EXPECT_TRUE(edit->ProcessWndEvent(c.event));
    EXPECT_EQ(Str(edit->text), c.text);
    // The value already holds the new text when the event returns, with no refresh in between.
    EXPECT_EQ(Str(values.Str()), c.text);
    EXPECT_EQ(edit->CursorPos(), c.cursorAfter);
    EXPECT_EQ(Sel(*edit), std::make_pair(-1, -1));
  }

  // Backspace at 0 changes nothing and writes nothing.
  edit->text = L"abc";
  // The value differs from the text on purpose: a needless write would replace "other" with "abc"
  // and show up below.
  values.Str() = L"other";
  edit->CursorPos() = 0;
  // The edits above left the tag marked. Clearing the mark first makes the later IsDirty check say
  // something about this one key.
  values.TagP(EditValues::kStr)->Refresh();
  ASSERT_FALSE(values.TagP(EditValues::kStr)->IsDirty());
  EXPECT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyBackspace)));
  EXPECT_EQ(Str(edit->text), L"abc");
  EXPECT_EQ(Str(values.Str()), L"other");
  EXPECT_FALSE(values.TagP(EditValues::kStr)->IsDirty());

  // A zero character is refused: it would end the text.
  WndEvent zero;
  zero.type = e_WndEventType::Char;
  EXPECT_TRUE(edit->ProcessWndEvent(zero));
  EXPECT_EQ(Str(edit->text), L"abc");
  EXPECT_EQ(Str(values.Str()), L"other");
}

TEST_F(UiEditTest, CaretKeysAndShiftSelection) {
  values.Str() = L"abcdefg";
  UiEdit* edit = AddEdit(EditValues::kStr);
  Focus(*edit);
  // Shift+Right three times from position 2 selects 2 to 4; Shift+Left once leaves 2 to 3.
  edit->CursorPos() = 2;
  // The steps give 2 to 2, 2 to 3 and 2 to 4. The caret ends at 5, one past the last selected
  // character.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyRight, true)));
  EXPECT_EQ(Sel(*edit), std::make_pair(2, 4));
  EXPECT_EQ(edit->CursorPos(), 5);
  EXPECT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyLeft, true)));
  EXPECT_EQ(Sel(*edit), std::make_pair(2, 3));
  // Back past the anchor: the selection flips to the other side of it.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyLeft, true)));
  // The caret stood at 4. Going to 3 leaves 2 to 2, going to 2 empties the selection, and going to
  // 1 selects character 1 on the other side of the anchor.
  EXPECT_EQ(edit->CursorPos(), 1);
  EXPECT_EQ(Sel(*edit), std::make_pair(1, 1));
  // The anchor is still boundary 2, so the jump from 1 to 7 turns the selection round to
  // characters 2 to 6.
  EXPECT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyEnd, true)));
  EXPECT_EQ(Sel(*edit), std::make_pair(2, 6));
  // A plain caret key clears the selection; moves stop at both ends; nothing is written.
  values.Str() = L"untouched";
  // The value was changed without marking its tag, so the field still works on "abcdefg". Any
  // write from a caret key would replace "untouched".
  struct Move {
    s32 key;
    s32 from, to;
  } moves[] = {{UiEdit::kKeyLeft, 3, 2},  {UiEdit::kKeyLeft, 0, 0},   {UiEdit::kKeyRight, 3, 4},
               {UiEdit::kKeyRight, 7, 7}, {UiEdit::kKeyHome, 5, 0},   {UiEdit::kKeyEnd, 1, 7}};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.key);
    // The first row starts with the selection 2 to 6 left from above, which shows that a plain key
    // clears it even though only the caret is set here.
    edit->CursorPos() = m.from;
    EXPECT_TRUE(edit->ProcessWndEvent(Key(m.key)));
    EXPECT_EQ(edit->CursorPos(), m.to);
    EXPECT_EQ(Sel(*edit), std::make_pair(-1, -1));
  }
  EXPECT_EQ(Str(values.Str()), L"untouched");
  // Select all; keys without the command modifier are not handled.
  EXPECT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyA, false, true)));
  EXPECT_EQ(Sel(*edit), std::make_pair(0, 6));
  // As a KeyDown without a modifier the letter is left alone; text input arrives as a separate
  // Char event.
  EXPECT_FALSE(edit->ProcessWndEvent(Key(UiEdit::kKeyA)));
}

TEST_F(UiEditTest, SelectionUpdateRules) {
  UiEdit edit(e_UiBoxSize::Line, fc_UiEditStyle(0));
  // The rows follow one rule. The end of the selection where the move starts is the moving one,
  // and the opposite boundary is the anchor; the result spans anchor to target. For 2 to 4 and a
  // move 5->0 the anchor is 2, giving 0 to 1. For a move 2->7 the anchor is 5, giving 5 to 6. If
  // target and anchor meet, the selection is -1, -1.
  struct Case {
    s32 s, e;  // before
    int from, to;
    s32 s2, e2;
  } cases[] = {
      {-1, -1, 3, 3, -1, -1},  // no move
      {-1, -1, 2, 5, 2, 4},    // new, rightwards
      {-1, -1, 5, 2, 2, 4},    // new, leftwards
      {2, 4, 5, 7, 2, 6},      // extended at the end
      {2, 4, 2, 0, 0, 4},      // extended at the start
      {2, 4, 5, 3, 2, 2},      // shrunk from the end
      {2, 4, 2, 4, 4, 4},      // shrunk from the start
      {2, 4, 5, 0, 0, 1},      // flipped past the start
      {2, 4, 2, 7, 5, 6},      // flipped past the end
      {2, 4, 5, 2, -1, -1},    // shrunk to nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << "," << c.e << " " << c.from << "->" << c.to);
    edit.SelStart() = c.s;
    edit.SelEnd() = c.e;
    edit.UpdateSelection(c.from, c.to);
    EXPECT_EQ(Sel(edit), std::make_pair(c.s2, c.e2));
  }
  // The last index of an empty text would be -1, giving the half-set pair 0, -1. SelectAll has to
  // leave "none" instead.
  DynamicString<wchar_t> empty;
  edit.SelStart() = edit.SelEnd() = -1;
  edit.SelectAll(empty);
  EXPECT_EQ(Sel(edit), std::make_pair(-1, -1));
}

TEST_F(UiEditTest, MousePlacesTheCaretAndSelects) {
  values.Str() = L"abcdef";
  UiEdit* edit = AddEdit(EditValues::kStr);
  const float y = MidY(*edit), x0 = edit->Box().minX;
  // The x of boundary n: the left edge plus the width of the first n characters. No scroll offset
  // is added, so this holds only while ScrollX is 0, as with this short text.
  auto px = [&](int n) { return x0 + static_cast<float>(edit->CalculateSizePx(edit->text, n)); };
  Focus(*edit);
  EXPECT_EQ(root->focus.Get(), static_cast<Cell*>(edit));
  // Nearest boundary wins.
  struct Case {
    // The last character departs from the nearest-boundary rule: one pixel right of boundary 5
    // gives 6, not 5.
    const char* what;
    float x;
    s32 caret;
  } cases[] = {
      {"just right of boundary 2", px(2) + 1, 2},
      {"just left of boundary 3", px(3) - 1, 3},
      {"start", x0, 0},
      {"left half of the last character", px(5) + 1, 6},
      {"right end", edit->Box().maxX, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDown, c.x, y)));
    EXPECT_EQ(edit->CursorPos(), c.caret);
    EXPECT_EQ(Sel(*edit), std::make_pair(-1, -1));
  }
  // Dragging and Shift+click extend from the previous caret; a double click selects all.
  EXPECT_TRUE(edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDown, px(1), y)));
  // The press put the caret at 1, and the drag moves it to 4, selecting characters 1 to 3. The
  // Shift+click then goes from 4 to 5 with the anchor still at 1.
  EXPECT_TRUE(edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDrag, px(4), y)));
  EXPECT_EQ(Sel(*edit), std::make_pair(1, 3));
  EXPECT_TRUE(edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDown, px(5), y, true)));
  EXPECT_EQ(Sel(*edit), std::make_pair(1, 4));
  EXPECT_TRUE(edit->ProcessWndEvent(Mouse(e_WndEventType::DoubleClick, px(2), y)));
  EXPECT_EQ(Sel(*edit), std::make_pair(0, 5));
  // Outside the box: not handled, nothing changes.
  EXPECT_FALSE(edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDown, x0, edit->Box().maxY + 5)));
  EXPECT_FALSE(edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDrag, x0, edit->Box().maxY + 5)));
  EXPECT_EQ(Sel(*edit), std::make_pair(0, 5));
  // Keys are ignored while idle.
  root->focus = SSlave<Cell>();
  // There is no refresh after the focus is dropped, so the field has to notice the loss while
  // handling the key itself.
  EXPECT_FALSE(edit->ProcessWndEvent(Key(UiEdit::kKeyEnd)));
  EXPECT_EQ(edit->state, UiEdit::kIdle);
}

TEST_F(UiEditTest, SelectAllStyleOnTheFocusingClick) {
  values.Str() = L"abcdef";
  UiEdit* edit = AddEdit(EditValues::kStr, 200, fc_UiEditStyle::kSelectAllOnFocus);
  const float y = MidY(*edit);
  // Boundary 2, so that a caret placed by the click can be told from one left at 0.
  const float x = edit->Box().minX + static_cast<float>(edit->CalculateSizePx(edit->text, 2));
  EXPECT_TRUE(edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDown, x, y)));
  EXPECT_EQ(Sel(*edit), std::make_pair(0, 5));
  // The focusing click selects but does not place the caret, although it landed at boundary 2.
  EXPECT_EQ(edit->CursorPos(), 0);
  // A second click places the caret.
  EXPECT_TRUE(edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDown, x, y)));
  EXPECT_EQ(Sel(*edit), std::make_pair(-1, -1));
  EXPECT_EQ(edit->CursorPos(), 2);
}

TEST_F(UiEditTest, ScrollingKeepsTheCaretInside) {
  values.Str() = std::wstring(80, L'w').c_str();
  UiEdit* edit = AddEdit(EditValues::kStr, 100);
  // The text has to be more than twice as wide as the field, or the scrolling below would not be
  // exercised.
  ASSERT_GT(edit->CalculateSizePx(edit->text, 80), 200);
  Focus(*edit);
  int caretW = 0, h = 0;
  // The caret is drawn as the "|" glyph, so its width is measured with the same font; the height
  // is not used.
  root->textFont->GetTextExtent(L"|", &caretW, &h, -1);
  const int width = static_cast<int>(edit->Box().maxX - edit->Box().minX);
  ASSERT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyEnd)));
  RefreshUntilClean(*root);
  const int endPx = edit->CalculateSizePx(edit->text, 80);
  // The caret stands flush with the right edge. With a width of 100, a caret of 2 and a text of
  // 560 pixels, the offset would be 98 - 560 = -462.
  EXPECT_EQ(edit->ScrollX(), width - caretW - endPx);
  // Moving left keeps the caret at the middle once it would leave the box.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyLeft)));
    // The offset is worked out during the refresh and depends on the previous one, so it has to
    // follow each key. One refresh after 60 keys could end at another offset.
    RefreshUntilClean(*root);
  }
  const int p = edit->CalculateSizePx(edit->text, 20);
  const int a = width - caretW;
  // The caret is now at 80 - 60 = 20. Its offset centres it in the usable width, but is capped at
  // 0 so that the text never starts to the right of the box. The glyph width depends on the font,
  // so both outcomes are allowed for.
  EXPECT_EQ(edit->ScrollX(), a / 2 - p < 0 ? a / 2 - p : 0);
  EXPECT_GE(p + edit->ScrollX(), 0);
  EXPECT_LT(p + edit->ScrollX(), a);
  // Home scrolls back to 0; a short text never scrolls.
  ASSERT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyHome)));
  RefreshUntilClean(*root);
  EXPECT_EQ(edit->ScrollX(), 0);

  UiEdit e2(e_UiBoxSize::Line, fc_UiEditStyle(0));
  e2.SetBox(Rect(0, 0, 100, 20));
  // The box is 100 wide and the caret 2, so 98 pixels are usable and the middle is 49. In the
  // first row 49 - 30 would push the text right, so it stays at 0. In the last the caret shows at
  // 120 - 100 = 20, left of the middle, and is brought back to 49.
  struct Case {
    s32 scroll;
    int p, w;
    s32 want;
  } cases[] = {
      {0, 30, 2, 0},       // short text
      {-50, 10, 2, -10},   // left of the box: the caret at the left edge
      {0, 150, 2, -52},    // right edge: 98 - 150
      {-100, 120, 2, -71}, // left of the middle: 49 - 120
  };
  for (const Case& c : cases) {
    e2.ScrollX() = c.scroll;
    e2.UpdateScrolling(c.p, c.w);
    EXPECT_EQ(e2.ScrollX(), c.want) << c.p;
  }
}

TEST_F(UiEditTest, CaretBlinksAndFocusLossEndsEditing) {
  values.Str() = L"";
  UiEdit* edit = AddEdit(EditValues::kStr);
  Focus(*edit);
  // The timer keeps its listeners by handle, so one to the same cell is needed to look the field
  // up.
  SSlave<Cell> self(static_cast<Cell*>(edit));
  EXPECT_TRUE(root->timer.Find(self));
  // A second focusing click does not link twice.
  edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDown, edit->Box().minX, MidY(*edit)));
  EXPECT_EQ(root->timer.LiveLinks(), 1);
  // 0.3 + 0.3 = 0.6 wraps to 0.1, so a blink cycle lasts 0.5. The last step reaches 1.3, more than
  // one cycle beyond the end, and starts again at 0 rather than at the remainder 0.3.
  struct Step {
    float dt;
    float blink;
    bool shown;
  } steps[] = {{0.1f, 0.1f, true}, {0.2f, 0.3f, false}, {0.3f, 0.1f, true}, {1.2f, 0.0f, true}};
  edit->blinkTime = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.dt);
    root->timer.frameTime = s.dt;
    // The blink advances only when the field is refreshed; if it were clean, the new frame time
    // would have no effect.
    edit->Dirty();
    RefreshUntilClean(*root);
    EXPECT_NEAR(edit->blinkTime, s.blink, 1e-5);
    EXPECT_EQ(edit->caretVisible, s.shown);
    // An empty text: the only glyph is the caret.
    EXPECT_EQ(edit->textMesh->HasTriangles(), s.shown);
  }
  // The timer's frame action keeps the field dirty while editing.
  UiBox_Process_TimeDelta_Act act;
  act.value = 0.01f;
  root->timer.ProcessAction(act);
  EXPECT_TRUE(edit->dirty);

  // This box is not in the tree. It only serves as a focus target that is not the field.
  UiBox other(ec_LayHV(-1), e_UiBoxSize::Line);
  root->focus = SSlave<Cell>(static_cast<Cell*>(&other));
  RefreshUntilClean(*root);
  EXPECT_EQ(edit->state, UiEdit::kIdle);
  // Leaving the editing state takes the field off the timer again, so idle fields are not
  // refreshed on each frame.
  EXPECT_FALSE(root->timer.Find(self));
  EXPECT_FALSE(edit->textMesh->HasTriangles());
}

TEST_F(UiEditTest, CopyCutAndPasteThroughTheClipboard) {
  values.Str() = L"hello world";
  UiEdit* edit = AddEdit(EditValues::kStr);
  Focus(*edit);

  // Copy of the selection, and of the whole text without one.
  edit->SelStart() = 6;
  edit->SelEnd() = 10;
  // Emptied first, so that old clipboard content cannot make the check pass.
  SetClipboard("");
  ASSERT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyC, false, true)));
  EXPECT_EQ(Clipboard(), "world");
  edit->SelStart() = edit->SelEnd() = -1;
  ASSERT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyInsert, false, true)));
  EXPECT_EQ(Clipboard(), "hello world");
  EXPECT_EQ(Str(values.Str()), L"hello world");

  // Paste at the caret, over a selection, and into an empty field.
  struct Case {
    const char* what;
    const char* clip;
    // With a selection the cursor column does not matter: "there" replaces 6 to 10, starts at 6
    // and ends at 6 + 5 = 11. The two UTF-8 bytes of the third row become one character, so the
    // caret goes from 5 to 6 only.
    s32 cursor, selS, selE;
    WndEvent key;
    const wchar_t* text;
    s32 cursorAfter;
  } cases[] = {
      {"ctrl+v at caret", "big ", 6, -1, -1, Key(UiEdit::kKeyV, false, true), L"hello big world", 10},
      {"shift+insert over selection", "there", 0, 6, 10, Key(UiEdit::kKeyInsert, true), L"hello there", 11},
      {"super+v utf-8", "\xc3\xbc", 5, -1, -1, Key(UiEdit::kKeyV, false, false, true), L"hello\u00fc world", 6},
      {"into an empty field", "abc", 0, 0, 10, Key(UiEdit::kKeyV, false, true), L"abc", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from the full text. The last one gets its empty field by having all eleven
    // characters selected, which the paste removes first.
    edit->text = L"hello world";
    edit->CursorPos() = c.cursor;
    edit->SelStart() = c.selS;
    edit->SelEnd() = c.selE;
    SetClipboard(c.clip);
    EXPECT_TRUE(edit->ProcessWndEvent(c.key));
    EXPECT_EQ(Str(edit->text), c.text);
    EXPECT_EQ(Str(values.Str()), c.text);
    EXPECT_EQ(edit->CursorPos(), c.cursorAfter);
  }

  // Cut with nothing selected moves the whole text to the clipboard and empties the field.
  edit->text = L"move me";
  edit->CursorPos() = 3;
  edit->SelStart() = edit->SelEnd() = -1;
  ASSERT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyX, false, true)));
  EXPECT_EQ(Clipboard(), "move me");
  EXPECT_EQ(Str(edit->text), L"");
  EXPECT_EQ(Str(values.Str()), L"");
  // The caret was at 3 and has to come back inside the emptied text.
  EXPECT_EQ(edit->CursorPos(), 0);
  // Shift+Delete cuts a selection.
  edit->text = L"keep cut";
  edit->SelStart() = 4;
  // Characters 4 to 7 are the space and "cut", so the space goes to the clipboard too.
  edit->SelEnd() = 7;
  ASSERT_TRUE(edit->ProcessWndEvent(Key(UiEdit::kKeyDelete, true)));
  EXPECT_EQ(Clipboard(), " cut");
  EXPECT_EQ(Str(values.Str()), L"keep");

  // Outside a window there is no clipboard: a field under a bare root copies nothing.
  UiRoot bare;
  UiEdit* loose = AddChild(bare, new UiEdit(e_UiBoxSize::Line, fc_UiEditStyle(0)));
  loose->IniExTag(*values.TagP(EditValues::kStr));
  bare.SetBox(Rect(0, 0, 200, 100));
  RefreshUntilClean(bare);
  ASSERT_TRUE(loose->ProcessWndEvent(Mouse(e_WndEventType::LeftDown, loose->Box().minX, MidY(*loose))));
  SetClipboard("untouched");
  // Selecting everything first means the copy fails for lack of a window and not for lack of a
  // selection.
  loose->ProcessWndEvent(Key(UiEdit::kKeyA, false, true));
  loose->ProcessWndEvent(Key(UiEdit::kKeyC, false, true));
  EXPECT_EQ(Clipboard(), "untouched");
  loose->ProcessWndEvent(Key(UiEdit::kKeyV, false, true));
  // With the whole text selected, a paste that went through would have left "untouched" here.
  EXPECT_EQ(Str(values.Str()), L"keep");
}

TEST_F(UiEditTest, DrawsBackgroundThenClippedText) {
  values.Str() = L"abcdef";
  UiEdit* edit = AddEdit(EditValues::kStr);
  EXPECT_TRUE(edit->backMesh->HasTriangles());
  EXPECT_TRUE(edit->textMesh->HasTriangles());
  GlDrawGx& drawer = static_cast<GlDrawGx&>(*root->drawer);
  // Opening and refreshing may have left entries or a clip behind; the counts below need an empty
  // list.
  drawer.ResetList();
  drawer.ResetScissor();
  edit->Draw();
  // The order is the stacking order: background, text over it, outline last. The check is an
  // ASSERT because three items are indexed below.
  ASSERT_EQ(drawer.renderList.count, 3);  // and the box's outline
  EXPECT_EQ(drawer.renderList.items[0]->mesh, edit->backMesh.object);
  EXPECT_FALSE(drawer.renderList.items[0]->hasClip);
  EXPECT_EQ(drawer.renderList.items[1]->mesh, edit->textMesh.object);
  ASSERT_TRUE(drawer.renderList.items[1]->hasClip);
  // The text is clipped to the field's own box, which is what hides the scrolled-out part of a
  // long text.
  EXPECT_EQ(drawer.renderList.items[1]->clip.minX, edit->Box().minX);
  EXPECT_EQ(drawer.renderList.items[1]->clip.maxX, edit->Box().maxX);
  EXPECT_EQ(drawer.renderList.items[2]->mesh, edit->outlineMesh.object);
  EXPECT_EQ(drawer.clipStack.count, 0);  // popped again

  // States 2 and 3 ignore input; 3 draws nothing.
  drawer.ResetList();
  edit->state = UiEdit::kHidden;
  edit->Draw();
  EXPECT_EQ(drawer.renderList.count, 0);
  EXPECT_FALSE(edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDown, edit->Box().minX, MidY(*edit))));
  edit->state = UiEdit::kDisabled;
  EXPECT_FALSE(edit->ProcessWndEvent(Mouse(e_WndEventType::LeftDown, edit->Box().minX, MidY(*edit))));
  // A refused click must not take the focus either; nothing else in this test has set it.
  EXPECT_EQ(root->focus.Get(), nullptr);
}

TEST_F(UiEditTest, SelectionBandIsDrawnWhileEditing) {
  values.Str() = L"wwwwwwww";
  UiEdit* edit = AddEdit(EditValues::kStr);
  Focus(*edit);
  edit->SelStart() = 2;
  edit->SelEnd() = 4;
  // Writing through SelStart() and SelEnd() does not mark the tags, and without a mark the refresh
  // would not rebuild the band.
  edit->TagP(UiEdit::kTagSelStart)->Dirty();
  RefreshUntilClean(*root);
  const UiOptions& o = *ui_options.ObjDefer();
  const int y = static_cast<int>(edit->Box().maxY) - 2;  // above the glyphs
  const int x0 = static_cast<int>(edit->Box().minX);
  // The band for characters 2 to 4 runs from boundary 2 to boundary 5, hence 5 and not 4; the
  // sample is taken halfway.
  const int selMid = x0 + (edit->CalculateSizePx(edit->text, 2) + edit->CalculateSizePx(edit->text, 5)) / 2;
  // Ten pixels behind the last character but still inside the 200-pixel field, so it shows plain
  // background.
  const int after = x0 + edit->CalculateSizePx(edit->text, 8) + 10;
  // Drawing and ReadPixels work on the current OpenGL context, so the window's has to be made
  // current before either.
  wnd->MakeCurrent();
  root->Draw();
  auto pixel = [&](int x) {
    unsigned bgra = 0;
    EXPECT_TRUE(root->drawer->ReadPixels(x, y, 1, 1, &bgra, ColorChannels_BGRA));
    // Alpha is forced to opaque so that what the framebuffer holds there does not affect the
    // comparison.
    return bgra | 0xFF000000u;
  };
  EXPECT_TRUE(ColoursNear(pixel(selMid), o.selectionColour, 2)) << std::hex << pixel(selMid);
  EXPECT_TRUE(ColoursNear(pixel(after), o.edit1Back, 2)) << std::hex << pixel(after);
  EXPECT_TRUE(ColoursNear(pixel(x0 + 1), o.edit1Back, 2)) << std::hex << pixel(x0 + 1);
  // Idle: the theme's first pair and no band, though the selection is kept. The timer's
  // frame action lets the field notice the lost focus.
  root->focus = SSlave<Cell>();
  UiBox_Process_TimeDelta_Act frame;
  root->timer.ProcessAction(frame);
  RefreshUntilClean(*root);
  ASSERT_EQ(edit->state, UiEdit::kIdle);
  // Going idle hides the band but leaves the selection tags as they were.
  EXPECT_EQ(edit->SelStart(), 2);
  root->Draw();
  EXPECT_TRUE(ColoursNear(pixel(selMid), o.editBack, 2)) << std::hex << pixel(selMid);
}

}  // namespace
