// The installation sources: folders that ship beside the installer's application bundle.
//
// The installer's data folder is the folder holding the bundle (SysIO::PathToCurrentExe cut
// after its last "/"). Sources are named relative to it ("LightWave/Plugin/macUB",
// "Presets", ...). Outside a bundle the relative path is used as it is. These read only the
// file system and may run on any thread.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

// The data folder with its trailing "/"; false (and `folder` emptied) outside a bundle.
bool InstallDataDir(Path<wchar_t>& folder);
// The data folder joined with `relative` by exactly one "/"; `relative` alone outside a bundle.
void InstallSrcPath(const wchar_t* relative, Path<wchar_t>& path);
// Whether the source folder `relative` exists.
bool IsInstallSrcDir(const wchar_t* relative);
