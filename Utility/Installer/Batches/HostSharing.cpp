#include "Utility/Installer/Batches/HostSharing.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"
#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/InstallReport.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"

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
// take something (none for a batch of another kind), the extension and menu files that stand
// and cannot be read, and the hosts whose plug-in folder is a mount point.
class ListModules {
public:
  ListModules(const InstallBatch* const* batches, s32 count) {
    for (s32 i = 0; i < count; ++i) {
      Container<Path<wchar_t>>* named = new Container<Path<wchar_t>>();
      Path<wchar_t>* unreadable = new Path<wchar_t>();
      Path<wchar_t>* menu = new Path<wchar_t>();
      int menuRead = FileResult_Ok;
      const LwInstallBatch* host = LightWaveAt(batches, i);
      if (host) {
        host->NamedModules(*named, *unreadable);
        DynamicString<char> text;
        if (host->ConfigFile(transfer_LwMenu, *menu)) menuRead = SysIO::ReadTextUTF8FileToDACSTR(menu->data, text);
        // A missing menu holds no entries.
        if (menuRead == FileResult_Ok || menuRead == FileResult_Missing) *menu = Path<wchar_t>();
      }
      of_.Move(named);
      unreadable_.Move(unreadable);
      unreadableMenu_.Move(menu);
      menuRead_.Add(menuRead);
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
  // The host's menu file when it stands and cannot be read, else null; `code` the read's result.
  const Path<wchar_t>* UnreadableMenu(s32 i, int& code) const {
    code = menuRead_.data[i];
    return unreadableMenu_[i]->Length() > 0 ? unreadableMenu_[i] : nullptr;
  }
  bool Mounted(s32 i) const { return mounted_.data[i]; }

private:
  Container<Container<Path<wchar_t>>> of_;
  Container<Path<wchar_t>> unreadable_;
  Container<Path<wchar_t>> unreadableMenu_;
  DynamicArray<int> menuRead_;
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

// Whether the plug-in folder lies in the removed folder as the system resolves both: below its
// place, or in the folder itself however a way reaches it (a mount of it, say).
bool LiesInRemoved(const Path<wchar_t>& folder, const Path<wchar_t>& removed) {
  return SysIO::LiesIn(folder.data, removed.data, true) || SysIO::LiesIn(folder.data, removed.data, false);
}

// Whether the host's plug-in folder is a mount point that shows the plug-in folder that
// `writer`'s files choice removes or replaces: the step takes the folder away beneath the
// mount, and no step can take the mount point away.
bool MountsTakenFolder(const LwInstallBatch& host, bool mounted, const LwInstallBatch* writer, Path<wchar_t>& taken) {
  Path<wchar_t> folder;
  return mounted && writer && Takes(writer) && writer->PluginFolder(taken) &&
         SysIO::EntryKind(taken.data) == Entry_Folder && host.PluginFolder(folder) &&
         SysIO::LiesIn(folder.data, taken.data, false);
}

// The host takes the choice of a run that installs or removes what it shares; true when a
// choice changed. A removal takes its menu too when the menu showed the plug-in's entries or
// its removal rewrites the file as it stands now (a file that cannot be read is left to the
// run's check).
bool TakeIn(LwInstallBatch& host, bool install) {
  const s32 files = host.filesInstall.value, menu = host.menuInstall.value;
  host.filesInstall.value = install ? choice_Install : choice_Remove;
  if (install) {
    host.menuInstall.value = choice_Install;
  } else if (menu != choice_Remove) {
    host.menuInstall.value = choice_Remove;
    if (!host.menuPresent && !host.RewritesConfig(transfer_LwMenu)) host.menuInstall.value = menu;
  }
  return host.filesInstall.value != files || host.menuInstall.value != menu;
}

}  // namespace

void HostSharing::ShareChoices(InstallBatch* const* batches, s32 count) {
  const ListModules named(batches, count);
  // A host taken in may take away what a further one names: until a pass changes no choice. A
  // take-in that changes nothing is no change, and each rule starts from a choice that its
  // take-in leaves (a kept menu, files kept or not removed), so the passes end.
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
          changed = TakeIn(*sharer, writer->ConfigChoice(type) == choice_Install) || changed;
        }
        if (!takes || sharer->filesInstall.value == choice_Remove) continue;
        Path<wchar_t> folder;
        const bool inRemoved = removesFolder && sharer->HoldsPlugin() && sharer->PluginFolder(folder) &&
                               LiesInRemoved(folder, removed);
        const bool names = sharer->filesInstall.value == choice_Keep && !mounted && named.FirstTaken(s, taken);
        if (!inRemoved && !names) continue;
        changed = TakeIn(*sharer, install) || changed;
      }
    }
  }
}

