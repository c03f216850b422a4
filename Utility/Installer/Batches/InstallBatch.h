// Install batches: one host installation that the installer can act on.
//
//   e_InstallBatchFix    result of the LightWave configuration check
//   e_InstallBatchType   the kinds answered by Type() (1 is never used)
//   InstallBatch         name, version, placeholder values, owned transfers, files choice
//   LwInstallBatch       a LightWave installation (LwInstallBatch.h)
//   C4dInstallBatch      a Cinema 4D preference folder
//   PresetsInstallBatch  the shared presets (installed by default)
//
// A batch owns its transfers (in the order added). It is used by one thread at a time:
// discovery builds it, the main thread sets its choices, the processor thread installs it,
// telling what it does only through an InstallReport (InstallReport.h).
//
// Installing goes in three steps. Every folder transfer is first staged (its new copy made
// beside the destination, or inside a destination folder that is kept) and flushed to disk.
// Then everything is put in place through steps that can be taken back (BatchCommit.h): a
// staged copy that replaces a whole folder is exchanged with it, one that goes into a kept
// folder moves in entry by entry, exchanging each file it replaces. A failure anywhere there
// takes every step back. Only once all of the batch is in place do the old copies, then under
// the staging names, go.
//
// A kept folder is the user's: before anything of a run changes, RunFolders looks at the kept
// folders of every host found, as the system resolves them, against each place that a host of
// the run replaces, removes or stages in. An install or reinstall never touches a kept folder's
// files there: both hosts are refused. A removal takes what lies in a whole folder it removes.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallChoiceCells.h"

enum e_EntryKind : int;
class BatchCommit;
class InstallBatch;
class InstallReport;
class ModelerWatch;
class RunCommit;
class SysIOInfoCallback;
class TakenEntries;

// What a run does with a kept folder that lies in a place of one of its steps.
enum e_Crossing : int {
  crossing_Refuses = 0,  // a step would replace, remove or stage where the kept folder lies
  crossing_LeftToWhole,  // both remove: the whole folder takes the kept one with it
  crossing_Resolved,     // its way leads through a folder that the run removes: worked on where
                         // it leads before the run
};

// A kept folder of a host found whose place a step of a run touches.
struct s_CrossedFolder {
  const InstallBatch* keeper = nullptr;  // the batch of the kept folder
  const FileTransfer* kept = nullptr;
  Path<wchar_t> keptFolder;              // placeholders replaced
  const InstallBatch* owner = nullptr;   // the batch of the step (may be the keeper)
  const FileTransfer* whole = nullptr;   // the transfer of the step
  e_Crossing what = crossing_Refuses;
  Path<wchar_t> place;                   // crossing_Resolved: where the kept folder leads
};

// The crossed folders of one run, found before anything of it changes.
class RunFolders {
public:
  Container<s_CrossedFolder> crossed;
  Container<DynamicString<wchar_t>> held;  // staging places holding a kept folder: never leftovers

  // Looks at the kept folders of every batch against the steps of those that install or remove
  // files, and at the staging places of every batch; `batches` in the order of the run.
  void Find(const InstallBatch* const* batches, s32 count);
  // The first crossing that refuses `batch` (only one of `transfer`'s, when given): the batch
  // owns the step, or keeps the folder and installs or removes. Null when the batch may go on.
  const s_CrossedFolder* Refusing(const InstallBatch& batch, const FileTransfer* transfer = nullptr) const;
  // The crossing of a kept folder transfer of the kind `what`, or null.
  const s_CrossedFolder* Of(const FileTransfer& kept, e_Crossing what) const;
  // Whether a kept folder lies in the staging place `staging` as it stands.
  bool Holds(const Path<wchar_t>& staging) const;
};

// One destination of the folder transfers, made ready: its transfers and what was staged.
struct s_FolderStep {
  const FileTransfer* transfer = nullptr;     // the first transfer to the destination
  DynamicArray<const FileTransfer*> members;  // every transfer staged into this step, in order
  Path<wchar_t> destination;                  // placeholders replaced
  Path<wchar_t> staging;                      // the staging entry (empty when there is none)
  bool whole = false;                         // the staged folder replaces the destination
  bool away = false;                          // a removal: the destination went to `staging`
  Container<DynamicString<wchar_t>> staged;   // every entry the copy made, in order
  Container<DynamicString<wchar_t>> replaced; // destination files whose old copies went to staging
  Container<DynamicString<wchar_t>> kept;     // folders of the destination that the move kept
};

