#include "Utility/Installer/Batches/InstallBatchProcessor.h"

#include "Utility/Installer/Batches/BatchCommit.h"
#include "Utility/Installer/Batches/HostSharing.h"

namespace {
constexpr s32 kReportStep = 256;  // a tree of thousands of files adds as many lines
}  // namespace

InstallBatchProcessor::InstallBatchProcessor(Container<InstallBatch>& batches) : batches(batches) {}

InstallBatchProcessor::~InstallBatchProcessor() {
  // The lists must outlive a worker that still writes them.
  stop.store(true);
  WaitForEnd();
}

int InstallBatchProcessor::Main() {
  // Asked to finish by the owner of the running worker.
  const auto stopped = [this] {
    return running.load(std::memory_order_acquire) && stop.load(std::memory_order_acquire);
  };
  InstallRunLock lock;
  const e_RunLock taken = lock.Take(stopped);
  if (taken != runLock_Taken) {
    if (taken == runLock_Failed) AddError(L"Cannot lock: ", lock.file.data);
    return -1;
  }
  // Every kept folder is looked at before anything of the run changes.
  RunFolders folders;
  folders.Find(batches.items, batches.count);
  // So is what the hosts share: a run that would leave one naming what it takes away, or
  // reading what it rewrites, does nothing.
  if (!HostSharing::CheckRun(*this, batches.items, batches.count)) return -1;
  run_ = &folders;
  s32 takingOut = 0;
  for (const InstallBatch* batch : batches)
    if (batch && batch->TakesEntriesOut()) ++takingOut;
  bool failed = false, stopping = false, entriesTaken = takingOut < 2;
  for (s32 i = 0; i < batches.count && !failed; ++i) {
    // An owner that asks the running worker to finish gets it between two batches; a batch
    // whose entries are out is under way already.
    stopping = stopping || (i > 0 && stopped());
    InstallBatch* batch = batches.items[i];
    if (!batch || (stopping && !EntriesOut(*batch))) continue;
    if (!entriesTaken && batch->TakesEntriesOut()) {
      entriesTaken = true;
      if (!TakeEntriesOut(i)) {
        failed = true;
        continue;
      }
    }
    // What a killed run left goes whatever this run does with the host.
    if (!batch->RemoveLeftovers(*this) || !batch->Install(*this)) failed = true;
  }
  run_ = nullptr;
  entriesOut_ = DynamicArray<const InstallBatch*>();
  return failed || stopping ? -1 : 0;
}

bool InstallBatchProcessor::TakeEntriesOut(s32 first) {
  RunCommit commit;
  DynamicArray<const InstallBatch*> staged;
  for (s32 i = first; i < batches.count; ++i) {
    InstallBatch* batch = batches.items[i];
    if (!batch || !batch->TakesEntriesOut()) continue;
    if (!batch->StageEntriesOut(*this, commit)) return false;
    staged.Add(batch);
  }
  if (!commit.Commit(*this)) return false;
  entriesOut_ = std::move(staged);
  return true;
}

bool InstallBatchProcessor::EntriesOut(const InstallBatch& batch) const {
  for (s32 i = 0; i < entriesOut_.count; ++i)
    if (entriesOut_.data[i] == &batch) return true;
  return false;
}

void InstallBatchProcessor::AddReport(const wchar_t* prefix, const wchar_t* path) {
  DynamicString<wchar_t>* line = new DynamicString<wchar_t>(prefix ? prefix : L"");
  if (path) line->AddString(L" ", path);
  report.Move(line, kReportStep);
}

void InstallBatchProcessor::AddErrorMessage(const DynamicString<wchar_t>& text) {
  errors.Move(new DynamicString<wchar_t>(text));
}

void InstallBatchProcessor::AddWarningMessage(const DynamicString<wchar_t>& text) {
  warnings.Move(new DynamicString<wchar_t>(text));
}

void InstallBatchProcessor::AddError(const wchar_t* message, const wchar_t* path) {
  DynamicString<wchar_t> text(message ? message : L"");
  text.AddString(path);
  AddErrorMessage(text);
}

void InstallBatchProcessor::AddWarning(const wchar_t* message, const wchar_t* path) {
  DynamicString<wchar_t> text(message ? message : L"");
  text.AddString(path);
  AddWarningMessage(text);
}

e_RunLock InstallBatchProcessor::CheckAndFix(DynamicArray<e_InstallBatchFix>& fixes, bool wait) {
  // The check writes menus too: it waits for a run as a run does, and checks nothing without
  // the lock.
  InstallRunLock lock;
  const auto stopped = [this] {
    return running.load(std::memory_order_acquire) && stop.load(std::memory_order_acquire);
  };
  const e_RunLock taken = wait ? lock.Take(stopped) : lock.TryTake();
  if (taken == runLock_Failed) AddError(L"Cannot lock: ", lock.file.data);
  if (taken != runLock_Taken) return taken;
  for (InstallBatch* batch : batches)
    if (batch) batch->CheckAndFix(fixes);
  return runLock_Taken;
}
