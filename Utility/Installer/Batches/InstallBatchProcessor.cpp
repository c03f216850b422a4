#include "Utility/Installer/Batches/InstallBatchProcessor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/Thread/Thread.h"

namespace {

constexpr s32 kReportStep = 256;  // a tree of thousands of files adds as many lines
constexpr unsigned kLockPollMs = 20;

// The exclusive lock of installation runs, held while the object lives.
class RunLock {
public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock() {
    if (fd >= 0) close(fd);  // closing drops the lock
  }

  // Opens the lock file and waits until the lock is this run's, or until `abandon` says so.
  // False when the file cannot be opened or locked, or the wait was abandoned (`abandoned`).
  template <class Abandon>
  bool Take(const Path<wchar_t>& file, Abandon abandon, bool& abandoned) {
    abandoned = false;
    Utf8 f8(file.data);
    if (f8.text[0] == 0) return false;
    fd = open(f8.text, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    for (;;) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      if (abandon()) {
        abandoned = true;
        return false;
      }
      Thread::Sleep(kLockPollMs);
    }
  }

private:
  int fd = -1;
};

}  // namespace

InstallBatchProcessor::InstallBatchProcessor(Container<InstallBatch>& batches) : batches(batches) {}

InstallBatchProcessor::~InstallBatchProcessor() {
  // The lists must outlive a worker that still writes them.
  stop.store(true);
  WaitForEnd();
}

int InstallBatchProcessor::Main() {
  // Asked to finish by the owner of the running worker.
  const auto stopped = [this] {
    return running.load(std::memory_order_acquire) && stop.load(std::memory_order_acquire);
  };
  Path<wchar_t> lockFile;
  const bool home = SysIO::PathToUsersKorvimoDir(lockFile, true);
  lockFile.JoinPath(kLockFileName);
  RunLock lock;
  bool abandoned = false;
  if (!home || !lock.Take(lockFile, stopped, abandoned)) {
    if (!abandoned) AddError(L"Cannot lock: ", lockFile.data);
    return -1;
  }
  for (s32 i = 0; i < batches.count; ++i) {
    // An owner that asks the running worker to finish gets it between two batches.
    if (i > 0 && stopped()) return -1;
    InstallBatch* batch = batches.items[i];
    if (batch && !batch->Install(*this)) return -1;
  }
  return 0;
}

void InstallBatchProcessor::AddReport(const wchar_t* prefix, const wchar_t* path) {
  DynamicString<wchar_t>* line = new DynamicString<wchar_t>(prefix ? prefix : L"");
  if (path) line->AddString(L" ", path);
  report.Move(line, kReportStep);
}

void InstallBatchProcessor::AddErrorMessage(const DynamicString<wchar_t>& text) {
  errors.Move(new DynamicString<wchar_t>(text));
}

void InstallBatchProcessor::AddWarningMessage(const DynamicString<wchar_t>& text) {
  warnings.Move(new DynamicString<wchar_t>(text));
}

void InstallBatchProcessor::AddError(const wchar_t* message, const wchar_t* path) {
  DynamicString<wchar_t> text(message ? message : L"");
  text.AddString(path);
  AddErrorMessage(text);
}

void InstallBatchProcessor::AddWarning(const wchar_t* message, const wchar_t* path) {
  DynamicString<wchar_t> text(message ? message : L"");
  text.AddString(path);
  AddWarningMessage(text);
}

void InstallBatchProcessor::CheckAndFix(DynamicArray<e_InstallBatchFix>& fixes) const {
  for (InstallBatch* batch : batches)
    if (batch) batch->CheckAndFix(fixes);
}
