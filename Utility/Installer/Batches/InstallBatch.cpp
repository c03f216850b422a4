#include "Utility/Installer/Batches/InstallBatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/InstallReport.h"
#include "Utility/Installer/Batches/LWMenuConfig.h"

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
  Container<DynamicString<wchar_t>> paths;
  void SetInfo(bool copy, const wchar_t* /*source*/, const wchar_t* destination) override {
    if (copy && destination) paths.Move(new DynamicString<wchar_t>(destination), 1024);
  }
};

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
  return InstallFolders(report);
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

bool InstallBatch::InstallFolders(InstallReport& report) {
  for (const FileTransfer* t : transfers)
    if (t && IsFolderKind(*t) && !DoFileInstall(report, *t)) return false;
  return true;
}

bool InstallBatch::DoFileInstall(InstallReport& report, const FileTransfer& transfer) {
  const s32 choice = filesInstall.value;
  if (choice != choice_Install && choice != choice_Remove) return true;
  Path<wchar_t> destination(transfer.destination);
  ReplacePathVariables(destination);
  Install_SysIOInfoCallback callback(report);

  // A destination that is a link is never entered: the link goes, its target stays.
  if (EntryKind(destination.data) == entry_Link) {
    if (!SysIO::DelFile(destination.data)) return Fail(report, transfer, L"Cannot delete: ", destination);
    report.AddReport(L"Deleting:", destination.data);
  }
  if (choice == choice_Remove) return RemoveOld(report, transfer, destination, callback);

  // The new files go to a staging folder first: beside the destination, or inside a folder
  // that is kept. The old files are removed only once the whole copy is there.
  const bool merge = !transfer.removeFolder && EntryKind(destination.data) == entry_Folder;
  Path<wchar_t> staging;
  if (merge) {
    staging = destination;
    staging.JoinPath(kStagingName);
  } else {
    Path<wchar_t> parent;
    DynamicString<wchar_t> name;
    SplitLast(destination, parent, name);
    if (parent.Length() == 0 || name.Length() == 0 || !SysIO::MakeDir(parent.data))
      return Fail(report, transfer, L"Cannot create directory: ", destination);
    staging = parent;
    DynamicString<wchar_t> hidden(L".");
    hidden.AddString(name.data);
    hidden.AddString(kStagingName);
    staging.JoinPath(hidden.data);
  }
  if (EntryKind(staging.data) != entry_None) SysIO::DelDirRecursive(staging.data, nullptr);  // left by a killed run
  if (!MakeOneDir(staging.data))
    return Fail(report, transfer, merge ? L"Cannot copy files into: " : L"Cannot create directory: ", destination);
  StagedEntries staged;
  if (!SysIO::CpyDirContent(transfer.source.data, staging.data, FileOvr_Overwrite, &staged)) {
    SysIO::DelDirRecursive(staging.data, nullptr);
    Path<wchar_t> unreadable;
    if (FirstUnreadable(transfer.source, unreadable)) return Fail(report, transfer, L"Cannot read: ", unreadable);
    return Fail(report, transfer, L"Cannot copy files into: ", destination);
  }
  // Something of another kind where a staged entry goes would stop the move half-way.
  if (merge && !Fits(staging, destination)) {
    SysIO::DelDirRecursive(staging.data, nullptr);
    return Fail(report, transfer, L"Cannot copy files into: ", destination);
  }
  if (!RemoveOld(report, transfer, destination, callback)) {
    SysIO::DelDirRecursive(staging.data, nullptr);
    return false;
  }

  // Into place: the whole staging folder becomes the destination, or its entries move in.
  Container<DynamicString<wchar_t>> kept;  // folders of the destination that were there
  bool moved;
  if (merge && EntryKind(destination.data) == entry_Folder) {
    moved = MoveEntries(staging, destination, kept) && SysIO::DelDir(staging.data);
  } else {
    moved = RenameEntry(staging.data, destination.data);
    if (moved) report.AddReport(L"Creating:", destination.data);
  }
  const s32 cut = staging.Length();
  for (const DynamicString<wchar_t>* entry : staged.paths) {
    Path<wchar_t> placed(destination);
    placed.JoinPath(entry->data + cut);
    if (IsListed(kept, placed) || (!moved && EntryKind(placed.data) == entry_None)) continue;
    report.AddReport(L"Creating:", placed.data);
  }
  if (!moved) {
    SysIO::DelDirRecursive(staging.data, nullptr);
    return Fail(report, transfer, L"Cannot copy files into: ", destination);
  }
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

// ---- LwInstallBatch ----

LwInstallBatch::LwInstallBatch(const wchar_t* name) : InstallBatch(name), menuInstall(choice_Keep) {}

LwInstallBatch::~LwInstallBatch() = default;

void LwInstallBatch::RefreshFileConflict() {
  InstallBatch::RefreshFileConflict();
  menuPresent = false;
  for (const FileTransfer* t : transfers) {
    if (!t || t->type != transfer_LwMenu) continue;
    Path<wchar_t> menu(t->destination);
    ReplacePathVariables(menu);
    DynamicString<char> text;
    if (SysIO::ReadTextUTF8FileToDACSTR(menu.data, text) != FileResult_Ok) return;
    if (LwMenuShowsPluginEntries(text)) {
      menuPresent = true;
      return;
    }
  }
}

e_InstallBatchFix LwInstallBatch::CheckAndFix(const FileTransfer& transfer) { return LwMenuCheckAndFix(*this, transfer); }

bool LwInstallBatch::DoMenuInstall(InstallReport& report, const FileTransfer& transfer) {
  return LwMenuInstall(*this, report, transfer);
}

bool LwInstallBatch::Install(InstallReport& report) {
  // Every source is checked before the configuration files lose the plug-in's entries.
  if (!CheckFolderSources(report)) return false;
  if (menuInstall.value == choice_Install)
    for (const FileTransfer* t : transfers)
      if (t && t->type == transfer_LwMenu && !CheckSource(report, t->source)) return false;
  for (const FileTransfer* t : transfers) {
    if (!t) continue;
    if (t->type == transfer_LwExtensions && !DoExtensionsInstall(report, *t)) return false;
    if (t->type == transfer_LwMenu && !DoMenuInstall(report, *t)) return false;
  }
  return InstallFolders(report);
}

bool LwInstallBatch::IsModifySomething() const {
  return filesInstall.value != choice_Keep || menuInstall.value != choice_Keep;
}

void LwInstallBatch::QuickChooseAll(bool install) {
  menuInstall.value = QuickAllChoice(install, menuPresent);
  filesInstall.value = QuickAllChoice(install, filesPresent);
}

void LwInstallBatch::QuickChooseRow(bool install, bool chosen) {
  menuInstall.value = QuickRowChoice(install, chosen);
  filesInstall.value = QuickRowChoice(install, chosen);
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
