#include "Utility/Installer/Batches/InstallRunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/SysIO.h"
#include "k_Shared_Class/system/Thread/Thread.h"

InstallRunLock::~InstallRunLock() {
  if (fd >= 0) close(fd);  // closing drops the lock
}

e_RunLock InstallRunLock::TryTake() {
  if (fd < 0) {
    const bool home = SysIO::PathToUsersKorvimoDir(file, true);
    file.JoinPath(kFileName);
    Utf8 f8(file.data);
    if (!home || f8.text[0] == 0) return runLock_Failed;
    fd = open(f8.text, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return runLock_Failed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return runLock_Taken;
  if (errno == EWOULDBLOCK || errno == EINTR) return runLock_Busy;
  return runLock_Failed;
}

void InstallRunLock::Sleep() { Thread::Sleep(kPollMs); }
