// PanelControls: the controls the wizard panels are made of, each added as the last child of
// a box that then owns it.
//
//   PanelSpacer  a plain box that only takes room
//   PanelText    a text (not wrapped), alignments 0 left / 2 centre, text type 0
//   PanelLines   the same, wrapped to the width of a column of texts: it grows by the lines it
//                needs, so that a long report line, error or warning can be read whole
//   PanelButton  a button with mode flags 0 and a centred title
//   PanelRow     the bottom row of a panel: left to right, one line high
//   PanelBusyMessage  a message between two flexible spacers, lifted half a line by an empty
//                line below it
//
// Each returns the control, or null when `parent` is null or refuses it (the control is then
// deleted).
#pragma once

#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiText.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

// Text types of the panels: 0 the theme's normal text colour, 1 its first highlight (red).
constexpr s32 kPanelTextNormal = 0;
constexpr s32 kPanelTextHighlight = 1;
// Text alignments used by the panels.
constexpr s32 kPanelAlignLeft = 0;
constexpr s32 kPanelAlignCentre = 2;

UiBox* PanelSpacer(UiBox* parent, s32 childLayout, e_UiBoxSize size);
UiText* PanelText(UiBox* parent, const wchar_t* text, e_UiBoxSize size, s32 alignX, bool isTitle,
                  s32 type = kPanelTextNormal);
UiText* PanelLines(UiBox* parent, const wchar_t* text, e_UiBoxSize size, s32 alignX, bool isTitle,
                   s32 type = kPanelTextNormal);
UiButton* PanelButton(UiBox* parent, const wchar_t* title, e_UiBoxSize size);
UiBox* PanelRow(UiBox* parent);
void PanelBusyMessage(UiBox* content, const wchar_t* message, bool isTitle, s32 emptyAlignX);

// `child` as the last child of `parent`; null (and `child` deleted) when that fails.
template <class B>
B* PanelAdd(UiBox* parent, B* child) {
  if (!parent) {
    delete child;
    return nullptr;
  }
  return parent->Adopt(child);
}
