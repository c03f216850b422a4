// SysIO's trees: the copy of a folder's content, the removal of what a source folder names,
// and the removal of a whole folder.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/PlatfLinux/SysIOFilesPosix.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

using namespace sysio_files;

namespace {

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
