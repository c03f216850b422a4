/*
 * Two paths run through here. A window event enters at a box, is tried there as a drag start or a
 * drop, and otherwise goes to the children in list order. A cell sent to a box is switched on its
 * short key and changes the box's tags or children. The paths meet at a drop, where the cell read
 * from the gate is given to the box's own Processing.
 */
#include "k_Shared_Class/system/WndGx/Ui/UiBoxInput.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCellActions.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiMasterCell.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"

namespace {

constexpr u64 kSplitterKey = CellClassKey("UiSplitter");

}  // namespace

namespace UiBoxInput {

DragDropGate* FindDragDropGate() { return GCell::FindGate<DragDropGate>(DragDropGate::s_key); }

bool ProcessWndEvent(UiBox& box, const WndEvent& e) {
  if (!box.Box().valid) return false;
  const Vec2<float> p(e.x, e.y);
  if (e.type == e_WndEventType::LeftDragStart && box.IsDragPossible(e)) {
    if (UiRoot* r = box.RootDefer()) r->SetCursorText(box.BoxTitle());
    if (DragDropGate* gate = FindDragDropGate()) gate->WriteCell(box);
    return true;
  }
  // The drop counts as consumed even when there is no gate or nothing can be read from it. The
  // processed cell may delete the box, so nothing touches the box afterwards.
  if (e.type == e_WndEventType::LeftDrop && box.IsDropPossible(e)) {
    SMaster<Cell> dropped;
    DragDropGate* gate = FindDragDropGate();
    if (gate && gate->ReadCell(dropped, Cell::kShortKey) && dropped.Get()) box.Processing(*dropped.Get());
    return true;
  }
  // A drag over the bare area of the box, outside its valid children, ends here without visiting
  // them.
  if (e.type == e_WndEventType::LeftDrag && box.IsPntInside(p)) return false;
  // A collapsed box hides its children: they keep their places but take no input.
  if (box.CalculateVisibility().value == ec_UiBoxVisibility::kCollapsed) return false;
  // A child's scripts may delete boxes of this tree, this one included: walk the current list,
  // stay at an index whose child went away (its successor now stands there) and stop once this
  // box is gone.
  SSlave<Cell> alive(static_cast<Cell*>(&box));
  s32 i = 0;
  while (i < box.children.count) {
    HCell* c = box.children.items[i];
    // Taken before the call, because afterwards `c` may point to a deleted cell.
    SSlave<Cell> current(static_cast<Cell*>(c));
    // The child's result is dropped: a child that consumes the event neither stops its later
    // siblings nor makes this box return true.
    if (UiBox* child = UiBox::AsBox(c)) child->ProcessWndEvent(e);
    if (!alive.Get()) break;
    // The test of `c` tells a null entry from a deleted child. Both leave `current` empty, and
    // staying at a null entry would loop forever.
    if (!current.Get() && c) continue;
    ++i;
  }
  return false;
}

SSlave<Cell> Processing(UiBox& box, const Cell& action) {
  switch (action.ShortKey()) {
    case UiBox_SplitTo2_Msg::kShortKey: SplitTo(box, 2); break;
    case UiBox_SplitTo3_Msg::kShortKey: SplitTo(box, 3); break;
    case HCell_AddChild_Act::kShortKey: {
      const HCell& act = static_cast<const HCell&>(action);
      if (act.children.count > 0 && UiBox::AsBox(act.children.items[0])) {
        // The qualified call skips the box's override, which would lead straight back here.
        box.HCell::Processing(action);
        box.RefreshLayout();
        box.Dirty();
      }
      break;
    }
    case UiBox_Title::kShortKey: break;
    case UiBox_Set_ChildLayout_Vertical_Msg::kShortKey:
      box.ChildLayoutType() = 1;
      box.RefreshLayout();
      box.DirtyBox();
      break;
    case UiBox_Set_ChildLayout_Horizontal_Msg::kShortKey:
      box.ChildLayoutType() = 0;
      box.RefreshLayout();
      box.DirtyBox();
      break;
    case UiBox_Visibility::kShortKey:
      box.Visible() = static_cast<const UiBox_Visibility&>(action).visibility.value;
      box.DirtyBox();
      break;
    case UiBox_DeleteAllChildren_Msg::kShortKey:
      box.DirtyBox();
      // Each pass must shorten the list or the loop would not end, hence the direct removal when
      // disconnecting left the count unchanged.
      while (box.children.count > 0) {
        const s32 before = box.children.count;
        if (HCell* first = box.children.items[0]) first->DisconnectFromParent();
        if (box.children.count == before) box.children.DeleteFast(0);  // not linked back to the box
      }
      break;
    case UiBox_Delete_Msg::kShortKey:
      // Done first, while the box still exists and is linked to the boxes above it.
      box.DirtyBox();
      box.DisconnectFromParent();  // `box` is gone
      break;
    case UiBox_Process_TimeDelta_Act::kShortKey: box.Dirty(); break;
    case UiBox_Generate_CellsList_Msg::kShortKey: UiMasterCell::GenerateCellList(box); break;
    // Ends here on purpose of the switch: the default branch would pass it to HCell.
    case HCell_Replace_Act::kShortKey: break;
    default: return box.HCell::Processing(action);
  }
  return SSlave<Cell>();
}

void SplitTo(UiBox& box, int n) {
  if (n <= 0) return;
  // An empty box with n = 3 gets part, splitter, part, splitter, part. A box that already has one
  // child starts with a splitter instead.
  for (int i = 0; i < n; ++i) {
    if (box.children.count > 0)
      if (Cell* splitter = Cell::CreateFromKey(kSplitterKey, UiBox::kShortKey))
        box.Adopt(static_cast<UiBox*>(splitter));
    box.Adopt(new UiBox(ec_LayHV(box.ChildLayoutType() == 0 ? 1 : 0), e_UiBoxSize(e_UiBoxSize::Flexible)));
  }
  if (box.Box().valid)
    box.RefreshLayout();
  else
    box.Dirty();
}

}  // namespace UiBoxInput
