/*
 * Turns a position, a view height and a range height, read from tags of other cells, into a thumb
 * rectangle, and pointer movement back into a position. ThumbSpan is the shared geometry:
 * ThumbRect draws with it and SetPosFromMouse inverts it, so the two must agree. Pointer events
 * change the state and start colour fades; Refresh advances a fade by the frame time and rebuilds
 * the thumb mesh, which Draw queues unless it is transparent.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScroll.h"

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/Ui/UiUtils.h"

namespace {

// Keeps the range, a divisor in ThumbSpan, above zero.
constexpr float kMinRange = 0.001f;

bool InBox(const FltBox2& b, const Vec2<float>& p) {
  return b.minX <= p.x && p.x <= b.maxX && b.minY <= p.y && p.y <= b.maxY;
}

// The negated test sends NaN to the lower bound, which also wins when the bounds are crossed.
float Clamp(float v, float lo, float hi) {
  if (v > hi) v = hi;
  if (!(v > lo)) v = lo;
  return v;
}

// Height of the FltBox2 value of `tag`, or `fallback` without one.
float TargetHeight(const ExTag* x, float fallback) {
  const Tag* t = x ? x->target.Get() : nullptr;
  const FltBox2* b = t ? CellCast<FltBox2>(t->value.object) : nullptr;
  return b ? b->maxY - b->minY : fallback;
}

// The thumb along a strip of `len` pixels: its start u and length t for position p, view v
// and range r (r at least kMinRange). The thumb is never shorter than one unit (or the strip),
// so that it can be grabbed however long the range; its start then moves over what is left.
void ThumbSpan(float p, float v, float r, float len, float& u, float& t) {
  // Example with a unit of 20: position 50, view 100, range 400 and a strip of 200 give w 100, m
  // 300, t 50 and u = 50 / 300 * 150 = 25. A view as long as the range gives m 0, so the thumb
  // fills the strip from its start.
  const float w = r < v ? r : v;
  const float m = r - w;
  float minLen = ui_options.ObjDefer()->unit;
  if (minLen > len) minLen = len;
  t = w * len / r;
  if (t < minLen) t = minLen;
  const float s = Clamp(p, 0, m);
  u = m > 0 ? s / m * (len - t) : 0.0f;
}

u32 ScrollColour() { return ui_options.ObjDefer()->scrollColour; }
u32 HoverColour() { return UiUtils::ClrAdd(ui_options.ObjDefer()->scrollColour, ui_options.ObjDefer()->hoverTextAdd); }
u32 DragColour() { return ui_options.ObjDefer()->dragColour; }

}  // namespace

Cell* UiScroll::Create() { return new UiScroll(); }

const s_TagDecl UiScroll::kTags[] = {
    DeclareTag<FltBox2>(L"ActiveBox"),
    DeclareTag<BoolCell>(L"Vertical", &IniTagValue<BoolCell, false>),
    DeclareExTag(L"PosY"),
    DeclareExTag(L"Range"),
    DeclareExTag(L"View"),
};

UiScroll::UiScroll() {
  // The tags come first because Alloc writes "Vertical" through its tag's value.
  AllocTags();
  Alloc(true);
}

UiScroll::UiScroll(bool vertical) : UiBox(ec_LayHV(-1), e_UiBoxSize(e_UiBoxSize::Gap)) {
  AllocTags();
  Alloc(vertical);
}

UiScroll::~UiScroll() = default;

void UiScroll::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiScroll::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

void UiScroll::Alloc(bool vertical) {
  fader.SetCurrent(ScrollColour());
  thumbMesh.Reset(MeshGx::MakeNew());
  state = kHidden;
  grabOffset = 0;
  Vertical() = vertical ? 1 : 0;
}

ExTag* UiScroll::ExTagAt(s32 index) const {
  if (index < 0 || index >= tags.count) return nullptr;
  BTag* t = tags.items[index];
  return t && t->IsExTag() ? static_cast<ExTag*>(t) : nullptr;
}

// ---- targets ----

void UiScroll::Point(s32 index, Tag& tag) {
  ExTag* x = ExTagAt(index);
  if (!x) return;
  if (x->target.Get()) x->ReleaseTag();
  x->SetTag(tag);
}

void UiScroll::SetPosY(Tag& tag) { Point(kTagPosY, tag); }
void UiScroll::SetView(Tag& tag) { Point(kTagView, tag); }
void UiScroll::SetRange(Tag& tag) { Point(kTagRange, tag); }

float UiScroll::ReadPos() const {
  const ExTag* x = ExTagAt(kTagPosY);
  const Tag* t = x ? x->target.Get() : nullptr;
  const FloatCell* pos = t ? CellCast<FloatCell>(t->value.object) : nullptr;
  return pos ? pos->value : 0;
}

float UiScroll::ReadView() const { return TargetHeight(ExTagAt(kTagView), 1); }

float UiScroll::ReadRange() const { return TargetHeight(ExTagAt(kTagRange), 1); }

void UiScroll::WritePos(float pos) {
  ExTag* x = ExTagAt(kTagPosY);
  Tag* t = x ? x->target.Get() : nullptr;
  if (FloatCell* cell = t ? CellCast<FloatCell>(t->value.object) : nullptr) {
    t->Dirty();
    cell->value = pos;
  }
  DirtyBox();
}

void UiScroll::Show(bool show) {
  if (!show) {
    fader.SetCurrent(ScrollColour());
    state = kHidden;
  } else if (state == kHidden) {
    // Only a hidden bar changes state here; one already under the pointer or held stays as it is.
    state = kOnBar;
  }
  DirtyBox();
}

// ---- geometry ----

float UiScroll::StripLength() const {
  const FltBox2& b = Box();
  return Vertical() ? b.maxY - b.minY : b.maxX - b.minX;
}

void UiScroll::SetBox(const FltBox2& box) {
  UiBox::SetBox(box);
  PlaceActiveBox(box);
}

void UiScroll::ShiftBox(float dx, float dy, const FltBox2& window) {
  UiBox::ShiftBox(dx, dy, window);
  // Box() is read after the base call, so the strip follows the box as moved.
  PlaceActiveBox(Box());
}

void UiScroll::PlaceActiveBox(const FltBox2& box) {
  FltBox2& a = ActiveBox();
  a.minX = box.maxX - ui_options.ObjDefer()->scrollStripWidth;
  a.minY = box.minY;
  a.maxX = box.maxX;
  a.maxY = box.maxY;
  a.valid = true;
}

FltBox2 UiScroll::ThumbRect() const {
  const float p = ReadPos(), v = ReadView();
  float r = ReadRange();
  // Written as a negation so that a NaN range is replaced too.
  if (!(r >= kMinRange)) r = kMinRange;
  const float len = StripLength();
  float u = 0, t = 0;
  ThumbSpan(p, v, r, len, u, t);
  const FltBox2& b = Box();
  const FltBox2& a = ActiveBox();
  FltBox2 out;
  if (Vertical()) {
    // The thumb takes the middle 40 percent of the strip's width: a strip from 90 to 100 gives 93
    // to 97.
    out.minX = 0.7f * a.minX + 0.3f * a.maxX;
    out.maxX = 0.3f * a.minX + 0.7f * a.maxX;
    // Position 0 is at the top, where y is largest, so the offset is subtracted from maxY.
    out.maxY = b.maxY - u;
    out.minY = b.maxY - u - t;
  } else {
    out.minX = b.minX + u;
    out.maxX = b.minX + u + t;
    out.minY = 0.7f * a.minY + 0.3f * a.maxY;
    out.maxY = 0.3f * a.minY + 0.7f * a.maxY;
  }
  out.valid = true;
  return out;
}

// ---- refresh and drawing ----

void UiScroll::Refresh() {
  if (!dirty) return;
  UiRoot* r = RootDefer();
  Tag* boxTag = BoxTag();
  // The fade moves on before the colour is read, and the box tag is dirtied so that the mesh is
  // rebuilt with the new colour in this same pass. The timer link is dropped once the fade has
  // ended.
  if (!fader.IsIdle()) {
    fader.time += r ? r->timer.frameTime : 0.0f;
    if (fader.IsIdle()) LinkTimer(false);
    boxTag->Dirty();
  }
  const u32 colour = fader.GetColor();
  // The top byte is the alpha; a fully transparent bar counts as hidden.
  if ((colour >> 24) == 0) state = kHidden;
  if (boxTag->IsDirty() && r && thumbMesh) {
    const FltBox2 t = ThumbRect();
    UiUtils::SetFlatRect(*thumbMesh, t, colour, r->whiteMaterial.object);
  }
  UiBox::Refresh();
}

void UiScroll::Draw() {
  UiRoot* r = RootDefer();
  if (r && r->drawer && thumbMesh && (fader.GetColor() >> 24) != 0) r->drawer->AddToList(thumbMesh.object, 1);
  UiBox::Draw();
}

// ---- input ----

bool UiScroll::EnterState(s32 next, u32 colour, bool fade) {
  // The colour is applied even when the state stays the same; the result reports only a change of
  // state.
  if (fade)
    fader.SetLinear(colour);
  else
    fader.SetCurrent(colour);
  if (next == state) return false;
  state = next;
  return true;
}

void UiScroll::SetPosFromMouse(const Vec2<float>& p, bool dragging) {
  const float pos = ReadPos(), v = ReadView();
  float r = ReadRange();
  if (!(r >= kMinRange)) r = kMinRange;
  const float w = r < v ? r : v;
  const float m = r - w;
  const FltBox2& b = Box();
  const bool vertical = Vertical() != 0;
  const float d = vertical ? b.maxY - p.y : p.x - b.minX;
  const float len = StripLength();
  float u = 0, t = 0;
  ThumbSpan(pos, v, r, len, u, t);
  // The offset is the thumb's start minus the pointer's distance along the bar. With u 25 and t
  // 50, a press at 40 stores -15, so the thumb stays put; a press at 120 misses it and stores -25,
  // which centres the thumb on the pointer.
  if (!dragging) grabOffset = (u <= d && d <= u + t) ? u - d : -t / 2;
  // The thumb's start travels over the strip less its length.
  const float travel = len - t;
  // Inverts ThumbSpan: with m 300, travel 150 and offset -15, a drag to 55 gives 300 * 40 / 150 =
  // 80. Without travel the thumb fills the strip, so the pointer is scaled over the full length
  // instead, still limited to m.
  if (travel > 0)
    WritePos(Clamp(m * (d + grabOffset) / travel, 0, m));
  else
    WritePos(len > 0 ? Clamp(r * (d + grabOffset) / len, 0, m) : 0.0f);
}

bool UiScroll::ProcessWndEvent(const WndEvent& e) {
  if (!Box().valid) return false;
  // Relies on the order of the event types; those outside this span are reported as handled
  // without effect.
  if (e.type < e_WndEventType::LeftDown || e.type > e_WndEventType::LeftDrag) return true;
  const Vec2<float> p(e.x, e.y);
  const bool onStrip = InBox(ActiveBox(), p);
  bool changed = false;
  switch (e.type) {
    case e_WndEventType::LeftDown:
      if (!onStrip) break;
      SetPosFromMouse(p, false);
      changed = EnterState(kHeld, DragColour(), false);
      break;
    case e_WndEventType::LeftUp:
      if (state != kHeld) break;
      // The release picks the next state by where the pointer is now, since a drag may have left
      // the strip.
      changed = onStrip ? EnterState(kOnStrip, HoverColour(), true) : EnterState(kOnBar, ScrollColour(), true);
      break;
    case e_WndEventType::Move:
      if (!InBox(Box(), p)) {
        if (state != kOutside) changed = EnterState(kOutside, ScrollColour(), true);
      } else if (!onStrip) {
        if (state != kOnBar) changed = EnterState(kOnBar, ScrollColour(), true);
      } else if (state != kOnStrip) {
        changed = EnterState(kOnStrip, HoverColour(), true);
      }
      break;
    case e_WndEventType::LeftDrag:
      if (state != kHeld) break;
      // No strip test here: once held, the thumb follows the pointer anywhere.
      SetPosFromMouse(p, true);
      fader.SetCurrent(DragColour());
      break;
    default: break;
  }
  // A new state needs a redraw, and frames too, because Refresh advances a fade only when it runs.
  if (changed) {
    DirtyBox();
    LinkTimer(true);
  }
  // Takes the bar off the timer again when no fade is running, including right after the link
  // above.
  if (fader.IsIdle()) LinkTimer(false);
  return true;
}
