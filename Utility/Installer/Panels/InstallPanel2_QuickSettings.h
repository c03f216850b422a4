// InstallPanel2_QuickSettings: the hosts that discovery found, with one-click choices. Every
// button sends a function number (and for a host row its batch index) to the Installer,
// which sets the batches' choices and goes on to the configuration check. Without hosts it
// names the hosts whose installation sources ship with the installer. Reads the Installer's
// batch list; changes nothing itself.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Panels/InstallPanel.h"

class InstallPanel2_QuickSettings : public InstallPanel {
  CELL_CLASS_KEYS(InstallPanel2_QuickSettings, InstallPanel)

public:
  // A batch list of at least this many batches puts the host rows into a scroll view.
  static constexpr s32 kScrollFrom = 6;

  InstallPanel2_QuickSettings() = default;
  ~InstallPanel2_QuickSettings() override = default;

  // Builds the controls when the trigger is dirty, then the ordinary refresh.
  void Refresh() override;

  // LightWave and Cinema 4D batches.
  static s32 CountHosts(const Container<InstallBatch>& batches);
  // Hosts with the plug-in present (InstallBatch::HoldsPlugin: a LightWave batch also counts
  // with entries of it in its menu or extension file).
  static s32 CountInstalled(const Container<InstallBatch>& batches);
  // Whether the plug-in is present in this batch's host.
  static bool IsInstalledHere(const InstallBatch& batch);
  // "Installer supports: " and the names of the hosts whose sources exist, joined by ", ".
  DynamicString<wchar_t> SupportedText() const;

private:
  void Build(UiBox& content);
};
