/*
 * Each function makes its control and passes it to PanelAdd, which gives it to the parent or
 * deletes it. Callers can therefore build on a null parent without a test of their own, but must
 * test a returned control before using it. Null texts and titles become empty strings.
 */
#include "Utility/Installer/Panels/PanelControls.h"

UiBox* PanelSpacer(UiBox* parent, s32 childLayout, e_UiBoxSize size) {
  return PanelAdd(parent, new UiBox(ec_LayHV(childLayout), size));
}

UiText* PanelText(UiBox* parent, const wchar_t* text, e_UiBoxSize size, s32 alignX, bool isTitle, s32 type) {
  UiText* t = new UiText(text ? text : L"", size, ec_LRC(alignX), ec_DUC(kPanelAlignCentre), isTitle);
  t->Type() = type;
  return PanelAdd(parent, t);
}

UiText* PanelLines(UiBox* parent, const wchar_t* text, e_UiBoxSize size, s32 alignX, bool isTitle, s32 type) {
  UiText* t = new UiText(text ? text : L"", size, ec_LRC(alignX), ec_DUC(kPanelAlignCentre), isTitle);
  t->Type() = type;
  // The one difference from PanelText; wrapping is set before the control joins its parent.
  t->WordWrapEnabled() = 1;
  return PanelAdd(parent, t);
}

UiButton* PanelButton(UiBox* parent, const wchar_t* title, e_UiBoxSize size) {
  return PanelAdd(parent, new UiButton(title ? title : L"", size, fc_UiButtMode(0), ec_LRC(kPanelAlignCentre),
                                       ec_DUC(kPanelAlignCentre)));
}

UiBox* PanelRow(UiBox* parent) { return PanelSpacer(parent, 0, e_UiBoxSize(e_UiBoxSize::Line)); }

// In a box ten lines high without gaps, the two texts leave eight lines, four for each spacer. The
// message then fills the fifth line, and its centre lies at 4.5 instead of 5.
void PanelBusyMessage(UiBox* content, const wchar_t* message, bool isTitle, s32 emptyAlignX) {
  PanelSpacer(content, -1, e_UiBoxSize(e_UiBoxSize::Flexible));
  PanelText(content, message, e_UiBoxSize(e_UiBoxSize::Line), kPanelAlignCentre, isTitle);
  PanelText(content, L"", e_UiBoxSize(e_UiBoxSize::Line), emptyAlignX, false);
  PanelSpacer(content, -1, e_UiBoxSize(e_UiBoxSize::Flexible));
}
