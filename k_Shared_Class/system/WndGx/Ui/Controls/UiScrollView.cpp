#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"

#include <cmath>

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScroll.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"

namespace {

bool Inside(const FltBox2& b, const WndEvent& e) {
  return b.minX <= e.x && e.x <= b.maxX && b.minY <= e.y && e.y <= b.maxY;
}

// The kinds that start something under the pointer.
bool StartsAction(s32 type) {
  switch (type) {
    case e_WndEventType::LeftDown:
    case e_WndEventType::RightDown:
    case e_WndEventType::MiddleDown:
    case e_WndEventType::LeftDragStart:
    case e_WndEventType::RightDragStart:
    case e_WndEventType::LeftDrop:
    case e_WndEventType::RightDrop:
    case e_WndEventType::DoubleClick: return true;
    default: return false;
  }
}

// A script of one item, `cell`, in tag `index` of `button`, linked to `view`.
void Wire(UiButton& button, s32 index, const Cell& cell, UiScrollView& view) {
  button.Script(index).AddItem(cell);
  Synapser& s = button.TagP(index)->SynapserM();
  s.DropDeadLinks();
  s.Link(view);
}

}  // namespace

Cell* UiScrollView::Create() { return new UiScrollView(); }
Cell* UiScrollView_ScrollUp_Msg::Create() { return new UiScrollView_ScrollUp_Msg(); }
Cell* UiScrollView_ScrollDown_Msg::Create() { return new UiScrollView_ScrollDown_Msg(); }
Cell* UiScrollView_Button_Vis_Act::Create() { return new UiScrollView_Button_Vis_Act(); }

const s_TagDecl UiScrollView::kTags[] = {
    DeclareTag<FloatCell>(L"ViewOffsetY"),
};

UiScrollView::UiScrollView() { Alloc(); }

UiScrollView::UiScrollView(e_UiBoxSize size) : UiBox(ec_LayHV(-1), size) { Alloc(); }

UiScrollView::~UiScrollView() = default;

void UiScrollView::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiScrollView::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

void UiScrollView::Alloc() {
  AllocTags();
  ViewOffsetY() = 0;
  FltParamCell& l = Layout();
  if (l.mode == e_ParamCellMode::Ratio && l.allowed.count > 0 && l.allowed.data[0] < Unit())
    l.allowed.data[0] = Unit();
}

UiBox* UiScrollView::Content() const { return children.count == 1 ? AsBox(children.items[0]) : nullptr; }

void UiScrollView::ProcessScrollPos(int steps) {
  ProcessSetPos(ViewOffsetY() + static_cast<float>(steps) * (Unit() + GapSize()));
}

void UiScrollView::ProcessSetPos(float offset) {
  UiBox* content = Content();
  if (!content) return;
  const FltBox2& b = Box();
  if (b.valid) {
    float hi = content->minSize.y - (b.maxY - b.minY);
    if (!(hi > 0)) hi = 0;
    if (!(offset > 0)) offset = 0;  // NaN too
    followsEnd = offset > 0 && offset >= hi;
    endDecided = true;
    if (offset > hi) offset = hi;
  }
  if (offset == ViewOffsetY()) return;  // nothing moves: nothing to lay out or draw
  TagP(kTagViewOffsetY)->Dirty();
  ViewOffsetY() = offset;
  DirtyBox();
}

bool UiScrollView::IsButtonVisible() const {
  const UiBox* content = Content();
  const FltBox2& b = Box();
  if (!content || !b.valid) return true;
  return content->minSize.y > b.maxY - b.minY;
}

SSlave<Cell> UiScrollView::Processing(const Cell& action) {
  if (action.ShortKey() == UiScrollView_ScrollDown_Msg::kShortKey) {
    ProcessScrollPos(1);
    return SSlave<Cell>();
  }
  if (action.ShortKey() == UiScrollView_ScrollUp_Msg::kShortKey) {
    ProcessScrollPos(-1);
    return SSlave<Cell>();
  }
  return UiBox::Processing(action);
}

void UiScrollView::RefreshMinSize() {
  minSize = Vec2<float>(Unit(), Unit());
  // The view's minimum is the same whatever the content: a box above that sizes itself need
  // not walk the content, which is measured when the view itself is sized for its layout.
  const UiBox* sizing = SizingBox();
  if (sizing && sizing != this) return;
  for (HCell* c : children)
    if (UiBox* child = AsBox(c)) child->RefreshMinSize();
}

