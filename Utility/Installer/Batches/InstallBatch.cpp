#include "Utility/Installer/Batches/InstallBatch.h"

#include <cwchar>

#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/BatchCommit.h"
#include "Utility/Installer/Batches/InstallReport.h"

namespace {

constexpr s32 kLineGrowth = 1024;

// Replaces the first `placeholder` of `path` by `value` without its trailing "/"s.
void ReplaceFirst(Path<wchar_t>& path, const wchar_t* placeholder, const Path<wchar_t>& value) {
  if (path.count <= 1 || !std::wcsstr(path.data, placeholder)) return;
  DynamicString<wchar_t> with;
  s32 n = value.Length();
  while (n > 0 && value.data[n - 1] == L'/') --n;
  with.SetString(n > 0 ? value.data : L"", n);
  path.ReplaceString(DynamicString<wchar_t>(placeholder), with);
}

bool IsFolderKind(const FileTransfer& t) { return t.type == transfer_Files || t.type == transfer_HostFiles; }

void AddLine(Container<DynamicString<wchar_t>>& list, const wchar_t* path) {
  list.Move(new DynamicString<wchar_t>(path), kLineGrowth);
}

bool IsListed(const Container<DynamicString<wchar_t>>& list, const wchar_t* path) {
  for (const DynamicString<wchar_t>* s : list)
    if (std::wcscmp(s->data, path) == 0) return true;
  return false;
}

// Every file and folder that the copy into staging made, in the order made.
class StagedEntries : public SysIOInfoCallback {
public:
  Container<DynamicString<wchar_t>>& paths;
  explicit StagedEntries(Container<DynamicString<wchar_t>>& paths) : paths(paths) {}
  void SetInfo(bool copy, const wchar_t* /*source*/, const wchar_t* destination) override {
    if (copy && destination) AddLine(paths, destination);
  }
};

// Reports what a deletion below `from` removes as the same path below `as`: the old copy of a
// destination, deleted under the staging name once the new one is in place.
class DeletedAs : public SysIOInfoCallback {
public:
  InstallReport& report;
  const Path<wchar_t>& from;
  const Path<wchar_t>& as;
  DeletedAs(InstallReport& report, const Path<wchar_t>& from, const Path<wchar_t>& as)
      : report(report), from(from), as(as) {}
  void SetInfo(bool /*copy*/, const wchar_t* /*source*/, const wchar_t* destination) override {
    if (!destination) return;
    const s32 n = from.Length();
    if (std::wcsncmp(destination, from.data, static_cast<size_t>(n)) != 0) {
      report.AddReport(L"Deleting:", destination);
      return;
    }
    DynamicString<wchar_t> path(as);
    path.AddString(destination + n);
    report.AddReport(L"Deleting:", path.data);
  }
};

// The path without "/"s at its end.
Path<wchar_t> Trimmed(const Path<wchar_t>& path) {
  s32 n = path.Length();
  while (n > 1 && path.data[n - 1] == L'/') --n;
  Path<wchar_t> out;
  out.SetString(path.count > 0 ? path.data : L"", n);
  return out;
}

// Where `inner` lies below `outer` (both trimmed): the rest of `inner` after `outer`, starting
// with "/"; "" when they are the same; null when `inner` is not inside `outer`.
const wchar_t* Below(const Path<wchar_t>& inner, const Path<wchar_t>& outer) {
  const s32 n = outer.Length();
  if (n == 0 || inner.Length() < n || std::wcsncmp(inner.data, outer.data, static_cast<size_t>(n)) != 0) return nullptr;
  if (inner.data[n] == 0 || inner.data[n] == L'/') return inner.data + n;
  return nullptr;
}

// `path` below `to` instead of `from`, when it lies below `from`.
Path<wchar_t> Moved(const wchar_t* path, const Path<wchar_t>& from, const Path<wchar_t>& to) {
  Path<wchar_t> out(to);
  out.AddString(path + from.Length());
  return out;
}

// Whether every entry of the staging tree can move into `into`: no folder where a file goes,
// nothing but a folder where a folder goes.
bool Fits(const Path<wchar_t>& staging, const Path<wchar_t>& into) {
  Container<WFILE> files;
  SysIO::ScanFiles(files, staging.data, L"*", false);
  for (const WFILE* f : files) {
    Path<wchar_t> target(into);
    target.JoinPath(f->name);
    if (SysIO::EntryKind(target.data) == Entry_Folder) return false;
  }
  Container<WDIR> dirs;
  SysIO::ScanDirectories(dirs, staging.data, L"*", false);
  for (const WDIR* d : dirs) {
    Path<wchar_t> target(into);
    target.JoinPath(d->name);
    const e_EntryKind kind = SysIO::EntryKind(target.data);
    if (kind == Entry_Folder && !Fits(Path<wchar_t>(d->path), target)) return false;
    if (kind != Entry_Folder && kind != Entry_None) return false;
  }
  return true;
}

// Moves the entries of `from` into the folder `into`, each step noted: a file takes the place of
// the one there by an exchange (its old copy then lies in `from`, listed in `replaced`), a
// folder moves whole unless `into` has one of that name (then its entries, and the folder is
// listed in `kept`).
bool MoveEntries(const Path<wchar_t>& from, const Path<wchar_t>& into, BatchCommit& commit,
                 Container<DynamicString<wchar_t>>& replaced, Container<DynamicString<wchar_t>>& kept) {
  Container<WFILE> files;
  if (!SysIO::ScanFiles(files, from.data, L"*", false)) return false;
  for (const WFILE* f : files) {
    Path<wchar_t> target(into);
    target.JoinPath(f->name);
    const Path<wchar_t> staged(f->path);
    if (SysIO::EntryKind(target.data) == Entry_None) {
      if (SysIO::RenameNoReplace(staged.data, target.data) != StepResult_Ok) return false;
      commit.Renamed(staged, target);
      continue;
    }
    if (SysIO::ExchangeEntries(staged.data, target.data) != StepResult_Ok) return false;
    commit.Exchanged(staged, target);
    AddLine(replaced, target.data);
  }
  Container<WDIR> dirs;
  if (!SysIO::ScanDirectories(dirs, from.data, L"*", false)) return false;
  for (const WDIR* d : dirs) {
    Path<wchar_t> target(into);
    target.JoinPath(d->name);
    const Path<wchar_t> staged(d->path);
    if (SysIO::EntryKind(target.data) != Entry_Folder) {
      if (SysIO::RenameNoReplace(staged.data, target.data) != StepResult_Ok) return false;
      commit.Renamed(staged, target);
      continue;
    }
    AddLine(kept, target.data);
    if (!MoveEntries(staged, target, commit, replaced, kept)) return false;
  }
  return true;
}

// Moves the files of `destination` that `source` names (at every depth) below `away`, each
// step noted and each moved file listed in `moved`. A link where the source has a folder stays.
// False, with the file that could not move in `stuck`, at the first failure.
bool MoveNamedAway(const Path<wchar_t>& source, const Path<wchar_t>& destination, const Path<wchar_t>& away,
                   BatchCommit& commit, Container<DynamicString<wchar_t>>& moved, Path<wchar_t>& stuck) {
  Container<WFILE> files;
  SysIO::ScanFiles(files, source.data, L"*", false);
  bool made = SysIO::EntryKind(away.data) == Entry_Folder;
  for (const WFILE* f : files) {
    Path<wchar_t> target(destination);
    target.JoinPath(f->name);
    const e_EntryKind kind = SysIO::EntryKind(target.data);
    if (kind != Entry_File && kind != Entry_Link) continue;
    stuck = target;
    if (!made && !SysIO::MakeDir(away.data)) return false;
    made = true;
    Path<wchar_t> aside(away);
    aside.JoinPath(f->name);
    if (SysIO::RenameNoReplace(target.data, aside.data) != StepResult_Ok) return false;
    commit.Renamed(target, aside);
    AddLine(moved, target.data);
  }
  Container<WDIR> dirs;
  SysIO::ScanDirectories(dirs, source.data, L"*", false);
  for (const WDIR* d : dirs) {
    Path<wchar_t> target(destination), aside(away);
    target.JoinPath(d->name);
    aside.JoinPath(d->name);
    if (SysIO::EntryKind(target.data) != Entry_Folder) continue;
    if (!MoveNamedAway(Path<wchar_t>(d->path), target, aside, commit, moved, stuck)) return false;
  }
  return true;
}

}  // namespace

