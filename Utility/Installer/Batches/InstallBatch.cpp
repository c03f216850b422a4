#include "Utility/Installer/Batches/InstallBatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/InstallReport.h"

namespace {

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

// The name of a staging folder: inside a kept folder as it stands, beside one after "." and
// the folder's name.
const wchar_t* const kStagingName = L".vorna-staging";

enum e_EntryKind { entry_None, entry_Folder, entry_Link, entry_Other };

// What stands at `path` itself (a link is not followed).
e_EntryKind EntryKind(const wchar_t* path) {
  Utf8 p(path ? path : L"");
  struct stat st;
  if (p.text[0] == 0 || lstat(p.text, &st) != 0) return entry_None;
  if (S_ISLNK(st.st_mode)) return entry_Link;
  return S_ISDIR(st.st_mode) ? entry_Folder : entry_Other;
}

// The folder that holds `path` and the last name, any "/" at the end dropped.
void SplitLast(const Path<wchar_t>& path, Path<wchar_t>& folder, DynamicString<wchar_t>& name) {
  s32 end = path.Length();
  while (end > 1 && path.data[end - 1] == L'/') --end;
  s32 slash = end - 1;
  while (slash >= 0 && path.data[slash] != L'/') --slash;
  if (slash < 0) {
    folder.SetString(L"");
    name.SetString(path.count > 0 ? path.data : L"", end);
    return;
  }
  folder.SetString(path.data, slash > 0 ? slash : 1);
  name.SetString(path.data + slash + 1, end - slash - 1);
}

bool MakeOneDir(const wchar_t* path) {
  Utf8 p(path);
  return p.text[0] != 0 && mkdir(p.text, 0775) == 0;
}

bool RenameEntry(const wchar_t* from, const wchar_t* to) {
  Utf8 f(from), t(to);
  return f.text[0] != 0 && t.text[0] != 0 && rename(f.text, t.text) == 0;
}

bool IsListed(const Container<DynamicString<wchar_t>>& list, const Path<wchar_t>& path) {
  for (const DynamicString<wchar_t>* s : list)
    if (std::wcscmp(s->data, path.data) == 0) return true;
  return false;
}

// Every file and folder that the copy into staging made, in the order made.
class StagedEntries : public SysIOInfoCallback {
public:
  Container<DynamicString<wchar_t>>& paths;
  explicit StagedEntries(Container<DynamicString<wchar_t>>& paths) : paths(paths) {}
  void SetInfo(bool copy, const wchar_t* /*source*/, const wchar_t* destination) override {
    if (copy && destination) paths.Move(new DynamicString<wchar_t>(destination), 1024);
  }
};

bool FirstLeftIn(const Path<wchar_t>& folder, Path<wchar_t>& left);

// Reports what a deletion below `from` removes as the same path below `as`: the old copy of a
// destination, deleted under the staging name after the exchange.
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

// The staging name beside `destination`: its folder, "/.", its name and ".vorna-staging".
bool StagingBeside(const Path<wchar_t>& destination, Path<wchar_t>& parent, Path<wchar_t>& staging) {
  DynamicString<wchar_t> name;
  SplitLast(destination, parent, name);
  if (parent.Length() == 0 || name.Length() == 0) return false;
  staging = parent;
  DynamicString<wchar_t> hidden(L".");
  hidden.AddString(name.data);
  hidden.AddString(kStagingName);
  staging.JoinPath(hidden.data);
  return true;
}

// Removes what stands at `path` (a folder with all in it; a file or a link itself, never
// followed). False, with the first entry still there in `left`, when that fails.
bool RemoveEntry(const Path<wchar_t>& path, Path<wchar_t>& left) {
  const e_EntryKind kind = EntryKind(path.data);
  if (kind == entry_None) return true;
  if (kind == entry_Folder ? SysIO::DelDirRecursive(path.data, nullptr) : SysIO::DelFile(path.data)) return true;
  if (kind != entry_Folder || !FirstLeftIn(path, left)) left = path;
  return false;
}

// Whether this process may remove an entry of status `st` from the folder `folder` (status
// `fst`): the folder can be written and searched, and its sticky bit does not keep the entry.
bool MayUnlink(const char* folder, const struct stat& fst, const struct stat& st) {
  if (faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0) return false;
  const uid_t me = geteuid();
  return !(fst.st_mode & S_ISVTX) || me == 0 || st.st_uid == me || fst.st_uid == me;
}

// The first entry below the folder `folder` that a removal of the whole tree could not
// remove (files before folders, links not followed); false when everything could go.
bool FirstUndeletableIn(const Path<wchar_t>& folder, Path<wchar_t>& left) {
  Utf8 f8(folder.data);
  struct stat fst;
  if (lstat(f8.text, &fst) != 0) return false;
  DIR* d = opendir(f8.text);
  if (!d) {
    left = folder;
    return true;
  }
  Container<DynamicString<char>> dirs;
  bool found = false;
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    DynamicString<char> path(f8.text);
    path.AddString("/", e->d_name);
    struct stat st;
    if (lstat(path.data, &st) != 0) continue;
    if (!MayUnlink(f8.text, fst, st)) {
      DynamicString<wchar_t> wide;
      UTF8_to_UCS2(path, wide);
      left = wide;
      found = true;
      break;
    }
    if (S_ISDIR(st.st_mode)) dirs.Move(new DynamicString<char>(path));
  }
  closedir(d);
  if (found) return true;
  for (const DynamicString<char>* p : dirs) {
    DynamicString<wchar_t> wide;
    UTF8_to_UCS2(*p, wide);
    if (FirstUndeletableIn(Path<wchar_t>(wide), left)) return true;
  }
  return false;
}

