#include "k_Shared_Class/system/WndGx/Ui/Controls/UiText.h"

#include <climits>
#include <cmath>

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"

namespace {

// The "Type" tag starts at 0, not at the registry's -1.
BTag* MakeTypeTag(HCell& owner, const wchar_t* name) {
  return new Tag(owner, new ec_UiTextType(0), StaticTagName{name});
}

// Whole pixels of a float width, kept inside the int range.
int TruncWidth(float w) {
  if (w >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (w <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(w);
}

// The width the text wraps at in a box `w` pixels wide.
int LessMargin(int w) {
  const s64 v = static_cast<s64>(w) - UiText::kWrapMargin;
  return v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Width of characters from..end-1 of `text` (end being a separator or the terminator),
// without the spaces that end the run: a line's last spaces need no room.
int MeasureRun(const FontGx& font, DynamicString<wchar_t>& text, s32 from, s32 end) {
  while (end > from && text.data[end - 1] == L' ') --end;
  const wchar_t keep = text.data[end];
  text.data[end] = 0;
  int w = 0, h = 0;
  font.GetTextExtent(text.data + from, &w, &h, -1);
  text.data[end] = keep;
  return w;
}

// Characters from `from` that fit into `width`, the run ending at `end`.
int FitRun(const FontGx& font, DynamicString<wchar_t>& text, s32 from, s32 end, int width) {
  const wchar_t keep = text.data[end];
  text.data[end] = 0;
  const int k = font.CalcCharsThatFit(text.data + from, width, INT_MAX, -1);
  text.data[end] = keep;
  return k;
}

void InsertAt(DynamicString<wchar_t>& text, s32 pos, wchar_t c) { text.Include(c, pos); }

bool HasSoftBreaks(const DynamicString<wchar_t>& text) {
  for (s32 i = 0; i < text.Length(); ++i)
    if (text.data[i] == UiText::kBreakAtSpace || text.data[i] == UiText::kBreakInWord) return true;
  return false;
}

}  // namespace

const s_TagDecl UiText::kTags[] = {
    DeclareTag<StringCell>(L"Text"),
    DeclareExTag(L"SrcText"),
    DeclareTag<ec_LRC>(L"TextAlignX"),
    DeclareTag<ec_DUC>(L"TextAlignY"),
    DeclareTag<BoolCell>(L"IsTitle"),
    s_TagDecl{L"Type", &MakeTypeTag, nullptr, false, false},
    DeclareTag<BoolCell>(L"WordWrapEnabled"),
    DeclareTag<ScriptCell>(L"IsVisible_Script"),
};

Cell* UiText::Create() { return new UiText(); }

UiText::UiText() {
  AllocTags();
  FindTextTags();
  Alloc(L"", SSlave<Tag>(), ec_LRC(LRC_Left), ec_DUC(DUC_Centre), false);
}

UiText::UiText(const wchar_t* text, e_UiBoxSize size, ec_LRC alignX, ec_DUC alignY, bool isTitle)
    : UiBox(ec_LayHV(0), size) {
  AllocTags();
  FindTextTags();
  Alloc(text, SSlave<Tag>(), alignX, alignY, isTitle);
}

UiText::UiText(SSlave<Tag> source, e_UiBoxSize size, ec_LRC alignX, ec_DUC alignY, bool isTitle)
    : UiBox(ec_LayHV(0), size) {
  AllocTags();
  FindTextTags();
  Alloc(L"", source, alignX, alignY, isTitle);
}

UiText::~UiText() = default;

void UiText::FindTextTags() {
  textTag = TagP(kTagText);
  textValue = TagValue<StringCell>(kTagText);
  isTitleValue = TagValue<BoolCell>(kTagIsTitle);
  wordWrapValue = TagValue<BoolCell>(kTagWordWrapEnabled);
  visibleScriptValue = TagValue<ScriptCell>(kTagIsVisibleScript);
}

void UiText::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiText::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

void UiText::Alloc(const wchar_t* text, SSlave<Tag> source, ec_LRC alignX, ec_DUC alignY, bool isTitle) {
  textTag->Dirty();
  Text().SetString(text ? text : L"");
  TextAlignX() = alignX.value;
  TextAlignY() = alignY.value;
  IsTitle() = isTitle ? 1 : 0;
  WordWrapEnabled() = 0;
  if (Tag* src = source.Get()) {
    SetSrcText(*src);
    Synapser& links = src->SynapserM();
    links.DropDeadLinks();
    links.Link(*textTag);
  }
  wrapWidth = -1;
  textMesh.Reset(MeshGx::MakeNew());
}

void UiText::SetSrcText(Tag& source) {
  ExTag& ex = SrcText();
  ex.ReleaseTag();
  ex.SetTag(source);
}

FontGx* UiText::MeasuringFont() const {
  const HCell* r = root.Get();
  for (const HCell* c = this; !r && c; c = c->ParentHCell())
    if (c->ShortKey() == UiRoot::kShortKey) r = c;
  if (!r) return nullptr;
  const UiRoot& ur = static_cast<const UiRoot&>(*r);
  return IsTitle() ? ur.titleFont.object : ur.textFont.object;
}

u32 UiText::TypeColour() const {
  const UiOptions& o = *ui_options.ObjDefer();
  switch (Type()) {
    case 1: return o.textColour1;
    case 2: return o.textColour2;
    case 3: return o.textColour3;
    default: return o.textColour0;
  }
}

// ---- wrapping ----

bool UiText::IsWrappedAt(int width) const {
  return wrapWidth != -1 && static_cast<s64>(wrapWidth) - kWrapMargin == width;
}

void UiText::RefreshTextWordWrap(DynamicString<wchar_t>& text, bool force, int width) const {
  if (!WordWrapEnabled()) return;
  if (!force && IsWrappedAt(width)) return;
  const FontGx* font = MeasuringFont();
  if (!font) return;
  WrapText(*font, text, width);
}

void UiText::WrapText(const FontGx& font, DynamicString<wchar_t>& text, int width) {
  // Undo earlier wrapping.
  for (s32 i = 0; i < text.Length();) {
    const wchar_t c = text.data[i];
    if (c == kBreakInWord) {
      text.DelInterval(i, i);  // the next character moves here and is examined
      continue;
    }
    if (c == kBreakAtSpace) {
      const bool byHardBreak = (i + 1 < text.Length() && text.data[i + 1] == 10) || (i > 0 && text.data[i - 1] == 10);
      if (byHardBreak) {
        text.DelInterval(i, i);  // the character that moves here is skipped
        ++i;
        continue;
      }
      text.data[i] = L' ';
    }
    ++i;
  }
  if (text.Length() < 1) return;

  // Break the lines: s starts the current line, b is the last space that fitted (or s).
  s32 s = 0, b = 0;
  for (s32 i = 0; i < text.Length(); ++i) {
    const wchar_t c = text.data[i];
    if (c != L' ' && c != 10) continue;
    const int w = MeasureRun(font, text, s, i);
    if (w <= width) {
      if (c == L' ')
        b = i;
      else
        s = b = i + 1;
    } else if (b == s || i - b > kLongWord) {
      b = s;
      const int k = FitRun(font, text, s, i, width);
      const s32 p = s + k;
      if (k > 0 && p < text.Length()) {
        InsertAt(text, p, kBreakInWord);
        s = b = p + 1;
        i = p;  // the scan goes on right after the inserted break
        continue;
      }
      if (c == L' ') text.data[i] = kBreakAtSpace;
      s = b = i + 1;
    } else {
      text.data[b] = kBreakAtSpace;
      s = b = b + 1;
    }
  }

  // The last line, broken until every part fits: at the last space that fits, else cut
  // where the width ends.
  s32 n = text.Length();
  while (s < n && MeasureRun(font, text, s, n) > width) {
    s32 at = -1;
    for (s32 j = s + 1; j < n; ++j) {
      if (text.data[j] != L' ') continue;
      if (MeasureRun(font, text, s, j) > width) break;
      at = j;
    }
    if (at > s) {
      text.data[at] = kBreakAtSpace;
      s = at + 1;
      continue;
    }
    const int k = FitRun(font, text, s, n, width);
    if (k <= 0 || s + k >= n) break;
    InsertAt(text, s + k, kBreakInWord);
    s += k + 1;
    n = text.Length();
  }
}

// ---- layout ----

void UiText::Refresh() {
  if (!dirty) return;
  const bool textDirty = textTag->IsDirty();
  if (BoxTag()->IsDirty() || textDirty) {
    if (textDirty) {
      Tag* src = SrcText().target.Get();
      if (const StringCell* s = src ? CellCast<StringCell>(src->value.object) : nullptr) TextCell() = *s;
    }
    UiRoot* r = RootDefer();
    FontGx* font = MeasuringFont();
    const FltBox2& box = Box();
    if (r && font && textMesh) {
      if (box.IsBoxOverlap(r->Box(), 0.0f)) {
        const int w = TruncWidth(box.maxX - box.minX);
        RefreshTextWordWrap(Text(), textDirty, LessMargin(w));
        wrapWidth = w;
        // Only the lines inside the window and the scroll views around the text.
        FltBox2 seen = box;
        seen.IntBBox(r->Box());
        for (const HCell* c = ParentHCell(); c && c != r; c = c->ParentHCell())
          if (Cell::IsInherited(c->ShortKey(), UiScrollView::kShortKey)) seen.IntBBox(static_cast<const UiBox*>(c)->Box());
        font->vertices.ReAlloc(0);
        if (seen.minY <= seen.maxY)
          font->DrawVisible(TruncWidth(box.minX + 2), TruncWidth(box.maxY), TruncWidth(box.maxX - 2),
                            TruncWidth(box.minY), TruncWidth(std::floor(seen.minY)), TruncWidth(std::ceil(seen.maxY)),
                            TypeColour(), Text().TextOrEmpty(), static_cast<e_LRC>(TextAlignX()),
                            static_cast<e_DUC>(TextAlignY()), 0.5f);
        if (font->vertices.count > 0) {
          textMesh->SetTriangles(font->vertices.data, font->vertices.count);
          textMesh->material = font->material.object;
        } else {
          textMesh->ResetTriangles();
        }
      } else {
        textMesh->ResetTriangles();
        // A new text that was not wrapped here is wrapped when it next is laid out.
        if (textDirty) wrapWidth = -1;
      }
    }
  }
  UiBox::Refresh();
}

void UiText::RefreshMinSize() {
  // Nothing it depends on (text, font, box) has changed since the last time.
  if (!dirty) return;
  const FltBox2& box = Box();
  const FontGx* font = box.valid && WordWrapEnabled() && RootDefer() ? MeasuringFont() : nullptr;
  if (!font) {
    minSize = Vec2<float>(Unit(), Unit());
    measuredWidth = -1;
    return;
  }
  const float boxW = box.maxX - box.minX;
  const int width = boxW == -1.0f ? INT_MAX : LessMargin(TruncWidth(boxW));
  const bool textDirty = textTag->IsDirty();
  // The same text measured at the same width with the same font: the same size.
  if (!textDirty && width == measuredWidth && font == measuredFont) return;
  int w = 0, h = 0;
  if (!textDirty && IsWrappedAt(width)) {
    // The text holds its breaks for this width already.
    font->GetTextExtent(Text().TextOrEmpty(), &w, &h, -1);
  } else if (font->GetTextExtent(Text().TextOrEmpty(), &w, &h, -1); w <= width && !HasSoftBreaks(Text())) {
    // Every line fits as it stands: wrapping would leave the text as it is.
  } else {
    DynamicString<wchar_t> copy(Text());
    RefreshTextWordWrap(copy, true, width);
    font->GetTextExtent(copy.TextOrEmpty(), &w, &h, -1);
  }
  minSize = Vec2<float>(static_cast<float>(w), static_cast<float>(h));
  measuredWidth = textDirty ? -1 : width;
  measuredFont = font;
}

void UiText::SetBox(const FltBox2& box) {
  const FltBox2& old = Box();
  const bool moved = old.valid != box.valid || old.minX != box.minX || old.maxX != box.maxX;
  UiBox::SetBox(box);
  if (wrapWidth != 0 && moved) Dirty();
}

bool UiText::RaiseSizeLimits(s32 parentLayout) {
  if (parentLayout == 0 || !WordWrapEnabled()) return UiBox::RaiseSizeLimits(parentLayout);
  FltParamCell& l = Layout();
  float& lo = l.allowed.data[0];
  float& hi = l.allowed.data[l.allowed.count - 1];
  const bool fixed = l.mode == e_ParamCellMode::Fixed;
  if (!heightGrown || lo != heightSet.lo || hi != heightSet.hi) heightBase = GrownLimits{l.value, l.defaultValue, lo, hi};
  // The box's rule, applied to the base: the limits the wrapped height needs now.
  const float h = minSize.y;
  GrownLimits want = heightBase;
  if (fixed && h > want.value) {
    want.hi = h;
    want.value = want.weight = h < want.lo ? want.lo : h;
  }
  if (h > want.lo) want.lo = h;
  bool changed = lo != want.lo || hi != want.hi;
  lo = want.lo;
  hi = want.hi;
  if (fixed && (l.value != want.value || l.defaultValue != want.weight)) {
    l.value = want.value;
    l.defaultValue = want.weight;
    changed = true;
  }
  heightSet = want;
  heightGrown = true;
  if (changed) TagP(kTagLayout)->Dirty();
  return changed;
}

// ---- visibility and drawing ----

ec_UiBoxVisibility UiText::CalculateVisibility() const {
  const Tag* scriptTag = TagP(kTagIsVisibleScript);
  SMaster<Cell> yielded = IsVisibleScript().ExeSM();
  Cell* cell = yielded.Get();
  if (!cell) return ec_UiBoxVisibility(Visible());
  if (scriptTag->synapser && scriptTag->synapser->LiveLinks() == 1) {
    for (SSlave<Cell>* link : scriptTag->synapser->links) {
      if (Cell* linked = link ? link->Get() : nullptr) {
        cell->Processing(*linked);
        break;
      }
    }
  }
  const BoolCell* shown = CellCast<BoolCell>(*cell);
  if (shown && !shown->value)
    return ec_UiBoxVisibility(ec_UiBoxVisibility::kCollapsed);
  return ec_UiBoxVisibility(Visible());
}

void UiText::Draw() {
  if (CalculateVisibility().value == ec_UiBoxVisibility::kVisible) {
    UiRoot* r = RootDefer();
    if (r && r->drawer && textMesh) {
      const Container<FltBox2>& clips = r->drawer->clipStack;
      const bool clipped = clips.count > 0 && !Box().IsBoxOverlap(*clips.items[clips.count - 1], 0.0f);
      if (!clipped) r->drawer->AddToList(textMesh.object, 1);
    }
  }
  UiBox::Draw();
}
