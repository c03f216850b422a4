// The host finders of discovery: each appends the install batches of one kind of host.
//
//   MakeLwInstallBatch        LightWave Modeler bundles in the applications folder, with
//                             their per-user configuration folders
//   MakeC4dInstallBatch       Cinema 4D preference folders of release 18 or later
//   MakePresetsInstallBatch   the shared presets, always offered
//
// A finder of a host acts only when that host's installation sources ship with the
// installer. The loops end before the next bundle or folder once `stop` is set. Anything that
// does not qualify is skipped silently.
#pragma once

#include <atomic>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"

void MakeLwInstallBatch(Container<InstallBatch>& batches, const std::atomic<bool>& stop);
// One bundle folder: a batch when it is a LightWave Modeler of version above 9 whose
// configuration folder exists. `name` is the folder's name.
void MakeLwInstallBatchInternal(Container<InstallBatch>& batches, const wchar_t* name, const wchar_t* bundle);

void MakeC4dInstallBatch(Container<InstallBatch>& batches, const std::atomic<bool>& stop);
// One preference folder: a batch when its name carries a release of 18 or later and it has a
// "plugins" folder.
void MakeC4dInstallBatchInternal(Container<InstallBatch>& batches, const wchar_t* folderName, const wchar_t* folderPath);

// `stop` is not consulted: the presets batch is always made (when the user has a home folder).
void MakePresetsInstallBatch(Container<InstallBatch>& batches, const std::atomic<bool>& stop);

// A version text taken from a bundle: one or more runs of ASCII digits separated by single
// dots ("2018.0.7"). Anything else would let a bundle name other folders.
bool IsBundleVersionText(const char* text);