// The folder transfers of a batch made ready. What is still staged when it goes is removed, and
// so are the folders that preparing made, once empty, unless `keep` is set.
class StagedFolders {
public:
  Container<s_FolderStep> steps;
  Container<DynamicString<wchar_t>> madeFolders;  // parents made while preparing, outermost first
  bool keep = false;  // leave the staged entries and the made folders (the batch is in place,
                      // or could not be taken back)
  RunFolders alone;                 // the crossings of the batch alone, when it runs outside a run
  const RunFolders* run = nullptr;  // the crossings the steps are prepared under

  StagedFolders() = default;
  StagedFolders(const StagedFolders&) = delete;
  StagedFolders& operator=(const StagedFolders&) = delete;
  ~StagedFolders();
};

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
  friend class RunFolders;

public:
  DynamicString<wchar_t> name;
  float version = 0.0f;             // Cinema 4D release (18.0 or more); 0 elsewhere
  Path<wchar_t> installPath;        // the value of "%PATH%"
  Container<FileTransfer> transfers;
  ec_FilesInstall filesInstall;     // choice_Keep unless the class says otherwise
  bool filesPresent = false;        // plug-in files exist at a destination
  Path<wchar_t> configPath;         // the value of "%CONFIG_PATH%"
  // The Modelers that the configuration check started (ModelerWatch.h): the installer's, which
  // outlives the batch lists it finds; null: the check knows of none started before it.
  ModelerWatch* modelers = nullptr;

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
  // Whether anything of the plug-in is there, as the last RefreshFileConflict found it: its
  // files here; a LightWave host also counts with entries naming it in its menu or extension
  // file, whether or not the files they name are there. Such a host is one to remove from.
  virtual bool HoldsPlugin() const { return filesPresent; }
  // The quick choice for every batch: with `install` choice_Install for each choice of the
  // batch, else choice_Remove where the batch holds what the choice removes (its files, its
  // menu entries; a LightWave host's extension entries go under its files choice) and
  // choice_Keep elsewhere. A batch of no kind keeps its choices.
  virtual void QuickChooseAll(bool /*install*/) {}
  // The quick choice for one row of the batch list, `chosen` when this batch is that row:
  // choice_Install (or choice_Remove) for each choice of the chosen batch, choice_Keep for the
  // others. A batch of no kind keeps its choices.
  virtual void QuickChooseRow(bool /*install*/, bool /*chosen*/) {}

  // A run in which more than one batch takes entries out of configuration files takes them out
  // of all of those files first, put in place and on disk as one, and only then goes through the
  // batches' folders in order: what several hosts share goes once no host names it.
  // Whether this batch's run takes entries out of its configuration files before its folders go.
  virtual bool TakesEntriesOut() const { return false; }
  // Makes the batch ready as Install does before it changes anything (its folder steps are
  // checked, then prepared again at its turn) and stages the new texts of its configuration
  // files into `run`; false, with an error, when something cannot be made ready.
  virtual bool StageEntriesOut(InstallReport& /*report*/, RunCommit& /*run*/) { return true; }

  // Appends the non-zero check result of every transfer, in order.
  void CheckAndFix(DynamicArray<e_InstallBatchFix>& fixes);
  // One folder transfer (kinds 0 and 1) under the files choice, prepared and put in place as
  // a batch's are. A whole folder that is a link is removed as a link ("Deleting:"), never
  // entered; a kept folder that is a link is worked on in its target, the link staying, and one
  // leading nowhere is the error "Cannot copy files into: " (removing: "Cannot delete: "). A kept
  // folder leading into a folder that the batch replaces or removes whole is that error when
  // installing, and goes with the folder when removing. A destination that cannot be exchanged
  // (a mount point, a file system without the exchange) is the error "Cannot replace: ". Report
  // lines follow what was done: "Deleting:" for each entry removed, then "Creating:" for each
  // entry in place.
  bool DoFileInstall(InstallReport& report, const FileTransfer& transfer);
  // What a killed run left under the staging names beside (and inside) the destinations of the
  // folder transfers goes, and the stale temporary files beside the configuration files;
  // whatever the choices. A staging place in which a kept folder lies is the user's and stays.
  // False, with the error "Cannot delete: " and the first entry that could not go, when
  // something stays.
  bool RemoveLeftovers(InstallReport& report) const;
  // Replaces the first "%PATH%", then the first "%CONFIG_PATH%", dropping a trailing "/" of
  // the value.
  void ReplacePathVariables(Path<wchar_t>& path) const;
  // What its run takes away, as the destinations stand now: under the install or remove
  // choice, each folder of a folder transfer that removes its folder, replaced when installing
  // by the transfer's source and every other copy the batch writes into it; under any choice,
  // what a killed run left beside such a folder (RemoveLeftovers).
  void AddTakenEntries(TakenEntries& taken) const;

