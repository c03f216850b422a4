#include "Utility/Installer/Batches/LwInstallBatch.h"

#include <cwchar>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Sort.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/BatchCommit.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallReport.h"
#include "Utility/Installer/Batches/LWExtConfig.h"
#include "Utility/Installer/Batches/LWMenuConfig.h"
#include "Utility/Installer/Batches/ModelerWatch.h"

namespace {

const wchar_t* ReadErrorPrefix(int code) {
  switch (code) {
    case FileResult_Missing:
      return L"File not found: ";
    case FileResult_NoStatus:
      return L"Access denied to file: ";
    case FileResult_NoOpenRead:
      return L"Cannot open: ";
    default:
      return L"Cannot read: ";
  }
}

// The file gets back the text it had before the check put its placeholder in.
void PutBack(const Path<wchar_t>& menu, ModelerWatch::Launch& launch, const DynamicString<char>& text) {
  SysIO::WriteTextUTF8FileFromDACSTR(menu.data, text);
  launch.before = DynamicString<char>();
  launch.after = DynamicString<char>();
}

struct ByPath {
  bool operator()(const WFILE* a, const WFILE* b) const {
    if (!b) return false;
    if (!a) return true;
    return std::wcscmp(a->path, b->path) < 0;
  }
};

}  // namespace

LwInstallBatch::LwInstallBatch(const wchar_t* name) : InstallBatch(name), menuInstall(choice_Keep) {}

LwInstallBatch::~LwInstallBatch() = default;

void LwInstallBatch::RefreshFileConflict() {
  InstallBatch::RefreshFileConflict();
  // The text of a transfer's destination file, its placeholders replaced.
  const auto read = [this](const FileTransfer& t, DynamicString<char>& text) {
    Path<wchar_t> file(t.destination);
    ReplacePathVariables(file);
    return SysIO::ReadTextUTF8FileToDACSTR(file.data, text) == FileResult_Ok;
  };
  extensionsPresent = false;
  for (const FileTransfer* t : transfers) {
    DynamicString<char> text;
    if (!t || t->type != transfer_LwExtensions || !read(*t, text)) continue;
    // Named where the removal would take a block out: what a removal rewrites.
    DynamicString<char> cleaned(text);
    LwExtRemovePluginBlocks(cleaned);
    if (cleaned.Length() != text.Length()) {
      extensionsPresent = true;
      break;
    }
  }
  menuPresent = false;
  for (const FileTransfer* t : transfers) {
    if (!t || t->type != transfer_LwMenu) continue;
    DynamicString<char> text;
    if (!read(*t, text)) return;
    if (LwMenuShowsPluginEntries(text)) {
      menuPresent = true;
      return;
    }
  }
}

e_InstallBatchFix LwInstallBatch::CheckAndFix(const FileTransfer& transfer) {
  if (menuInstall.value != choice_Install || transfer.type != transfer_LwMenu) return fix_None;
  Path<wchar_t> menu(transfer.destination);
  ReplacePathVariables(menu);
  // Without the installer's watch the check knows of no Modeler started before it.
  ModelerWatch alone;
  ModelerWatch& watch = modelers ? *modelers : alone;
  Lock held(watch.lock);
  ModelerWatch::Launch& launch = watch.For(menu);
  // Looked at before the file is read: a Modeler that has ended has written all it writes.
  const bool runs = launch.Runs();
  DynamicString<char> text;
  const bool read = SysIO::ReadTextUTF8FileToDACSTR(menu.data, text) == FileResult_Ok;
  if (runs) {
    // It may write its menu again when it quits, over the branches a run would put in: the
    // user is to close it first, whatever the file holds now.
    launch.Log(L"still runs for", menu);
    return read ? fix_MenuPrepared : fix_ModelerLaunched;
  }
  if (!read) return launch.Start(transfer.auxPath, menu) ? fix_ModelerLaunched : fix_Impossible;
  const s32 marks = LwMenuCountMarks(text);
  if (marks == 1) {
    launch.Forget();
    return fix_None;
  }
  if (marks > 1) return fix_Impossible;
  DynamicString<char> original;
  if (LwMenuTakePlaceholderOut(text, original)) {
    // Its own placeholder, of this check or an earlier one: Modeler has not prepared the file
    // yet. Without a Modeler the file gets back what it held before (exactly, when this
    // installer put the placeholder in).
    if (launch.Start(transfer.auxPath, menu)) return fix_MenuPrepared;
    PutBack(menu, launch, launch.after.Length() > 0 && launch.after == text ? launch.before : original);
    return fix_Impossible;
  }
  original = text;
  if (!LwMenuAddPlaceholder(text)) return fix_Impossible;
  if (SysIO::WriteTextUTF8FileFromDACSTR(menu.data, text) != FileResult_Ok) return fix_Impossible;
  launch.before = original;
  launch.after = text;
  if (launch.Start(transfer.auxPath, menu)) return fix_MenuPrepared;
  PutBack(menu, launch, original);
  return fix_Impossible;
}

