/*
 * Shows the outcome held by the finished processor in one of two views. Refresh builds the view
 * that showReport selects and adds the bottom row; the switch button sends its action back to this
 * panel, where Processing flips the flag and marks the panel dirty for the next build. The
 * messages are read from the processor by reference on every build, so it must outlive the panel.
 */
#include "Utility/Installer/Panels/InstallPanel5_InstallationComplete.h"

#include <limits>

#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "Utility/Installer/Installer.h"
#include "Utility/Installer/Panels/PanelControls.h"

namespace {
// Lets a null entry in a message list show as an empty line instead of being dereferenced.
const wchar_t* Chars(const DynamicString<wchar_t>* s) { return s ? s->TextOrEmpty() : L""; }
}  // namespace

// Made only by the Installer, with its finished processor.
Cell* InstallPanel5_InstallationComplete::Create() { return nullptr; }
Cell* InstallPanel5_InstallationComplete_SwitchReport::Create() {
  return new InstallPanel5_InstallationComplete_SwitchReport();
}

// The switch action is used up here and returns an empty result; the base class does not see it.
// Without DirtyPanel the flag would change while Refresh kept the old controls.
SSlave<Cell> InstallPanel5_InstallationComplete::Processing(const Cell& action) {
  if (CellIsA<InstallPanel5_InstallationComplete_SwitchReport>(action)) {
    showReport = !showReport;
    DirtyPanel();
    return SSlave<Cell>();
  }
  return HCell::Processing(action);
}

void InstallPanel5_InstallationComplete::Refresh() {
  if (IsPanelDirty()) {
    ResetUiPanel();
    SSlave<UiBox> contentRef = CreateDefaultPanelLayoutSL();
    if (UiBox* content = contentRef.Get()) {
      // Errors alone decide the title: a run with warnings but no errors still reads "Install
      // complete!".
      const wchar_t* title = processor.errors.count > 0 ? L"Installation failed!" : L"Install complete!";
      if (showReport) {
        BuildReport(*content, title);
      } else {
        // However many messages there are, they scroll and the bottom row stays in the window.
        UiBox* summary = new UiBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
        UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), content, summary);
        // The summary is filled only once it hangs in the tree; otherwise it is deleted here, and
        // the panel keeps just its bottom row.
        if (summary->ParentHCell())
          BuildSummary(*summary, title);
        else
          delete summary;
      }

      const e_UiBoxSize flexible(e_UiBoxSize::Flexible);
      UiBox* row = PanelRow(content);
      // The title names the view a press leads to, not the one on show. The action goes to this
      // panel, while "Exit" goes to the Installer.
      if (UiButton* sw = PanelButton(row, showReport ? L"Hide report" : L"Show report", flexible))
        SetButtonAction(*sw, InstallPanel5_InstallationComplete_SwitchReport(), SSlave<HCell>(this));
      if (UiButton* exit = PanelButton(row, L"Exit", flexible))
        SetButtonAction(*exit, Installer_Fnc(Installer::fnc_Exit), InstallerSL());
    }
  }
  HCell::Refresh();
}

void InstallPanel5_InstallationComplete::BuildReport(UiBox& content, const wchar_t* title) {
  const e_UiBoxSize line(e_UiBoxSize::Line);
  PanelText(&content, title, line, kPanelAlignCentre, true);
  UiBox* list = new UiBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
  UiScrollView* view = UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), &content, list);
  // A list the view did not take is freed here, before any line is added. The title stays, and the
  // caller goes on to add the bottom row.
  if (!list->ParentHCell()) {
    delete list;
    return;
  }
  list->children.ReAllocMem(processor.report.count);  // one allocation for all the lines
  for (s32 i = 0; i < processor.report.count; ++i)
    PanelLines(list, Chars(processor.report.items[i]), line, kPanelAlignLeft, false);
  // The view clamps the offset to its greatest one: the last lines show.
  if (view) view->ProcessSetPos(std::numeric_limits<float>::max());
}

void InstallPanel5_InstallationComplete::BuildSummary(UiBox& content, const wchar_t* title) {
  const e_UiBoxSize line(e_UiBoxSize::Line);
  const e_UiBoxSize flexible(e_UiBoxSize::Flexible);
  PanelSpacer(&content, 0, flexible);
  PanelText(&content, title, line, kPanelAlignCentre, true);
  if (processor.errors.count > 0) {
    PanelSpacer(&content, 0, line);
    for (s32 i = 0; i < processor.errors.count; ++i)
      PanelLines(&content, Chars(processor.errors.items[i]), line, kPanelAlignCentre, false, kPanelTextHighlight);
    // Looked at only inside the error branch, so the request to close the hosts appears together
    // with at least one error.
    if (processor.closeHosts) {
      PanelSpacer(&content, -1, line);
      PanelLines(&content, L"Please close all running LightWave modelers, layouts and hubs.", line, kPanelAlignCentre,
                 false);
    }
  }
  if (processor.warnings.count > 0) {
    PanelSpacer(&content, 0, line);
    for (s32 i = 0; i < processor.warnings.count; ++i)
      PanelLines(&content, Chars(processor.warnings.items[i]), line, kPanelAlignLeft, false, kPanelTextHighlight);
    // Likewise tied to its list: the manual menu steps appear only below at least one warning.
    if (processor.menuManual) {
      PanelSpacer(&content, -1, line);
      PanelLines(&content, L"LightWave menu branches needs to be installed manullay.", line, kPanelAlignLeft, false,
                 kPanelTextHighlight);
      PanelLines(&content, L"Watch how to install menu branches manually:", line, kPanelAlignLeft, false);
      // The address serves only as the button's title. A press sends a function number, and the
      // Installer acts on that.
      const wchar_t* address = Installer::TutorialVideoAddress();
      if (UiButton* video = PanelButton(&content, address, line))
        SetButtonAction(*video, Installer_Fnc(Installer::fnc_TutorialVideo), InstallerSL());
    }
  }
  PanelSpacer(&content, 0, flexible);
}
