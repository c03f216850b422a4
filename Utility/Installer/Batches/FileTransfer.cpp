/*
 * Builds one batch step: a null destination becomes empty text, and InstallSrcPath fills source
 * after the other members are set.
 */
#include "Utility/Installer/Batches/FileTransfer.h"

#include "Utility/Installer/Batches/InstallSources.h"

FileTransfer::FileTransfer(e_FileTransferType type, const wchar_t* relativeSource, const wchar_t* destination,
                           bool removeFolder)
    : type(type), destination(destination ? destination : L""), removeFolder(removeFolder) {
  InstallSrcPath(relativeSource, source);
}
