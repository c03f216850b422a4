// HostSharing: what the LightWave hosts of a batch list share, and what a run takes from them.
//
//   HostSharing::ShareChoices  once the choices are made: the hosts that a run takes in
//   HostSharing::CheckRun      before a run changes anything: the run's check, in three jobs
//                              (the reads, the shared configuration files, the modules)
//
// Hosts share in ways that paths do not show: a configuration file that is a link or a hard
// link to another host's, entries copied from another host's extension file, a plug-in folder
// that a link, a mount or a way through another host's folders leads to. Both steps look at
// them as the system resolves them, so that no host is left naming a module that a run takes
// away or reading a configuration file that the run rewrites under it. What a killed run left
// beside a folder counts as the folder it was.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

class InstallBatch;
class InstallReport;

class HostSharing {
public:
  // A LightWave host whose files choice is choice_Keep and whose extension entries name a
  // module that another batch's files choice removes or replaces (as the system resolves the
  // module's path once the run is done: through links, hard links and mounts, into what the run
  // writes there) takes that batch's choice: choice_Install for its files and menu, or
  // choice_Remove for its files and, when its menu showed the plug-in's entries or its removal
  // rewrites the menu file as it stands now, its menu. So does a host whose extension or menu
  // file, as the system resolves it, is one another batch's step changes while the host's own
  // choice for it is choice_Keep. A host whose own plug-in folder is a mount point is not taken
  // in for what it names or reads: its folder cannot be replaced, and the run's check refuses
  // it. A removal of a plug-in folder that stands (or that a killed run left beside its place)
  // also takes in every other LightWave host that holds the plug-in and whose plug-in folder
  // lies there as the system resolves it: below its place, or in the folder itself however a
  // way reaches it (a mount of it, which the run's check then refuses). Until a pass changes no
  // choice, which every input comes to; `batches` in the order of the list.
  static void ShareChoices(InstallBatch* const* batches, s32 count);
  // Before a run changes anything: false, each error told, when the run would leave a host
  // naming what it takes away or reading what it rewrites, or when it cannot tell. The three
  // jobs below, in order.
  static bool CheckRun(InstallReport& report, const InstallBatch* const* batches, s32 count);

private:
  struct s_Run;    // the run as its check sees it
  class Refusal;   // the errors told

  // The reads. In a run of more than one batch at work, a LightWave batch that cannot read a
  // configuration file its step reads, with the error its step would give. A host whose plug-in
  // the run takes away (its files choice installs or removes) while its menu choice leaves a
  // menu file that stands and cannot be read as it is: the error of that read. Another host's
  // extension file that stands and cannot be read while a batch takes something: "Cannot
  // read: " and the file. Each such file once, with SetCloseHosts.
  static void CheckReads(const s_Run& run, Refusal& refusal);
  // The shared configuration files: a batch's step that changes a configuration file which
  // another host reads under another choice, "Cannot rewrite a configuration file that <host>
  // reads: " and the file.
  static void CheckSharedConfigs(const s_Run& run, Refusal& refusal);
  // The modules: a LightWave host whose files choice is choice_Keep, or whose own plug-in folder
  // is a mount point, and which names a module that a batch takes away (another's choice, or
  // the removal of what a killed run left, its own as well): for each such host and batch its
  // first such module, "Cannot remove a module that <host> names: " (when that batch installs,
  // "Cannot replace a module that <host> names: ") and the module. A host whose plug-in folder
  // is a mount point showing the plug-in folder that another batch removes or replaces, and
  // which names none of it: "Cannot remove a folder mounted as the plug-in folder of <host>: "
  // (or "Cannot replace ...") and that folder. A host that installs while another batch removes
  // its plug-in folder as the system resolves it (choices made without ShareChoices): "Cannot
  // remove the plug-in folder that <host> installs into: " and its folder.
  static void CheckModules(const s_Run& run, Refusal& refusal);
};
