#include "Utility/Installer/Batches/InstallBatch.h"

#include <cstring>
#include <cwchar>

#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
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

bool InstallBatch::Install(InstallBatchProcessor& processor) {
  if (!CheckFolderSources(processor)) return false;
  return InstallFolders(processor);
}

bool InstallBatch::CheckSource(InstallBatchProcessor& processor, const Path<wchar_t>& folder) const {
  // A folder that cannot be listed completely would copy only a part of the plug-in.
  Container<WFILE> files;
  if (SysIO::IsDir(folder.data) && SysIO::ScanFiles(files, folder.data, L"*", true)) return true;
  processor.AddError(L"Cannot read: ", folder.data);
  return false;
}

bool InstallBatch::CheckFolderSources(InstallBatchProcessor& processor) const {
  if (filesInstall.value != choice_Install) return true;  // nothing is copied
  for (const FileTransfer* t : transfers)
    if (t && IsFolderKind(*t) && !CheckSource(processor, t->source)) return false;
  return true;
}

bool InstallBatch::InstallFolders(InstallBatchProcessor& processor) {
  for (const FileTransfer* t : transfers)
    if (t && IsFolderKind(*t) && !DoFileInstall(processor, *t)) return false;
  return true;
}

bool InstallBatch::DoFileInstall(InstallBatchProcessor& processor, const FileTransfer& transfer) {
  const s32 choice = filesInstall.value;
  if (choice != choice_Install && choice != choice_Remove) return true;
  Path<wchar_t> destination(transfer.destination);
  ReplacePathVariables(destination);
  Install_SysIOInfoCallback callback(processor);

  // Removal: failures leave files in place and are not reported.
  SysIO::DelDirContentBySrc(transfer.source.data, destination.data, transfer.removeFolder, &callback);
  if (transfer.removeFolder && SysIO::IsDir(destination.data)) {
    // The deletion reports the folder itself once it is gone.
    SysIO::DelDirRecursive(destination.data, &callback);
  }
  if (choice == choice_Remove) return true;

  if (!SysIO::IsDir(destination.data)) {
    processor.AddReport(L"Creating:", destination.data);
    if (!SysIO::MakeDir(destination.data)) {
      processor.AddError(L"Cannot create directory: ", destination.data);
      if (transfer.type == transfer_HostFiles) processor.closeHosts = true;
      return false;
    }
  }
  if (!SysIO::CpyDirContent(transfer.source.data, destination.data, FileOvr_Overwrite, &callback)) {
    processor.AddError(L"Cannot copy files into: ", destination.data);
    if (transfer.type == transfer_HostFiles) processor.closeHosts = true;
    return false;
  }
  return true;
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
    if (text.count > 1 && (std::strstr(text.data, "MENU_VORNA5_") || std::strstr(text.data, "Varo5 "))) {
      menuPresent = true;
      return;
    }
  }
}

e_InstallBatchFix LwInstallBatch::CheckAndFix(const FileTransfer& transfer) { return LwMenuCheckAndFix(*this, transfer); }

bool LwInstallBatch::DoMenuInstall(InstallBatchProcessor& processor, const FileTransfer& transfer) {
  return LwMenuInstall(*this, processor, transfer);
}

bool LwInstallBatch::Install(InstallBatchProcessor& processor) {
  // Every source is checked before the configuration files lose the plug-in's entries.
  if (!CheckFolderSources(processor)) return false;
  if (menuInstall.value == choice_Install)
    for (const FileTransfer* t : transfers)
      if (t && t->type == transfer_LwMenu && !CheckSource(processor, t->source)) return false;
  for (const FileTransfer* t : transfers) {
    if (!t) continue;
    if (t->type == transfer_LwExtensions && !DoExtensionsInstall(processor, *t)) return false;
    if (t->type == transfer_LwMenu && !DoMenuInstall(processor, *t)) return false;
  }
  return InstallFolders(processor);
}

bool LwInstallBatch::IsModifySomething() const {
  return filesInstall.value != choice_Keep || menuInstall.value != choice_Keep;
}

// ---- C4dInstallBatch, PresetsInstallBatch ----

C4dInstallBatch::C4dInstallBatch(const wchar_t* name) : InstallBatch(name) {}

C4dInstallBatch::~C4dInstallBatch() = default;

bool C4dInstallBatch::IsModifySomething() const { return filesInstall.value != choice_Keep; }

PresetsInstallBatch::PresetsInstallBatch(const wchar_t* name) : InstallBatch(name) { filesInstall.value = choice_Install; }

PresetsInstallBatch::~PresetsInstallBatch() = default;

bool PresetsInstallBatch::IsModifySomething() const { return filesInstall.value != choice_Keep; }
