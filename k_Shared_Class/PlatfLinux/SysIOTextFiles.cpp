// SysIO's whole text files: the read, and the write through a temporary file renamed over the
// old one.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/PlatfLinux/SysIOFilesPosix.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

using namespace sysio_files;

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
// that pattern that belong to this user and whose process is gone. A live process's
// temporaries, another user's and all else stay.
void RemoveStaleTemporariesIn(const char* folder) {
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
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
      unlinkat(dfd, e->d_name, 0);
  }
  closedir(d);
}

// Opens the temporary that replaces the file `path` names (a link is followed to its file)
// and writes the text into it; `target` is that file. 0 or the code of the failure.
int WriteReplacement(const wchar_t* path, const DynamicString<char>& text, ReplaceFile& out, DynamicString<char>& target) {
  Utf8 p(Safe(path));
  if (p.text[0] == 0) return FileResult_NoOpenWrite;
  target.SetString(p.text);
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
    RemoveStaleTemporariesIn(folder.data);
  }
  if (!out.Open(target.data, KeepOf(st, exists))) return FileResult_NoOpenWrite;
  const s32 n = text.Length();
  if (n > 0 && !out.Write(text.data, static_cast<size_t>(n))) return FileResult_WriteFailed;
  return FileResult_Ok;
}

}  // namespace

void SysIO::RemoveStaleTemporaries(const wchar_t* folder) {
  Utf8 f(Safe(folder));
  if (f.text[0] != 0) RemoveStaleTemporariesIn(f.text);
}

int SysIO::WriteTextUTF8FileFromDACSTR(const wchar_t* path, const DynamicString<char>& text) {
  ReplaceFile out;
  DynamicString<char> target;
  const int code = WriteReplacement(path, text, out, target);
  if (code != FileResult_Ok) return code;
  return out.Commit() ? FileResult_Ok : FileResult_WriteFailed;
}

int SysIO::StageTextUTF8File(const wchar_t* path, const DynamicString<char>& text, Path<wchar_t>& target,
                             Path<wchar_t>& staged) {
  ReplaceFile out;
  DynamicString<char> file;
  const int code = WriteReplacement(path, text, out, file);
  if (code != FileResult_Ok) return code;
  if (!out.Keep()) return FileResult_WriteFailed;
  target = WideOf(file.data);
  staged = WideOf(out.temp.data);
  out.Release();
  return FileResult_Ok;
}