// The first file of `destination` that a removal by the source `source` would delete and
// cannot (folders of the source followed into the same folders of the destination).
bool FirstUndeletableBySource(const Path<wchar_t>& source, const Path<wchar_t>& destination, Path<wchar_t>& left) {
  Utf8 d8(destination.data);
  struct stat fst;
  if (lstat(d8.text, &fst) != 0 || !S_ISDIR(fst.st_mode)) return false;
  Container<WFILE> files;
  SysIO::ScanFiles(files, source.data, L"*", false);
  for (const WFILE* f : files) {
    Path<wchar_t> target(destination);
    target.JoinPath(f->name);
    Utf8 t8(target.data);
    struct stat st;
    if (lstat(t8.text, &st) != 0 || S_ISDIR(st.st_mode) || MayUnlink(d8.text, fst, st)) continue;
    left = target;
    return true;
  }
  Container<WDIR> dirs;
  SysIO::ScanDirectories(dirs, source.data, L"*", false);
  for (const WDIR* dir : dirs) {
    Path<wchar_t> target(destination);
    target.JoinPath(dir->name);
    if (FirstUndeletableBySource(Path<wchar_t>(dir->path), target, left)) return true;
  }
  return false;
}

// Whether `a` and `b` lie on the same mount (a folder that is a mount point is on another one
// than the folder holding it).
bool SameMount(const wchar_t* a, const wchar_t* b) {
  Utf8 a8(a), b8(b);
  struct statx sa, sb;
  if (statx(AT_FDCWD, a8.text, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sa) != 0 ||
      statx(AT_FDCWD, b8.text, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sb) != 0)
    return false;
  if ((sa.stx_mask & sb.stx_mask & STATX_MNT_ID) != 0) return sa.stx_mnt_id == sb.stx_mnt_id;
  return sa.stx_dev_major == sb.stx_dev_major && sa.stx_dev_minor == sb.stx_dev_minor;
}

// Exchanges the two entries in one step; both stay whole whatever happens.
bool ExchangeEntries(const wchar_t* a, const wchar_t* b) {
  Utf8 a8(a), b8(b);
  return a8.text[0] != 0 && b8.text[0] != 0 && renameat2(AT_FDCWD, a8.text, AT_FDCWD, b8.text, RENAME_EXCHANGE) == 0;
}