struct HostSharing::s_Run {
  const InstallBatch* const* batches;
  s32 count;
  ListModules named;
  // Of each batch: what its choice takes, and what a killed run left whatever the choice.
  Container<TakenEntries> taken;

  s_Run(const InstallBatch* const* batches, s32 count) : batches(batches), count(count), named(batches, count) {
    for (s32 i = 0; i < count; ++i) {
      TakenEntries* t = new TakenEntries();
      if (batches[i]) batches[i]->AddTakenEntries(*t);
      taken.Move(t);
    }
  }
};

class HostSharing::Refusal {
public:
  explicit Refusal(InstallReport& report) : report_(report) {}

  void Add(const wchar_t* message, const wchar_t* path) {
    report_.AddError(message, path);
    clear_ = false;
  }
  // A configuration file that cannot be read, named once whatever asks.
  void Unreadable(const wchar_t* prefix, const wchar_t* file) {
    DynamicString<wchar_t> text(prefix);
    text.AddString(file);
    for (const DynamicString<wchar_t>* t : told_)
      if (*t == text) return;
    told_.Move(new DynamicString<wchar_t>(text));
    Add(prefix, file);
    report_.SetCloseHosts();
  }
  bool Clear() const { return clear_; }

private:
  InstallReport& report_;
  Container<DynamicString<wchar_t>> told_;
  bool clear_ = true;
};

bool HostSharing::CheckRun(InstallReport& report, const InstallBatch* const* batches, s32 count) {
  const s_Run run(batches, count);
  Refusal refusal(report);
  CheckReads(run, refusal);
  CheckSharedConfigs(run, refusal);
  CheckModules(run, refusal);
  return refusal.Clear();
}

void HostSharing::CheckReads(const s_Run& run, Refusal& refusal) {
  // A batch stops the run at a configuration file of its own that it cannot read; with more
  // than one batch at work, those before it would be done. Such a run does nothing.
  s32 working = 0;
  for (s32 i = 0; i < run.count; ++i) {
    const LwInstallBatch* host = LightWaveAt(run.batches, i);
    if (Takes(run.batches[i]) || (host && host->ConfigChoice(transfer_LwMenu) != choice_Keep)) ++working;
  }
  for (s32 h = 0; h < run.count && working > 1; ++h) {
    const LwInstallBatch* host = LightWaveAt(run.batches, h);
    if (!host) continue;
    for (const s32 type : kConfigTypes) {
      const s32 choice = host->ConfigChoice(type);
      Path<wchar_t> file;
      if ((choice != choice_Install && choice != choice_Remove) || !host->ConfigFile(type, file)) continue;
      DynamicString<char> text;
      const int code = SysIO::ReadTextUTF8FileToDACSTR(file.data, text);
      if (code != FileResult_Ok) refusal.Unreadable(LwInstallBatch::ReadError(type, code), file.data);
    }
  }
  // A host whose plug-in the run takes away while it leaves its menu as it is: a menu file that
  // cannot be read may still show the plug-in.
  for (s32 h = 0; h < run.count; ++h) {
    const LwInstallBatch* host = LightWaveAt(run.batches, h);
    int code = FileResult_Ok;
    const Path<wchar_t>* menu = host ? run.named.UnreadableMenu(h, code) : nullptr;
    if (menu && Takes(host) && host->ConfigChoice(transfer_LwMenu) == choice_Keep)
      refusal.Unreadable(LwInstallBatch::ReadError(transfer_LwMenu, code), menu->data);
  }
  // What another host's extension file names cannot be told when it cannot be read.
  for (s32 r = 0; r < run.count; ++r) {
    if (!run.batches[r] || run.taken[r]->Empty()) continue;
    for (s32 h = 0; h < run.count; ++h) {
      const LwInstallBatch* host = LightWaveAt(run.batches, h);
      // A batch's own run rewrites the entries it takes away, unless it leaves the host as it
      // is and takes only what a killed run left.
      if (!host || (h == r && host->filesInstall.value != choice_Keep)) continue;
      if (run.named.Unreadable(h)) refusal.Unreadable(L"Cannot read: ", run.named.Unreadable(h)->data);
    }
  }
}