bool LwInstallBatch::PrepareExtensions(InstallReport& report, const FileTransfer& transfer, s_ConfigWrite& out) const {
  const s32 choice = filesInstall.value;
  if (choice != choice_Install && choice != choice_Remove) return true;
  out.path = transfer.destination;
  ReplacePathVariables(out.path);
  // A file that cannot be read whole (a zero byte would cut it) is never rewritten.
  DynamicString<char> text;
  if (SysIO::ReadTextUTF8FileToDACSTR(out.path.data, text) != FileResult_Ok) {
    report.AddError(L"Cannot read: ", out.path.data);
    report.SetCloseHosts();
    return false;
  }
  out.original = text;
  DynamicString<char> entries;
  if (choice == choice_Install && SysIO::ReadTextUTF8FileToDACSTR(transfer.source.data, entries) != FileResult_Ok) {
    report.AddError(L"Cannot read: ", transfer.source.data);
    return false;
  }
  if (!LwExtRewriteText(text, choice == choice_Install ? &entries : nullptr, transfer.auxPath, out.text)) {
    // A line break would cut the folder's string in two: the host is not touched.
    report.AddError(L"Cannot name in the extension file: ", transfer.auxPath.data);
    return false;
  }
  out.write = true;
  return true;
}

bool LwInstallBatch::PrepareMenu(InstallReport& report, const FileTransfer& transfer, s_ConfigWrite& out) const {
  const s32 choice = menuInstall.value;
  out.menu = true;
  if (choice != choice_Install && choice != choice_Remove) return true;
  out.path = transfer.destination;
  ReplacePathVariables(out.path);
  DynamicString<char> text;
  // A file holding a zero byte fails here too: rewriting it would cut it at that byte.
  const int code = SysIO::ReadTextUTF8FileToDACSTR(out.path.data, text);
  if (code != FileResult_Ok) {
    report.AddError(ReadErrorPrefix(code), out.path.data);
    report.SetCloseHosts();
    return false;
  }
  // The branch files in ascending order, read from the last to the first; only a menu that
  // keeps its one mark once the old entries are out takes them.
  Container<WFILE> files;
  Container<DynamicString<char>> branches;
  DynamicString<char> cleaned(text);
  LwMenuRemoveCommandLines(cleaned);
  LwMenuRemoveBranches(cleaned);
  if (choice == choice_Install && LwMenuCountMarks(cleaned) == 1) {
    SysIO::ScanFiles(files, transfer.source.data, L"*.cfg", false);
    SortCont(files.begin(), 0, files.count - 1, ByPath());
    for (s32 k = 0; k < files.count; ++k) branches.Move(new DynamicString<char>(""));
    for (s32 k = files.count - 1; k >= 0; --k) {
      if (files[k] && SysIO::ReadTextUTF8FileToDACSTR(files[k]->path, *branches[k]) == FileResult_Ok) continue;
      report.AddError(L"Cannot read file: ", files[k] ? files[k]->path : L"");
      return false;
    }
  }
  LwMenuRewrite rewrite;
  LwMenuRewriteText(text, choice, branches, rewrite);
  if (rewrite.invalidBranch >= 0) {
    report.AddError(L"Invalid LW menu branch: ", files[rewrite.invalidBranch]->path);
    return false;
  }
  out.original = std::move(text);
  out.text = std::move(rewrite.text);
  out.write = rewrite.write;
  out.warnings = std::move(rewrite.warnings);
  return true;
}

LwInstallBatch::s_ConfigWrite::~s_ConfigWrite() {
  if (!keep && staged.Length() > 0) SysIO::DelFile(staged.data);
}

bool LwInstallBatch::StageConfig(InstallReport& report, s_ConfigWrite& config) {
  for (s32 i = 0; i < config.warnings.count; ++i) {
    report.AddWarning(config.warnings.data[i], config.path.data);
    report.SetMenuManual();
  }
  if (!config.write) return true;
  if (SysIO::StageTextUTF8File(config.path.data, config.text, config.target, config.staged) == FileResult_Ok)
    return true;
  return WriteFailed(report, config);
}

