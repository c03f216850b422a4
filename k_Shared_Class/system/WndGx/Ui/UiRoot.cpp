/*
 * Runs a window's control tree: it builds the shared drawing resources, lays the tree out in
 * Refresh and puts it on the screen in Draw. The window calls Refresh before Draw, because layout
 * settles the boxes and minSize that the frame and the window's minimum size rest on.
 */
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"

#include "k_Shared_Class/system/WndGx/Draw/Fonts/BuiltinFonts.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"

Cell* UiRoot::Create() { return new UiRoot(); }

UiRoot::UiRoot() { Alloc(); }

UiRoot::~UiRoot() = default;

void UiRoot::Alloc() {
  u32 white[kWhiteSide * kWhiteSide];
  for (u32& w : white) w = 0xFFFFFFFF;
  whiteTexture.Reset(TextureGx::MakeNew());
  whiteTexture->Create32bitARGB(kWhiteSide, kWhiteSide, white);
  whiteMaterial.Reset(MaterialGx::MakeNew());
  // The material refers to the texture, so the texture is made and filled first.
  whiteMaterial->texture = whiteTexture.object;
  textFont.Reset(FontGx::MakeNew());
  textFont->InitFromMemory(FontGxArial10Data, FontGxArial10Size);
  titleFont.Reset(FontGx::MakeNew());
  titleFont->InitFromMemory(FontGxArial12bData, FontGxArial12bSize);
  viewport.Reset(ViewportGx::MakeNew());
  drawer.Reset(DrawGx::MakeNew());
  drawer2.Reset(DrawGx::MakeNew());
}

void UiRoot::Refresh() {
  if (!dirty) return;
  // Read before the passes, since these may clear the mark that tells of a new box.
  const bool boxDirty = BoxTag()->IsDirty();
  // One pass can leave the tree dirty again, so passes repeat until it is clean or three have run;
  // what is still dirty then waits for the next frame.
  for (int pass = 0; pass < kMaxRefreshPasses && dirty; ++pass) UiBox::Refresh();
  MeasureChildren();
  if (boxDirty && viewport) {
    const FltBox2& b = Box();
    viewport->x0 = 0;
    viewport->y0 = 0;
    viewport->x1 = static_cast<s32>(b.maxX - b.minX);
    viewport->y1 = static_cast<s32>(b.maxY - b.minY);
  }
}

void UiRoot::MeasureChildren() {
  // The children measured themselves in their refresh; they are only added up here.
  Vec2<float> m(0, 0);
  const s32 layout = ChildLayoutType();
  if (layout == 0 || layout == 1)
    for (const HCell* c : children)
      if (const UiBox* child = AsBox(c)) AddChildMinimum(m, *child, layout);
  minSize = m;
}

void UiRoot::Draw() {
  if (!drawer || !viewport) return;
  drawer->EnableDepthTest(false);
  drawer->SetTarget(SSlave<RenderTargetGx>());
  DrawChildren();
  // The clear comes before DrawToScreen, which draws what the children put into the list;
  // ResetList then empties the list, or the next frame would draw these meshes again.
  drawer->ClearTarget(true, true, false);
  drawer->DrawToScreen(*viewport, nullptr);
  drawer->ResetList();
}

void UiRoot::DropHiddenTimerLinks() {
  timer.DropDeadLinks();
  for (s32 i = 0; i < timer.links.count;) {
    SSlave<Cell>* link = timer.links.items[i];
    // A linked cell that is no box gives null here and keeps its link.
    const UiBox* box = link ? AsBox(link->Get()) : nullptr;
    if (box && !box->IsShown())
      timer.links.DeleteFast(i);  // the last link now stands at i
    else
      ++i;
  }
}

bool UiRoot::ProcessWndEvent(const WndEvent& e) {
  // The reset precedes the dispatch, so a control that sets a cursor while handling the drop has
  // the last word.
  if (e.type == e_WndEventType::LeftDrop) SetCursorArrow();
  return UiBox::ProcessWndEvent(e);
}

namespace {

// The window above the root, or null.
WndGx* ParentWindow(const UiRoot& root) {
  Cell* p = root.parent.Get();
  return CellCast<WndGx>(p);
}

}  // namespace

void UiRoot::SetCursorArrow() {
  if (WndGx* w = ParentWindow(*this)) w->SetCursorArrow();
}

void UiRoot::SetCursorSizingHorizontal() {
  if (WndGx* w = ParentWindow(*this)) w->SetCursorSizingHorizontal();
}

void UiRoot::SetCursorSizingVertical() {
  if (WndGx* w = ParentWindow(*this)) w->SetCursorSizingVertical();
}

void UiRoot::SetCursorText(const DynamicString<wchar_t>& text) {
  WndGx* w = ParentWindow(*this);
  if (w && textFont) w->SetCursorText(text, *textFont);
}
