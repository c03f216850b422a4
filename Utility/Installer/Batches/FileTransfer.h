// FileTransfer: one step of an install batch.
//
//   transfer_Files         a folder copy; its failure is an error
//   transfer_HostFiles     a LightWave folder copy; its failure is also a reason to close
//                          the running hosts
//   transfer_LwExtensions  the LightWave extension configuration file (source: the template)
//   transfer_LwMenu        the LightWave Modeler menu configuration file (source: the folder
//                          of menu branches)
//
// `source` is absolute: the relative source given to the constructor joined to the
// installer's data folder. `destination` may hold "%PATH%" and "%CONFIG_PATH%", replaced by
// the batch before use. `auxPath` is the plug-in folder for the extension kind and the
// Modeler application bundle for the menu kind; empty otherwise. With `removeFolder` the
// whole destination folder is deleted before installing and when removing.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

enum e_FileTransferType : s32 {
  transfer_Files = 0,
  transfer_HostFiles = 1,
  transfer_LwExtensions = 2,
  transfer_LwMenu = 3,
};

class FileTransfer {
public:
  e_FileTransferType type;
  Path<wchar_t> source;
  Path<wchar_t> destination;
  Path<wchar_t> auxPath;
  bool removeFolder;

  FileTransfer(e_FileTransferType type, const wchar_t* relativeSource, const wchar_t* destination, bool removeFolder);
};