void UiScrollView::RefreshLayout() {
  UiBox* content = Content();
  if (!content) return;
  const FltBox2& b = Box();
  const float h = b.maxY - b.minY;
  const float c = content->minSize.y > h ? content->minSize.y : h;
  float& offset = ViewOffsetY();
  // An offset written since the last layout (by the bar, or before the box was valid) that
  // reaches the end asks for the end, one before it lets go; ProcessSetPos decides itself.
  if (TagP(kTagViewOffsetY)->IsDirty() && !endDecided) followsEnd = offset > 0 && offset >= c - h;
  endDecided = false;
  // Showing the end: the end, however the content or the view changed size since.
  if (followsEnd) offset = c - h;
  if (offset > c - h) offset = c - h;
  if (!(offset > 0)) offset = 0;
  FltBox2 placed;
  placed.minX = b.minX;
  placed.maxX = b.maxX;
  placed.maxY = b.maxY + offset;
  placed.minY = b.maxY - c + offset;
  placed.valid = true;
  // An unchanged place leaves the content clean: a long content is not laid out again.
  const FltBox2& now = content->Box();
  if (now.valid && now.minX == placed.minX && now.maxX == placed.maxX && now.minY == placed.minY &&
      now.maxY == placed.maxY)
    return;
  content->SetBox(placed);
}

void UiScrollView::Draw() {
  UiRoot* r = RootDefer();
  DrawGx* drawer = r ? r->drawer.object : nullptr;
  if (drawer) drawer->PushIntScissor(Box());
  UiBox::Draw();
  if (drawer) drawer->PopScissor();
}

bool UiScrollView::ProcessWndEvent(const WndEvent& e) {
  const FltBox2& b = Box();
  if (e.type == e_WndEventType::Scroll) {
    if (!b.valid || !Inside(b, e)) return false;
    // Truncated toward zero; far out values stay within int.
    float steps = -e.scrollY;
    if (!(steps == steps)) steps = 0;
    if (steps > 1e6f) steps = 1e6f;
    if (steps < -1e6f) steps = -1e6f;
    ProcessScrollPos(static_cast<int>(steps));
    return true;
  }
  if (StartsAction(e.type) && (!b.valid || !Inside(b, e))) return false;
  return UiBox::ProcessWndEvent(e);
}

UiScrollView* UiScrollView::CreateWithControls(e_UiBoxSize size, UiBox* parent, UiBox* content) {
  if (!parent) return nullptr;
  UiBox* outer = parent->Adopt(new UiBox(ec_LayHV(0), size));
  if (!outer) return nullptr;
  // Every part must be taken; a refused part is deleted, and then the whole composite.
  const fc_UiButtMode mode(fc_UiButtMode::kHoverRepeat | fc_UiButtMode::kFlat);
  UiBox* inner = outer->Adopt(new UiBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible)));
  UiButton* up = inner ? inner->Adopt(new UiButton(L"[ up ]", e_UiBoxSize(e_UiBoxSize::Line), mode, ec_LRC(2), ec_DUC(2))) : nullptr;
  UiScrollView* view = up ? inner->Adopt(new UiScrollView(e_UiBoxSize(e_UiBoxSize::Flexible))) : nullptr;
  UiButton* down = view ? inner->Adopt(new UiButton(L"[ down ]", e_UiBoxSize(e_UiBoxSize::Line), mode, ec_LRC(2), ec_DUC(2))) : nullptr;
  UiScroll* bar = down ? outer->Adopt(new UiScroll(true)) : nullptr;
  if (!bar) {
    outer->DisconnectFromParent();  // deletes the composite; `content` stays the caller's
    return nullptr;
  }
  if (content) view->ConnectAdd(content);
  bar->SetPosY(*view->TagP(kTagViewOffsetY));
  bar->SetView(*view->BoxTag());
  if (content && content->ParentHCell() == view) bar->SetRange(*content->BoxTag());

  UiScrollView_Button_Vis_Act hidden;
  hidden.value = 0;
  Wire(*up, UiButton::kTagButtonDown, UiScrollView_ScrollUp_Msg(), *view);
  Wire(*up, UiButton::kTagIsVisible, hidden, *view);
  Wire(*down, UiButton::kTagButtonDown, UiScrollView_ScrollDown_Msg(), *view);
  Wire(*down, UiButton::kTagIsVisible, hidden, *view);
  return view;
}

// ---- question cell ----

SSlave<Cell> UiScrollView_Button_Vis_Act::Processing(const Cell& c) {
  if (const UiScrollView* view = CellCast<UiScrollView>(c))
    value = view->IsButtonVisible() ? 1 : 0;
  else
    BoolCell::Processing(c);
  return SSlave<Cell>();
}

bool UiScrollView_Button_Vis_Act::IsProcess(u64 key) const { return key == UiScrollView::kShortKey; }
