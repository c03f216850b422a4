// Installer: the central cell of the wizard, and the two action cells its buttons send.
//
//   Installer_Fnc        a wizard function number (IdxCell); payload int32
//   Installer_Param_Fnc  a function number and a parameter (a batch index); payload two int32
//   Installer            gated cell: the batch list, the discovery and installation threads,
//                        and one child, the wizard panel on screen
//
// The Installer OWNS its batches (in list order), the discovery thread object (null when none),
// the processor (kept after it has finished: the report reads its lists), the lock that a
// waiting check watches (null when none) and the watch of the Modelers that its checks
// started. The UI root is a weak reference taken from the application's window at
// construction. Only the main thread uses the cell; a worker thread
// owns the batch list while its `running` flag is set, and the main thread touches the list
// (and the processor's results) only after reading that flag clear with acquire ordering, in
// Frame. While a worker runs, the functions that would touch the batches are ignored.
//
// The constructor enters the cell into GCell::s_gcelltable under a default file-gate key (the
// table owns it); the registry's factory makes a detached cell, owned by its caller.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchGen.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/InstallRunLock.h"
#include "Utility/Installer/Batches/ModelerWatch.h"
#include "Utility/Installer/Panels/InstallPanel.h"

// What tests replace, and nothing else does.
namespace installer_test_seam {
// The maker of the report panel (an InstallPanel5_InstallationComplete); null makes no panel.
// Tests put in a stand-in.
extern InstallPanel* (*makeCompletePanel)(InstallBatchProcessor& processor);
// The tutorial video's address (Installer::kTutorialVideoAddress); tests put in addresses that
// must be refused.
extern const wchar_t* tutorialVideoAddress;
}  // namespace installer_test_seam

class Installer_Fnc : public IdxCell {
  CELL_CLASS_KEYS(Installer_Fnc, IdxCell)

public:
  // Function number -1.
  Installer_Fnc() = default;
  explicit Installer_Fnc(s32 function) { value.value = function; }
  ~Installer_Fnc() override = default;
};

class Installer_Param_Fnc : public IdxCell {
  CELL_CLASS_KEYS(Installer_Param_Fnc, IdxCell)

public:
  Index parameter{-1};

  // Both -1.
  Installer_Param_Fnc() = default;
  Installer_Param_Fnc(s32 function, s32 param) : parameter(param) { value.value = function; }
  ~Installer_Param_Fnc() override = default;

  // Function number from any index cell; the parameter too from another Installer_Param_Fnc.
  void Copy(const Cell& other) override;
  bool operator==(const Cell& other) const override;
  // Both int32 in order; nothing changes unless both were read.
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  // Both int32 in order; false when a write fails.
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
};

class Installer : public GCell {
  CELL_CLASS_KEYS(Installer, GCell)

public:
  // Wizard function numbers.
  enum : s32 {
    fnc_Welcome = 0,
    fnc_SearchingPlatforms = 1,
    fnc_QuickSettings = 2,
    fnc_Fix = 3,
    fnc_Installation = 4,
    fnc_QuickInstallToAll = 5,
    fnc_QuickRemoveFromAll = 6,
    fnc_QuickInstallTo = 7,
    fnc_QuickRemoveFrom = 8,
    fnc_TutorialVideo = 9,
    fnc_Exit = 10,
  };

  // Class keys of the wizard panels.
  static constexpr u64 kPanelWelcomeKey = CellClassKey("InstallPanel0_Welcome");
  static constexpr u64 kPanelSearchingKey = CellClassKey("InstallPanel1_SearchingPlatforms");
  static constexpr u64 kPanelQuickSettingsKey = CellClassKey("InstallPanel2_QuickSettings");
  static constexpr u64 kPanelFixKey = CellClassKey("InstallPanel3_Fix");
  static constexpr u64 kPanelInstallationKey = CellClassKey("InstallPanel4_Installation");
  static constexpr u64 kPanelCompleteKey = CellClassKey("InstallPanel5_InstallationComplete");