// ---- InstallBatch ----

InstallBatch::InstallBatch(const wchar_t* name) : name(name ? name : L""), filesInstall(choice_Keep) {}

InstallBatch::~InstallBatch() = default;

void InstallBatch::ReplacePathVariables(Path<wchar_t>& path) const {
  ReplaceFirst(path, L"%PATH%", installPath);
  ReplaceFirst(path, L"%CONFIG_PATH%", configPath);
}

template <class Test>
bool InstallBatch::AnyWholeFolder(const FileTransfer* other, Test test) const {
  for (const FileTransfer* t : transfers) {
    if (!t || t == other || !t->removeFolder || !IsFolderKind(*t)) continue;
    Path<wchar_t> whole(t->destination);
    ReplacePathVariables(whole);
    if (test(*t, Trimmed(whole))) return true;
  }
  return false;
}

bool InstallBatch::IsKeptFolder(const FileTransfer& transfer) const {
  if (transfer.removeFolder) return false;
  Path<wchar_t> destination(transfer.destination);
  ReplacePathVariables(destination);
  const Path<wchar_t> trimmed = Trimmed(destination);
  return !AnyWholeFolder(&transfer, [&](const FileTransfer&, const Path<wchar_t>& whole) {
    return Below(trimmed, whole) != nullptr;
  });
}

