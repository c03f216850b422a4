// The POSIX parts that SysIO's file operations share (SysIOEntries.cpp, SysIOScan.cpp,
// SysIOTree.cpp, SysIOTextFiles.cpp); nothing else includes it.
//
//   Safe          a path or ""
//   WideOf        a path the system handed back, as wide text keeping every byte of it
//   ScanFilesOf,  the scans, optionally reaching the folder itself through a link
//   ScanDirsOf
//   ReplaceFile   a file written under a temporary name beside its target, then renamed over it
//   KeepOf        the status of a regular destination file, whose mode the replacement takes
//   CopyData      the copy of one file (or link)
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "k_Shared_Class/PlatfLinux/PosixFile.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/SysIO.h"

namespace sysio_files {

inline const wchar_t* Safe(const wchar_t* p) { return p ? p : L""; }

// Characters above U+FFFF and bytes that are not UTF-8 included, so that the path reaches the
// system again as it came.
inline Path<wchar_t> WideOf(const char* path) {
  Utf32 w(path);
  return Path<wchar_t>(w.text);
}

bool ScanFilesOf(Container<WFILE>& files, const wchar_t* folder, const wchar_t* mask, bool recursive, bool follow);
bool ScanDirsOf(Container<WDIR>& dirs, const wchar_t* folder, const wchar_t* mask, bool recursive, bool follow);

// ---- replacing a file through a temporary one beside it ----

class ReplaceFile {
public:
  DynamicString<char> temp;
  DynamicString<char> target;
  int fd = -1;

  ReplaceFile() = default;
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;
  ~ReplaceFile() { Abort(); }

  // Makes the temporary file for `path`. With `keep` (the status of the regular file it
  // replaces) it takes that file's mode and, where allowed, its owner; else the umask decides.
  bool Open(const char* path, const struct stat* keep) {
    static std::atomic<unsigned> counter{0};
    // A forked child may repeat a name of its parent's; O_EXCL then moves on to the next one.
    static const long pid = static_cast<long>(getpid());
    target.SetString(path);
    const char* slash = std::strrchr(path, '/');
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp.count = 0;
      if (slash) temp.SetString(path, static_cast<int>(slash - path) + 1);
      char tail[64];
      std::snprintf(tail, sizeof tail, ".vorna-%ld-%u.tmp", pid, counter.fetch_add(1));
      temp.AddString(tail);
      fd = open(temp.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) break;
      if (errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    if (!keep) return true;
    if (fchown(fd, keep->st_uid, keep->st_gid) != 0) {
      // Only a privileged process may give the file away; the mode is kept all the same.
    }
    if (fchmod(fd, keep->st_mode & 07777) != 0) {
      Abort();
      return false;
    }
    return true;
  }
  bool Write(const char* p, size_t n) { return WriteAllBytes(fd, p, n); }
  // Closes and renames the temporary over the target, with `flush` after writing its data to
  // disk first (so that even a crash cannot leave a cut file in place of the old one); false
  // leaves the target alone.
  bool Commit(bool flush = true) {
    if (fd < 0) return false;
    const bool synced = !flush || fsync(fd) == 0 || errno == EINVAL;
    const bool closed = close(fd) == 0;
    fd = -1;
    if (!synced || !closed || rename(temp.data, target.data) != 0) {
      unlink(temp.data);
      temp.count = 0;
      return false;
    }
    temp.count = 0;
    return true;
  }
  // Flushes and closes the temporary and leaves it under its name for the caller (in `temp`,
  // which then no longer belongs to this object); false removes it.
  bool Keep() {
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    const bool closed = close(fd) == 0;
    fd = -1;
    if (!synced || !closed) {
      Abort();
      return false;
    }
    return true;
  }
  void Release() { temp.count = 0; }
  void Abort() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (temp.count > 1) unlink(temp.data);
    temp.count = 0;
  }
};

// The status to keep for a destination that is a regular file, else null.
inline const struct stat* KeepOf(const struct stat& st, bool exists) {
  return exists && S_ISREG(st.st_mode) ? &st : nullptr;
}

enum CopyResult { Copy_Done, Copy_Skipped, Copy_Failed };

// With `linkAsLink`, a source that is a link goes to CopyLink; else the file it names is copied.
// With `direct`, a destination that does not exist yet is written in place (and removed again
// when the copy fails) instead of through a temporary file.
CopyResult CopyData(const char* src, const char* dst, e_FileOvrMode mode, bool linkAsLink, bool direct = false);

}  // namespace sysio_files