protected:
  // Before anything is removed: every folder that a transfer will copy from must exist and
  // be readable, else the error "Cannot read: " with that folder and false.
  bool CheckFolderSources(InstallReport& report) const;
  bool CheckSource(InstallReport& report, const Path<wchar_t>& folder) const;
  // Stages the folder transfers, in order, checks that every step can go in place and flushes
  // what was staged; false (an error added, nothing changed but what is staged) when one cannot
  // be made ready. A transfer to a destination that an earlier one stages (the same folder or
  // one inside it) is staged with it. A batch that a crossed folder of its run refuses is the
  // error "Cannot copy files into: " with the kept folder, before anything is staged.
  bool PrepareFolders(InstallReport& report, StagedFolders& folders);
  // Sets the crossings that `folders` is prepared under: those of the report's run, else those
  // of this batch alone.
  void FindCrossings(InstallReport& report, StagedFolders& folders) const;
  // Whether a crossed folder refuses this batch (only one of `transfer`'s, when given): the error
  // "Cannot copy files into: " (when neither installs, "Cannot delete: ") with the kept folder.
  bool Refused(InstallReport& report, const StagedFolders& folders, const FileTransfer* transfer) const;
  bool PrepareFolder(InstallReport& report, const FileTransfer& transfer, StagedFolders& folders);
  // Whether every staged step can go in place: what must be removed can be removed.
  bool CheckFolders(InstallReport& report, StagedFolders& folders);
  // Writes what was staged to disk before anything is put in place.
  bool FlushStaged(InstallReport& report, StagedFolders& folders);
  // Puts the staged folders in place (or moves the old ones away), in order, each step noted
  // in `commit`; false at the first failure (an error added; the caller takes the steps back).
  bool PlaceFolders(InstallReport& report, StagedFolders& folders, BatchCommit& commit);
  bool PlaceFolder(InstallReport& report, s_FolderStep& step, BatchCommit& commit);
  // Puts the prepared folders in place, makes that outlast a power cut and finishes them; on a
  // failure every step taken is taken back (false, an error added).
  bool CommitFolders(InstallReport& report, StagedFolders& folders);
  // Once the whole batch is in place: deletes the old copies and tells the report lines of every
  // step, in order. False when an old copy could not go ("Cannot delete: ", the new copy stays).
  bool FinishFolders(InstallReport& report, StagedFolders& folders);
  bool FinishFolder(InstallReport& report, s_FolderStep& step);
  // Whether a folder transfer keeps its destination folder: it does not remove it, and no
  // transfer of the batch removes a folder that holds it (or is it). A kept folder that is a
  // link is worked on through the link, which stays.
  bool IsKeptFolder(const FileTransfer& transfer) const;
  // Whether `test(transfer, folder)` holds for a folder transfer other than `other` that
  // removes its folder, and its destination (placeholders replaced, no "/" at its end).
  template <class Test>
  bool AnyWholeFolder(const FileTransfer* other, Test test) const;
  // What stands at a folder transfer's destination as the transfer works on it: for a kept
  // folder a link is what it leads to, Entry_Link only when it leads nowhere; otherwise the
  // entry itself (a link is a link).
  e_EntryKind DestinationKind(const FileTransfer& transfer, const Path<wchar_t>& destination) const;
  // Makes `folder` and the folders missing above it, noting each one made.
  static bool MakeFolders(const Path<wchar_t>& folder, StagedFolders& folders);
  // The quick choices of one files or menu choice, present or not.
  static s32 QuickAllChoice(bool install, bool present);
  static s32 QuickRowChoice(bool install, bool chosen);
  // Adds the error text and the path, and SetCloseHosts for a LightWave folder copy; false.
  static bool Fail(InstallReport& report, const FileTransfer& transfer, const wchar_t* message,
                   const Path<wchar_t>& path);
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