// ---- RunFolders ----

namespace {

bool Acts(const InstallBatch& b) {
  return b.filesInstall.value == choice_Install || b.filesInstall.value == choice_Remove;
}

}  // namespace

void RunFolders::Find(const InstallBatch* const* batches, s32 count) {
  crossed.Reset();
  held.Reset();
  const auto add = [&](const InstallBatch& keeper, const FileTransfer& kept, const Path<wchar_t>& folder,
                       const InstallBatch& owner, const FileTransfer& step, e_Crossing what) {
    s_CrossedFolder* c = new s_CrossedFolder;
    c->keeper = &keeper;
    c->kept = &kept;
    c->keptFolder = folder;
    c->owner = &owner;
    c->whole = &step;
    c->what = what;
    if (what == crossing_Resolved && !SysIO::ResolvedPath(folder, c->place)) {
      delete c;  // it leads nowhere: an error of its own host when that host acts
      return;
    }
    crossed.Move(c);
  };
  for (s32 k = 0; k < count; ++k) {
    const InstallBatch* keeper = batches[k];
    if (!keeper) continue;
    const bool keeperActs = Acts(*keeper), keeperInstalls = keeper->filesInstall.value == choice_Install;
    for (const FileTransfer* kept : keeper->transfers) {
      if (!kept || !IsFolderKind(*kept) || !keeper->IsKeptFolder(*kept)) continue;
      Path<wchar_t> folder(kept->destination);
      keeper->ReplacePathVariables(folder);
      // What a removal does with a kept folder lying where the old copy of a step goes.
      const auto removing = [&](const InstallBatch& owner, const FileTransfer& step) {
        if (keeperInstalls) add(*keeper, *kept, folder, owner, step, crossing_Refuses);
        else if (keeperActs) add(*keeper, *kept, folder, owner, step, crossing_LeftToWhole);
      };
      for (s32 o = 0; o < count; ++o) {
        const InstallBatch* owner = batches[o];
        if (!owner) continue;
        const bool installs = owner->filesInstall.value == choice_Install;
        for (const FileTransfer* t : owner->transfers) {
          if (!t || !IsFolderKind(*t)) continue;
          const bool whole = t->removeFolder, ownKept = !whole && owner->IsKeptFolder(*t);
          Path<wchar_t> destination(t->destination);
          owner->ReplacePathVariables(destination);
          // The staging places named as the steps and the leftover removal name them.
          Path<wchar_t> parent, beside, inside;
          const bool hasBeside = SysIO::StagingPathBeside(destination, parent, beside);
          SysIO::StagingPathInside(destination, inside);
          // A staging place that holds the user's folder is no leftover; a step that would
          // clear it out is refused.
          bool holds = false;
          for (const Path<wchar_t>* place : {&beside, &inside}) {
            if ((place == &beside && !hasBeside) || !SysIO::LiesIn(folder.data, place->data, false)) continue;
            if (!IsListed(held, place->data)) AddLine(held, place->data);
            holds = true;
          }
          if (!Acts(*owner) || !(whole || ownKept)) continue;
          if (holds) {
            add(*keeper, *kept, folder, *owner, *t, crossing_Refuses);
            continue;
          }
          if (whole) {
            // The folder as it stands, the new copy at its place, the old copy beside it.
            const bool in = SysIO::LiesIn(folder.data, destination.data, false);
            const bool aside = hasBeside && SysIO::LiesIn(folder.data, beside.data, true);
            if (installs) {
              if (in || aside || SysIO::LiesIn(folder.data, destination.data, true))
                add(*keeper, *kept, folder, *owner, *t, crossing_Refuses);
            } else if (in || aside) {
              removing(*owner, *t);
            } else if (keeperActs && SysIO::LeadsThrough(folder.data, destination.data)) {
              // A way through the folder (a link, or in and out again) ends with it.
              add(*keeper, *kept, folder, *owner, *t, crossing_Resolved);
            }
          } else if (t != kept && SysIO::LiesIn(folder.data, inside.data, true)) {
            // The staging folder inside another kept folder.
            if (installs) add(*keeper, *kept, folder, *owner, *t, crossing_Refuses);
            else removing(*owner, *t);
          }
        }
      }
    }
  }
}

