/*
 * Builds source paths from the folder around the running bundle; when InstallDataDir finds none,
 * it leaves an empty base for the join.
 */
#include "Utility/Installer/Batches/InstallSources.h"

#include "k_Shared_Class/system/SysIO.h"

bool InstallDataDir(Path<wchar_t>& folder) {
  Path<wchar_t> bundle;
  if (!SysIO::PathToCurrentExe(bundle) || bundle.Length() == 0) {
    folder.SetString(L"");
    return false;
  }
  // For "/Apps/X.app" the scan stops at 5 and six characters, "/Apps/", are kept.
  s32 slash = bundle.Length() - 1;
  while (slash >= 0 && bundle.data[slash] != L'/') --slash;
  folder.SetString(bundle.data, slash + 1);
  return true;
}

void InstallSrcPath(const wchar_t* relative, Path<wchar_t>& path) {
  InstallDataDir(path);
  path.JoinPath(relative ? relative : L"");
}

bool IsInstallSrcDir(const wchar_t* relative) {
  Path<wchar_t> path;
  InstallSrcPath(relative, path);
  return SysIO::IsDir(path.data);
}
