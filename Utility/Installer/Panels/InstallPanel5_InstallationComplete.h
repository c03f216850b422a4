// InstallPanel5_InstallationComplete: the last wizard panel, shown when the installation
// thread has finished. A summary (errors in red, warnings, what the user must still do) or
// the full report of every file operation; a button switches between the two, "Exit" closes
// the window.
//
//   InstallPanel5_InstallationComplete            the panel; refers to the finished
//                                                 processor, which the Installer keeps alive
//   InstallPanel5_InstallationComplete_SwitchReport  the switch button's action (no data)
#pragma once

#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Panels/InstallPanel.h"

class InstallPanel5_InstallationComplete : public InstallPanel {
  CELL_CLASS_KEYS(InstallPanel5_InstallationComplete, InstallPanel)

public:
  const InstallBatchProcessor& processor;  // not owned
  bool showReport = false;                 // false: summary; true: the report

  explicit InstallPanel5_InstallationComplete(const InstallBatchProcessor& finished) : processor(finished) {}
  ~InstallPanel5_InstallationComplete() override = default;

  // Builds the controls of the current view when the trigger is dirty, then the ordinary
  // refresh.
  void Refresh() override;
  // The switch action toggles the view and marks the trigger; others go to the HCell.
  SSlave<Cell> Processing(const Cell& action) override;

private:
  void BuildReport(UiBox& content, const wchar_t* title);
  void BuildSummary(UiBox& content, const wchar_t* title);
};

class InstallPanel5_InstallationComplete_SwitchReport : public Cell {
  CELL_CLASS_KEYS(InstallPanel5_InstallationComplete_SwitchReport, Cell)

public:
  InstallPanel5_InstallationComplete_SwitchReport() = default;
  ~InstallPanel5_InstallationComplete_SwitchReport() override = default;
};
