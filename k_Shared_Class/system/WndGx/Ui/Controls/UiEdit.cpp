/*
 * Implements a text field that edits a value living in another cell's tag. ProcessWndEvent copies
 * the text into a working string, lets the mouse, key and character code change it, and on a
 * commit stores it in `text` and through WriteValue in the bound tag. Refresh goes the other way:
 * outside editing it reads the value again, then it clamps caret and selection, scrolls, and
 * rebuilds the meshes that Draw lists. Caret, selection and scroll offset live in tags, and their
 * dirty marks tell Refresh what to rebuild. Editing lasts only while the root's focus is this
 * field, which CheckFocus tests before input and during refresh.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEdit.h"

#include <climits>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/system/WndGx/ClipboardGate.h"
#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"

namespace {

// Converting a float outside the int range is undefined in C++, so both ends are clamped before
// the cast. Inside the range the fraction is cut towards zero: 12.9 gives 12 and -0.5 gives 0.
int TruncPx(float v) {
  if (v >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// `s` with the n characters of `p` inserted before position `pos`.
void InsertText(DynamicString<wchar_t>& s, s32 pos, const wchar_t* p, s32 n) {
  const s32 len = s.Length();
  if (pos < 0) pos = 0;
  if (pos > len) pos = len;
  DynamicString<wchar_t> out;
  out.SetString(s.TextOrEmpty(), pos);
  // The second argument counts the characters still to be added, this one included, plus one.
  // Inserting 1 character at 2 into "abcd" passes 1 - 0 + 2 + 1 = 4. `s` is replaced only after
  // both loops, as the tail is still read from it.
  for (s32 i = 0; i < n; ++i) out.Add(p[i], n - i + (len - pos) + 1);
  for (s32 i = pos; i < len; ++i) out.Add(s.data[i], len - i + 1);
  s = out;
}

// Characters first..last of `s` (inclusive, inside the text).
void DeleteText(DynamicString<wchar_t>& s, s32 first, s32 last) {
  const s32 len = s.Length();
  if (first < 0) first = 0;
  if (last >= len) last = len - 1;
  // Also covers an empty text, where `last` has become -1.
  if (first > last) return;
  s.DelInterval(first, last);
}

// Writes exactly six vertices, two triangles sharing the diagonal from (x0, y0) to (x1, y1), so
// `v` needs room for six.
void AddQuad(s_GxVert_PosCol* v, float x0, float y0, float x1, float y1, u32 colour) {
  const float xy[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
  for (int i = 0; i < 6; ++i) v[i] = s_GxVert_PosCol{xy[i][0], xy[i][1], 0.0f, colour};
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The selection tags start without a selection.
void IniNoSelection(Cell& value) { static_cast<IntCell&>(value).value = -1; }

}  // namespace

// The order must match the kTag constants, 5 to 12. The last three entries are links to tags
// elsewhere, which is why they are reached through tags.items and not through a value of their
// own.
const s_TagDecl UiEdit::kTags[] = {
    DeclareTag<fc_UiEditStyle>(L"EditStyle"),
    DeclareTag<IntCell>(L"CursorPos"),
    DeclareTag<IntCell>(L"SelStart", &IniNoSelection),
    DeclareTag<IntCell>(L"SelEnd", &IniNoSelection),
    DeclareTag<IntCell>(L"ScrollX"),
    DeclareExTag(L"StrValue"),
    DeclareExTag(L"IntValue"),
    DeclareExTag(L"U64Value"),
};

Cell* fc_UiEditStyle::Create() { return new fc_UiEditStyle(0); }

Cell* UiEdit::Create() { return new UiEdit(); }

UiEdit::UiEdit() : UiEdit(e_UiBoxSize(e_UiBoxSize::Flexible), fc_UiEditStyle(0)) {}

UiEdit::UiEdit(e_UiBoxSize size, const fc_UiEditStyle& style) : UiBox(ec_LayHV(-1), size) {
  AllocTags();
  Alloc(style);
}

UiEdit::~UiEdit() = default;

void UiEdit::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiEdit::DefaultTags() { UiBox::DefaultTags(); }

void UiEdit::Alloc(const fc_UiEditStyle& style) {
  EditStyle() = style.value;
  CursorPos() = 0;
  ScrollX() = 0;
  SelStart() = -1;
  SelEnd() = -1;
  backMesh.Reset(MeshGx::MakeNew());
  textMesh.Reset(MeshGx::MakeNew());
  caretVisible = false;
  blinkTime = 0;
  state = kIdle;
}

void UiEdit::RefreshMinSize() { minSize = Vec2<float>(Unit(), Unit()); }

// ---- binding ----

void UiEdit::IniExTag(Tag& tag) {
  if (!tag.value) return;
  // Binding one kind leaves the other two links in place. If several are set, the order in
  // ValueTag decides which value is shown.
  const u64 key = tag.value->ShortKey();
  if (Cell::IsInherited(key, U64Cell::kShortKey))
    SetU64Value(tag);
  else if (Cell::IsInherited(key, StringCell::kShortKey))
    SetStrValue(tag);
  else if (Cell::IsInherited(key, IntCell::kShortKey))
    SetIntValue(tag);
}

void UiEdit::SetStrValue(Tag& tag) {
  StrValue().ReleaseTag();
  StrValue().SetTag(tag);
  Dirty();
}

void UiEdit::SetIntValue(Tag& tag) {
  IntValue().ReleaseTag();
  IntValue().SetTag(tag);
  Dirty();
}

void UiEdit::SetU64Value(Tag& tag) {
  U64Value().ReleaseTag();
  U64Value().SetTag(tag);
  Dirty();
}

Tag* UiEdit::ValueTag() const {
  struct Slot {
    s32 index;
    u64 key;
  };
  const Slot slots[] = {{kTagStrValue, StringCell::kShortKey},
                        {kTagIntValue, IntCell::kShortKey},
                        {kTagU64Value, U64Cell::kShortKey}};
  // A link is skipped when it reaches no tag, a tag without a value, or a value of another class.
  // Callers may therefore rely on one of the three classes here.
  for (const Slot& s : slots) {
    Tag* t = static_cast<ExTag&>(*tags.items[s.index]).target.Get();
    if (t && t->value && Cell::IsInherited(t->value->ShortKey(), s.key)) return t;
  }
  return nullptr;
}

void UiEdit::ReadValue(DynamicString<wchar_t>& out) const {
  out.SetString(L"");
  const Tag* t = ValueTag();
  if (!t) return;
  if (const StringCell* s = CellCast<StringCell>(*t->value)) {
    out.SetString(s->value);
  } else if (const IntCell* i = CellCast<IntCell>(*t->value)) {
    out.Printf(64, L"%d", i->value);
  } else {
    // The plain cast holds because ValueTag returns only string, int and U64 cells, and the first
    // two are handled above.
    out.Printf(64, L"%llu", static_cast<unsigned long long>(static_cast<const U64Cell&>(*t->value).value));
  }
}

void UiEdit::WriteValue(const DynamicString<wchar_t>& in) {
  Tag* t = ValueTag();
  if (!t) return;
  // Marked on every write, even when the stored value stays equal. As Refresh does not read the
  // value back while editing, a typed "abc" in a number field stays visible until editing ends,
  // and then the stored number replaces it.
  t->Dirty();
  if (StringCell* s = CellCast<StringCell>(*t->value))
    s->value.SetString(in);
  else if (IntCell* i = CellCast<IntCell>(*t->value))
    i->value = in.GetInt();
  else
    static_cast<U64Cell&>(*t->value).value = in.GetU64();
}

// ---- measuring and scrolling ----

FontGx* UiEdit::TextFont() {
  UiRoot* r = RootDefer();
  return r ? r->textFont.object : nullptr;
}

// `n` is a count of characters, so passing a caret position gives the distance from the start of
// the text to the caret. Counts beyond the end measure the whole text.
int UiEdit::CalculateSizePx(const DynamicString<wchar_t>& s, int n) const {
  if (s.Length() < 1 || n <= 0) return 0;
  FontGx* font = const_cast<UiEdit*>(this)->TextFont();
  if (!font) return 0;
  int w = 0, h = 0;
  font->GetTextExtent(s.data, &w, &h, n < s.Length() ? n : s.Length());
  return w;
}

// The caret appears at cursorPx + ScrollX from the box's left edge. With a box 100 wide and a
// caret of 2, `a` is 98: a caret at 150 with offset 0 sets -52 and lands on the right edge. Moving
// back to 90 would show it at 38, left of the middle 49, so the offset becomes -41. At 20 with
// offset -52 it would be off the left side, and the offset becomes -20.
void UiEdit::UpdateScrolling(int cursorPx, int caretWidth) {
  const FltBox2& box = Box();
  s32& s = ScrollX();
  const s32 old = s;
  if (cursorPx + s < 0) {
    s = -cursorPx;
  } else {
    const int a = TruncPx(box.maxX - box.minX) - caretWidth;
    if (cursorPx + s >= a)
      s = a - cursorPx;
    else if (cursorPx + s < a / 2)
      s = a / 2 - cursorPx;
  }
  // Centring a caret near the start would push the text right of the edge: 49 - 30 = 19 is cut
  // back to 0.
  if (s > 0) s = 0;
  if (s != old) TagP(kTagScrollX)->Dirty();
}

// ---- selection and editing ----

void UiEdit::SetSelection(s32 s, s32 e) {
  if (SelStart() != s) {
    SelStart() = s;
    TagP(kTagSelStart)->Dirty();
  }
  if (SelEnd() != e) {
    SelEnd() = e;
    TagP(kTagSelEnd)->Dirty();
  }
}

void UiEdit::SetCursor(s32 pos) {
  if (CursorPos() == pos) return;
  CursorPos() = pos;
  TagP(kTagCursorPos)->Dirty();
}

void UiEdit::SelectAll(const DynamicString<wchar_t>& work) {
  const s32 len = work.Length();
  if (len < 1) return;
  // The end is inclusive, so "abcd" gives 0 to 3. The caret stays where it is.
  SetSelection(0, len - 1);
  DirtyBox();
}

void UiEdit::DeselectAll() {
  if (SelStart() == -1 && SelEnd() == -1) return;
  SetSelection(-1, -1);
  DirtyBox();
}

// Caret positions lie between characters while the selection holds inclusive indices, hence the -
// 1 on the right end. Moving from 2 to 5 selects 2..4; going back to 4 leaves 2..3.
void UiEdit::UpdateSelection(int from, int to) {
  if (from == to) return;
  s32 s = SelStart(), e = SelEnd();
  if (!HasSelection()) {
    s = from < to ? from : to;
    e = (from < to ? to : from) - 1;
  } else if (to < s) {
    // The caret left the right end and crossed the anchor, so the selection flips: with 2..4 and a
    // move from 5 to 0, `e` becomes 1 and the result is 0..1.
    if (e < from) e = s - 1;
    s = to;
  } else if (to > e) {
    // The mirrored case: with 2..4 and the caret moving from 2 to 7, the result is 5..6.
    if (s >= from) s = e + 1;
    e = to - 1;
  } else if (from < to) {
    s = to;
  } else {
    e = to - 1;
  }
  // A caret back at its anchor leaves an empty range, which is stored as no selection.
  if (e < s) s = e = -1;
  SetSelection(s, e);
  DirtyBox();
}

void UiEdit::EditDelete(DynamicString<wchar_t>& work) {
  if (HasSelection()) {
    const s32 s = SelStart();
    // The caret goes to the start of the removed range, since its old position may lie beyond the
    // shortened text. The selection is cleared because its indices refer to the old text.
    SetCursor(s);
    DeleteText(work, s, SelEnd());
    SetSelection(-1, -1);
    DirtyBox();
  } else if (CursorPos() >= 0 && CursorPos() < work.Length()) {
    DeleteText(work, CursorPos(), CursorPos());
  }
}

void UiEdit::EditCut(DynamicString<wchar_t>& work) {
  // Without a selection the whole text is cut.
  if (!HasSelection()) SelectAll(work);
  EditCopy(work);
  EditDelete(work);
}

bool UiEdit::InWindow() {
  UiRoot* r = RootDefer();
  const HCell* p = r ? r->ParentHCell() : nullptr;
  return CellIsA<WndGx>(p);
}

namespace {

ClipboardGate* FindClipboard() { return GCell::FindGate<ClipboardGate>(ClipboardGate::s_key); }

}  // namespace

void UiEdit::EditCopy(const DynamicString<wchar_t>& work) {
  if (!InWindow()) return;
  ClipboardGate* gate = FindClipboard();
  if (!gate) return;
  StringCell copy;
  const s32 len = work.Length();
  // The end is clamped to the text before the count is formed. Without a usable selection the
  // whole text is copied.
  if (HasSelection() && SelStart() < len) {
    const s32 e = SelEnd() < len ? SelEnd() : len - 1;
    copy.value.SetString(work.data + SelStart(), e - SelStart() + 1);
  } else {
    copy.value.SetString(work.TextOrEmpty());
  }
  if (!gate->Open(e_RW_Write)) return;
  gate->WriteCell(copy);
  gate->Close();
}

void UiEdit::EditPaste(DynamicString<wchar_t>& work) {
  if (!InWindow()) return;
  ClipboardGate* gate = FindClipboard();
  if (!gate) return;
  if (HasSelection()) EditDelete(work);
  if (!gate->Open(e_RW_Read)) return;
  // `pasted` points into what this holder keeps, so it must stay in scope until the text has been
  // inserted.
  SMaster<Cell> cell;
  const StringCell* pasted = gate->ReadCell(cell) ? CellCast<StringCell>(cell.Get()) : nullptr;
  if (pasted) {
    const DynamicString<wchar_t>& in = pasted->value;
    // Only the text up to its first zero: a zero would end the field's text early.
    const s32 n = in.Length() > 0 ? static_cast<s32>(std::wcslen(in.data)) : 0;
    if (work.Length() < 1) {
      work.SetString(in.TextOrEmpty(), n);
      SetCursor(n);
    } else {
      const s32 at = CursorPos() < work.Length() ? CursorPos() : work.Length();
      InsertText(work, at, in.data, n);
      // The caret ends behind the pasted text: 3 characters pasted at 2 put it at 5.
      SetCursor(at + n);
    }
    Dirty();
  }
  gate->Close();
}

// ---- state ----

void UiEdit::LeaveEditing() {
  // Nothing is written back here, because each committed edit has already reached the value.
  LinkTimer(false);
  state = kIdle;
  caretVisible = false;
  DirtyBox();
}

void UiEdit::CheckFocus() {
  if (state != kEditing) return;
  UiRoot* r = RootDefer();
  if (!r || r->focus.Get() != static_cast<Cell*>(this)) LeaveEditing();
}

// ---- refresh and drawing ----

void UiEdit::Refresh() {
  // With no value bound or the field hidden, the meshes are left alone and only the box part runs.
  if (!dirty || state == kHidden || !ValueTag()) {
    UiBox::Refresh();
    return;
  }
  UiRoot* r = RootDefer();
  FontGx* font = r ? r->textFont.object : nullptr;
  int caretWidth = 0;
  if (font) {
    int h = 0;
    font->GetTextExtent(L"|", &caretWidth, &h, -1);
  }
  // While editing, `text` is the newer copy and must not be overwritten from the value.
  if (state != kEditing) ReadValue(text);

  const s32 len = text.Length();
  // The value can be changed elsewhere and become shorter, so the caret is pulled back into the
  // text. A caret equal to `len` is valid and stands behind the last character.
  if (CursorPos() > len) SetCursor(len);
  if (CursorPos() < 0) SetCursor(0);
  if (SelStart() > len || SelEnd() > len) {
    TagP(kTagSelStart)->Dirty();
    TagP(kTagSelEnd)->Dirty();
    SelStart() = -1;
    SelEnd() = -1;
  }

  if (state == kEditing) {
    CheckFocus();
    // Tested again because CheckFocus may just have ended the editing.
    if (state == kEditing) {
      blinkTime += r ? r->timer.frameTime : 0.0f;
      if (blinkTime > kBlinkPeriod) {
        blinkTime -= kBlinkPeriod;
        // After a long frame one subtraction is not enough, so the blink restarts with a visible
        // caret: 0.45 + 0.75 = 1.2 leaves 0.7, still above 0.5. A normal step from 0.45 to 0.55
        // leaves 0.05.
        if (blinkTime > kBlinkPeriod) {
          blinkTime = 0;
          caretVisible = true;
        } else {
          caretVisible = blinkTime <= kCaretShown;
        }
      } else {
        caretVisible = blinkTime <= kCaretShown;
      }
    }
  }

  // Measured and scrolled before any geometry is built, because the selection quad, the text and
  // the caret all use the new ScrollX.
  const int cursorPx = CalculateSizePx(text, CursorPos());
  UpdateScrolling(cursorPx, caretWidth);

  if (r && font && backMesh && textMesh) {
    const UiOptions& o = *ui_options.ObjDefer();
    u32 back = o.editBack, fore = o.editText;
    if (state == kEditing) {
      back = o.edit1Back;
      fore = o.edit1Text;
    } else if (state == kDisabled) {
      back = o.edit2Back;
      fore = o.edit2Text;
    }
    const FltBox2& box = Box();
    // A state change marks the box dirty, so the colours follow.
    if (BoxTag()->IsDirty() || TagP(kTagSelStart)->IsDirty() || TagP(kTagSelEnd)->IsDirty()) {
      s_GxVert_PosCol v[12];
      int n = 6;
      AddQuad(v, box.minX, box.minY, box.maxX, box.maxY, back);
      if (state == kEditing && HasSelection()) {
        const float base = box.minX + static_cast<float>(ScrollX());
        // The edges are clamped to the box since the background is drawn outside the scissor. With
        // the box at 10, an offset of -20 and 15 pixels before the selection, the edge 5 becomes
        // 10.
        const float x0 = Clamp(base + static_cast<float>(CalculateSizePx(text, SelStart())), box.minX, box.maxX);
        const float x1 = Clamp(base + static_cast<float>(CalculateSizePx(text, SelEnd() + 1)), box.minX, box.maxX);
        AddQuad(v + 6, x0, box.minY, x1, box.maxY, o.selectionColour);
        n = 12;
      }
      backMesh->SetTriangles(v, n);
      backMesh->material = r->whiteMaterial.object;
    }

    const int left = TruncPx(box.minX) + ScrollX();
    // The text mesh is rebuilt on every pass that gets here, not just for a dirty box, as the
    // caret blinks and the text scrolls without one.
    font->vertices.ReAlloc(0);
    // The right limit is INT_MAX so that long text is not bound to the box width; the scissor in
    // Draw cuts it.
    font->Draw(left, TruncPx(box.minY), INT_MAX, TruncPx(box.maxY), fore, text.TextOrEmpty(), LRC_Left, DUC_Centre,
               0.5f);
    // The caret is a "|" glyph added to the same vertices, so it shares the text's mesh, colour
    // and clipping.
    if (state == kEditing && caretVisible)
      font->Draw(left + cursorPx, TruncPx(box.minY), INT_MAX, TruncPx(box.maxY), fore, L"|", LRC_Left, DUC_Centre,
                 0.5f);
    if (font->vertices.count > 0) {
      textMesh->SetTriangles(font->vertices.data, font->vertices.count);
      textMesh->material = font->material.object;
    } else {
      textMesh->ResetTriangles();
    }
  }
  UiBox::Refresh();
}

void UiEdit::Draw() {
  if (state == kHidden) return;
  UiRoot* r = RootDefer();
  if (r && r->drawer) {
    r->drawer->AddToList(backMesh.object, 2);
    // Push and pop must stay paired around the text, or the clip would also affect what is drawn
    // next.
    r->drawer->PushIntScissor(Box());
    r->drawer->AddToList(textMesh.object, 1);
    r->drawer->PopScissor();
  }
  UiBox::Draw();
}

// ---- input ----

bool UiEdit::IsInside(const WndEvent& e) const {
  const FltBox2& b = Box();
  return b.minX <= e.x && e.x <= b.maxX && b.minY <= e.y && e.y <= b.maxY;
}

// Finds the first character whose left edge is at or beyond the pointer and takes the nearer of
// that edge and the one before; a tie goes left. With characters 10 wide and no scroll, 14 gives 1
// and 16 gives 2. Beyond the left edge of the last character the result is the text length.
s32 UiEdit::CaretAt(const DynamicString<wchar_t>& work, float x) const {
  const int px = TruncPx(x - Box().minX);
  const s32 len = work.Length();
  int prev = 0;
  for (s32 i = 0; i < len; ++i) {
    const int b = ScrollX() + CalculateSizePx(work, i);
    if (px <= b) {
      if (i == 0) return 0;
      return b - px < px - prev ? i : i - 1;
    }
    prev = b;
  }
  return len;
}

// Returns whether the key was used, while `commit` tells the caller to store `work`. Letters
// without ctrl or super are refused here, as their text comes in through Char events.
bool UiEdit::HandleKey(const WndEvent& e, DynamicString<wchar_t>& work, bool& commit) {
  const bool command = e.ctrl || e.super;
  const s32 len = work.Length();
  switch (e.key) {
    case kKeyA:
      if (!command) return false;
      SelectAll(work);
      return true;
    case kKeyC:
      if (!command) return false;
      EditCopy(work);
      DirtyBox();
      return true;
    case kKeyV:
      if (!command) return false;
      EditPaste(work);
      commit = true;
      return true;
    case kKeyX:
      if (!command) return false;
      EditCut(work);
      commit = true;
      return true;
    case kKeyBackspace:
      if (HasSelection()) {
        EditDelete(work);
        commit = true;
      } else if (CursorPos() > 0) {
        // The caret stands behind the character to remove: at 3 in "abcd" index 2 goes and the
        // caret moves to 2.
        const s32 at = CursorPos() <= len ? CursorPos() : len;
        DeleteText(work, at - 1, at - 1);
        SetCursor(at - 1);
        commit = true;
      }
      return true;
    case kKeyInsert:
      if (e.shift || e.super) {
        EditPaste(work);
        commit = true;
      } else if (e.ctrl) {
        EditCopy(work);
        DirtyBox();
      }
      return true;
    case kKeyDelete:
      // Shift+Delete cuts only when something is selected; otherwise it acts as plain Delete.
      if (e.shift && HasSelection())
        EditCut(work);
      else
        EditDelete(work);
      commit = true;
      return true;
    case kKeyRight:
    case kKeyLeft:
    case kKeyHome:
    case kKeyEnd: {
      // The old position is kept because UpdateSelection needs both ends of the move to find the
      // anchor.
      const s32 from = CursorPos();
      s32 to = from;
      if (e.key == kKeyRight) to = from + 1 < len ? from + 1 : len;
      if (e.key == kKeyLeft) to = from - 1 > 0 ? from - 1 : 0;
      if (e.key == kKeyHome) to = 0;
      if (e.key == kKeyEnd) to = len;
      SetCursor(to);
      if (e.shift)
        UpdateSelection(from, to);
      else
        DeselectAll();
      DirtyBox();
      return true;
    }
    default:
      return false;
  }
}

bool UiEdit::ProcessWndEvent(const WndEvent& e) {
  if (!ValueTag() || state == kDisabled || state == kHidden) return false;
  if (e.type == e_WndEventType::LeftDrag && (!Box().valid || !IsInside(e))) return false;
  // Must run before the working text is chosen: if the focus has gone, the state falls back to
  // idle and the value is read afresh.
  CheckFocus();

  DynamicString<wchar_t> work;
  if (state == kEditing) {
    work = text;
  } else {
    ReadValue(work);
    text = work;
  }

  const s32 type = e.type;
  if (type == e_WndEventType::LeftDown || type == e_WndEventType::LeftDrag || type == e_WndEventType::DoubleClick) {
    if (!IsInside(e)) return false;
    UiRoot* r = RootDefer();
    if (r && r->focus.Get() != static_cast<Cell*>(this)) {
      r->focus = SSlave<Cell>(static_cast<Cell*>(this));
      DirtyBox();
      state = kEditing;
      LinkTimer(true);
      // Returns before the caret placement below, which would drop the new selection on a plain
      // click.
      if (EditStyle() & fc_UiEditStyle::kSelectAllOnFocus) {
        SelectAll(work);
        return true;
      }
    }
    if (!r) return false;
    const s32 from = CursorPos();
    const s32 to = CaretAt(work, e.x);
    SetCursor(to);
    // A plain press sets the caret and clears the selection; each later drag event extends it from
    // the caret the previous one left.
    if (type == e_WndEventType::DoubleClick)
      SelectAll(work);
    else if (type == e_WndEventType::LeftDrag || e.shift)
      UpdateSelection(from, to);
    else
      DeselectAll();
    DirtyBox();
    return true;
  }

  if (state != kEditing) return false;

  bool commit = false;
  bool handled = false;
  if (type == e_WndEventType::KeyDown || type == e_WndEventType::KeyRepeat) {
    handled = HandleKey(e, work, commit);
  } else if (type == e_WndEventType::Char) {
    handled = true;
    // Zero would end the text and the text holds UCS-2 only.
    if (e.code != 0 && e.code <= 0xFFFF) {
      // Typing replaces the selection. EditDelete has moved the caret to its start, so the
      // position is read afterwards.
      if (HasSelection()) EditDelete(work);
      const wchar_t c = static_cast<wchar_t>(e.code);
      const s32 at = CursorPos() < work.Length() ? CursorPos() : work.Length();
      InsertText(work, at, &c, 1);
      SetCursor(at + 1 < work.Length() ? at + 1 : work.Length());
      commit = true;
    }
  }
  // Changes in `work` are lost unless `commit` is set, so a new editing key must set it.
  if (commit) {
    text = work;
    WriteValue(text);
  }
  return handled;
}