const s_CrossedFolder* RunFolders::Refusing(const InstallBatch& batch, const FileTransfer* transfer) const {
  for (const s_CrossedFolder* c : crossed) {
    if (!c || c->what != crossing_Refuses) continue;
    if (transfer && c->kept != transfer && c->whole != transfer) continue;
    if (c->owner == &batch || (c->keeper == &batch && Acts(batch))) return c;
  }
  return nullptr;
}

const s_CrossedFolder* RunFolders::Of(const FileTransfer& kept, e_Crossing what) const {
  for (const s_CrossedFolder* c : crossed)
    if (c && c->kept == &kept && c->what == what) return c;
  return nullptr;
}

bool RunFolders::Holds(const Path<wchar_t>& staging) const { return IsListed(held, staging.data); }

// ---- InstallBatch, continued ----

e_EntryKind InstallBatch::DestinationKind(const FileTransfer& transfer, const Path<wchar_t>& destination) const {
  const e_EntryKind kind = SysIO::EntryKind(destination.data);
  if (kind != Entry_Link || !IsKeptFolder(transfer)) return kind;
  const e_EntryKind target = SysIO::TargetKind(destination.data);
  return target == Entry_None ? Entry_Link : target;
}

void InstallBatch::RefreshFileConflict() {
  filesPresent = false;
  for (const FileTransfer* t : transfers) {
    if (!t || !IsFolderKind(*t)) continue;  // the configuration kinds name files, not folders
    Path<wchar_t> destination(t->destination);
    ReplacePathVariables(destination);
    Container<WFILE> files;
    SysIO::ScanFiles(files, t->source.data, L"*", true);
    const s32 prefix = t->source.Length();
    for (const WFILE* f : files) {
      if (prefix <= 0 || std::wcsncmp(f->path, t->source.data, static_cast<size_t>(prefix)) != 0) continue;
      Path<wchar_t> candidate(destination);
      candidate.JoinPath(f->path + prefix);
      if (SysIO::IsFile(candidate.data)) {
        filesPresent = true;
        return;
      }
    }
  }
}

void InstallBatch::AddTakenEntries(TakenEntries& taken) const {
  const s32 choice = filesInstall.value;
  const bool takes = choice == choice_Install || choice == choice_Remove;
  for (const FileTransfer* t : transfers) {
    if (!t || !IsFolderKind(*t) || !t->removeFolder) continue;
    Path<wchar_t> destination(t->destination);
    ReplacePathVariables(destination);
    const Path<wchar_t> whole = Trimmed(destination);
    if (!takes) {
      taken.AddLeftover(whole.data);
      continue;
    }
    taken.Add(whole.data, choice == choice_Install ? t->source.data : nullptr);
    if (choice != choice_Install) continue;
    // Every other copy the batch writes into the new folder is in it once the run is done.
    for (const FileTransfer* other : transfers) {
      if (!other || other == t || !IsFolderKind(*other)) continue;
      Path<wchar_t> into(other->destination);
      ReplacePathVariables(into);
      const Path<wchar_t> trimmed = Trimmed(into);
      const wchar_t* below = Below(trimmed, whole);
      if (below) taken.AddWritten(whole.data, below, other->source.data);
    }
  }
}

e_InstallBatchFix InstallBatch::CheckAndFix(const FileTransfer& /*transfer*/) { return fix_None; }

void InstallBatch::CheckAndFix(DynamicArray<e_InstallBatchFix>& fixes) {
  for (const FileTransfer* t : transfers) {
    if (!t) continue;
    const e_InstallBatchFix fix = CheckAndFix(*t);
    if (fix != fix_None) fixes.Add(fix);
  }
}

bool InstallBatch::Install(InstallReport& report) {
  if (!CheckFolderSources(report)) return false;
  StagedFolders folders;
  return PrepareFolders(report, folders) && CommitFolders(report, folders);
}

bool InstallBatch::DoFileInstall(InstallReport& report, const FileTransfer& transfer) {
  StagedFolders folders;
  FindCrossings(report, folders);
  return !Refused(report, folders, &transfer) && PrepareFolder(report, transfer, folders) &&
         CheckFolders(report, folders) && FlushStaged(report, folders) && CommitFolders(report, folders);
}

bool InstallBatch::CommitFolders(InstallReport& report, StagedFolders& folders) {
  BatchCommit commit;
  if (!PlaceFolders(report, folders, commit) || !commit.Flush(report)) {
    folders.keep = !commit.Undo(report);
    return false;
  }
  folders.keep = true;
  return FinishFolders(report, folders);
}

