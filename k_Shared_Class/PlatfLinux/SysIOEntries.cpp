// SysIO's queries and single entries: status, folders and files one at a time, and the copy of
// one file.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "k_Shared_Class/PlatfLinux/SysIOFilesPosix.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

using namespace sysio_files;

namespace {

// 0, or the code of a status that cannot be read: 1 missing, 2 anything else.
int StatCode(const wchar_t* path, struct stat& st) {
  Utf8 p(Safe(path));
  if (stat(p.text, &st) == 0) return 0;
  return errno == ENOENT || errno == ENOTDIR ? 1 : 2;
}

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

}  // namespace

namespace sysio_files {

CopyResult CopyData(const char* src, const char* dst, e_FileOvrMode mode, bool linkAsLink, bool direct) {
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

}  // namespace sysio_files

namespace {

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