void HostSharing::CheckSharedConfigs(const s_Run& run, Refusal& refusal) {
  for (s32 r = 0; r < run.count; ++r) {
    const LwInstallBatch* writer = LightWaveAt(run.batches, r);
    if (!writer) continue;
    for (s32 h = 0; h < run.count; ++h) {
      const LwInstallBatch* host = LightWaveAt(run.batches, h);
      if (!host || h == r) continue;
      for (const s32 type : kConfigTypes) {
        if (host->ConfigChoice(type) == writer->ConfigChoice(type) || !RewritesFileOf(*writer, *host, type)) continue;
        Path<wchar_t> file;
        writer->ConfigFile(type, file);
        DynamicString<wchar_t> text(L"Cannot rewrite a configuration file that ");
        text.AddString(host->name.TextOrEmpty(), L" reads: ");
        refusal.Add(text.data, file.data);
      }
    }
  }
}

void HostSharing::CheckModules(const s_Run& run, Refusal& refusal) {
  for (s32 r = 0; r < run.count; ++r) {
    const InstallBatch* taking = run.batches[r];
    const TakenEntries& taken = *run.taken[r];
    if (!taking || taken.Empty()) continue;
    const LwInstallBatch* writer = LightWaveAt(run.batches, r);
    const wchar_t* const verb = taking->filesInstall.value == choice_Install ? L"Cannot replace" : L"Cannot remove";
    for (s32 h = 0; h < run.count; ++h) {
      const LwInstallBatch* host = LightWaveAt(run.batches, h);
      // The batch's own entries, and a host whose extension file is named unread, are told by
      // the reads.
      if (!host || (h == r && host->filesInstall.value != choice_Keep) || run.named.Unreadable(h)) continue;
      // A host that installs into the folder another batch removes names what is gone once
      // both are done, in one order of the two or at the turn between them in the other.
      Path<wchar_t> own;
      if (h != r && host->filesInstall.value == choice_Install && taking->filesInstall.value == choice_Remove &&
          host->PluginFolder(own) && taken.TakesAway(own.data)) {
        DynamicString<wchar_t> text(L"Cannot remove the plug-in folder that ");
        text.AddString(host->name.TextOrEmpty(), L" installs into: ");
        refusal.Add(text.data, own.data);
        continue;
      }
      // A host of the run rewrites its entries, unless its own folder cannot go.
      const bool mounted = run.named.Mounted(h);
      if (host->filesInstall.value != choice_Keep && !mounted) continue;
      DynamicString<wchar_t> text(verb);
      if (const Path<wchar_t>* module = run.named.FirstTaken(h, taken)) {
        text.AddString(L" a module that ", host->name.TextOrEmpty(), L" names: ");
        refusal.Add(text.data, module->data);
        continue;
      }
      Path<wchar_t> folder;
      if (h == r || !MountsTakenFolder(*host, mounted, writer, folder)) continue;
      text.AddString(L" a folder mounted as the plug-in folder of ", host->name.TextOrEmpty(), L": ");
      refusal.Add(text.data, folder.data);
    }
  }
}
