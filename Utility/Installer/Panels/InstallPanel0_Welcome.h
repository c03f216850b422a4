// InstallPanel0_Welcome: the first wizard panel. The end-user agreement ("license.txt" in the
// installer's data folder, read as UTF-8 whenever the controls are built) in a scroll view,
// with "Exit" (close the window) and "I Agree" (start the search for hosts).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "Utility/Installer/Panels/InstallPanel.h"

class InstallPanel0_Welcome : public InstallPanel {
  CELL_CLASS_KEYS(InstallPanel0_Welcome, InstallPanel)

public:
  // Shown when the agreement cannot be read.
  static constexpr const wchar_t* kLicenseError = L"License error.";

  InstallPanel0_Welcome() = default;
  ~InstallPanel0_Welcome() override = default;

  // Builds the controls when the trigger is dirty, then the ordinary refresh.
  void Refresh() override;

  // The agreement for an application bundle at `bundle` (null: not found): the file
  // "license.txt" beside the bundle, or "license.txt" alone; kLicenseError when it cannot be
  // read.
  static DynamicString<wchar_t> ReadLicense(const wchar_t* bundle);
};
