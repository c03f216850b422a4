/*
 * Tells the user what the configuration check found and offers one way on. A single flag, worked
 * out from the copied codes on each rebuild, picks the message, the button's title and the
 * function number it sends, so the three agree. Refresh builds only when the panel is dirty.
 */
#include "Utility/Installer/Panels/InstallPanel3_Fix.h"

#include "Utility/Installer/Installer.h"
#include "Utility/Installer/Panels/PanelControls.h"

// Made only by the Installer, with the codes of its check.
Cell* InstallPanel3_Fix::Create() { return nullptr; }

// One impossible code outweighs all the others, wherever it stands in the list. An empty list
// gives false and so leads to the "Continue" form.
bool InstallPanel3_Fix::IsImpossible() const {
  for (s32 i = 0; i < fixes.count; ++i)
    if (fixes.data[i] == fix_Impossible) return true;
  return false;
}

void InstallPanel3_Fix::Refresh() {
  if (IsPanelDirty()) {
    ResetUiPanel();
    SSlave<UiBox> contentRef = CreateDefaultPanelLayoutSL();
    if (UiBox* content = contentRef.Get()) {
      const e_UiBoxSize line(e_UiBoxSize::Line);
      const e_UiBoxSize flexible(e_UiBoxSize::Flexible);
      // Read once and used for both the text and the button below; a new branch on the outcome
      // should use this value too.
      const bool impossible = IsImpossible();
      PanelSpacer(content, -1, flexible);
      PanelText(content, L"LightWave configuration", line, kPanelAlignCentre, true);
      PanelSpacer(content, -1, line);
      if (impossible) {
        PanelLines(content, L"LightWave config files are customized or invalid and cannot be modified by installer.",
                  line, kPanelAlignCentre, false, kPanelTextHighlight);
        PanelLines(content, L"Please use manual installation.", line, kPanelAlignCentre, false);
      } else {
        PanelLines(content, L"Installer started LightWave modeler(s) to fix config files.", line, kPanelAlignCentre,
                   false);
        PanelLines(content, L"Please close all modelers and LightWave HUB and continue with installation.", line,
                   kPanelAlignCentre, false);
      }
      PanelSpacer(content, -1, flexible);
      UiBox* row = PanelRow(content);
      // The flexible box comes first, so the button stands at the right of the row.
      PanelSpacer(row, -1, flexible);
      UiButton* button = PanelButton(row, impossible ? L"Back" : L"Continue", flexible);
      if (button)
        SetButtonAction(*button, Installer_Fnc(impossible ? Installer::fnc_SearchingPlatforms : Installer::fnc_Fix),
                        InstallerSL());
    }
  }
  HCell::Refresh();
}
