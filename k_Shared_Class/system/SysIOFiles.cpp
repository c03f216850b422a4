// SysIO's file and folder operations: queries, whole text files, single entries, scans,
// trees and programs.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/PlatfLinux/BundlePlist.h"
#include "k_Shared_Class/PlatfLinux/PosixFile.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/Spawn.h"
#include "k_Shared_Class/system/SysIO.h"

namespace {

constexpr s32 kScanStep = 64;

const wchar_t* Safe(const wchar_t* p) { return p ? p : L""; }

// 0, or the code of a status that cannot be read: 1 missing, 2 anything else.
int StatCode(const wchar_t* path, struct stat& st) {
  Utf8 p(Safe(path));
  if (stat(p.text, &st) == 0) return 0;
  return errno == ENOENT || errno == ENOTDIR ? 1 : 2;
}

bool EndsWith(const wchar_t* s, s32 n, const wchar_t* tail) {
  const s32 t = static_cast<s32>(std::wcslen(tail));
  return n >= t && std::wmemcmp(s + n - t, tail, static_cast<size_t>(t)) == 0;
}

// ---- scans ----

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

// The entry's name as wide text; false when it is not UTF-8 or too long for the records.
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
  void Abort() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (temp.count > 1) unlink(temp.data);
    temp.count = 0;
  }
};

// The status to keep for a destination that is a regular file, else null.
const struct stat* KeepOf(const struct stat& st, bool exists) { return exists && S_ISREG(st.st_mode) ? &st : nullptr; }

enum CopyResult { Copy_Done, Copy_Skipped, Copy_Failed };

// Copies `in` from its offset to its end into `out`. The kernel copies the `size` bytes the
// status gave; reads and writes take the rest (a file that grew or a file system that cannot
// copy in the kernel).
bool CopyBytes(int in, int out, off_t size) {
  off_t done = 0;
  while (done < size) {
    const ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - done), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                               errno == EPERM || errno == EBADF || errno == ETXTBSY))
      break;  // not possible here: read and write instead
    if (n < 0) return false;
    if (n == 0) break;
    done += n;
  }
  char buf[65536];
  for (;;) {
    const ssize_t r = read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    if (!WriteAllBytes(out, buf, static_cast<size_t>(r))) return false;
  }
}

CopyResult CopyLink(const char* src, const char* dst, e_FileOvrMode mode);

// With `linkAsLink`, a source that is a link goes to CopyLink; else the file it names is copied.
// With `direct`, a destination that does not exist yet is written in place (and removed again
// when the copy fails) instead of through a temporary file.
CopyResult CopyData(const char* src, const char* dst, e_FileOvrMode mode, bool linkAsLink, bool direct = false) {
  struct stat dl;
  const bool exists = lstat(dst, &dl) == 0;
  if (mode == FileOvr_Keep && exists && !S_ISDIR(dl.st_mode)) return Copy_Skipped;
  if (exists && S_ISDIR(dl.st_mode)) return Copy_Failed;
  const int in = open(src, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (linkAsLink ? O_NOFOLLOW : 0));
  if (in < 0 && linkAsLink && errno == ELOOP) return CopyLink(src, dst, mode);
  if (in < 0) return Copy_Failed;
  struct stat ss;
  if (fstat(in, &ss) != 0 || !S_ISREG(ss.st_mode)) {
    close(in);
    return Copy_Failed;
  }
  struct stat dt;
  if (exists && stat(dst, &dt) == 0 && dt.st_dev == ss.st_dev && dt.st_ino == ss.st_ino) {
    close(in);
    return Copy_Skipped;  // the destination is the source itself
  }
  if (direct && !exists) {
    const int out = open(dst, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
      close(in);
      return Copy_Failed;
    }
    const bool copied = CopyBytes(in, out, ss.st_size);
    close(in);
    if (close(out) == 0 && copied) return Copy_Done;
    unlink(dst);
    return Copy_Failed;
  }
  ReplaceFile out;
  bool ok = out.Open(dst, KeepOf(dl, exists)) && CopyBytes(in, out.fd, ss.st_size);
  close(in);
  // A file that replaces another is on disk before the rename; a new one needs no flush.
  return ok && out.Commit(exists) ? Copy_Done : Copy_Failed;
}

