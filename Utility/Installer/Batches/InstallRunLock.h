// InstallRunLock: the lock that every writer of hosts takes, so that one installer at a time
// changes them: the batch processor for its whole run, the configuration check for its check.
//
// An exclusive flock on kFileName in the user's Korvimo folder, held while the object lives and
// dropped by the system when the process ends, however it ends.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

enum e_RunLock : int {
  runLock_Taken = 0,
  runLock_Busy = 1,    // another run holds it
  runLock_Failed = 2,  // no home folder, a Korvimo folder that cannot hold the file, ...
};

class InstallRunLock {
public:
  static constexpr const wchar_t* kFileName = L"vorna_install.lock";
  static constexpr unsigned kPollMs = 20;

  Path<wchar_t> file;  // the lock file, once known (also after a failure)

  InstallRunLock() = default;
  InstallRunLock(const InstallRunLock&) = delete;
  InstallRunLock& operator=(const InstallRunLock&) = delete;
  ~InstallRunLock();

  // One attempt; Busy leaves nothing held.
  e_RunLock TryTake();
  // Attempts every kPollMs until the lock is taken or `abandon()` answers true (Busy then).
  template <class Abandon>
  e_RunLock Take(Abandon abandon);

private:
  int handle = -1;  // the open lock file (SysIO::OpenLockFile)
  static void Sleep();
};

template <class Abandon>
e_RunLock InstallRunLock::Take(Abandon abandon) {
  for (;;) {
    const e_RunLock r = TryTake();
    if (r != runLock_Busy || abandon()) return r;
    Sleep();
  }
}
