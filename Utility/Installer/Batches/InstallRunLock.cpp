/*
 * Opens the lock file once, then makes single attempts that Take repeats while Busy.
 */
#include "Utility/Installer/Batches/InstallRunLock.h"

#include "k_Shared_Class/system/SysIO.h"
#include "k_Shared_Class/system/Thread/Thread.h"

InstallRunLock::~InstallRunLock() { SysIO::CloseLockFile(handle); }

e_RunLock InstallRunLock::TryTake() {
  // The handle stays open after Busy, so the next poll only retries the lock.
  if (handle < 0) {
    const bool home = SysIO::PathToUsersKorvimoDir(file, true);
    // Joined before `home` is tested, so the caller's error can name the file.
    file.JoinPath(kFileName);
    if (!home) return runLock_Failed;
    handle = SysIO::OpenLockFile(file.data);
    if (handle < 0) return runLock_Failed;
  }
  switch (SysIO::TryLockFile(handle)) {
    case 0:
      return runLock_Taken;
    case 1:
      return runLock_Busy;
    default:
      return runLock_Failed;
  }
}

void InstallRunLock::Sleep() { Thread::Sleep(kPollMs); }