bool LwInstallBatch::WriteFailed(InstallReport& report, s_ConfigWrite& config) {
  config.write = false;
  if (config.menu) {
    // The old menu stays; the branches are left to the user.
    report.AddWarning(L"Cannot write: ", config.path.data);
    report.SetMenuManual();
    return true;
  }
  report.AddError(L"Cannot write: ", config.path.data);
  report.SetCloseHosts();
  return false;
}

bool LwInstallBatch::PlaceConfig(InstallReport& report, s_ConfigWrite& config, BatchCommit& commit) {
  if (!config.write) return true;
  // The old file takes the staged name, to go once the batch is in place; a file system that
  // cannot exchange gets a replacement, and the old bytes are kept to put back.
  int result = SysIO::ExchangeEntries(config.staged.data, config.target.data);
  if (result == StepResult_Ok) {
    commit.Exchanged(config.staged, config.target);
    config.placed = true;
    return true;
  }
  if (result == StepResult_Unsupported) {
    result = SysIO::ReplaceEntry(config.staged.data, config.target.data);
    if (result == StepResult_Ok) {
      commit.Replaced(config.target, config.original);
      config.staged.SetString(L"");
      config.placed = true;
      return true;
    }
  }
  SysIO::DelFile(config.staged.data);
  config.staged.SetString(L"");
  return WriteFailed(report, config);
}

void LwInstallBatch::FinishConfig(InstallReport& report, s_ConfigWrite& config) {
  if (!config.placed) return;
  report.AddReport(L"Modifying:", config.path.data);
  if (config.staged.Length() > 0) SysIO::DelFile(config.staged.data);  // the old text
  config.staged.SetString(L"");
}

bool LwInstallBatch::CommitAlone(InstallReport& report, s_ConfigWrite& config) {
  if (!StageConfig(report, config)) return false;
  BatchCommit commit;
  if (!PlaceConfig(report, config, commit) || !commit.Flush(report)) {
    config.keep = !commit.Undo(report);
    return false;
  }
  FinishConfig(report, config);
  return true;
}

bool LwInstallBatch::DoMenuInstall(InstallReport& report, const FileTransfer& transfer) {
  s_ConfigWrite config;
  return PrepareMenu(report, transfer, config) && CommitAlone(report, config);
}

bool LwInstallBatch::DoExtensionsInstall(InstallReport& report, const FileTransfer& transfer) {
  s_ConfigWrite config;
  return PrepareExtensions(report, transfer, config) && CommitAlone(report, config);
}

bool LwInstallBatch::Prepare(InstallReport& report, Container<s_ConfigWrite>& configs, StagedFolders& folders) {
  // Every source is checked before anything else.
  if (!CheckFolderSources(report)) return false;
  if (menuInstall.value == choice_Install)
    for (const FileTransfer* t : transfers)
      if (t && t->type == transfer_LwMenu && !CheckSource(report, t->source)) return false;
  // Both configuration files are read and rewritten in memory, and every copy is staged,
  // before anything is written.
  for (const FileTransfer* t : transfers) {
    if (!t || (t->type != transfer_LwExtensions && t->type != transfer_LwMenu)) continue;
    s_ConfigWrite* config = new s_ConfigWrite;
    configs.Move(config);
    if (!(t->type == transfer_LwExtensions ? PrepareExtensions(report, *t, *config) : PrepareMenu(report, *t, *config)))
      return false;
  }
  if (!PrepareFolders(report, folders)) return false;
  for (s_ConfigWrite* config : configs)
    if (!StageConfig(report, *config)) return false;
  return true;
}

class LwInstallBatch::StagedConfigs final : public StagedChange {
public:
  Container<s_ConfigWrite> configs;

  bool Place(InstallReport& report, BatchCommit& commit) override {
    for (s_ConfigWrite* config : configs)
      if (!PlaceConfig(report, *config, commit)) return false;
    return true;
  }
  void Finish(InstallReport& report) override {
    for (s_ConfigWrite* config : configs) FinishConfig(report, *config);
  }
  void Keep() override {
    for (s_ConfigWrite* config : configs) config->keep = true;
  }
};

bool LwInstallBatch::TakesEntriesOut() const { return filesInstall.value == choice_Remove; }

bool LwInstallBatch::StageEntriesOut(InstallReport& report, RunCommit& run) {
  StagedConfigs* staged = new StagedConfigs;
  // The folder steps only checked: at the batch's turn they are prepared on what the hosts
  // before it left.
  StagedFolders folders;
  if (!Prepare(report, staged->configs, folders)) {
    delete staged;
    return false;
  }
  run.Add(staged);
  return true;
}

