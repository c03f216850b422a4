// SysIO's steps of a commit: staging names, the exchange and the rename that never replaces,
// flushes, the same-mount test, the look-ups that tell what a removal could not take, the
// entries a run takes away (TakenEntries), and the exclusive lock on a file that keeps two
// writers apart.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "k_Shared_Class/PlatfLinux/SysIOFilesPosix.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/FilePlace.h"

using namespace sysio_files;

namespace {

constexpr const wchar_t* kStagingName = L".vorna-staging";

int StepResultOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return StepResult_Missing;
    case EEXIST:
    case ENOTEMPTY:
      return StepResult_Exists;
    case EXDEV:
    case EINVAL:
    case EBUSY:
    case ENOSYS:
    case EOPNOTSUPP:
      return StepResult_Unsupported;
    case EACCES:
    case EPERM:
    case EROFS:
      return StepResult_Denied;
    default:
      return StepResult_Failed;
  }
}

// Whether this process may remove an entry of status `st` from the folder `folder` (status
// `fst`): the folder can be written and searched, and its sticky bit does not keep the entry.
bool MayUnlink(const char* folder, const struct stat& fst, const struct stat& st) {
  if (faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0) return false;
  const uid_t me = geteuid();
  return !(fst.st_mode & S_ISVTX) || me == 0 || st.st_uid == me || fst.st_uid == me;
}

bool FlushFd(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

// Puts the components of `path` on `rest`, the first one last (the next to walk).
void PushComponents(std::vector<std::string>& rest, const std::string& path) {
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) rest.emplace_back(path, start, end - start);
    if (slash == std::string::npos) break;
    end = slash;
  }
}

// The components of `path` from the root, the first one last; false when the working folder
// of a relative path is out of reach.
bool WayOf(const char* path, std::vector<std::string>& rest) {
  std::string start;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return false;
    start = cwd;
    start += '/';
  }
  start += path;
  PushComponents(rest, start);
  return true;
}

// What a walk looks for: an entry that stands (its status), or the place of one that does not
// (the status of its folder, and its name).
struct s_Sought {
  struct stat st;
  bool stands = false;
  std::string name;
};

bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The status of a resolved path without links ("" is the root).
bool StatResolved(const std::string& resolved, struct stat& st) {
  return lstat(resolved.empty() ? "/" : resolved.c_str(), &st) == 0;
}

// How a walk of a way ended.
enum e_WayEnd : int {
  way_End = 0,   // every name of the way walked
  way_Missing,   // at a name that does not stand
  way_Refused,   // a way the system refuses: a name after a file, a loop, a link or folder unread
  way_Stopped,   // by one of its calls
};

// Walks `path` as the system resolves it, link by link, the folder reached held by its status:
// ".." takes back the last folder reached. Before a name is looked up, `before(here, at, name,
// rest)` with the folder it is looked up in, that folder's path without links ("" is the root)
// and the names still to walk (the next one last);
// once found, `found(st)` with what stands there (a link itself, before it is followed). Either
// stops the walk by answering true.
template <class Before, class Found>
e_WayEnd WalkWay(const char* path, Before before, Found found) {
  std::vector<std::string> rest;
  if (!WayOf(path, rest)) return way_Refused;
  std::string resolved;  // no link in it; "" is the root
  struct stat here;
  if (!StatResolved(resolved, here)) return way_Refused;
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.back());
    rest.pop_back();
    if (name == "." || name == "..") {
      if (name == "..") {
        const size_t slash = resolved.rfind('/');
        resolved.resize(slash == std::string::npos ? 0 : slash);
      }
      if (!StatResolved(resolved, here)) return way_Refused;
      continue;
    }
    if (before(here, resolved, name, rest)) return way_Stopped;
    std::string next = resolved + "/" + name;
    struct stat st;
    if (lstat(next.c_str(), &st) != 0) return way_Missing;
    const bool link = S_ISLNK(st.st_mode);
    if (!link && !S_ISDIR(st.st_mode) && !rest.empty()) return way_Refused;  // ENOTDIR
    if (found(st)) return way_Stopped;
    if (!link) {
      resolved = std::move(next);
      here = st;
      continue;
    }
    char target[PATH_MAX];
    const ssize_t n = readlink(next.c_str(), target, sizeof target - 1);
    if (n <= 0 || ++links > 40) return way_Refused;  // unreadable, or a loop
    target[n] = 0;
    if (target[0] == '/') {
      resolved.clear();
      if (!StatResolved(resolved, here)) return way_Refused;
    }
    PushComponents(rest, target);
  }
  return way_End;
}

