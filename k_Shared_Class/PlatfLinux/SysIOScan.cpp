// SysIO's scans: the files or the folders of a folder, optionally of every level below it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>

#include "k_Shared_Class/PlatfLinux/SysIOFilesPosix.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

using namespace sysio_files;

namespace {

constexpr s32 kScanStep = 64;

bool EndsWith(const wchar_t* s, s32 n, const wchar_t* tail) {
  const s32 t = static_cast<s32>(std::wcslen(tail));
  return n >= t && std::wmemcmp(s + n - t, tail, static_cast<size_t>(t)) == 0;
}

// A folder of a scan, or an entry's joined path, as wide text and as UTF-8.
struct ScanFolder {
  DynamicString<wchar_t> wide;
  DynamicString<char> utf8;
};

struct ScanJob {
  Container<WFILE>* files = nullptr;
  Container<WDIR>* dirs = nullptr;
  const wchar_t* mask = nullptr;
  bool recursive = false;
  bool complete = true;
};

bool Matches(const wchar_t* name, const wchar_t* mask) {
  return !mask || str_detail::CmpWildcards(name, mask) == 0;
}

// The entry's name as wide text, byte for byte; false when it is too long for the records.
bool EntryName(const char* name8, DynamicString<wchar_t>& name) {
  if (std::strlen(name8) > static_cast<size_t>(WNAME_MAX - 1)) return false;
  Utf32 w(name8);
  if (w.text[0] == 0) return false;
  name.SetString(w.text);
  return true;
}

// The entry's path: the folder, a "/" unless the folder ends in one, and the name; false when
// it is longer than the platform's path limit, which the records are sized for.
bool JoinEntry(const ScanFolder& folder, const char* name8, const DynamicString<wchar_t>& name, ScanFolder& entry) {
  const s32 folderLen = folder.utf8.Length();
  const bool seam = folderLen == 0 || folder.utf8.data[folderLen - 1] != '/';
  if (static_cast<size_t>(folderLen) + (seam ? 1 : 0) + std::strlen(name8) > static_cast<size_t>(WPATH_MAX - 1))
    return false;
  entry.utf8.SetString(folder.utf8.count > 0 ? folder.utf8.data : "");
  entry.wide.SetString(folder.wide.TextOrEmpty());
  if (seam) {
    entry.utf8.Add('/');
    entry.wide.Add(L'/');
  }
  entry.utf8.AddString(name8);
  entry.wide.AddString(name.data);
  return true;
}

void CopyText(wchar_t* dst, const DynamicString<wchar_t>& src) {
  const s32 n = src.Length();
  if (n > 0) std::wmemcpy(dst, src.data, static_cast<size_t>(n));
  dst[n] = 0;
}

bool EntryIsDir(int dfd, const dirent* e) {
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_UNKNOWN) return false;
  struct stat st;
  return fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool IsDotEntry(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// Opens a folder for listing, `where` taken from the folder `parent` (AT_FDCWD for a path of
// its own): the given folder through links when `follow`, a sub-folder never.
DIR* OpenFolder(int parent, const char* where, bool follow, bool& missing) {
  missing = false;
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  const int fd = openat(parent, where, flags);
  if (fd < 0) {
    missing = follow && (errno == ENOENT || errno == ENOTDIR);
    return nullptr;
  }
  DIR* d = fdopendir(fd);
  if (!d) close(fd);
  return d;
}

// Next entry, or null at the end; a listing error marks the job incomplete.
dirent* NextEntry(DIR* d, ScanJob& job) {
  errno = 0;
  dirent* e = readdir(d);
  if (!e && errno != 0) job.complete = false;
  return e;
}

void ScanFilesLevel(ScanJob& job, const ScanFolder& folder, DIR* d) {
  const int dfd = dirfd(d);
  ScanFolder entry;
  DynamicString<wchar_t> name;
  while (dirent* e = NextEntry(d, job)) {
    if (IsDotEntry(e->d_name) || EntryIsDir(dfd, e)) continue;
    if (!EntryName(e->d_name, name)) {
      job.complete = false;
      continue;
    }
    if (!Matches(name.data, job.mask)) continue;
    if (!JoinEntry(folder, e->d_name, name, entry)) {
      job.complete = false;
      continue;
    }
    WFILE* f = new WFILE;
    CopyText(f->path, entry.wide);
    CopyText(f->name, name);
    job.files->Move(f, kScanStep);
  }
  if (!job.recursive) return;
  rewinddir(d);
  while (dirent* e = NextEntry(d, job)) {
    if (IsDotEntry(e->d_name) || !EntryIsDir(dfd, e)) continue;
    if (!EntryName(e->d_name, name) || !JoinEntry(folder, e->d_name, name, entry)) {
      job.complete = false;
      continue;
    }
    if (EndsWith(name.data, name.Length(), L".app")) continue;
    bool missing;
    DIR* sub = OpenFolder(dfd, e->d_name, false, missing);
    if (!sub) {
      job.complete = false;
      continue;
    }
    ScanFilesLevel(job, entry, sub);
    closedir(sub);
  }
}

void ScanDirsLevel(ScanJob& job, const ScanFolder& folder, DIR* d) {
  const int dfd = dirfd(d);
  ScanFolder entry;
  DynamicString<wchar_t> name;
  while (dirent* e = NextEntry(d, job)) {
    if (IsDotEntry(e->d_name) || !EntryIsDir(dfd, e)) continue;
    if (!EntryName(e->d_name, name) || !JoinEntry(folder, e->d_name, name, entry)) {
      job.complete = false;
      continue;
    }
    if (Matches(name.data, job.mask)) {
      WDIR* w = new WDIR;
      CopyText(w->path, entry.wide);
      CopyText(w->name, name);
      job.dirs->Move(w, kScanStep);
    }
    if (!job.recursive || EndsWith(name.data, name.Length(), L".app")) continue;
    bool missing;
    DIR* sub = OpenFolder(dfd, e->d_name, false, missing);
    if (!sub) {
      job.complete = false;
      continue;
    }
    ScanDirsLevel(job, entry, sub);
    closedir(sub);
  }
}

// A scan of `folder`; `follow` lets the folder itself be reached through a link.
bool Scan(ScanJob& job, const wchar_t* folder, bool follow) {
  ScanFolder top;
  top.wide.SetString(Safe(folder));
  Utf8 f8(top.wide.data);
  if (f8.text[0] == 0) return top.wide.Length() == 0;
  top.utf8.SetString(f8.text);
  bool missing;
  DIR* d = OpenFolder(AT_FDCWD, f8.text, follow, missing);
  if (!d) return missing;
  if (job.files)
    ScanFilesLevel(job, top, d);
  else
    ScanDirsLevel(job, top, d);
  closedir(d);
  return job.complete;
}

}  // namespace

namespace sysio_files {

bool ScanFilesOf(Container<WFILE>& files, const wchar_t* folder, const wchar_t* mask, bool recursive, bool follow) {
  ScanJob job;
  job.files = &files;
  job.mask = mask;
  job.recursive = recursive;
  return Scan(job, folder, follow);
}

bool ScanDirsOf(Container<WDIR>& dirs, const wchar_t* folder, const wchar_t* mask, bool recursive, bool follow) {
  ScanJob job;
  job.dirs = &dirs;
  job.mask = mask;
  job.recursive = recursive;
  return Scan(job, folder, follow);
}

}  // namespace sysio_files

bool SysIO::ScanFiles(Container<WFILE>& files, const wchar_t* folder, const wchar_t* mask, bool recursive) {
  return ScanFilesOf(files, folder, mask, recursive, true);
}

bool SysIO::ScanDirectories(Container<WDIR>& dirs, const wchar_t* folder, const wchar_t* mask, bool recursive) {
  return ScanDirsOf(dirs, folder, mask, recursive, true);
}