  // Setting: the tutorial video (how to install the LightWave menu branches by hand). A
  // placeholder on a reserved documentation domain until the video is published; opened
  // only over https://.
  static constexpr const wchar_t* kTutorialVideoAddress =
      L"https://www.example.com/vorna/tutorials/lightwave-menu-branches";
  // The address function 9 opens and the report panel shows: kTutorialVideoAddress unless a
  // test has put in another one ("" for null).
  static const wchar_t* TutorialVideoAddress();
  // Whether `address` begins with "https://".
  static bool IsSecureAddress(const wchar_t* address);

  SSlave<UiBox> uiRoot;  // the window's UiRoot; weak
  Container<InstallBatch> batches;
  SObject<InstallBatchGen> discovery;
  SObject<InstallBatchProcessor> processor;
  // While the configuration check waits for another installer's run, on the installing panel
  // it showed once: the lock of runs, opened once, that Frame tries without building anything,
  // one attempt a frame; the check runs again once it is free. Null otherwise.
  SObject<InstallRunLock> checkPending;
  // The Modelers that the configuration check started, for as long as the installer runs:
  // "Back" finds the batches again, and a Modeler started for a menu file still runs. Every
  // check works with it.
  ModelerWatch modelers;

  // Registered under a default file-gate key (the table owns the cell), then the UI root of
  // the application's window.
  Installer();
  // The same, outside the table: the caller owns the cell.
  explicit Installer(Detached);
  // Stops and waits for a worker still running, then deletes processor, discovery, batches.
  ~Installer() override;

  // Installer_Param_Fnc to ParamFnc, Installer_Fnc to Fnc (null results); others to HCell.
  SSlave<Cell> Processing(const Cell& action) override;
  // Only UiBox_Process_TimeDelta_Act.
  bool IsProcess(u64 key) const override;
  // Only registered classes deriving from InstallPanel.
  bool IsConnectable(u64 key) const override;
  // Refresh (or the first panel), then the hand-over of a finished worker.
  void Frame() override;

  // Functions 0 to 6, 9 and 10; others do nothing.
  void Fnc(const Index& function);
  // Functions 7 and 8 with the parameter; others do nothing.
  void ParamFnc(const Index& function, const Index& parameter);

  void CreatePanelWelcome();
  void CreatePanelSearchingPlatforms();
  void CreatePanelQuickSettings();
  void CreatePanelFix();
  void CreatePanelInstallation();
  void CreatePanelInstallationComplete(InstallBatchProcessor& finished);
  void QuickInstallToAll();
  void QuickRemoveFromAll();
  void QuickInstallTo(s32 row);
  void QuickRemoveFrom(s32 row);
  // The batches' quick choices for all of them, or for one row; then CreatePanelFix.
  void QuickChooseAll(bool install);
  void QuickChooseRow(bool install, s32 row);
  void OpenTutorialVideo();
  void CloseWindow();
  // Deletes every child.
  void DestroyPanel();
  // Orders the batches of each kind by ascending version; every position keeps its kind.
  void SortInstallBatches();
  // Whether the installation source `relative` exists in the installer's data folder.
  bool IsInstallSrcDir(const wchar_t* relative) const;
  // Whether the discovery thread or the processor is running (acquire).
  bool IsWorkerRunning() const;

  // The panels, one maker each; null when the class is not available. The two panels that
  // need constructor arguments are made here (the registry makes the others by class key).
  static InstallPanel* NewPanelWelcome();
  static InstallPanel* NewPanelSearchingPlatforms();
  static InstallPanel* NewPanelQuickSettings();
  static InstallPanel* NewPanelFix(const DynamicArray<e_InstallBatchFix>& fixes);
  static InstallPanel* NewPanelInstallation();
  static InstallPanel* NewPanelInstallationComplete(InstallBatchProcessor& finished);

private:
  void TakeUiRoot();
  // DestroyPanel, `panel` as the only child, Dirty. A null panel leaves no child.
  void ShowPanel(InstallPanel* panel);
};
