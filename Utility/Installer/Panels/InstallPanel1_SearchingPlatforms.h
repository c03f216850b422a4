// The two panels shown while a worker thread of the Installer is busy:
//
//   InstallPanel1_SearchingPlatforms  while host discovery runs
//   InstallPanel4_Installation        while the installation runs
//
// One message half a line above the middle, no buttons; the Installer replaces them when the
// thread ends (with the quick-settings and the report panel).
#pragma once

#include "Utility/Installer/Panels/InstallPanel.h"

class InstallPanel1_SearchingPlatforms : public InstallPanel {
  CELL_CLASS_KEYS(InstallPanel1_SearchingPlatforms, InstallPanel)

public:
  InstallPanel1_SearchingPlatforms() = default;
  ~InstallPanel1_SearchingPlatforms() override = default;

  // "Looking for installed programs .." when the trigger is dirty, then the ordinary refresh.
  void Refresh() override;
};

class InstallPanel4_Installation : public InstallPanel {
  CELL_CLASS_KEYS(InstallPanel4_Installation, InstallPanel)

public:
  InstallPanel4_Installation() = default;
  ~InstallPanel4_Installation() override = default;

  // The title "Installing..." when the trigger is dirty, then the ordinary refresh.
  void Refresh() override;
};
