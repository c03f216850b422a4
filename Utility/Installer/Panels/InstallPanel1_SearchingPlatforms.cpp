/*
 * Both waiting panels work alike: a dirty panel is emptied and given a single busy message, and
 * the base refresh follows in either case. Neither has a control that sends an action.
 */
#include "Utility/Installer/Panels/InstallPanel1_SearchingPlatforms.h"

#include "Utility/Installer/Panels/PanelControls.h"

Cell* InstallPanel1_SearchingPlatforms::Create() { return new InstallPanel1_SearchingPlatforms(); }

void InstallPanel1_SearchingPlatforms::Refresh() {
  if (IsPanelDirty()) {
    ResetUiPanel();
    SSlave<UiBox> content = CreateDefaultPanelLayoutSL();
    // The alignment passed last applies to the empty line under the message; the message itself is
    // centred.
    if (content.Get()) PanelBusyMessage(content.Get(), L"Looking for installed programs ..", false, kPanelAlignLeft);
  }
  HCell::Refresh();
}

Cell* InstallPanel4_Installation::Create() { return new InstallPanel4_Installation(); }

void InstallPanel4_Installation::Refresh() {
  if (IsPanelDirty()) {
    ResetUiPanel();
    SSlave<UiBox> content = CreateDefaultPanelLayoutSL();
    if (content.Get()) PanelBusyMessage(content.Get(), L"Installing...", true, kPanelAlignCentre);
  }
  HCell::Refresh();
}
