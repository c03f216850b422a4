/*
 * Keeps a journal of file steps already taken, so that a failed run can be taken back. Callers
 * change the disk first and note the step after; Undo walks the notes backwards, and Flush writes
 * their parent folders to disk. RunCommit passes one journal through its staged changes, then
 * finishes them or undoes it.
 */
#include "Utility/Installer/Batches/BatchCommit.h"

#include <cwchar>

#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/InstallReport.h"

namespace {

constexpr s32 kStepGrowth = 64;

bool Listed(const Container<DynamicString<wchar_t>>& list, const Path<wchar_t>& path) {
  for (const DynamicString<wchar_t>* s : list)
    if (std::wcscmp(s->data, path.data) == 0) return true;
  return false;
}

}  // namespace

void BatchCommit::Exchanged(const Path<wchar_t>& a, const Path<wchar_t>& b) {
  steps.Move(new s_Step{kind_Exchanged, a, b, {}}, kStepGrowth);
}

void BatchCommit::Renamed(const Path<wchar_t>& from, const Path<wchar_t>& to) {
  steps.Move(new s_Step{kind_Renamed, from, to, {}}, kStepGrowth);
}

void BatchCommit::Replaced(const Path<wchar_t>& target, const DynamicString<char>& original) {
  steps.Move(new s_Step{kind_Replaced, target, {}, original}, kStepGrowth);
}

bool BatchCommit::Undo(InstallReport& report) {
  bool whole = true;
  // A later step may rest on a name an earlier one left: after p is renamed to q and q exchanged
  // with r, q must be exchanged back before it can become p again.
  for (s32 i = steps.count - 1; i >= 0; --i) {
    const s_Step& step = *steps[i];
    bool back = false;
    switch (step.kind) {
      case kind_Exchanged:
        back = SysIO::ExchangeEntries(step.a.data, step.b.data) == StepResult_Ok;
        break;
      case kind_Renamed:
        back = SysIO::RenameNoReplace(step.b.data, step.a.data) == StepResult_Ok;
        break;
      case kind_Replaced:
        back = SysIO::WriteTextUTF8FileFromDACSTR(step.a.data, step.bytes) == FileResult_Ok;
        break;
    }
    if (!back) {
      // A replacement has no b, so its a is named; an exchange names b, which InstallBatch passes
      // as the destination.
      report.AddError(L"Cannot restore: ", step.kind == kind_Renamed ? step.a.data : step.b.Length() > 0 ? step.b.data : step.a.data);
      whole = false;
    }
  }
  if (whole) FlushFolders(nullptr);
  steps.Reset();
  return whole;
}

bool BatchCommit::Flush(InstallReport& report) const { return FlushFolders(&report); }

bool BatchCommit::FlushFolders(InstallReport* report) const {
  Container<DynamicString<wchar_t>> done;
  for (const s_Step* step : steps) {
    for (const Path<wchar_t>* path : {&step->a, &step->b}) {
      if (path->Length() == 0) continue;
      Path<wchar_t> parent;
      if (!path->FolderOf(parent) || Listed(done, parent)) continue;
      done.Move(new DynamicString<wchar_t>(parent));
      if (!SysIO::FlushFolder(parent.data)) {
        if (report) report->AddError(L"Cannot write: ", parent.data);
        return false;
      }
    }
  }
  return true;
}

void RunCommit::Add(StagedChange* change) { changes.Move(change); }

bool RunCommit::Commit(InstallReport& report) {
  BatchCommit commit;
  bool placed = true;
  // After the first failure no further Place runs, but steps the failing change had already noted
  // are still undone.
  for (StagedChange* change : changes) placed = placed && change->Place(report, commit);
  placed = placed && commit.Flush(report);
  // Keep must come before Reset, which would otherwise remove staged entries that may hold the old
  // copy.
  if (!placed && !commit.Undo(report))
    for (StagedChange* change : changes) change->Keep();
  if (placed)
    for (StagedChange* change : changes) change->Finish(report);
  changes.Reset();
  return placed;
}