// Whether an entry on the way to what `path` leads to, or the one it ends at, is the sought
// one; for one that does not stand, whether the way reaches its place. The way ends at the
// first entry missing; a path the system refuses leads nowhere.
bool PassesEntry(const char* path, const s_Sought& sought) {
  bool passed = false;
  const e_WayEnd end = WalkWay(
      path,
      [&](const struct stat& here, const std::string&, const std::string& name, const std::vector<std::string>&) {
        passed = passed || (!sought.stands && name == sought.name && SameEntry(here, sought.st));
        return false;
      },
      [&](const struct stat& st) {
        passed = passed || (sought.stands && SameEntry(st, sought.st));
        return false;
      });
  return end != way_Refused && passed;
}

// One entry of a way as the system resolves it: a folder (or, at its end, a file) that stands,
// with its status, or the name of one that does not stand yet.
struct s_WayEntry {
  std::string name;
  struct stat st;
  bool stands = false;
  bool made = false;  // the place taken as a new folder (Resolve's `made`)
};

// A place: the last entry of a resolved way that stands, and the names below it.
struct s_Place {
  struct stat anchor;
  std::vector<std::string> names;
};

s_Place PlaceOf(const std::vector<s_WayEntry>& way) {
  s_Place place;
  size_t last = 0;
  for (size_t i = 0; i < way.size(); ++i)
    if (way[i].stands) last = i;
  place.anchor = way[last].st;
  for (size_t i = last + 1; i < way.size(); ++i) place.names.push_back(way[i].name);
  return place;
}

bool SamePlace(const s_Place& a, const s_Place& b) { return SameEntry(a.anchor, b.anchor) && a.names == b.names; }

// A folder to come: the place of its folder, and its name.
struct s_NewFolder {
  s_Place folder;
  std::string name;
};

// The path of the entry `name` in the folder a way has reached.
std::string ChildOf(const std::vector<s_WayEntry>& way, const std::string& name) {
  std::string out;
  for (size_t i = 1; i < way.size(); ++i) out += "/" + way[i].name;
  return out + "/" + name;
}

