// LwInstallBatch: a LightWave installation. Adds the menu choice and the file work of the two
// configuration files (the extension file and Modeler's menu file) to the install batch; the
// rewrites of their texts are LWExtConfig.h and LWMenuConfig.h.
//
// Installing prepares everything before it changes anything: both configuration files are read
// and their new texts written to files of their own beside them, and every folder transfer is
// staged. Then all of it is put in place through steps that can be taken back: the folders
// before the files that name them when installing, the files before the folders when removing,
// so that a host never names a plug-in that is not there. A failure there takes every step
// back and leaves the host as it was. A run that removes from more than one host takes the
// entries out of every such host's files first (StageEntriesOut); each host's folders follow
// at its turn.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"
#include "Utility/Installer/Batches/InstallBatch.h"

class LwInstallBatch : public InstallBatch {
public:
  ec_MenuInstall menuInstall;  // choice_Keep at construction
  bool menuPresent = false;    // the plug-in's entries exist in the menu file
  bool extensionsPresent = false;  // the plug-in's entries exist in the extension file

  explicit LwInstallBatch(const wchar_t* name);
  ~LwInstallBatch() override;

  // The base operation, then menuPresent from the menu transfers' files and
  // extensionsPresent from the extension transfers' files (an unreadable file names nothing).
  void RefreshFileConflict() override;
  // Its files, or entries of the plug-in in its menu or extension file.
  bool HoldsPlugin() const override;
  using InstallBatch::CheckAndFix;
  // The check of a menu transfer under the install choice (fix_None for any other transfer or
  // choice). An unreadable menu file launches the Modeler bundle (`auxPath`); a default-layout
  // file without an insertion mark gets an empty placeholder sub-menu and Modeler is launched;
  // a file that holds that placeholder still (Modeler has not prepared it yet) launches Modeler
  // again; a file with two marks, or of unknown layout, cannot be fixed. While a Modeler that
  // the check started for the menu file (under any name that leads to it, ModelerWatch.h)
  // still runs, the file waits for it whatever it holds: fix_MenuPrepared (fix_ModelerLaunched
  // while it cannot be read), and no second Modeler starts. When Modeler cannot be started,
  // the file gets back the text it had before the placeholder. Every start, every Modeler that
  // ended without preparing the file and every failed start is logged. The Modelers are those
  // of `modelers`; without one, the check knows of none started before it.
  e_InstallBatchFix CheckAndFix(const FileTransfer& transfer) override;
  // Prepares the extension and menu files and stages the folder transfers, then puts them in
  // place as one (see above); false, with the host as it was, when any step fails. When the run
  // took the host's entries out already, the folder transfers alone.
  bool Install(InstallReport& report) override;
  // A removal of its files: its extension entries go, with its menu's under the menu choice.
  bool TakesEntriesOut() const override;
  // Both configuration files read, rewritten and staged, the folder transfers checked.
  bool StageEntriesOut(InstallReport& report, RunCommit& run) override;
  bool IsModifySomething() const override;
  int Type() const override { return batch_LightWave; }
  // Files and menu choice alike. Removing, the files choice is choice_Remove also when only
  // the extension file names the plug-in (its files gone): the extension entries go under the
  // files choice, and removing files that are not there changes nothing.
  void QuickChooseAll(bool install) override;
  void QuickChooseRow(bool install, bool chosen) override;

  // ---- what the sharing step (HostSharing.h) asks of a host ----

  // The modules that its extension file names in the plug-in's blocks, as the file stands now
  // (a missing file names none); absolute paths only. False, with the file in `unreadable`,
  // when the file stands and cannot be read.
  bool NamedModules(Container<Path<wchar_t>>& modules, Path<wchar_t>& unreadable) const;
  // The file of its first transfer of `type` (transfer_LwExtensions, transfer_LwMenu), its
  // placeholders replaced; false when it has none.
  bool ConfigFile(s32 type, Path<wchar_t>& file) const;
  // The choice its step follows for that file: the menu choice for the menu file, else the
  // files choice.
  s32 ConfigChoice(s32 type) const;
  // The error its step gives for a configuration file of `type` that it cannot read, `code`
  // the read's result: the menu file's by what failed, the extension file's "Cannot read: ".
  static const wchar_t* ReadError(s32 type, int code);
  // Whether its step changes that file's text: a removal when the text changes, an
  // installation unless the new text is the old one (a menu the configuration fix has yet to
  // prepare counts as changed).
  bool RewritesConfig(s32 type) const;
  // The plug-in folder that the extension file names (the extension transfer's `auxPath`);
  // false for a host without one.
  bool PluginFolder(Path<wchar_t>& folder) const;

  // Rewrites the menu file of a menu transfer under the menu choice (LwMenuRewriteText). False
  // (an error added, the file untouched) when the menu file or a branch file cannot be read (a
  // file holding a zero byte counts as unreadable), or a branch is refused.
  bool DoMenuInstall(InstallReport& report, const FileTransfer& transfer);
  // Rewrites the extension file of an extension transfer under the files choice. A plug-in
  // folder holding a line break cannot be named there: the error "Cannot name in the extension
  // file: " and the folder, the file untouched.
  bool DoExtensionsInstall(InstallReport& report, const FileTransfer& transfer);

private:
  // A configuration file made ready: its new text, staged beside it, and what to tell.
  struct s_ConfigWrite {
    Path<wchar_t> path;
    DynamicString<char> text;
    DynamicString<char> original;           // the bytes read, for a file system that cannot exchange
    bool write = false;
    bool menu = false;                      // a failed write is a warning, not an error
    DynamicArray<const wchar_t*> warnings;  // each followed by the path
    Path<wchar_t> target;                   // the file the text replaces (a link followed)
    Path<wchar_t> staged;                   // the new text's file; once exchanged, the old one's
    bool placed = false;
    bool keep = false;  // leave the staged file (its old text could not be put back)

    ~s_ConfigWrite();
  };

  // Read the file and make its new text; false (an error added) when that cannot be done.
  bool PrepareExtensions(InstallReport& report, const FileTransfer& transfer, s_ConfigWrite& out) const;
  bool PrepareMenu(InstallReport& report, const FileTransfer& transfer, s_ConfigWrite& out) const;
  // Tells the warnings and writes the new text beside the file. A menu that cannot be written
  // is a warning and stays as it is; an extension file is an error (false).
  static bool StageConfig(InstallReport& report, s_ConfigWrite& config);
  // A text that cannot be written: the warning "Cannot write: " for a menu (true), else the
  // error (false).
  static bool WriteFailed(InstallReport& report, s_ConfigWrite& config);
  // Puts the staged text in place, the step noted in `commit`; false as StageConfig.
  static bool PlaceConfig(InstallReport& report, s_ConfigWrite& config, BatchCommit& commit);
  // Once the batch is in place: "Modifying:" and the old text goes.
  static void FinishConfig(InstallReport& report, s_ConfigWrite& config);
  // One configuration file prepared, staged and put in place on its own.
  static bool CommitAlone(InstallReport& report, s_ConfigWrite& config);
  // Everything that Install does before it changes anything: the sources checked, both
  // configuration files read, rewritten and staged, the folder transfers staged. False (an
  // error added) when something cannot be made ready.
  bool Prepare(InstallReport& report, Container<s_ConfigWrite>& configs, StagedFolders& folders);
  // The staged configuration files of a host, put in place with those of the other hosts.
  class StagedConfigs;
};
