// UiBoxInput: what every box does with window events and with the cells sent to it.
//
//   ProcessWndEvent  the box's event dispatch: a drag of a titled plain box into the
//                    drag-and-drop gate, a drop read back from it, then every child
//   Processing       the box's messages and actions (UiBoxMessages.h), the rest to HCell
//   SplitTo          n new parts, splitters between them
//   FindDragDropGate the application's drag-and-drop gate, from the table of gated cells
//
// There is no hit test on the way down: every event reaches every box whose "Box" is valid,
// and each control decides whether the pointer concerns it. Main thread only.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/WndGx/WndEvent.h"

class Cell;
class UiBox;

namespace UiBoxInput {

// The gate of the gated cell registered under DragDropGate::s_key; null without one.
DragDropGate* FindDragDropGate();

// True when the box consumed the event as a drag start or a drop; the event then reaches
// none of its children. An invalid box passes nothing on, a collapsed one nothing to its
// children.
bool ProcessWndEvent(UiBox& box, const WndEvent& e);

// Always an empty result. After UiBox_Delete_Msg the box no longer exists.
SSlave<Cell> Processing(UiBox& box, const Cell& action);

// n times: a splitter when the box has children, then a flexible box laid out across the
// box's own direction; then a new layout (or Dirty without a valid box). Nothing for n <= 0.
void SplitTo(UiBox& box, int n);

}  // namespace UiBoxInput