bool LwInstallBatch::Install(InstallReport& report) {
  // Its entries went out with those of the other hosts of the run: its folders follow.
  if (report.EntriesOut(*this)) return InstallBatch::Install(report);
  StagedConfigs configs;
  StagedFolders folders;
  if (!Prepare(report, configs.configs, folders)) return false;

  BatchCommit commit;
  // A host names only what is there: new files go in before the files that name them, and
  // leave after the files no longer do.
  const bool filesFirst = filesInstall.value == choice_Install;
  bool placed = filesFirst ? PlaceFolders(report, folders, commit) && configs.Place(report, commit)
                           : configs.Place(report, commit) && PlaceFolders(report, folders, commit);
  placed = placed && commit.Flush(report);
  if (!placed) {
    const bool back = commit.Undo(report);
    folders.keep = !back;
    if (!back) configs.Keep();
    return false;
  }
  folders.keep = true;
  configs.Finish(report);
  return FinishFolders(report, folders);
}

bool LwInstallBatch::HoldsPlugin() const { return filesPresent || menuPresent || extensionsPresent; }

bool LwInstallBatch::IsModifySomething() const {
  return filesInstall.value != choice_Keep || menuInstall.value != choice_Keep;
}

void LwInstallBatch::QuickChooseAll(bool install) {
  menuInstall.value = QuickAllChoice(install, menuPresent);
  filesInstall.value = QuickAllChoice(install, filesPresent || extensionsPresent);
}

void LwInstallBatch::QuickChooseRow(bool install, bool chosen) {
  menuInstall.value = QuickRowChoice(install, chosen);
  filesInstall.value = QuickRowChoice(install, chosen);
}

bool LwInstallBatch::PluginFolder(Path<wchar_t>& folder) const {
  for (const FileTransfer* t : transfers)
    if (t && t->type == transfer_LwExtensions && t->auxPath.Length() > 0) {
      folder = t->auxPath;
      return true;
    }
  return false;
}

bool LwInstallBatch::NamedModules(Container<Path<wchar_t>>& modules, Path<wchar_t>& unreadable) const {
  for (const FileTransfer* t : transfers) {
    if (!t || t->type != transfer_LwExtensions) continue;
    Path<wchar_t> file(t->destination);
    ReplacePathVariables(file);
    DynamicString<char> text;
    const int read = SysIO::ReadTextUTF8FileToDACSTR(file.data, text);
    if (read == FileResult_Missing) continue;
    if (read != FileResult_Ok) {
      unreadable = file;
      return false;
    }
    Container<DynamicString<char>> named;
    LwExtPluginModules(text, named);
    for (const DynamicString<char>* m : named)
      if (m->Length() > 0 && m->data[0] == '/') modules.Move(new Path<wchar_t>(Utf32(m->data).text));
  }
  return true;
}

bool LwInstallBatch::ConfigFile(s32 type, Path<wchar_t>& file) const {
  for (const FileTransfer* t : transfers)
    if (t && t->type == type) {
      file = t->destination;
      ReplacePathVariables(file);
      return true;
    }
  return false;
}

namespace {

// A report nobody reads: the rewrites made only to see what they would change.
class UnreadReport final : public InstallReport {
public:
  void AddReport(const wchar_t*, const wchar_t*) override {}
  void AddError(const wchar_t*, const wchar_t*) override {}
  void AddWarning(const wchar_t*, const wchar_t*) override {}
  void SetCloseHosts() override {}
  void SetMenuManual() override {}
};

}  // namespace

const wchar_t* LwInstallBatch::ReadError(s32 type, int code) {
  return type == transfer_LwMenu ? ReadErrorPrefix(code) : L"Cannot read: ";
}

s32 LwInstallBatch::ConfigChoice(s32 type) const {
  return type == transfer_LwMenu ? menuInstall.value : filesInstall.value;
}

bool LwInstallBatch::RewritesConfig(s32 type) const {
  const s32 choice = ConfigChoice(type);
  if (choice != choice_Install && choice != choice_Remove) return false;
  for (const FileTransfer* t : transfers) {
    if (!t || t->type != type) continue;
    UnreadReport quiet;
    s_ConfigWrite config;
    const bool ready = type == transfer_LwMenu ? PrepareMenu(quiet, *t, config) : PrepareExtensions(quiet, *t, config);
    const bool changes = ready && config.write && !(config.text == config.original);
    // A menu without its mark yet gets it from the configuration fix before the run.
    if (choice == choice_Install ? !(ready && config.write) || changes : changes) return true;
  }
  return false;
}
