/*
 * Turns pointer events into a small drag state machine and draws the divider as one line whose
 * colour depends on the state. ProcessWndEvent passes changes to SetState, which picks the colour,
 * joins the timer for a fade and dirties the box; Refresh then advances the fade and rebuilds the
 * line that Draw queues.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSplitter.h"

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/Ui/UiUtils.h"

Cell* UiSplitter::Create() { return new UiSplitter(); }

UiSplitter::UiSplitter() : UiBox(ec_LayHV(-1), e_UiBoxSize(e_UiBoxSize::Gap)) { Alloc(); }

UiSplitter::~UiSplitter() = default;

u32 UiSplitter::IdleColour() {
  const UiOptions& o = *ui_options.ObjDefer();
  return UiUtils::ClrAdd(o.panelColour, o.panelColour);
}

u32 UiSplitter::HighlightColour() {
  const UiOptions& o = *ui_options.ObjDefer();
  return UiUtils::ClrAdd(o.scrollColour, o.hoverTextAdd);
}

void UiSplitter::Alloc() {
  state = kIdle;
  lineMesh.Reset(MeshGx::MakeNew());
  fader.SetCurrent(IdleColour());
}

bool UiSplitter::IsHorz() const {
  const UiBox* p = AsBox(parent.Get());
  return p && p->ChildLayoutType() == 1;
}

float UiSplitter::CalcualteDragRelPos() const {
  const UiBox* p = AsBox(parent.Get());
  if (!p) return 0;
  const FltBox2& pb = p->Box();
  // Y grows upwards, so the distance from the top is subtracted the other way round: a parent top
  // at 500 and dragPos 380 give 120.
  return IsHorz() ? pb.maxY - dragPos : dragPos - pb.minX;
}

bool UiSplitter::IsSplitterDragged() const {
  if (state != kDragged) return false;
  CalcualteDragRelPos();
  return true;
}

void UiSplitter::RefreshMinSize() {
  if (!dirty) return;
  minSize = Vec2<float>(GapSize(), GapSize());
}

void UiSplitter::Refresh() {
  if (!dirty) return;
  UiRoot* r = RootDefer();
  // The timer only marks the splitter dirty: a running fade redraws without a new layout.
  const bool fading = !fader.IsIdle();
  // `fading` was read before the time advances, so the frame that finishes the fade still redraws
  // the line in its last colour.
  if (fading && r) {
    fader.time += r->timer.frameTime;
    if (fader.IsIdle()) LinkTimer(false);
  }
  if ((fading || BoxTag()->IsDirty()) && r && lineMesh) {
    const FltBox2& b = Box();
    const u32 c = fader.GetColor();
    lineVertices.ReAlloc(0);
    if (IsHorz()) {
      const float y = (b.minY + b.maxY) * 0.5f;
      lineVertices.Add(s_GxVert_PosCol{b.minX, y, 0.5f, c}, 2);
      lineVertices.Add(s_GxVert_PosCol{b.maxX, y, 0.5f, c}, 2);
    } else {
      const float x = (b.minX + b.maxX) * 0.5f;
      lineVertices.Add(s_GxVert_PosCol{x, b.minY, 0.5f, c}, 2);
      lineVertices.Add(s_GxVert_PosCol{x, b.maxY, 0.5f, c}, 2);
    }
    lineMesh->SetEdges(lineVertices.data, lineVertices.count);
    lineMesh->material = r->whiteMaterial.object;
  }
  UiBox::Refresh();
}

void UiSplitter::Draw() {
  UiRoot* r = RootDefer();
  if (r && r->drawer && lineMesh) r->drawer->AddToList(lineMesh.object, 1);
  UiBox::Draw();
}

void UiSplitter::SetState(s32 next) {
  // Repeated moves in the same state stop here and don't restart a running fade.
  if (next == state) return;
  state = next;
  const UiOptions& o = *ui_options.ObjDefer();
  if (state == kDragged) {
    fader.SetCurrent(o.dragColour);
  } else if (state == kHovered) {
    fader.SetStepLinear(HighlightColour());
  } else {
    fader.SetLinear(IdleColour());
  }
  if (!fader.IsIdle()) LinkTimer(true);
  DirtyBox();
}

bool UiSplitter::ProcessWndEvent(const WndEvent& e) {
  const FltBox2& b = Box();
  const bool inside = b.valid && b.minX <= e.x && e.x <= b.maxX && b.minY <= e.y && e.y <= b.maxY;
  const bool horz = IsHorz();
  const float along = horz ? e.y : e.x;
  switch (e.type) {
    case e_WndEventType::LeftDown:
    case e_WndEventType::DoubleClick:
      if (!inside) return false;
      // Keeps the grabbed point under the pointer: a press at y 203 on a top edge of 205 stores
      // -2, and a drag to 180 then gives dragPos 182.
      grabOffset = horz ? e.y - b.maxY : e.x - b.minX;
      dragPos = horz ? b.maxY : b.minX;
      SetState(kDragged);
      // SetState returns early if the splitter is already dragged, yet dragPos was reset, so the
      // box is dirtied here too.
      DirtyBox();
      return false;
    case e_WndEventType::LeftUp:
      if (state != kDragged) return false;
      SetState(inside ? kHovered : kIdle);
      return inside;
    case e_WndEventType::Leave:
      SetState(kIdle);
      return false;
    case e_WndEventType::Move:
      if (!inside) {
        SetState(kIdle);
        return false;
      }
      // Only idle becomes hovered; a move inside the box leaves a drag running.
      if (state == kIdle) SetState(kHovered);
      return true;
    case e_WndEventType::LeftDrag:
      // There is no inside test, because the pointer soon leaves so thin a box; the state alone
      // tells that the press began here.
      if (state != kDragged) return false;
      dragPos = along - grabOffset;
      DirtyBox();
      return false;
    default: return false;
  }
}
