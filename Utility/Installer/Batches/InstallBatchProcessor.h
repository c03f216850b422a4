// InstallBatchProcessor: the installation thread and its report.
//
//   InstallBatchProcessor      runs every batch of a batch list in order (Main) and collects
//                              what the batches report (InstallReport.h): report lines,
//                              warnings, errors and two flags; unstarted, it also gathers the
//                              configuration check of every batch
//
// One installer at a time changes hosts: a run holds the lock of runs (InstallRunLock.h) from
// before its first batch until after its last, the configuration check while it checks; a
// second one waits for it and then works on what it finds.
//
// The processor refers to the batch list, which its owner keeps (it owns the batches). Only
// the worker writes the lists and flags while it runs, without a lock; the owner reads them
// after `running` has dropped (acquire). Destruction stops and joins a worker still running.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/system/SysIO.h"
#include "k_Shared_Class/system/Thread/BThread.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/InstallReport.h"
#include "Utility/Installer/Batches/InstallRunLock.h"

class InstallBatchProcessor : public BThread, public InstallReport {
public:
  Container<InstallBatch>& batches;
  Container<DynamicString<wchar_t>> warnings;  // owned texts
  Container<DynamicString<wchar_t>> errors;    // owned texts
  bool menuManual = false;  // a menu must be installed by hand
  bool closeHosts = false;  // running LightWave programs may hold files open
  Container<DynamicString<wchar_t>> report;    // owned lines, in the order of the operations

  explicit InstallBatchProcessor(Container<InstallBatch>& batches);
  ~InstallBatchProcessor() override;

  // The lock file of installation runs, in the user's Korvimo folder.
  static constexpr const wchar_t* kLockFileName = InstallRunLock::kFileName;

  // Installs every batch in order, holding the lock of installation runs: 0, or -1 at the
  // first batch that fails (later batches are not touched). Before the first batch, the kept
  // folders that lead into another batch's whole folder are found (RunFolders, InstallBatch.h),
  // and a run that would leave a host naming what it takes away, or reading what it rewrites,
  // ends there (-1, nothing touched; HostSharing::CheckRun). Before each batch, what a killed
  // run left at its destinations goes, whatever its choices. A lock that cannot be taken is the error
  // "Cannot lock: " with its file (-1, nothing touched). Once the owner sets `stop` on the
  // running worker, no further batch starts (-1): a run still waiting for the lock ends
  // without one; the batch under way (or the first one) is finished. A run in which more than
  // one batch takes entries out of configuration files (InstallBatch::TakesEntriesOut) takes
  // them out of all of those batches' files at the first one's turn, in place and on disk
  // before any folder of theirs goes; a failure there takes them all back (-1, those hosts as
  // they were). Those batches are then under way: each one's folders follow at its turn, also
  // once the owner has set `stop`. A failure of one of them ends the run as any failure does.
  int Main() override;

  void AddReport(const wchar_t* prefix, const wchar_t* path) override;
  void AddErrorMessage(const DynamicString<wchar_t>& text);
  void AddWarningMessage(const DynamicString<wchar_t>& text);
  void AddError(const wchar_t* message, const wchar_t* path) override;
  void AddWarning(const wchar_t* message, const wchar_t* path) override;
  void SetCloseHosts() override { closeHosts = true; }
  void SetMenuManual() override { menuManual = true; }
  const RunFolders* Run() const override { return run_; }
  bool EntriesOut(const InstallBatch& batch) const override;

  // The non-zero check results of every batch, in order (empty when nothing needs fixing),
  // made under the lock of runs. With `wait`, a lock another run holds is waited for as a run
  // waits (until `stop`); without, Busy returns at once. Busy and Failed check nothing (no
  // file written, no program launched); Failed adds the error "Cannot lock: " and the file.
  e_RunLock CheckAndFix(DynamicArray<e_InstallBatchFix>& fixes, bool wait = true);

private:
  const RunFolders* run_ = nullptr;  // while Main runs the batches
  DynamicArray<const InstallBatch*> entriesOut_;  // the batches whose entries this run took out

  // Takes the entries out of the configuration files of every batch from `first` on that takes
  // them out, as one; false (an error added, every step taken back) when that cannot be done.
  bool TakeEntriesOut(s32 first);
};
