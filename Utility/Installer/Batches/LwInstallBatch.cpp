#include "Utility/Installer/Batches/LwInstallBatch.h"

#include <cwchar>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Sort.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/Spawn.h"
#include "k_Shared_Class/system/SysIO.h"
#include "k_Shared_Class/system/Thread/Mutex.h"
#include "Utility/Installer/Batches/BatchCommit.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallReport.h"
#include "Utility/Installer/Batches/LWExtConfig.h"
#include "Utility/Installer/Batches/LWMenuConfig.h"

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

// What the configuration check did for one menu file in this process: the Modeler it started
// last, and the file's text before and after its placeholder went in (both empty when it wrote
// none or took it out again).
struct s_ModelerLaunch {
  Path<wchar_t> menu;
  Path<wchar_t> modeler;  // the bundle started last; empty before any start
  LaunchedProgram program;
  DynamicString<char> before, after;
};

// Every menu file checked in this process. Entries stay to the end of the process.
Mutex g_launchesLock;
Container<s_ModelerLaunch> g_launches;

s_ModelerLaunch& LaunchFor(const Path<wchar_t>& menu) {
  for (s_ModelerLaunch* l : g_launches)
    if (std::wcscmp(l->menu.TextOrEmpty(), menu.TextOrEmpty()) == 0) return *l;
  s_ModelerLaunch* l = new s_ModelerLaunch();
  l->menu = menu;
  g_launches.Move(l);
  return *l;
}

void LogLaunch(const wchar_t* what, const s_ModelerLaunch& launch, const Path<wchar_t>& modeler) {
  LogTimePrintf(LogPath(), L"LightWave Modeler %ls the menu file %ls: %ls", what, launch.menu.TextOrEmpty(),
                modeler.TextOrEmpty());
}

// Modeler runs for the menu file once this returns true: the one started before for it, when
// that still runs, else one started now. False when it cannot be started.
bool LaunchModeler(const FileTransfer& transfer, s_ModelerLaunch& launch) {
  if (launch.program.Running()) {
    LogLaunch(L"still runs for", launch, launch.modeler);
    return true;
  }
  if (launch.modeler.Length() > 0) LogLaunch(L"ended without preparing", launch, launch.modeler);
  launch.modeler = Path<wchar_t>();
  if (!SysIO::Execute(transfer.auxPath, DynamicString<wchar_t>(L""), false, &launch.program)) {
    LogLaunch(L"cannot be started for", launch, transfer.auxPath);
    return false;
  }
  launch.modeler = transfer.auxPath;
  LogLaunch(L"started for", launch, launch.modeler);
  return true;
}