// A link is copied as a link with the same text.
CopyResult CopyLink(const char* src, const char* dst, e_FileOvrMode mode) {
  struct stat dl, sl;
  const bool exists = lstat(dst, &dl) == 0;
  if (exists && S_ISDIR(dl.st_mode)) return Copy_Failed;
  if (mode == FileOvr_Keep && exists) return Copy_Skipped;
  if (exists && lstat(src, &sl) == 0 && sl.st_dev == dl.st_dev && sl.st_ino == dl.st_ino) return Copy_Skipped;
  char text[PATH_MAX];
  const ssize_t n = readlink(src, text, sizeof text - 1);
  if (n < 0) return Copy_Failed;
  text[n] = 0;
  // Made under a temporary name beside the destination, then renamed over it.
  ReplaceFile spot;
  if (!spot.Open(dst, nullptr)) return Copy_Failed;
  close(spot.fd);
  spot.fd = -1;
  if (unlink(spot.temp.data) != 0 || symlink(text, spot.temp.data) != 0 || rename(spot.temp.data, dst) != 0) {
    unlink(spot.temp.data);
    spot.temp.count = 0;
    return Copy_Failed;
  }
  spot.temp.count = 0;
  return Copy_Done;
}

// The path with links resolved as far as it exists; what does not exist yet is kept as text.
bool Resolve(const char* path, DynamicString<char>& out) {
  if (!path[0]) return false;
  if (char* r = realpath(path, nullptr)) {
    out.SetString(r);
    std::free(r);
    return true;
  }
  if (errno != ENOENT) return false;
  const char* slash = std::strrchr(path, '/');
  DynamicString<char> head;
  if (!slash)
    head.SetString(".");
  else if (slash == path)
    head.SetString("/");
  else
    head.SetString(path, static_cast<int>(slash - path));
  if (!Resolve(head.data, out)) return false;
  const char* tail = slash ? slash + 1 : path;
  if (tail[0]) {
    if (out.data[out.Length() - 1] != '/') out.Add('/');
    out.AddString(tail);
  }
  return true;
}

// True when `inner` is `outer` or lies below it (both resolved).
bool IsWithin(const DynamicString<char>& inner, const DynamicString<char>& outer) {
  const s32 n = outer.Length();
  if (std::strncmp(inner.data, outer.data, static_cast<size_t>(n)) != 0) return false;
  return inner.data[n] == 0 || inner.data[n] == '/' || (n > 0 && outer.data[n - 1] == '/');
}

void Report(SysIOInfoCallback* cb, bool copy, const wchar_t* source, const wchar_t* destination) {
  if (cb) cb->SetInfo(copy, source, destination);
}

bool CopyTree(const wchar_t* source, const wchar_t* destination, e_FileOvrMode mode, SysIOInfoCallback* cb, bool top) {
  Container<WFILE> files;
  if (!ScanFilesOf(files, source, L"*", false, top)) return false;
  for (WFILE* f : files) {
    Path<wchar_t> target(Safe(destination));
    target.JoinPath(f->name);
    Utf8 s8(f->path), d8(target.data);
    if (d8.text[0] == 0) return false;
    // A new file is written in place: a whole tree goes to a folder of its own (the installer's
    // staging folder) before it is moved into place.
    const CopyResult r = CopyData(s8.text, d8.text, mode, true, true);
    if (r == Copy_Failed) return false;
    if (r == Copy_Done) Report(cb, true, f->path, target.data);
  }
  Container<WDIR> dirs;
  if (!ScanDirsOf(dirs, source, L"*", false, top)) return false;
  for (WDIR* d : dirs) {
    Path<wchar_t> target(Safe(destination));
    target.JoinPath(d->name);
    Utf8 d8(target.data);
    if (d8.text[0] == 0) return false;
    struct stat st;
    if (lstat(d8.text, &st) != 0) {
      if (errno != ENOENT || !SysIO::MakeDir(target.data)) return false;
      Report(cb, true, nullptr, target.data);
    } else if (!S_ISDIR(st.st_mode)) {
      return false;  // a file or a link stands where the folder goes
    }
    if (!CopyTree(d->path, target.data, mode, cb, false)) return false;
  }
  return true;
}