bool InstallBatch::CheckSource(InstallReport& report, const Path<wchar_t>& folder) const {
  // A folder that cannot be listed completely would copy only a part of the plug-in.
  Container<WFILE> files;
  if (SysIO::IsDir(folder.data) && SysIO::ScanFiles(files, folder.data, L"*", true)) return true;
  report.AddError(L"Cannot read: ", folder.data);
  return false;
}

bool InstallBatch::CheckFolderSources(InstallReport& report) const {
  if (filesInstall.value != choice_Install) return true;  // nothing is copied
  for (const FileTransfer* t : transfers)
    if (t && IsFolderKind(*t) && !CheckSource(report, t->source)) return false;
  return true;
}

bool InstallBatch::RemoveLeftovers(InstallReport& report) const {
  StagedFolders folders;
  FindCrossings(report, folders);
  const RunFolders& run = *folders.run;
  for (const FileTransfer* t : transfers) {
    if (!t) continue;
    Path<wchar_t> destination(t->destination);
    ReplacePathVariables(destination);
    Path<wchar_t> parent, beside, left;
    if (!IsFolderKind(*t)) {
      // A killed write leaves its temporary beside the configuration file.
      if (destination.FolderOf(parent)) SysIO::RemoveStaleTemporaries(parent.data);
      continue;
    }
    // A staging place that holds a kept folder of the user's stays.
    if (SysIO::StagingPathBeside(destination, parent, beside) && !run.Holds(beside) && !SysIO::RemoveEntry(beside, left))
      return Fail(report, *t, L"Cannot delete: ", left);
    if (DestinationKind(*t, destination) != Entry_Folder) continue;
    Path<wchar_t> inside;
    SysIO::StagingPathInside(destination, inside);
    if (!run.Holds(inside) && !SysIO::RemoveEntry(inside, left)) return Fail(report, *t, L"Cannot delete: ", left);
  }
  return true;
}

StagedFolders::~StagedFolders() {
  if (keep) return;
  for (s_FolderStep* step : steps) {
    if (!step || step->staging.Length() == 0 || step->away) continue;
    Path<wchar_t> left;
    SysIO::RemoveEntry(step->staging, left);
  }
  // The folders made for the staging folders, innermost first, each only once empty.
  for (s32 i = madeFolders.count - 1; i >= 0; --i) SysIO::DelDir(madeFolders[i]->data);
}

bool InstallBatch::MakeFolders(const Path<wchar_t>& folder, StagedFolders& folders) {
  // The folders that are not there yet, innermost first.
  Container<DynamicString<wchar_t>> missing;
  Path<wchar_t> at = Trimmed(folder);
  while (at.Length() > 1 && SysIO::EntryKind(at.data) == Entry_None) {
    missing.Move(new DynamicString<wchar_t>(at));
    Path<wchar_t> up;
    if (!at.FolderOf(up)) break;
    at = up;
  }
  const bool made = SysIO::MakeDir(folder.data);
  for (s32 i = missing.count - 1; i >= 0; --i)
    if (SysIO::EntryKind(missing[i]->data) == Entry_Folder) folders.madeFolders.Move(new DynamicString<wchar_t>(*missing[i]));
  return made;
}

void InstallBatch::FindCrossings(InstallReport& report, StagedFolders& folders) const {
  folders.run = report.Run();
  if (folders.run) return;
  const InstallBatch* self = this;
  folders.alone.Find(&self, 1);
  folders.run = &folders.alone;
}

bool InstallBatch::Refused(InstallReport& report, const StagedFolders& folders, const FileTransfer* transfer) const {
  const s_CrossedFolder* c = folders.run->Refusing(*this, transfer);
  if (!c) return false;
  const bool copies = c->keeper->filesInstall.value == choice_Install || c->owner->filesInstall.value == choice_Install;
  return !Fail(report, c->keeper == this ? *c->kept : *c->whole, copies ? L"Cannot copy files into: " : L"Cannot delete: ",
               c->keptFolder);
}

bool InstallBatch::PrepareFolders(InstallReport& report, StagedFolders& folders) {
  FindCrossings(report, folders);
  if (Refused(report, folders, nullptr)) return false;
  for (const FileTransfer* t : transfers)
    if (t && IsFolderKind(*t) && !PrepareFolder(report, *t, folders)) return false;
  return CheckFolders(report, folders) && FlushStaged(report, folders);
}