// Renames `from` to `to` unless something is there. A file system that cannot refuse to
// replace gets a plain rename after a look (runs hold the lock, so no other run comes between).
bool RenameNew(const wchar_t* from, const wchar_t* to) {
  Utf8 f8(from), t8(to);
  if (f8.text[0] == 0 || t8.text[0] == 0) return false;
  if (renameat2(AT_FDCWD, f8.text, AT_FDCWD, t8.text, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  struct stat st;
  return lstat(t8.text, &st) != 0 && errno == ENOENT && rename(f8.text, t8.text) == 0;
}

// The first file of `source` that cannot be opened for reading (links are copied as links).
bool FirstUnreadable(const Path<wchar_t>& source, Path<wchar_t>& file) {
  Container<WFILE> files;
  SysIO::ScanFiles(files, source.data, L"*", true);
  for (const WFILE* f : files) {
    Utf8 p(f->path);
    const int fd = open(p.text, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
    } else if (errno != ELOOP) {
      file = f->path;
      return true;
    }
  }
  return false;
}

// Whether every entry of the staging tree can move into `into`: no folder where a file goes,
// nothing but a folder where a folder goes.
bool Fits(const Path<wchar_t>& staging, const Path<wchar_t>& into) {
  Container<WFILE> files;
  SysIO::ScanFiles(files, staging.data, L"*", false);
  for (const WFILE* f : files) {
    Path<wchar_t> target(into);
    target.JoinPath(f->name);
    if (EntryKind(target.data) == entry_Folder) return false;
  }
  Container<WDIR> dirs;
  SysIO::ScanDirectories(dirs, staging.data, L"*", false);
  for (const WDIR* d : dirs) {
    Path<wchar_t> target(into);
    target.JoinPath(d->name);
    const e_EntryKind kind = EntryKind(target.data);
    if (kind == entry_Folder && !Fits(Path<wchar_t>(d->path), target)) return false;
    if (kind != entry_Folder && kind != entry_None) return false;
  }
  return true;
}

// Moves the entries of `from` into the folder `into`: files one by one, a folder whole unless
// `into` has it already (then its entries, and the folder is listed in `kept`).
bool MoveEntries(const Path<wchar_t>& from, const Path<wchar_t>& into, Container<DynamicString<wchar_t>>& kept) {
  Container<WFILE> files;
  if (!SysIO::ScanFiles(files, from.data, L"*", false)) return false;
  for (const WFILE* f : files) {
    Path<wchar_t> target(into);
    target.JoinPath(f->name);
    if (!RenameEntry(f->path, target.data)) return false;
  }
  Container<WDIR> dirs;
  if (!SysIO::ScanDirectories(dirs, from.data, L"*", false)) return false;
  for (const WDIR* d : dirs) {
    Path<wchar_t> target(into);
    target.JoinPath(d->name);
    if (EntryKind(target.data) != entry_Folder) {
      if (!RenameEntry(d->path, target.data)) return false;
      continue;
    }
    kept.Move(new DynamicString<wchar_t>(target));
    if (!MoveEntries(Path<wchar_t>(d->path), target, kept) || !SysIO::DelDir(d->path)) return false;
  }
  return true;
}

// After a failed removal by source: the first entry that it should have removed and that is
// still there.
bool FirstLeftBySource(const Path<wchar_t>& source, const Path<wchar_t>& destination, bool removeFolders,
                       Path<wchar_t>& left) {
  Container<WFILE> files;
  SysIO::ScanFiles(files, source.data, L"*", false);
  for (const WFILE* f : files) {
    Path<wchar_t> target(destination);
    target.JoinPath(f->name);
    const e_EntryKind kind = EntryKind(target.data);
    if (kind == entry_Other || kind == entry_Link) {
      left = target;
      return true;
    }
  }
  Container<WDIR> dirs;
  SysIO::ScanDirectories(dirs, source.data, L"*", false);
  for (const WDIR* d : dirs) {
    Path<wchar_t> target(destination);
    target.JoinPath(d->name);
    const e_EntryKind kind = EntryKind(target.data);
    if (kind == entry_Link && removeFolders) {
      left = target;
      return true;
    }
    if (kind != entry_Folder) continue;
    if (FirstLeftBySource(Path<wchar_t>(d->path), target, removeFolders, left)) return true;
    Container<WFILE> inside;
    Container<WDIR> below;
    SysIO::ScanFiles(inside, target.data, L"*", false);
    SysIO::ScanDirectories(below, target.data, L"*", false);
    if (removeFolders && inside.count == 0 && below.count == 0) {
      left = target;  // an emptied folder that could not be removed
      return true;
    }
  }
  return false;
}

// After a failed removal of a whole folder: the first entry still in it, else the folder.
bool FirstLeftIn(const Path<wchar_t>& folder, Path<wchar_t>& left) {
  Container<WFILE> files;
  SysIO::ScanFiles(files, folder.data, L"*", false);
  if (files.count > 0) {
    left = files[0]->path;
    return true;
  }
  Container<WDIR> dirs;
  SysIO::ScanDirectories(dirs, folder.data, L"*", false);
  for (const WDIR* d : dirs)
    if (FirstLeftIn(Path<wchar_t>(d->path), left)) return true;
  if (EntryKind(folder.data) == entry_None) return false;
  left = folder;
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

StagedFolders::~StagedFolders() {
  for (s_FolderStep* step : steps)
    if (step && step->staging.Length() > 0 && EntryKind(step->staging.data) != entry_None)
      SysIO::DelDirRecursive(step->staging.data, nullptr);
}

bool InstallBatch::DoFileInstall(InstallReport& report, const FileTransfer& transfer) {
  StagedFolders folders;
  return PrepareFolder(report, transfer, folders) && CheckFolders(report, folders) && CommitFolders(report, folders);
}

bool InstallBatch::PrepareFolders(InstallReport& report, StagedFolders& folders) {
  for (const FileTransfer* t : transfers)
    if (t && IsFolderKind(*t) && !PrepareFolder(report, *t, folders)) return false;
  return CheckFolders(report, folders);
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
      if (rest[0] != 0 && EntryKind(into.data) != entry_Folder) {
        if (!SysIO::MakeDir(into.data)) return Fail(report, transfer, L"Cannot create directory: ", destination);
        staged.SetInfo(true, nullptr, into.data);
      }
      if (!SysIO::CpyDirContent(transfer.source.data, into.data, FileOvr_Overwrite, &staged)) {
        Path<wchar_t> unreadable;
        if (FirstUnreadable(transfer.source, unreadable)) return Fail(report, transfer, L"Cannot read: ", unreadable);
        return Fail(report, transfer, L"Cannot copy files into: ", destination);
      }
      step->members.Add(&transfer);
      return true;
    }
  }

  s_FolderStep* step = new s_FolderStep;
  step->transfer = &transfer;
  step->members.Add(&transfer);
  step->destination = destination;
  folders.steps.Move(step);

  // What a killed run left under the staging names goes first, whatever the choice.
  Path<wchar_t> parent, beside;
  const bool hasParent = StagingBeside(destination, parent, beside);
  Path<wchar_t> left;
  if (hasParent && !RemoveEntry(beside, left)) return Fail(report, transfer, L"Cannot delete: ", left);
  const e_EntryKind kind = EntryKind(destination.data);
  if (kind == entry_Folder) {
    Path<wchar_t> inside(destination);
    inside.JoinPath(kStagingName);
    if (!RemoveEntry(inside, left)) return Fail(report, transfer, L"Cannot delete: ", left);
  }
  if (choice == choice_Remove) return true;

  // The new files go to a staging folder first: beside the destination, or inside a folder
  // that is kept.
  if (kind == entry_Other) return Fail(report, transfer, L"Cannot create directory: ", destination);
  const bool merge = !transfer.removeFolder && kind == entry_Folder;
  Path<wchar_t> staging;
  if (merge) {
    staging = destination;
    staging.JoinPath(kStagingName);
  } else {
    if (!hasParent || !SysIO::MakeDir(parent.data))
      return Fail(report, transfer, L"Cannot create directory: ", destination);
    staging = beside;
  }
  if (!MakeOneDir(staging.data))
    return Fail(report, transfer, merge ? L"Cannot copy files into: " : L"Cannot create directory: ", destination);
  step->staging = staging;
  step->whole = !merge;
  StagedEntries staged(step->staged);
  if (!SysIO::CpyDirContent(transfer.source.data, staging.data, FileOvr_Overwrite, &staged)) {
    Path<wchar_t> unreadable;
    if (FirstUnreadable(transfer.source, unreadable)) return Fail(report, transfer, L"Cannot read: ", unreadable);
    return Fail(report, transfer, L"Cannot copy files into: ", destination);
  }
  return true;
}

bool InstallBatch::CheckFolders(InstallReport& report, StagedFolders& folders) {
  for (s_FolderStep* step : folders.steps) {
    if (!step) continue;
    const FileTransfer& transfer = *step->transfer;
    const Path<wchar_t>& destination = step->destination;
    const e_EntryKind kind = EntryKind(destination.data);
    Path<wchar_t> left;
    if (kind != entry_Folder) continue;  // nothing to remove, or a link that goes as a link
    if (step->staging.Length() == 0) {
      // A whole folder to remove: all of it must go, or nothing.
      if (filesInstall.value != choice_Remove || !transfer.removeFolder) continue;
      Path<wchar_t> parent, away;
      if (!StagingBeside(destination, parent, away) || !SameMount(parent.data, destination.data))
        return Fail(report, transfer, L"Cannot delete: ", destination);  // a mount point cannot leave
      if (FirstUndeletableIn(destination, left)) return Fail(report, transfer, L"Cannot delete: ", left);
      continue;
    }
    if (step->whole) {
      if (!SameMount(step->staging.data, destination.data))
        return Fail(report, transfer, L"Cannot replace: ", destination);
      if (FirstUndeletableIn(destination, left)) return Fail(report, transfer, L"Cannot delete: ", left);
      continue;
    }
    // Something of another kind where a staged entry goes would stop the move half-way.
    if (!Fits(step->staging, destination)) return Fail(report, transfer, L"Cannot copy files into: ", destination);
    for (const FileTransfer* member : step->members) {
      Path<wchar_t> into(member->destination);
      ReplacePathVariables(into);
      if (FirstUndeletableBySource(member->source, into, left)) return Fail(report, *member, L"Cannot delete: ", left);
    }
  }
  return true;
}

bool InstallBatch::CommitFolders(InstallReport& report, StagedFolders& folders) {
  for (s_FolderStep* step : folders.steps)
    if (step && !CommitFolder(report, *step)) return false;
  return true;
}

bool InstallBatch::CommitFolder(InstallReport& report, s_FolderStep& step) {
  const FileTransfer& transfer = *step.transfer;
  const Path<wchar_t>& destination = step.destination;
  Install_SysIOInfoCallback callback(report);
  const e_EntryKind kind = EntryKind(destination.data);
  Path<wchar_t> left;

  if (filesInstall.value == choice_Remove) {
    // A destination that is a link is never entered: the link goes, its target stays.
    if (kind == entry_Link) {
      if (!SysIO::DelFile(destination.data)) return Fail(report, transfer, L"Cannot delete: ", destination);
      report.AddReport(L"Deleting:", destination.data);
      return true;
    }
    if (!transfer.removeFolder || kind != entry_Folder) return RemoveOld(report, transfer, destination, callback);
    // The whole folder leaves its name in one step, then goes.
    Path<wchar_t> parent, away;
    if (!StagingBeside(destination, parent, away) || !RenameNew(destination.data, away.data))
      return Fail(report, transfer, L"Cannot delete: ", destination);
    step.staging = away;
    DeletedAs deleted(report, away, destination);
    SysIO::DelDirContentBySrc(transfer.source.data, away.data, true, &deleted);
    if (EntryKind(away.data) == entry_Folder && !SysIO::DelDirRecursive(away.data, &deleted)) {
      if (!FirstLeftIn(away, left)) left = away;
      return Fail(report, transfer, L"Cannot delete: ", left);
    }
    step.staging.SetString(L"");
    return true;
  }

  const Path<wchar_t> staging(step.staging);
  const s32 cut = staging.Length();
  if (step.whole) {
    if (kind == entry_None) {
      if (!RenameNew(staging.data, destination.data))
        return Fail(report, transfer, L"Cannot copy files into: ", destination);
    } else if (!ExchangeEntries(staging.data, destination.data)) {
      return Fail(report, transfer, L"Cannot replace: ", destination);
    }
    // The new copy is in place; the old one now has the staging name.
    bool removed = true;
    if (kind == entry_Link) {
      removed = SysIO::DelFile(staging.data);
      if (removed) report.AddReport(L"Deleting:", destination.data);
    } else if (kind == entry_Folder) {
      DeletedAs deleted(report, staging, destination);
      SysIO::DelDirContentBySrc(transfer.source.data, staging.data, transfer.removeFolder, &deleted);
      removed = EntryKind(staging.data) != entry_Folder || SysIO::DelDirRecursive(staging.data, &deleted);
    }
    report.AddReport(L"Creating:", destination.data);
    for (const DynamicString<wchar_t>* entry : step.staged) {
      Path<wchar_t> placed(destination);
      placed.JoinPath(entry->data + cut);
      report.AddReport(L"Creating:", placed.data);
    }
    if (!removed) {
      if (!FirstLeftIn(staging, left)) left = staging;
      return Fail(report, transfer, L"Cannot delete: ", left);
    }
    step.staging.SetString(L"");
    return true;
  }

  // Into a kept folder: the old files of every transfer go, then the staged entries move in.
  for (const FileTransfer* member : step.members) {
    Path<wchar_t> into(member->destination);
    ReplacePathVariables(into);
    if (!RemoveOld(report, *member, into, callback)) return false;
  }
  Container<DynamicString<wchar_t>> kept;  // folders of the destination that were there
  const bool moved = EntryKind(destination.data) == entry_Folder && MoveEntries(staging, destination, kept) &&
                     SysIO::DelDir(staging.data);
  for (const DynamicString<wchar_t>* entry : step.staged) {
    Path<wchar_t> placed(destination);
    placed.JoinPath(entry->data + cut);
    if (IsListed(kept, placed) || (!moved && EntryKind(placed.data) == entry_None)) continue;
    report.AddReport(L"Creating:", placed.data);
  }
  if (!moved) return Fail(report, transfer, L"Cannot copy files into: ", destination);
  step.staging.SetString(L"");
  return true;
}

bool InstallBatch::RemoveOld(InstallReport& report, const FileTransfer& transfer, const Path<wchar_t>& destination,
                             SysIOInfoCallback& callback) {
  // With the whole folder to go, what the removal by source left is the whole removal's to take.
  if (!SysIO::DelDirContentBySrc(transfer.source.data, destination.data, transfer.removeFolder, &callback) &&
      !transfer.removeFolder) {
    Path<wchar_t> left;
    if (!FirstLeftBySource(transfer.source, destination, transfer.removeFolder, left)) left = destination;
    return Fail(report, transfer, L"Cannot delete: ", left);
  }
  if (transfer.removeFolder && EntryKind(destination.data) == entry_Folder &&
      !SysIO::DelDirRecursive(destination.data, &callback)) {
    Path<wchar_t> left;
    if (!FirstLeftIn(destination, left)) left = destination;
    return Fail(report, transfer, L"Cannot delete: ", left);
  }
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