// The file gets back the text it had before the check put its placeholder in.
void PutBack(const Path<wchar_t>& menu, s_ModelerLaunch& launch, const DynamicString<char>& text) {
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
  Lock held(g_launchesLock);
  s_ModelerLaunch& launch = LaunchFor(menu);
  DynamicString<char> text;
  if (SysIO::ReadTextUTF8FileToDACSTR(menu.data, text) != FileResult_Ok)
    return LaunchModeler(transfer, launch) ? fix_ModelerLaunched : fix_Impossible;
  const s32 marks = LwMenuCountMarks(text);
  if (marks == 1) {
    // Prepared: a Modeler started for it is no longer looked after.
    launch.program.Reset();
    launch.modeler = Path<wchar_t>();
    return fix_None;
  }
  if (marks > 1) return fix_Impossible;
  DynamicString<char> original;
  if (LwMenuTakePlaceholderOut(text, original)) {
    // Its own placeholder, of this check or an earlier one: Modeler has not prepared the file
    // yet. Without a Modeler the file gets back what it held before (exactly, when this
    // process put the placeholder in).
    if (LaunchModeler(transfer, launch)) return fix_MenuPrepared;
    PutBack(menu, launch, launch.after.Length() > 0 && launch.after == text ? launch.before : original);
    return fix_Impossible;
  }
  original = text;
  if (!LwMenuAddPlaceholder(text)) return fix_Impossible;
  if (SysIO::WriteTextUTF8FileFromDACSTR(menu.data, text) != FileResult_Ok) return fix_Impossible;
  launch.before = original;
  launch.after = text;
  if (LaunchModeler(transfer, launch)) return fix_MenuPrepared;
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
  Container<s_ConfigWrite> configs;
  StagedFolders folders;
  if (!Prepare(report, configs, folders)) return false;

  BatchCommit commit;
  const auto placeConfigs = [&] {
    for (s_ConfigWrite* config : configs)
      if (!PlaceConfig(report, *config, commit)) return false;
    return true;
  };
  // A host names only what is there: new files go in before the files that name them, and
  // leave after the files no longer do.
  const bool filesFirst = filesInstall.value == choice_Install;
  bool placed = filesFirst ? PlaceFolders(report, folders, commit) && placeConfigs()
                           : placeConfigs() && PlaceFolders(report, folders, commit);
  placed = placed && commit.Flush(report);
  if (!placed) {
    const bool back = commit.Undo(report);
    folders.keep = !back;
    for (s_ConfigWrite* config : configs) config->keep = !back;
    return false;
  }
  folders.keep = true;
  for (s_ConfigWrite* config : configs) FinishConfig(report, *config);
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

namespace {

LwInstallBatch* LightWaveAt(InstallBatch* const* batches, s32 i) {
  InstallBatch* b = batches[i];
  return b && b->Type() == batch_LightWave ? static_cast<LwInstallBatch*>(b) : nullptr;
}

const LwInstallBatch* LightWaveAt(const InstallBatch* const* batches, s32 i) {
  const InstallBatch* b = batches[i];
  return b && b->Type() == batch_LightWave ? static_cast<const LwInstallBatch*>(b) : nullptr;
}

// Whether the batch's files choice takes anything away.
bool Takes(const InstallBatch* b) {
  return b && (b->filesInstall.value == choice_Install || b->filesInstall.value == choice_Remove);
}

// A plug-in folder that is a mount point: no step can replace or remove it.
bool PluginFolderIsMounted(const LwInstallBatch& host) {
  Path<wchar_t> folder, parent;
  return host.PluginFolder(folder) && folder.FolderOf(parent) && SysIO::EntryKind(folder.data) == Entry_Folder &&
         !SysIO::SameMount(parent.data, folder.data);
}

// The modules that each LightWave host of the list names, read once for all the batches that
// take something (none for a batch of another kind), the extension files that stand and
// cannot be read, and the hosts whose plug-in folder is a mount point.
class ListModules {
public:
  ListModules(const InstallBatch* const* batches, s32 count) {
    for (s32 i = 0; i < count; ++i) {
      Container<Path<wchar_t>>* named = new Container<Path<wchar_t>>();
      Path<wchar_t>* unreadable = new Path<wchar_t>();
      const LwInstallBatch* host = LightWaveAt(batches, i);
      if (host) host->NamedModules(*named, *unreadable);
      of_.Move(named);
      unreadable_.Move(unreadable);
      mounted_.Add(host && PluginFolderIsMounted(*host));
    }
  }
  // The first module of the host at `i` that goes with `taken`, or null.
  const Path<wchar_t>* FirstTaken(s32 i, const TakenEntries& taken) const {
    for (const Path<wchar_t>* m : *of_[i])
      if (taken.TakesAway(m->data)) return m;
    return nullptr;
  }
  // The host's extension file when it stands and cannot be read, else null.
  const Path<wchar_t>* Unreadable(s32 i) const { return unreadable_[i]->Length() > 0 ? unreadable_[i] : nullptr; }
  bool Mounted(s32 i) const { return mounted_.data[i]; }

private:
  Container<Container<Path<wchar_t>>> of_;
  Container<Path<wchar_t>> unreadable_;
  DynamicArray<bool> mounted_;
};

// Whether something stands at the folder, or a killed run left it beside its place.
bool StandsOrLeftBeside(const Path<wchar_t>& folder) {
  Path<wchar_t> parent, beside;
  return SysIO::TargetKind(folder.data) != Entry_None ||
         (SysIO::StagingPathBeside(folder, parent, beside) && SysIO::EntryKind(beside.data) != Entry_None);
}

// The configuration files a host reads: its extension file and its menu file.
constexpr s32 kConfigTypes[] = {transfer_LwExtensions, transfer_LwMenu};

// Whether the step of `writer` rewrites the configuration file of kind `type` that `reader`
// reads too, as the system resolves both.
bool RewritesFileOf(const LwInstallBatch& writer, const LwInstallBatch& reader, s32 type) {
  const s32 choice = writer.ConfigChoice(type);
  Path<wchar_t> written, read;
  return (choice == choice_Install || choice == choice_Remove) && writer.ConfigFile(type, written) &&
         reader.ConfigFile(type, read) && SysIO::SameWrittenFile(written.data, read.data) &&
         writer.RewritesConfig(type);
}

// The host takes the choice of a run that installs or removes what it shares.
void TakeIn(LwInstallBatch& host, bool install) {
  host.filesInstall.value = install ? choice_Install : choice_Remove;
  if (install)
    host.menuInstall.value = choice_Install;
  else if (host.menuPresent)
    host.menuInstall.value = choice_Remove;
}

}  // namespace

void LwInstallBatch::ShareChoices(InstallBatch* const* batches, s32 count) {
  const ListModules named(batches, count);
  // A host taken in may take away what a further one names: until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (s32 r = 0; r < count; ++r) {
      const InstallBatch* taking = batches[r];
      const LwInstallBatch* writer = LightWaveAt(batches, r);
      const bool takes = Takes(taking);
      if (!takes && !writer) continue;
      const bool install = taking->filesInstall.value == choice_Install;
      TakenEntries taken;
      if (takes) taking->AddTakenEntries(taken);
      Path<wchar_t> removed;
      const bool removesFolder =
          takes && !install && writer && writer->PluginFolder(removed) && StandsOrLeftBeside(removed);
      for (s32 s = 0; s < count; ++s) {
        LwInstallBatch* sharer = LightWaveAt(batches, s);
        if (!sharer || s == r) continue;
        const bool mounted = named.Mounted(s);
        // A configuration file both read that the other's step rewrites.
        for (const s32 type : kConfigTypes) {
          if (!writer || mounted || sharer->ConfigChoice(type) != choice_Keep ||
              !RewritesFileOf(*writer, *sharer, type))
            continue;
          TakeIn(*sharer, writer->ConfigChoice(type) == choice_Install);
          changed = true;
        }
        if (!takes || sharer->filesInstall.value == choice_Remove) continue;
        Path<wchar_t> folder;
        const bool inRemoved = removesFolder && sharer->HoldsPlugin() && sharer->PluginFolder(folder) &&
                               SysIO::LiesIn(folder.data, removed.data, true);
        const bool names = sharer->filesInstall.value == choice_Keep && !mounted && named.FirstTaken(s, taken);
        if (!inRemoved && !names) continue;
        TakeIn(*sharer, install);
        changed = true;
      }
    }
  }
}