bool InstallBatch::PrepareFolder(InstallReport& report, const FileTransfer& transfer, StagedFolders& folders) {
  const s32 choice = filesInstall.value;
  if (choice != choice_Install && choice != choice_Remove) return true;
  Path<wchar_t> destination(transfer.destination);
  ReplacePathVariables(destination);
  const Path<wchar_t> trimmed = Trimmed(destination);

  // A destination that an earlier transfer stages, or one inside it, is staged with it.
  if (choice == choice_Install) {
    for (s_FolderStep* step : folders.steps) {
      if (!step || step->staging.Length() == 0) continue;
      const wchar_t* rest = Below(trimmed, Trimmed(step->destination));
      if (!rest) continue;
      Path<wchar_t> into(step->staging);
      into.AddString(rest);
      StagedEntries staged(step->staged);
      if (rest[0] != 0 && SysIO::EntryKind(into.data) != Entry_Folder) {
        if (!SysIO::MakeDir(into.data)) return Fail(report, transfer, L"Cannot create directory: ", destination);
        staged.SetInfo(true, nullptr, into.data);
      }
      if (!SysIO::CpyDirContent(transfer.source.data, into.data, FileOvr_Overwrite, &staged)) {
        Path<wchar_t> unreadable;
        if (SysIO::FirstUnreadable(transfer.source, unreadable)) return Fail(report, transfer, L"Cannot read: ", unreadable);
        return Fail(report, transfer, L"Cannot copy files into: ", destination);
      }
      step->members.Add(&transfer);
      return true;
    }
  }

  // A removal inside a folder that goes whole goes with it.
  const bool kept = IsKeptFolder(transfer);
  if (choice == choice_Remove && !transfer.removeFolder && !kept) return true;
  // So does a kept folder that lies in a whole folder of the run that goes. One whose way
  // leads through such a folder is worked on where it leads before the run.
  const Path<wchar_t> named = destination;
  if (kept && folders.run) {
    if (choice == choice_Remove && folders.run->Of(transfer, crossing_LeftToWhole)) return true;
    if (const s_CrossedFolder* c = folders.run->Of(transfer, crossing_Resolved)) destination = c->place;
  }

  s_FolderStep* step = new s_FolderStep;
  step->transfer = &transfer;
  step->members.Add(&transfer);
  step->destination = destination;
  folders.steps.Move(step);

  // What a killed run left under the staging names goes first.
  Path<wchar_t> parent, beside;
  const bool hasParent = SysIO::StagingPathBeside(named, parent, beside);
  Path<wchar_t> left;
  if (hasParent && !SysIO::RemoveEntry(beside, left)) return Fail(report, transfer, L"Cannot delete: ", left);
  const e_EntryKind kind = DestinationKind(transfer, destination);
  // A kept folder that is a link leading nowhere: its files are out of reach.
  if (kind == Entry_Link && kept)
    return Fail(report, transfer, choice == choice_Remove ? L"Cannot delete: " : L"Cannot copy files into: ", destination);
  Path<wchar_t> inside;
  SysIO::StagingPathInside(destination, inside);
  if (kind == Entry_Folder && !SysIO::RemoveEntry(inside, left)) return Fail(report, transfer, L"Cannot delete: ", left);
  if (choice == choice_Remove) {
    // A whole folder (or a link) leaves its name for the staging one; a kept folder gives up
    // the files of the source into a staging folder inside it.
    if (kind == Entry_Link || (kind == Entry_Folder && transfer.removeFolder)) {
      if (!hasParent) return Fail(report, transfer, L"Cannot delete: ", destination);
      step->staging = beside;
      step->whole = true;
    } else if (kind == Entry_Folder) {
      step->staging = inside;
    }
    return true;
  }

  // The new files go to a staging folder first: beside the destination, or inside a folder
  // that is kept.
  if (kind == Entry_File) return Fail(report, transfer, L"Cannot create directory: ", destination);
  const bool merge = !transfer.removeFolder && kind == Entry_Folder;
  Path<wchar_t> staging;
  if (merge) {
    staging = inside;
  } else {
    if (!hasParent || !MakeFolders(parent, folders))
      return Fail(report, transfer, L"Cannot create directory: ", destination);
    staging = beside;
  }
  if (!SysIO::MakeDir(staging.data) || SysIO::EntryKind(staging.data) != Entry_Folder)
    return Fail(report, transfer, merge ? L"Cannot copy files into: " : L"Cannot create directory: ", destination);
  step->staging = staging;
  step->whole = !merge;
  StagedEntries staged(step->staged);
  if (!SysIO::CpyDirContent(transfer.source.data, staging.data, FileOvr_Overwrite, &staged)) {
    Path<wchar_t> unreadable;
    if (SysIO::FirstUnreadable(transfer.source, unreadable)) return Fail(report, transfer, L"Cannot read: ", unreadable);
    return Fail(report, transfer, L"Cannot copy files into: ", destination);
  }
  return true;
}