// A folder whose files are looked at and removed by name, without walking the whole path each
// time; whole paths serve when it cannot be opened. Not kept open across a deeper level.
class RemovalFolder {
public:
  int fd = -1;

  explicit RemovalFolder(const wchar_t* path) {
    Utf8 p(Safe(path));
    if (p.text[0] != 0) fd = open(p.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  RemovalFolder(const RemovalFolder&) = delete;
  RemovalFolder& operator=(const RemovalFolder&) = delete;
  ~RemovalFolder() { Close(); }

  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  // `name` is the entry's name in the folder, `whole` its whole path.
  bool Lstat(const wchar_t* name, const char* whole, struct stat& st) const {
    if (fd < 0) return lstat(whole, &st) == 0;
    Utf8 n8(name);
    return fstatat(fd, n8.text, &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  bool Unlink(const wchar_t* name, const char* whole) const {
    if (fd < 0) return unlink(whole) == 0;
    Utf8 n8(name);
    return unlinkat(fd, n8.text, 0) == 0;
  }
};

bool DeleteBySource(const wchar_t* source, const wchar_t* destination, bool removeFolders, SysIOInfoCallback* cb,
                    bool top) {
  Container<WFILE> files;
  if (!ScanFilesOf(files, source, L"*", false, top)) return false;
  RemovalFolder here(files.count > 0 ? destination : nullptr);
  for (WFILE* f : files) {
    Path<wchar_t> target(Safe(destination));
    target.JoinPath(f->name);
    Utf8 d8(target.data);
    struct stat st;
    if (d8.text[0] == 0 || !here.Lstat(f->name, d8.text, st) || S_ISDIR(st.st_mode)) continue;
    if (!here.Unlink(f->name, d8.text)) return false;
    Report(cb, false, nullptr, target.data);
  }
  here.Close();
  Container<WDIR> dirs;
  if (!ScanDirsOf(dirs, source, L"*", false, top)) return false;
  for (WDIR* d : dirs) {
    Path<wchar_t> target(Safe(destination));
    target.JoinPath(d->name);
    Utf8 d8(target.data);
    struct stat st;
    if (d8.text[0] == 0 || lstat(d8.text, &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // A link where the source has a folder is never entered; it goes with the folders.
      if (!removeFolders) continue;
      if (unlink(d8.text) != 0) return false;
      Report(cb, false, nullptr, target.data);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) continue;
    if (!DeleteBySource(d->path, target.data, removeFolders, cb, false)) return false;
    if (!removeFolders) continue;
    if (rmdir(d8.text) == 0) {
      Report(cb, false, nullptr, target.data);
    } else if (errno != ENOTEMPTY && errno != EEXIST) {
      return false;
    }
  }
  return true;
}

bool DeleteTree(const wchar_t* folder, SysIOInfoCallback* cb, bool top) {
  Container<WFILE> files;
  if (!ScanFilesOf(files, folder, L"*", false, top)) return false;
  RemovalFolder here(files.count > 0 ? folder : nullptr);
  for (WFILE* f : files) {
    Utf8 f8(f->path);
    if (!here.Unlink(f->name, f8.text)) return false;
    Report(cb, false, nullptr, f->path);
  }
  here.Close();
  Container<WDIR> dirs;
  if (!ScanDirsOf(dirs, folder, L"*", false, top)) return false;
  for (WDIR* d : dirs)
    if (!DeleteTree(d->path, cb, false)) return false;
  Utf8 f8(folder);
  if (rmdir(f8.text) != 0) return false;
  Report(cb, false, nullptr, folder);
  return true;
}

}  // namespace

// ---- queries ----

bool SysIO::IsDir(const wchar_t* path) {
  struct stat st;
  return StatCode(path, st) == 0 && S_ISDIR(st.st_mode);
}

bool SysIO::IsFile(const wchar_t* path) {
  struct stat st;
  return StatCode(path, st) == 0 && !S_ISDIR(st.st_mode);
}

int SysIO::FileSize(const wchar_t* path, u64& size) {
  struct stat st;
  const int code = StatCode(path, st);
  if (code != 0) return code;
  if (S_ISDIR(st.st_mode)) return FileResult_Missing;
  size = static_cast<u64>(st.st_size);
  return FileResult_Ok;
}

int SysIO::LastModifTime(const wchar_t* path, long& seconds) {
  struct stat st;
  const int code = StatCode(path, st);
  if (code != 0) return code;
  if (S_ISDIR(st.st_mode)) return FileResult_Missing;
  seconds = static_cast<long>(st.st_mtime);
  return FileResult_Ok;
}

// ---- whole text files ----

int SysIO::ReadTextUTF8FileToDACSTR(const wchar_t* path, DynamicString<char>& text) {
  u64 size = 0;
  const int code = FileSize(path, size);
  if (code != 0) return code;
  Utf8 p(Safe(path));
  const int fd = open(p.text, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileResult_NoOpenRead;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<u64>(st.st_size) > static_cast<u64>(INT32_MAX - 2)) {
    close(fd);
    return FileResult_ReadFailed;
  }
  const size_t n = static_cast<size_t>(st.st_size);
  DynamicString<char> bytes;
  const bool whole = ReadAllBytes(fd, n, bytes);
  close(fd);
  // A short read or a zero byte would cut the text; a cut text written back loses the rest.
  if (!whole || std::memchr(bytes.data, 0, n)) return FileResult_ReadFailed;
  text = std::move(bytes);
  return FileResult_Ok;
}

int SysIO::ReadTextUTF8FileToDASTR(const wchar_t* path, DynamicString<wchar_t>& text) {
  DynamicString<char> bytes;
  const int code = ReadTextUTF8FileToDACSTR(path, bytes);
  if (code != 0) return code;
  DynamicString<wchar_t> wide;
  if (!UTF8_to_UCS2(bytes, wide)) return FileResult_ReadFailed;
  if (wide.count == 0) wide.SetString(L"");
  text = std::move(wide);
  return FileResult_Ok;
}

namespace {

// The process id in a temporary name of ReplaceFile (".vorna-<pid>-<n>.tmp"); 0 for any other
// name.
long TemporaryOwner(const char* name) {
  static constexpr char kHead[] = ".vorna-";
  if (std::strncmp(name, kHead, sizeof kHead - 1) != 0) return 0;
  const char* p = name + sizeof kHead - 1;
  long long pid = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
    if (digits == 10 || (digits == 0 && *p == '0')) return 0;
    pid = pid * 10 + (*p - '0');
  }
  if (digits == 0 || pid > INT_MAX || *p++ != '-') return 0;
  for (digits = 0; *p >= '0' && *p <= '9'; ++p, ++digits)
    if (digits == 10 || (digits == 1 && p[-1] == '0')) return 0;
  if (digits == 0 || std::strcmp(p, ".tmp") != 0) return 0;
  return static_cast<long>(pid);
}

// Deletes the temporaries that a run killed while it wrote left in `folder`: regular files of
// that pattern whose process is gone. A live process's temporaries and all else stay.
void RemoveStaleTemporaries(const char* folder) {
  const int dfd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  DIR* d = fdopendir(dfd);
  if (!d) {
    close(dfd);
    return;
  }
  while (const dirent* e = readdir(d)) {
    const long pid = TemporaryOwner(e->d_name);
    if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) unlinkat(dfd, e->d_name, 0);
  }
  closedir(d);
}

}  // namespace

int SysIO::WriteTextUTF8FileFromDACSTR(const wchar_t* path, const DynamicString<char>& text) {
  Utf8 p(Safe(path));
  if (p.text[0] == 0) return FileResult_NoOpenWrite;
  DynamicString<char> target(p.text);
  struct stat st;
  if (lstat(p.text, &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* r = realpath(p.text, nullptr)) {
      target.SetString(r);
      std::free(r);
    }
  }
  const bool exists = stat(target.data, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return FileResult_NoOpenWrite;
  // The rename would replace a file the user may not write, as long as its folder allows it.
  if (exists && faccessat(AT_FDCWD, target.data, W_OK, AT_EACCESS) != 0) return FileResult_NoOpenWrite;
  {
    const char* slash = std::strrchr(target.data, '/');
    DynamicString<char> folder;
    if (slash)
      folder.SetString(target.data, slash == target.data ? 1 : static_cast<int>(slash - target.data));
    else
      folder.SetString(".");
    RemoveStaleTemporaries(folder.data);
  }
  ReplaceFile out;
  if (!out.Open(target.data, KeepOf(st, exists))) return FileResult_NoOpenWrite;
  const s32 n = text.Length();
  if (n > 0 && !out.Write(text.data, static_cast<size_t>(n))) return FileResult_WriteFailed;
  return out.Commit() ? FileResult_Ok : FileResult_WriteFailed;
}

// ---- single entries ----

bool SysIO::MakeDir(const wchar_t* path) {
  const Path<wchar_t> whole(Safe(path));
  Container<DynamicString<wchar_t>> parts;
  whole.DecomposePath(parts);
  if (parts.count == 0) return false;
  Path<wchar_t> prefix;
  for (s32 i = 0; i < parts.count; ++i) {
    const DynamicString<wchar_t>& part = *parts[i];
    if (part.Length() == 0) {
      if (i == 0) prefix.SetString(L"/");
      else continue;
    } else {
      if (prefix.Length() > 0 && prefix.data[prefix.Length() - 1] != L'/') prefix.Add(L'/');
      prefix.AddString(part);
    }
    Utf8 p(prefix.data);
    if (p.text[0] == 0) return false;
    if (mkdir(p.text, 0775) == 0) continue;
    if (errno != EEXIST) return false;
    struct stat st;
    if (stat(p.text, &st) != 0 || !S_ISDIR(st.st_mode)) return false;  // a file is in the way
  }
  return true;
}

bool SysIO::DelDir(const wchar_t* path) {
  Utf8 p(Safe(path));
  return p.text[0] != 0 && rmdir(p.text) == 0;
}

bool SysIO::DelFile(const wchar_t* path) {
  Utf8 p(Safe(path));
  return p.text[0] != 0 && unlink(p.text) == 0;
}

bool SysIO::CpyFile(const wchar_t* source, const wchar_t* destination, e_FileOvrMode mode) {
  Utf8 s(Safe(source)), d(Safe(destination));
  if (s.text[0] == 0 || d.text[0] == 0) return false;
  return CopyData(s.text, d.text, mode, false) != Copy_Failed;
}

// ---- scans and trees ----

bool SysIO::ScanFiles(Container<WFILE>& files, const wchar_t* folder, const wchar_t* mask, bool recursive) {
  return ScanFilesOf(files, folder, mask, recursive, true);
}

bool SysIO::ScanDirectories(Container<WDIR>& dirs, const wchar_t* folder, const wchar_t* mask, bool recursive) {
  return ScanDirsOf(dirs, folder, mask, recursive, true);
}

bool SysIO::CpyDirContent(const wchar_t* source, const wchar_t* destination, e_FileOvrMode mode,
                          SysIOInfoCallback* callback) {
  Utf8 s(Safe(source)), d(Safe(destination));
  DynamicString<char> rs, rd;
  // A destination inside the source would take in its own copies without end.
  if (Resolve(s.text, rs) && Resolve(d.text, rd) && IsWithin(rd, rs) && !IsWithin(rs, rd)) return false;
  return CopyTree(source, destination, mode, callback, true);
}

bool SysIO::DelDirContentBySrc(const wchar_t* source, const wchar_t* destination, bool removeFolders,
                               SysIOInfoCallback* callback) {
  return DeleteBySource(source, destination, removeFolders, callback, true);
}

bool SysIO::DelDirRecursive(const wchar_t* folder, SysIOInfoCallback* callback) {
  if (!folder || folder[0] != L'/') return false;
  Utf8 f8(folder);
  struct stat st;
  if (f8.text[0] == 0 || lstat(f8.text, &st) != 0) return false;
  DynamicString<char> resolved;
  if (!Resolve(f8.text, resolved)) resolved.SetString(f8.text);
  if (std::strcmp(resolved.data, "/") == 0) return false;
  Path<wchar_t> home;
  if (PathToUsersHomeDir(home)) {
    Utf8 h8(home.data);
    DynamicString<char> rh;
    if (!Resolve(h8.text, rh)) rh.SetString(h8.text);
    if (IsWithin(rh, resolved)) return false;  // the home folder or a folder above it
  }
  if (S_ISLNK(st.st_mode)) {
    if (unlink(f8.text) != 0) return false;
    Report(callback, false, nullptr, folder);
    return true;
  }
  return DeleteTree(folder, callback, true);
}

// ---- programs ----

bool SysIO::Execute(const Path<wchar_t>& bundle, const DynamicString<wchar_t>& arguments, bool /*wait*/) {
  Utf8 b8(bundle.TextOrEmpty());
  struct stat st;
  if (b8.text[0] == 0 || stat(b8.text, &st) != 0) return false;
  DynamicString<char> program;
  Spawn launch;
  if (S_ISDIR(st.st_mode)) {
    if (!BundleExecutablePath(b8.text, program)) return false;
  } else if (S_ISREG(st.st_mode) && access(b8.text, X_OK) == 0) {
    program.SetString(b8.text);
  } else {
    // A document: the default program opens it; a leading "-" must not read as an option.
    if (!Spawn::FindOnPath("xdg-open", program)) return false;
    launch.Add(program.data);
    DynamicString<char> doc(b8.text[0] == '-' ? "./" : "");
    doc.AddString(b8.text);
    launch.Add(doc.data);
    return launch.StartDetached(program.data);
  }
  launch.Add(program.data);
  const s32 n = arguments.Length();
  s32 i = 0;
  while (i < n) {
    while (i < n && arguments.data[i] == L' ') ++i;
    s32 j = i;
    while (j < n && arguments.data[j] != L' ') ++j;
    if (j > i) {
      DynamicString<wchar_t> word;
      word.SetString(arguments.data + i, j - i);
      if (!launch.AddWide(word.data)) return false;
    }
    i = j;
  }
  return launch.StartDetached(program.data);
}

bool SysIO::OpenWithDefaultPrg(const DynamicString<wchar_t>& path) {
  return Execute(Path<wchar_t>(path), DynamicString<wchar_t>(), false);
}

bool SysIO::PathToCurrentExe(Path<wchar_t>& path) {
  DynamicString<char> exe;
  for (int size = 256; size <= (1 << 16); size *= 2) {
    exe.Alloc(0, size);
    const ssize_t n = readlink("/proc/self/exe", exe.data, static_cast<size_t>(size));
    if (n < 0) return false;
    if (n < size) {
      exe.data[n] = 0;
      exe.count = static_cast<s32>(n) + 1;
      break;
    }
    exe.count = 0;
  }
  if (exe.count <= 1) return false;
  Utf32 wide(exe.data);
  Path<wchar_t> p(wide.text);
  while (p.Length() > 0) {
    const s32 len = p.Length();
    s32 slash = len - 1;
    while (slash >= 0 && p.data[slash] != L'/') --slash;
    const wchar_t* last = p.data + slash + 1;
    const wchar_t* dot = std::wcsrchr(last, L'.');
    if (dot && std::wcscmp(dot + 1, L"app") == 0) {
      path = p;
      return true;
    }
    if (slash < 0) return false;
    s32 keep = slash;
    while (keep > 1 && p.data[keep - 1] == L'/') --keep;
    if (keep == 0 && len > 1) keep = 1;  // the root stays
    if (keep >= len) return false;
    p.SetString(p.data, keep);
  }
  return false;
}

bool ExecutePythonScript(const Path<wchar_t>&) { return false; }
