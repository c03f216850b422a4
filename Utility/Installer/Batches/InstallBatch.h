// Install batches: one host installation that the installer can act on.
//
//   e_InstallBatchFix    result of the LightWave configuration check
//   e_InstallBatchType   the kinds answered by Type() (1 is never used)
//   InstallBatch         name, version, placeholder values, owned transfers, files choice
//   LwInstallBatch       a LightWave installation: adds the menu choice and the
//                        configuration rewrites
//   C4dInstallBatch      a Cinema 4D preference folder
//   PresetsInstallBatch  the shared presets (installed by default)
//
// A batch owns its transfers (in the order added). It is used by one thread at a time:
// discovery builds it, the main thread sets its choices, the processor thread installs it,
// telling what it does only through an InstallReport (InstallReport.h).
// The LightWave menu operations (CheckAndFix of a transfer, DoMenuInstall) hand over to the
// menu configuration rewrite (LWMenuConfig.h); DoExtensionsInstall is the extension rewrite
// (LWExtConfig.h).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallChoiceCells.h"

class InstallReport;
class SysIOInfoCallback;

enum e_InstallBatchFix : int {
  fix_None = 0,
  fix_ModelerLaunched = 1,  // Modeler was launched to create its configuration
  fix_MenuPrepared = 2,     // a placeholder menu was written and Modeler launched
  fix_Impossible = 4,       // cannot be fixed automatically
};

enum e_InstallBatchType : int {
  batch_LightWave = 0,
  batch_Cinema4D = 2,
  batch_Presets = 3,
};

class InstallBatch {
public:
  DynamicString<wchar_t> name;
  float version = 0.0f;             // Cinema 4D release (18.0 or more); 0 elsewhere
  Path<wchar_t> installPath;        // the value of "%PATH%"
  Container<FileTransfer> transfers;
  ec_FilesInstall filesInstall;     // choice_Keep unless the class says otherwise
  bool filesPresent = false;        // plug-in files exist at a destination
  Path<wchar_t> configPath;         // the value of "%CONFIG_PATH%"

  explicit InstallBatch(const wchar_t* name);
  InstallBatch(const InstallBatch&) = delete;
  InstallBatch& operator=(const InstallBatch&) = delete;
  virtual ~InstallBatch();

  // Sets filesPresent: whether a file of a folder transfer's source exists at its destination.
  virtual void RefreshFileConflict();
  // The check of one transfer before installing; nothing to fix here.
  virtual e_InstallBatchFix CheckAndFix(const FileTransfer& transfer);
  // Runs the folder transfers in order; false at the first failure (an error is added).
  virtual bool Install(InstallReport& report);
  virtual bool IsModifySomething() const = 0;
  virtual int Type() const { return -1; }
  // The quick choice for every batch: with `install` choice_Install for each choice of the
  // batch, else choice_Remove where the batch's files (or menu entries) are present and
  // choice_Keep elsewhere. A batch of no kind keeps its choices.
  virtual void QuickChooseAll(bool /*install*/) {}
  // The quick choice for one row of the batch list, `chosen` when this batch is that row:
  // choice_Install (or choice_Remove) for each choice of the chosen batch, choice_Keep for the
  // others. A batch of no kind keeps its choices.
  virtual void QuickChooseRow(bool /*install*/, bool /*chosen*/) {}

  // Appends the non-zero check result of every transfer, in order.
  void CheckAndFix(DynamicArray<e_InstallBatchFix>& fixes);
  // One folder transfer (kinds 0 and 1) under the files choice. A destination that is a link
  // is removed as a link ("Deleting:"), never entered. Installing copies the source into a
  // staging folder first (beside the destination, or inside a destination folder that is
  // kept); only after the whole copy are the old files removed and the staged ones moved into
  // place, so a failure leaves the old files as they were. Report lines follow what was done:
  // "Deleting:" for each entry removed, then "Creating:" for each entry in place.
  bool DoFileInstall(InstallReport& report, const FileTransfer& transfer);
  // Replaces the first "%PATH%", then the first "%CONFIG_PATH%", dropping a trailing "/" of
  // the value.
  void ReplacePathVariables(Path<wchar_t>& path) const;

protected:
  // Before anything is removed: every folder that a transfer will copy from must exist and
  // be readable, else the error "Cannot read: " with that folder and false.
  bool CheckFolderSources(InstallReport& report) const;
  bool CheckSource(InstallReport& report, const Path<wchar_t>& folder) const;
  // The folder transfers without the source check.
  bool InstallFolders(InstallReport& report);
  // The removal step of a folder transfer; a failure is the error "Cannot delete: " with the
  // first entry that is still there.
  bool RemoveOld(InstallReport& report, const FileTransfer& transfer, const Path<wchar_t>& destination,
                 SysIOInfoCallback& callback);
  // The quick choices of one files or menu choice, present or not.
  static s32 QuickAllChoice(bool install, bool present);
  static s32 QuickRowChoice(bool install, bool chosen);
  // Adds the error text and the path, and SetCloseHosts for a LightWave folder copy; false.
  static bool Fail(InstallReport& report, const FileTransfer& transfer, const wchar_t* message,
                   const Path<wchar_t>& path);
};

class LwInstallBatch : public InstallBatch {
public:
  ec_MenuInstall menuInstall;  // choice_Keep at construction
  bool menuPresent = false;    // the plug-in's entries exist in the menu file

  explicit LwInstallBatch(const wchar_t* name);
  ~LwInstallBatch() override;

  // The base operation, then menuPresent from the menu transfers' files.
  void RefreshFileConflict() override;
  using InstallBatch::CheckAndFix;
  // The menu file check and fix (LwMenuCheckAndFix).
  e_InstallBatchFix CheckAndFix(const FileTransfer& transfer) override;
  // The extension and menu files first, then the folder transfers.
  bool Install(InstallReport& report) override;
  bool IsModifySomething() const override;
  int Type() const override { return batch_LightWave; }
  // Files and menu choice alike.
  void QuickChooseAll(bool install) override;
  void QuickChooseRow(bool install, bool chosen) override;

  // Rewrites the menu file of a menu transfer under the menu choice (LwMenuInstall).
  bool DoMenuInstall(InstallReport& report, const FileTransfer& transfer);
  // Rewrites the extension file of an extension transfer under the files choice.
  bool DoExtensionsInstall(InstallReport& report, const FileTransfer& transfer);
};

class C4dInstallBatch : public InstallBatch {
public:
  explicit C4dInstallBatch(const wchar_t* name);
  ~C4dInstallBatch() override;

  bool IsModifySomething() const override;
  int Type() const override { return batch_Cinema4D; }
  void QuickChooseAll(bool install) override;
  void QuickChooseRow(bool install, bool chosen) override;
};

class PresetsInstallBatch : public InstallBatch {
public:
  // Files choice choice_Install.
  explicit PresetsInstallBatch(const wchar_t* name);
  ~PresetsInstallBatch() override;

  bool IsModifySomething() const override;
  int Type() const override { return batch_Presets; }
  void QuickChooseAll(bool install) override;
  // Installed with every installation, whatever the row; removed only by the choice for all.
  void QuickChooseRow(bool install, bool chosen) override;
};