bool InstallBatch::CheckFolders(InstallReport& report, StagedFolders& folders) {
  for (s_FolderStep* step : folders.steps) {
    if (!step) continue;
    const FileTransfer& transfer = *step->transfer;
    const Path<wchar_t>& destination = step->destination;
    const e_EntryKind kind = DestinationKind(transfer, destination);
    Path<wchar_t> left;
    if (kind != Entry_Folder) continue;  // nothing to remove, or a link that goes as a link
    if (filesInstall.value == choice_Remove) {
      if (step->whole) {
        // A whole folder to remove: all of it must go, or nothing.
        Path<wchar_t> parent, away;
        if (!SysIO::StagingPathBeside(destination, parent, away) || !SysIO::SameMount(parent.data, destination.data))
          return Fail(report, transfer, L"Cannot delete: ", destination);  // a mount point cannot leave
        if (SysIO::FirstUndeletableIn(destination, left)) return Fail(report, transfer, L"Cannot delete: ", left);
      } else if (SysIO::FirstUndeletableBySource(transfer.source, destination, left)) {
        return Fail(report, transfer, L"Cannot delete: ", left);
      }
      continue;
    }
    if (step->whole) {
      if (!SysIO::SameMount(step->staging.data, destination.data))
        return Fail(report, transfer, L"Cannot replace: ", destination);
      if (SysIO::FirstUndeletableIn(destination, left)) return Fail(report, transfer, L"Cannot delete: ", left);
      continue;
    }
    // Something of another kind where a staged entry goes would stop the move half-way.
    if (!Fits(step->staging, destination)) return Fail(report, transfer, L"Cannot copy files into: ", destination);
    for (const FileTransfer* member : step->members) {
      Path<wchar_t> into(member->destination);
      ReplacePathVariables(into);
      if (SysIO::FirstUndeletableBySource(member->source, into, left)) return Fail(report, *member, L"Cannot delete: ", left);
    }
  }
  return true;
}

bool InstallBatch::FlushStaged(InstallReport& report, StagedFolders& folders) {
  // One flush for each file system that holds staged copies.
  Container<DynamicString<wchar_t>> flushed;
  for (s_FolderStep* step : folders.steps) {
    if (!step || step->staging.Length() == 0 || filesInstall.value != choice_Install) continue;
    bool done = false;
    for (const DynamicString<wchar_t>* other : flushed) done = done || SysIO::SameMount(other->data, step->staging.data);
    if (done) continue;
    if (!SysIO::FlushFileSystem(step->staging.data))
      return Fail(report, *step->transfer, L"Cannot copy files into: ", step->destination);
    flushed.Move(new DynamicString<wchar_t>(step->staging));
  }
  return true;
}

bool InstallBatch::PlaceFolders(InstallReport& report, StagedFolders& folders, BatchCommit& commit) {
  for (s_FolderStep* step : folders.steps)
    if (step && !PlaceFolder(report, *step, commit)) return false;
  return true;
}

bool InstallBatch::PlaceFolder(InstallReport& report, s_FolderStep& step, BatchCommit& commit) {
  const FileTransfer& transfer = *step.transfer;
  const Path<wchar_t>& destination = step.destination;
  const e_EntryKind kind = DestinationKind(transfer, destination);

  if (filesInstall.value == choice_Remove) {
    if (step.staging.Length() == 0) return true;  // nothing there to remove
    if (step.whole) {
      // The whole folder (or the link) leaves its name in one step; it goes at the end.
      if (kind == Entry_None) return true;
      if (SysIO::RenameNoReplace(destination.data, step.staging.data) != StepResult_Ok)
        return Fail(report, transfer, L"Cannot delete: ", destination);
      commit.Renamed(destination, step.staging);
      step.away = true;
      return true;
    }
    if (kind != Entry_Folder) return true;
    Path<wchar_t> stuck;
    if (!MoveNamedAway(transfer.source, destination, step.staging, commit, step.replaced, stuck))
      return Fail(report, transfer, L"Cannot delete: ", stuck);
    return true;
  }

  if (step.whole) {
    if (kind == Entry_None) {
      if (SysIO::RenameNoReplace(step.staging.data, destination.data) != StepResult_Ok)
        return Fail(report, transfer, L"Cannot copy files into: ", destination);
      commit.Renamed(step.staging, destination);
      return true;
    }
    // The new copy takes the destination's name and the old one the staging name.
    if (SysIO::ExchangeEntries(step.staging.data, destination.data) != StepResult_Ok)
      return Fail(report, transfer, L"Cannot replace: ", destination);
    commit.Exchanged(step.staging, destination);
    return true;
  }

  // Into a kept folder: entry by entry, each replaced file exchanged with its new copy.
  if (kind != Entry_Folder || !MoveEntries(step.staging, destination, commit, step.replaced, step.kept))
    return Fail(report, transfer, L"Cannot copy files into: ", destination);
  return true;
}