// The way to what `path` leads to, as the system resolves it: every link followed, ".." taking
// back the last folder reached. Below an entry that does not stand, the way goes on by names.
// With `made`, that place is taken as a new empty folder, whatever stands there now. False for
// a path the system refuses: a name after a file, a loop, a link or folder that cannot be read.
bool Resolve(const char* path, std::vector<s_WayEntry>& way, const s_NewFolder* made) {
  std::vector<std::string> rest;
  if (!WayOf(path, rest)) return false;
  way.assign(1, s_WayEntry());
  if (lstat("/", &way[0].st) != 0) return false;
  way[0].stands = true;
  int links = 0;
  while (!rest.empty()) {
    s_WayEntry entry;
    entry.name = std::move(rest.back());
    rest.pop_back();
    if (entry.name == ".") continue;
    if (entry.name == "..") {
      if (way.size() > 1) way.pop_back();
      continue;
    }
    if (made && entry.name == made->name && SamePlace(PlaceOf(way), made->folder)) {
      bool inside = false;  // the new folder holds no other
      for (const s_WayEntry& e : way) inside = inside || e.made;
      if (!inside) {
        entry.made = true;
        way.push_back(std::move(entry));
        continue;
      }
    }
    if (!way.back().stands) {  // below a missing entry, or inside the new folder
      way.push_back(std::move(entry));
      continue;
    }
    const std::string next = ChildOf(way, entry.name);
    if (lstat(next.c_str(), &entry.st) != 0) {
      if (errno != ENOENT) return false;
      way.push_back(std::move(entry));
      continue;
    }
    if (S_ISLNK(entry.st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = readlink(next.c_str(), target, sizeof target - 1);
      if (n <= 0 || ++links > 40) return false;
      target[n] = 0;
      if (target[0] == '/') way.resize(1);
      PushComponents(rest, target);
      continue;
    }
    if (!S_ISDIR(entry.st.st_mode) && !rest.empty()) return false;  // ENOTDIR
    entry.stands = true;
    way.push_back(std::move(entry));
  }
  return true;
}

// Splits a path into its folder and its last name; false when there is no name ("", ".", "..").
bool SplitEntry(const char* path, std::string& folder, std::string& name) {
  folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) {
    name = folder;
    folder.assign(1, '.');
  } else {
    name = folder.substr(slash + 1);
    folder.resize(slash == 0 ? 1 : slash);
  }
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

e_EntryKind SysIO::EntryKind(const wchar_t* path) {
  Utf8 p(Safe(path));
  struct stat st;
  if (p.text[0] == 0 || lstat(p.text, &st) != 0) return Entry_None;
  if (S_ISLNK(st.st_mode)) return Entry_Link;
  return S_ISDIR(st.st_mode) ? Entry_Folder : Entry_File;
}

e_EntryKind SysIO::TargetKind(const wchar_t* path) {
  Utf8 p(Safe(path));
  struct stat st;
  if (p.text[0] == 0 || stat(p.text, &st) != 0) return Entry_None;
  return S_ISDIR(st.st_mode) ? Entry_Folder : Entry_File;
}

bool SysIO::StagingPathBeside(const Path<wchar_t>& destination, Path<wchar_t>& parent, Path<wchar_t>& staging) {
  if (!destination.FolderOf(parent)) return false;
  s32 end = destination.Length();
  while (end > 1 && destination.data[end - 1] == L'/') --end;
  s32 start = end;
  while (start > 0 && destination.data[start - 1] != L'/') --start;
  DynamicString<wchar_t> hidden(L".");
  DynamicString<wchar_t> name;
  name.SetString(destination.data + start, end - start);
  hidden.AddString(name.data);
  hidden.AddString(kStagingName);
  staging = parent;
  staging.JoinPath(hidden.data);
  return true;
}

void SysIO::StagingPathInside(const Path<wchar_t>& folder, Path<wchar_t>& staging) {
  staging = folder;
  staging.JoinPath(kStagingName);
}

int SysIO::ExchangeEntries(const wchar_t* a, const wchar_t* b) {
  Utf8 a8(Safe(a)), b8(Safe(b));
  if (a8.text[0] == 0 || b8.text[0] == 0) return StepResult_Missing;
  if (renameat2(AT_FDCWD, a8.text, AT_FDCWD, b8.text, RENAME_EXCHANGE) == 0) return StepResult_Ok;
  return StepResultOf(errno);
}

int SysIO::RenameNoReplace(const wchar_t* from, const wchar_t* to) {
  Utf8 f8(Safe(from)), t8(Safe(to));
  if (f8.text[0] == 0 || t8.text[0] == 0) return StepResult_Missing;
  if (renameat2(AT_FDCWD, f8.text, AT_FDCWD, t8.text, RENAME_NOREPLACE) == 0) return StepResult_Ok;
  if (errno != EINVAL) return StepResultOf(errno);
  // A file system that cannot refuse to replace gets a plain rename after a look; the
  // installer's runs hold their lock, so no other run comes in between.
  struct stat st;
  if (lstat(t8.text, &st) == 0) return StepResult_Exists;
  if (errno != ENOENT) return StepResultOf(errno);
  return rename(f8.text, t8.text) == 0 ? StepResult_Ok : StepResultOf(errno);
}

int SysIO::ReplaceEntry(const wchar_t* from, const wchar_t* to) {
  Utf8 f8(Safe(from)), t8(Safe(to));
  if (f8.text[0] == 0 || t8.text[0] == 0) return StepResult_Missing;
  return rename(f8.text, t8.text) == 0 ? StepResult_Ok : StepResultOf(errno);
}

bool SysIO::FlushFileSystem(const wchar_t* path) {
  Utf8 p(Safe(path));
  if (p.text[0] == 0) return false;
  const int fd = open(p.text, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  // One flush of the whole file system costs less than one of each file: a journal commit
  // for all of them together.
  const bool flushed = syncfs(fd) == 0;
  close(fd);
  return flushed;
}

bool SysIO::FlushFolder(const wchar_t* folder) {
  Utf8 p(Safe(folder));
  if (p.text[0] == 0) return false;
  const int fd = open(p.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = FlushFd(fd);
  close(fd);
  return flushed;
}

bool SysIO::LeadsThrough(const wchar_t* path, const wchar_t* entry) {
  Utf8 p8(Safe(path)), e8(Safe(entry));
  if (p8.text[0] == 0 || e8.text[0] == 0) return false;
  s_Sought sought;
  sought.stands = lstat(e8.text, &sought.st) == 0;
  if (!sought.stands) {
    // Where it would stand: its folder as the system finds it, and its name.
    std::string folder;
    if (!SplitEntry(e8.text, folder, sought.name) || stat(folder.c_str(), &sought.st) != 0 || !S_ISDIR(sought.st.st_mode))
      return false;
  }
  return PassesEntry(p8.text, sought);
}

bool SysIO::LiesIn(const wchar_t* path, const wchar_t* entry, bool asNewFolder) {
  Utf8 p8(Safe(path)), e8(Safe(entry));
  if (p8.text[0] == 0 || e8.text[0] == 0) return false;
  std::string folder, name;
  std::vector<s_WayEntry> at, way;
  if (!SplitEntry(e8.text, folder, name) || !Resolve(folder.c_str(), at, nullptr)) return false;
  struct stat st;
  bool stands = false;
  if (at.back().stands) {
    stands = lstat(ChildOf(at, name).c_str(), &st) == 0;
    if (!stands && errno != ENOENT) return false;
  }
  if (!asNewFolder) {
    // As it stands: a link holds nothing (a way through it goes where it leads), nor does a
    // missing entry.
    if (!stands || S_ISLNK(st.st_mode) || !Resolve(p8.text, way, nullptr)) return false;
    for (const s_WayEntry& e : way)
      if (e.stands && SameEntry(e.st, st)) return true;
    return false;
  }
  const s_NewFolder made{PlaceOf(at), name};
  if (!Resolve(p8.text, way, &made)) return false;
  for (const s_WayEntry& e : way)
    if (e.made) return true;
  return false;
}

bool SysIO::ResolvedPath(const Path<wchar_t>& path, Path<wchar_t>& resolved) {
  Utf8 p8(Safe(path.data));
  if (p8.text[0] == 0) return false;
  char* real = realpath(p8.text, nullptr);
  if (!real) return false;
  resolved = WideOf(real);
  free(real);
  return true;
}

bool SysIO::SameWrittenFile(const wchar_t* a, const wchar_t* b) {
  // What does not stand shares nothing; what stands is where a text written at it lands.
  FilePlace pa, pb;
  return TargetKind(a) != Entry_None && TargetKind(b) != Entry_None && pa.Of(a) && pb.Of(b) && pa == pb;
}

bool SysIO::SameMount(const wchar_t* a, const wchar_t* b) {
  Utf8 a8(Safe(a)), b8(Safe(b));
  struct statx sa, sb;
  if (statx(AT_FDCWD, a8.text, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sa) != 0 ||
      statx(AT_FDCWD, b8.text, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sb) != 0)
    return false;
  if ((sa.stx_mask & sb.stx_mask & STATX_MNT_ID) != 0) return sa.stx_mnt_id == sb.stx_mnt_id;
  return sa.stx_dev_major == sb.stx_dev_major && sa.stx_dev_minor == sb.stx_dev_minor;
}

bool SysIO::RemoveEntry(const Path<wchar_t>& path, Path<wchar_t>& left) {
  const e_EntryKind kind = EntryKind(path.data);
  if (kind == Entry_None) return true;
  if (kind == Entry_Folder ? DelDirRecursive(path.data, nullptr) : DelFile(path.data)) return true;
  if (kind != Entry_Folder || !FirstLeftIn(path, left)) left = path;
  return false;
}

bool SysIO::FirstUndeletableIn(const Path<wchar_t>& folder, Path<wchar_t>& entry) {
  Utf8 f8(folder.data);
  struct stat fst;
  if (lstat(f8.text, &fst) != 0) return false;
  DIR* d = opendir(f8.text);
  if (!d) {
    entry = folder;
    return true;
  }
  Container<DynamicString<char>> dirs;
  bool found = false;
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    DynamicString<char> path(f8.text);
    path.AddString("/", e->d_name);
    struct stat st;
    if (lstat(path.data, &st) != 0) continue;
    if (!MayUnlink(f8.text, fst, st)) {
      entry = WideOf(path.data);
      found = true;
      break;
    }
    if (S_ISDIR(st.st_mode)) dirs.Move(new DynamicString<char>(path));
  }
  closedir(d);
  if (found) return true;
  for (const DynamicString<char>* p : dirs)
    if (FirstUndeletableIn(WideOf(p->data), entry)) return true;
  return false;
}

namespace {

// FirstUndeletableBySource below a folder whose status `fst` is known.
bool FirstUndeletableBySourceIn(const Path<wchar_t>& source, const Path<wchar_t>& destination, const struct stat& fst,
                                Path<wchar_t>& entry) {
  Utf8 d8(destination.data);
  Container<WFILE> files;
  SysIO::ScanFiles(files, source.data, L"*", false);
  for (const WFILE* f : files) {
    Path<wchar_t> target(destination);
    target.JoinPath(f->name);
    Utf8 t8(target.data);
    struct stat st;
    if (lstat(t8.text, &st) != 0 || S_ISDIR(st.st_mode) || MayUnlink(d8.text, fst, st)) continue;
    entry = target;
    return true;
  }
  Container<WDIR> dirs;
  SysIO::ScanDirectories(dirs, source.data, L"*", false);
  for (const WDIR* dir : dirs) {
    Path<wchar_t> target(destination);
    target.JoinPath(dir->name);
    Utf8 t8(target.data);
    struct stat st;
    if (lstat(t8.text, &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (FirstUndeletableBySourceIn(Path<wchar_t>(dir->path), target, st, entry)) return true;
  }
  return false;
}

}  // namespace

bool SysIO::FirstUndeletableBySource(const Path<wchar_t>& source, const Path<wchar_t>& destination,
                                     Path<wchar_t>& entry) {
  Utf8 d8(destination.data);
  struct stat fst;
  if (stat(d8.text, &fst) != 0 || !S_ISDIR(fst.st_mode)) return false;
  return FirstUndeletableBySourceIn(source, destination, fst, entry);
}

bool SysIO::FirstLeftIn(const Path<wchar_t>& folder, Path<wchar_t>& left) {
  Container<WFILE> files;
  ScanFiles(files, folder.data, L"*", false);
  if (files.count > 0) {
    left = files[0]->path;
    return true;
  }
  Container<WDIR> dirs;
  ScanDirectories(dirs, folder.data, L"*", false);
  for (const WDIR* d : dirs)
    if (FirstLeftIn(Path<wchar_t>(d->path), left)) return true;
  if (EntryKind(folder.data) == Entry_None) return false;
  left = folder;
  return true;
}

bool SysIO::FirstUnreadable(const Path<wchar_t>& folder, Path<wchar_t>& file) {
  Container<WFILE> files;
  ScanFiles(files, folder.data, L"*", true);
  for (const WFILE* f : files) {
    Utf8 p(f->path);
    const int fd = open(p.text, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
    } else if (errno != ELOOP) {
      file = f->path;
      return true;
    }
  }
  return false;
}

// ---- the entries a run takes away ----

namespace {

// The path of `base` followed by the names still to walk (the next one last).
std::string Joined(const std::string& base, const std::vector<std::string>& rest) {
  std::string out = base;
  for (auto it = rest.rbegin(); it != rest.rend(); ++it) out += "/" + *it;
  return out.empty() ? "/" : out;
}

bool Stands(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The resolved way to the folder that holds the entry `path` names, and its name; false when
// there is none or that folder does not stand.
bool WayToFolderOf(const char* path, std::vector<s_WayEntry>& at, std::string& name) {
  std::string folder;
  return path[0] != 0 && SplitEntry(path, folder, name) && Resolve(folder.c_str(), at, nullptr) && at.back().stands;
}

// How far one look-up follows ways that step out of a new folder again.
constexpr int kMaxStepsOut = 40;

}  // namespace

struct TakenEntries::s_Data {
  enum e_Fate { fate_Goes, fate_Replaced, fate_Kept };
  // A copy the run writes into a replaced place: its names below the place, and its source.
  struct s_Written {
    std::vector<std::string> at;
    std::string source;
  };
  // A place: the folder holding the entry, and its name. A kept place stays; only what a
  // killed run left beside it goes.
  struct s_Place {
    dev_t dev;
    ino_t ino;
    std::string name;
    e_Fate fate;
    std::vector<s_Written> written;
    std::string leftover;  // what a killed run left beside it, where it stands
    bool moved = false;    // nothing stands at the place, only its leftover: it was all there
  };
  std::vector<s_Place> places;
  std::set<std::pair<dev_t, ino_t>> folders;  // every folder that goes, at any depth

  s_Place* PlaceAt(const struct stat& folder, const std::string& name) {
    for (s_Place& p : places)
      if (p.dev == folder.st_dev && p.ino == folder.st_ino && p.name == name) return &p;
    return nullptr;
  }
  const s_Place* PlaceAt(const struct stat& folder, const std::string& name) const {
    return const_cast<s_Data*>(this)->PlaceAt(folder, name);
  }
  bool Goes(const struct stat& folder) const { return folders.count({folder.st_dev, folder.st_ino}) > 0; }

  // The folder and every folder below it, links not followed.
  bool AddFolder(const std::string& path, const struct stat& st) {
    if (!folders.insert({st.st_dev, st.st_ino}).second) return true;
    DIR* d = opendir(path.c_str());
    if (!d) return false;
    std::vector<std::string> below;
    while (const dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      below.push_back(path + "/" + e->d_name);
    }
    closedir(d);
    bool whole = true;
    for (const std::string& b : below) {
      struct stat bst;
      if (lstat(b.c_str(), &bst) == 0 && S_ISDIR(bst.st_mode)) whole = AddFolder(b, bst) && whole;
    }
    return whole;
  }

  // What stands at `path` takes `fate`, and what a killed run left beside it goes; false when
  // a folder below either could not be listed. `place` is the place, or null when neither
  // stands (nothing stands at a kept place's leftover).
  bool Take(const char* path, e_Fate fate, s_Place** place) {
    *place = nullptr;
    std::string name;
    std::vector<s_WayEntry> at;
    if (!WayToFolderOf(path, at, name)) return true;
    const std::string leftName = "." + name + Utf8(kStagingName).text;
    const std::string child = ChildOf(at, name), left = ChildOf(at, leftName);
    struct stat st, lst;
    const bool stands = lstat(child.c_str(), &st) == 0, leftover = lstat(left.c_str(), &lst) == 0;
    if (!leftover && (!stands || fate == fate_Kept)) return true;
    const struct stat& holder = at.back().st;
    if (!PlaceAt(holder, name)) places.push_back({holder.st_dev, holder.st_ino, name, fate, {}, ""});
    bool whole = true;
    if (leftover) {
      PlaceAt(holder, name)->leftover = left;
      PlaceAt(holder, name)->moved = !stands;
      // The leftover is a place of its own that goes, however a way reaches it.
      if (!PlaceAt(holder, leftName)) places.push_back({holder.st_dev, holder.st_ino, leftName, fate_Goes, {}, ""});
      if (S_ISDIR(lst.st_mode)) whole = AddFolder(left, lst);
    }
    *place = PlaceAt(holder, name);
    if (stands && fate != fate_Kept && S_ISDIR(st.st_mode)) whole = AddFolder(child, st) && whole;
    return whole;
  }

  // Whether `inner` (names below the replaced place) stands in what the run writes there.
  static bool InCopies(const s_Place& place, const std::vector<std::string>& inner) {
    if (inner.empty()) return true;
    for (const s_Written& w : place.written) {
      size_t k = 0;
      while (k < w.at.size() && k < inner.size() && w.at[k] == inner[k]) ++k;
      if (k < w.at.size()) {
        if (k == inner.size()) return true;  // a folder on the way to a copy
        continue;
      }
      std::string copied = w.source;
      for (size_t j = k; j < inner.size(); ++j) copied += "/" + inner[j];
      if (Stands(copied)) return true;
    }
    return false;
  }

  // Whether the rest of a way that enters the replaced `place` (its folder at `holder`) leads,
  // once the run is done, to something that stands: in what the run writes there, or, where it
  // steps out again with "..", on from the folder that holds it. A ".." needs the folder it
  // leaves.
  bool StandsAfter(const s_Place& place, const std::string& holder, const std::vector<std::string>& rest,
                   int depth) const {
    std::vector<std::string> inner;
    for (size_t i = rest.size(); i-- > 0;) {
      const std::string& name = rest[i];
      if (name == ".") continue;
      if (name != "..") {
        inner.push_back(name);
        continue;
      }
      if (!InCopies(place, inner)) return false;
      if (!inner.empty()) {
        inner.pop_back();
        continue;
      }
      const std::string out = Joined(holder, std::vector<std::string>(rest.begin(), rest.begin() + i));
      return depth < kMaxStepsOut && Stands(out) && !Away(out.c_str(), depth + 1);
    }
    return InCopies(place, inner);
  }

  // Whether what `path` leads to stands now (or stood, before a killed run moved it beside its
  // place) and will not once the run is done.
  bool Away(const char* path, int depth) const {
    const bool stands = Stands(path);
    bool away = false;
    struct stat last {};  // what the way ends at
    const e_WayEnd end = WalkWay(
        path,
        [&](const struct stat& here, const std::string& holder, const std::string& name,
            const std::vector<std::string>& rest) {
          if (Goes(here)) {
            away = stands;
            return true;
          }
          const s_Place* place = PlaceAt(here, name);
          if (!place) return false;
          // A folder moved aside may have lost some of what it held to the killed run's deletion.
          const bool now = stands || place->moved || (!place->leftover.empty() && Stands(Joined(place->leftover, rest)));
          if (place->fate == fate_Kept) {
            if (stands) return false;  // the way goes on through what stays
            away = now;
            return true;
          }
          away = now && !(place->fate == fate_Replaced && StandsAfter(*place, holder, rest, depth));
          return true;
        },
        [&](const struct stat& found) {
          last = found;
          return false;
        });
    if (end == way_Stopped) return away;
    // The end itself: a folder that goes, reached where it is mounted.
    return stands && end == way_End && S_ISDIR(last.st_mode) && Goes(last);
  }
};

TakenEntries::TakenEntries() : data_(new s_Data) {}

TakenEntries::~TakenEntries() { delete data_; }

bool TakenEntries::Add(const wchar_t* path, const wchar_t* replacement) {
  Utf8 p8(Safe(path));
  s_Data::s_Place* place = nullptr;
  const bool whole = data_->Take(p8.text, replacement ? s_Data::fate_Replaced : s_Data::fate_Goes, &place);
  if (place && replacement) place->written.push_back({{}, Utf8(replacement).text});
  return whole;
}

void TakenEntries::AddWritten(const wchar_t* path, const wchar_t* below, const wchar_t* source) {
  Utf8 p8(Safe(path));
  std::string name;
  std::vector<s_WayEntry> at;
  if (!WayToFolderOf(p8.text, at, name)) return;
  s_Data::s_Place* place = data_->PlaceAt(at.back().st, name);
  if (!place || place->fate != s_Data::fate_Replaced) return;
  std::vector<std::string> names;
  PushComponents(names, Utf8(Safe(below)).text);
  place->written.push_back({std::vector<std::string>(names.rbegin(), names.rend()), Utf8(Safe(source)).text});
}

bool TakenEntries::AddLeftover(const wchar_t* path) {
  Utf8 p8(Safe(path));
  s_Data::s_Place* place = nullptr;
  return data_->Take(p8.text, s_Data::fate_Kept, &place);
}

bool TakenEntries::Empty() const { return data_->places.empty(); }

bool TakenEntries::TakesAway(const wchar_t* path) const {
  Utf8 p8(Safe(path));
  return p8.text[0] != 0 && data_->Away(p8.text, 0);
}

// ---- an exclusive lock on a file ----

int SysIO::OpenLockFile(const wchar_t* path) {
  Utf8 p(Safe(path));
  if (p.text[0] == 0) return -1;
  return open(p.text, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int SysIO::TryLockFile(int handle) {
  if (handle < 0) return 2;
  if (flock(handle, LOCK_EX | LOCK_NB) == 0) return 0;
  return errno == EWOULDBLOCK || errno == EINTR ? 1 : 2;
}

void SysIO::CloseLockFile(int handle) {
  if (handle >= 0) close(handle);
}