bool LwInstallBatch::CheckNamedModules(InstallReport& report, const InstallBatch* const* batches, s32 count) {
  const ListModules named(batches, count);
  bool clear = true;
  // Each configuration file that cannot be read is named once.
  Container<DynamicString<wchar_t>> told;
  const auto tell = [&](const wchar_t* prefix, const wchar_t* file) {
    DynamicString<wchar_t> text(prefix);
    text.AddString(file);
    for (const DynamicString<wchar_t>* t : told)
      if (*t == text) return;
    told.Move(new DynamicString<wchar_t>(text));
    report.AddError(prefix, file);
    report.SetCloseHosts();
    clear = false;
  };
  // A batch stops the run at a configuration file of its own that it cannot read; with more
  // than one batch at work, those before it would be done. Such a run does nothing.
  s32 working = 0;
  for (s32 i = 0; i < count; ++i) {
    const LwInstallBatch* host = LightWaveAt(batches, i);
    if (Takes(batches[i]) || (host && host->ConfigChoice(transfer_LwMenu) != choice_Keep)) ++working;
  }
  for (s32 h = 0; h < count && working > 1; ++h) {
    const LwInstallBatch* host = LightWaveAt(batches, h);
    if (!host) continue;
    for (const s32 type : kConfigTypes) {
      const s32 choice = host->ConfigChoice(type);
      Path<wchar_t> file;
      if ((choice != choice_Install && choice != choice_Remove) || !host->ConfigFile(type, file)) continue;
      DynamicString<char> text;
      const int code = SysIO::ReadTextUTF8FileToDACSTR(file.data, text);
      if (code != FileResult_Ok) tell(type == transfer_LwMenu ? ReadErrorPrefix(code) : L"Cannot read: ", file.data);
    }
  }
  for (s32 r = 0; r < count; ++r) {
    const InstallBatch* taking = batches[r];
    if (!taking) continue;
    // What the batch's choice takes, and what a killed run left whatever the choice.
    TakenEntries taken;
    taking->AddTakenEntries(taken);
    const LwInstallBatch* writer = LightWaveAt(batches, r);
    const DynamicString<wchar_t> message(taking->filesInstall.value == choice_Install ? L"Cannot replace a module that "
                                                                                      : L"Cannot remove a module that ");
    for (s32 h = 0; h < count; ++h) {
      const LwInstallBatch* host = LightWaveAt(batches, h);
      if (!host) continue;
      for (const s32 type : kConfigTypes) {
        if (h == r || !writer || host->ConfigChoice(type) == writer->ConfigChoice(type) ||
            !RewritesFileOf(*writer, *host, type))
          continue;
        Path<wchar_t> file;
        writer->ConfigFile(type, file);
        DynamicString<wchar_t> text(L"Cannot rewrite a configuration file that ");
        text.AddString(host->name.TextOrEmpty(), L" reads: ");
        report.AddError(text.data, file.data);
        clear = false;
      }
      if (taken.Empty()) continue;
      // A batch's own run rewrites the entries it takes away, unless it leaves the host as it
      // is and takes only what a killed run left.
      if (h == r && host->filesInstall.value != choice_Keep) continue;
      if (named.Unreadable(h)) {
        tell(L"Cannot read: ", named.Unreadable(h)->data);
        continue;
      }
      // A host of the run rewrites its entries, unless its own folder cannot go.
      if (host->filesInstall.value != choice_Keep && !named.Mounted(h)) continue;
      const Path<wchar_t>* module = named.FirstTaken(h, taken);
      if (!module) continue;
      DynamicString<wchar_t> text(message);
      text.AddString(host->name.TextOrEmpty(), L" names: ");
      report.AddError(text.data, module->data);
      clear = false;
    }
  }
  return clear;
}