bool InstallBatch::FinishFolders(InstallReport& report, StagedFolders& folders) {
  bool whole = true;
  for (s_FolderStep* step : folders.steps)
    if (step && !FinishFolder(report, *step)) whole = false;
  return whole;
}

bool InstallBatch::FinishFolder(InstallReport& report, s_FolderStep& step) {
  const FileTransfer& transfer = *step.transfer;
  const Path<wchar_t>& destination = step.destination;
  const Path<wchar_t>& staging = step.staging;
  if (staging.Length() == 0) return true;
  Path<wchar_t> left;
  bool removed = true;

  // The old files that the staging folder now holds go, told under their old names.
  for (const DynamicString<wchar_t>* target : step.replaced) {
    const Path<wchar_t> aside = Moved(target->data, destination, staging);
    if (!SysIO::DelFile(aside.data)) {
      if (removed) left = aside;
      removed = false;
      continue;
    }
    report.AddReport(L"Deleting:", target->data);
  }

  const bool install = filesInstall.value == choice_Install;
  const e_EntryKind old = SysIO::EntryKind(staging.data);
  if (step.whole && (step.away || install)) {
    // The old copy (or link) now has the staging name.
    DeletedAs deleted(report, staging, destination);
    if (old == Entry_Link || old == Entry_File) {
      if (SysIO::DelFile(staging.data))
        report.AddReport(L"Deleting:", destination.data);
      else if (removed) {
        left = staging;
        removed = false;
      }
    } else if (old == Entry_Folder) {
      SysIO::DelDirContentBySrc(transfer.source.data, staging.data, transfer.removeFolder || step.away, &deleted);
      if (SysIO::EntryKind(staging.data) == Entry_Folder && !SysIO::DelDirRecursive(staging.data, &deleted)) {
        if (removed && !SysIO::FirstLeftIn(staging, left)) left = staging;
        removed = false;
      }
    }
  } else if (old == Entry_Folder) {
    // What is left inside the staging folder is only the folders the move kept.
    Path<wchar_t> stays;
    if (!SysIO::RemoveEntry(staging, stays) && removed) {
      left = stays;
      removed = false;
    }
  }

  if (install) {
    const s32 cut = staging.Length();
    if (step.whole) report.AddReport(L"Creating:", destination.data);
    for (const DynamicString<wchar_t>* entry : step.staged) {
      Path<wchar_t> placed(destination);
      placed.JoinPath(entry->data + cut);
      if (!IsListed(step.kept, placed.data)) report.AddReport(L"Creating:", placed.data);
    }
  }
  if (!removed) return Fail(report, transfer, L"Cannot delete: ", left);
  step.staging.SetString(L"");
  return true;
}

s32 InstallBatch::QuickAllChoice(bool install, bool present) {
  if (install) return choice_Install;
  return present ? choice_Remove : choice_Keep;
}

s32 InstallBatch::QuickRowChoice(bool install, bool chosen) {
  if (!chosen) return choice_Keep;
  return install ? choice_Install : choice_Remove;
}

bool InstallBatch::Fail(InstallReport& report, const FileTransfer& transfer, const wchar_t* message,
                        const Path<wchar_t>& path) {
  report.AddError(message, path.data);
  if (transfer.type == transfer_HostFiles) report.SetCloseHosts();
  return false;
}

// ---- C4dInstallBatch, PresetsInstallBatch ----

C4dInstallBatch::C4dInstallBatch(const wchar_t* name) : InstallBatch(name) {}

C4dInstallBatch::~C4dInstallBatch() = default;

bool C4dInstallBatch::IsModifySomething() const { return filesInstall.value != choice_Keep; }

void C4dInstallBatch::QuickChooseAll(bool install) { filesInstall.value = QuickAllChoice(install, filesPresent); }

void C4dInstallBatch::QuickChooseRow(bool install, bool chosen) {
  filesInstall.value = QuickRowChoice(install, chosen);
}

PresetsInstallBatch::PresetsInstallBatch(const wchar_t* name) : InstallBatch(name) { filesInstall.value = choice_Install; }

PresetsInstallBatch::~PresetsInstallBatch() = default;

bool PresetsInstallBatch::IsModifySomething() const { return filesInstall.value != choice_Keep; }

void PresetsInstallBatch::QuickChooseAll(bool install) { filesInstall.value = QuickAllChoice(install, filesPresent); }

void PresetsInstallBatch::QuickChooseRow(bool install, bool /*chosen*/) {
  filesInstall.value = install ? choice_Install : choice_Keep;
}
