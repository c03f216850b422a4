// SysIO: the system-services object and the file and folder operations.
//
// Contents:
//   e_FileFilter, e_FileOvrMode, e_Key      plain enumerations of the interface
//   WFILE, WDIR                             fixed-size records of a folder scan
//   SysIOInfoCallback                       report of every entry created or deleted
//   SysIO                                   dialogs, platform names and units, the embedded
//                                           Web (virtual), per-user folders, file queries,
//                                           whole text files, single entries, scans and
//                                           trees, the steps of a commit, programs (static)
//   TakenEntries                            what a run takes away, and the ways it breaks
//   e_EntryKind, e_StepResult               what stands at a path; how a commit step ended
//   ExecutePythonScript                     not supported here
//
// The process holds one object, in the global `sys` (WSysIO.h). Every static operation may run
// on a worker thread; none keeps shared state. Paths are wide, "/"-separated and converted to
// UTF-8 at every call into the file system; a null path counts as the empty one.
//
// Tree operations never follow a symbolic link below the folders they are given: a link is
// copied as a link and removed as a link, and never entered.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"
#include "k_Shared_Class/_KTL_/Geometry/ColorVec.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"
#include "k_Shared_Class/system/Web/Web.h"

class LaunchedProgram;

// File type of a file dialog; values above 5 are allowed and have no mask.
enum e_FileFilter : int {
  FileFilter_None = 0,
  FileFilter_Txt = 1,
  FileFilter_S1D = 2,
  FileFilter_S2D = 3,
  FileFilter_S3D = 4,
  FileFilter_Vorna = 5,
};

// What a copy does with a destination file that exists: 1 keeps it, anything else overwrites.
enum e_FileOvrMode : int {
  FileOvr_Overwrite = 0,
  FileOvr_Keep = 1,
};

// Modifier keys of IsKeyPressed.
enum e_Key : int {
  Key_Shift = 0,
  Key_Control = 1,
  Key_Option = 2,
};

// Room of the scan records: a joined path of up to WPATH_MAX - 1 UTF-8 bytes (the platform's
// path limit) and a name of up to WNAME_MAX - 1 bytes always fit, since a wide text never has
// more characters than its UTF-8 form has bytes.
inline constexpr s32 WPATH_MAX = 4096;
inline constexpr s32 WNAME_MAX = 256;

// A file found by a scan: the folder, "/" and the name; both texts zero-terminated.
struct WFILE {
  wchar_t path[WPATH_MAX];
  wchar_t name[WNAME_MAX];
};

// A folder found by a scan.
struct WDIR {
  wchar_t path[WPATH_MAX];
  wchar_t name[WNAME_MAX];
};

// Told about every file or folder a copy created (copy true, with the source of a copied file)
// or a deletion removed (copy false, no source), once the operation on it has succeeded.
class SysIOInfoCallback {
public:
  virtual ~SysIOInfoCallback() = default;
  virtual void SetInfo(bool copy, const wchar_t* source, const wchar_t* destination) = 0;
};

// Result codes of the whole-file operations.
enum e_FileResult : int {
  FileResult_Ok = 0,
  FileResult_Missing = 1,      // does not exist, or is a folder
  FileResult_NoStatus = 2,     // status cannot be read for another reason
  FileResult_NoOpenRead = 3,   // cannot be opened for reading
  FileResult_NoOpenWrite = 4,  // cannot be opened for writing
  FileResult_ReadFailed = 5,   // reading failed, or the text holds a zero byte or bad UTF-8
  FileResult_WriteFailed = 6,  // writing, flushing or replacing failed
};

// What stands at a path itself (a link is not followed).
enum e_EntryKind : int {
  Entry_None = 0,    // nothing, or the status cannot be read
  Entry_Folder = 1,
  Entry_Link = 2,
  Entry_File = 3,    // any other kind
};

// How a step that moves an entry ended (ExchangeEntries, RenameNoReplace, ReplaceEntry).
enum e_StepResult : int {
  StepResult_Ok = 0,
  StepResult_Missing = 1,      // an entry to move is not there
  StepResult_Exists = 2,       // something stands where the entry goes
  StepResult_Unsupported = 3,  // not with these two: another mount, a mount point, a folder an
                               // overlay cannot move, a file system without the operation
  StepResult_Denied = 4,       // no permission, or a read-only file system
  StepResult_Failed = 5,       // anything else (an I/O error, no space)
};

class SysIO {
public:
  Web web;

  virtual ~SysIO() = default;

  // ---- dialogs (main thread only) ----

  virtual void MessageInfo(const wchar_t* title, const wchar_t* text) = 0;
  virtual void MessageWarning(const wchar_t* title, const wchar_t* text) = 0;
  virtual void MessageError(const wchar_t* title, const wchar_t* text) = 0;
  // True when "OK" ended the box.
  virtual bool MessageOkCancel(const wchar_t* caption, const wchar_t* text) = 0;
  virtual DynamicString<wchar_t> GetStringDialog(const wchar_t* prompt);
  // On success the chosen path is stored in `result`; a cancelled dialog leaves it unchanged.
  virtual bool OpenFileDialog(Path<wchar_t>& result, const wchar_t* title, e_FileFilter filter) = 0;
  virtual bool SaveFileDialog(Path<wchar_t>& result, const wchar_t* title, e_FileFilter filter) = 0;
  virtual bool SelectFolderDialog(Path<wchar_t>& result, const wchar_t* title) = 0;
  virtual ColorVec<float> ColorDialog(const ColorVec<float>& initial, const wchar_t* title);
  // The extension of the filter: null text for 0, empty text above 5 (and below 0).
  virtual DynamicString<wchar_t> FileFilterToMask(e_FileFilter filter);
  virtual DynamicString<wchar_t> FileFilterToName(e_FileFilter filter);

  // ---- platform units and names ----

  virtual void PlatfToMeters(double& v) = 0;
  virtual void PlatfToMeters(Vec3<double>& v) = 0;
  virtual void MetersToPlatf(double& v) = 0;
  virtual void MetersToPlatf(Vec3<double>& v) = 0;
  virtual bool PathToCurrentDLLDir(Path<wchar_t>& path) = 0;
  virtual double SoftwareVersion() = 0;
  virtual double PlatfVersion() = 0;
  virtual DynamicString<wchar_t> PlatfFullName() = 0;
  virtual DynamicString<wchar_t> PlatfShortName() = 0;
  // The browser launch and the web reads.
  virtual const Web& GetWeb() const { return web; }
  virtual Web& GetWebM() { return web; }

  // "ver", the whole part of SoftwareVersion() and its first decimal digit: "ver5.5".
  DynamicString<wchar_t> SoftwareVersionDirName();

  // ---- per-user and program folders ----
  //
  // `make` creates the folder and every missing parent (failures are not reported here; the
  // caller meets them when it uses the path). Each answers false, with an empty path, when the
  // user has no home folder.

  // The user's home folder (UserHomeFolder): HOME when it is absolute, else the password
  // database's entry unless that is "/".
  static bool PathToUsersHomeDir(Path<wchar_t>& path);
  // Home + "/Library/Preferences/Korvimo".
  static bool PathToUsersKorvimoDir(Path<wchar_t>& path, bool make);
  // The folder above + "/" + PlatfFullName() + "/" + SoftwareVersionDirName().
  static bool PathToUsersKorvimoPlatfVerDir(Path<wchar_t>& path, bool make);
  // The Korvimo folder, always created, + "vorna.log".
  static bool PathToUsersKorvimoLogFile(Path<wchar_t>& path, bool make);
  // The Korvimo folder, not created, + "Presets".
  static bool DefaultPathToUsersKorvimoPresetssDir(Path<wchar_t>& path);
  // Home + "/Applications/Korvimo".
  static bool PathToProgramsKorvimoDir(Path<wchar_t>& path, bool make);
  // The folder above + "/" + PlatfFullName().
  static bool PathToProgramsKorvimoPlatfDir(Path<wchar_t>& path, bool make);
  // PathToCurrentDLLDir on `path`, then joined with "param_map.vorna".
  static void PathToParamMapFile(Path<wchar_t>& path);
  // The system's folder of applications: VORNA_APPLICATIONS_DIR, else "/Applications/".
  static void PathToApplicationsDir(Path<wchar_t>& path);

  // ---- other services ----

  // -1: not determined on this platform.
  static int DetectExeBits(const wchar_t* path);
  // State of a modifier key, through s_key_state (set by the window layer); false without it.
  static bool IsKeyPressed(e_Key key);
  static bool (*s_key_state)(e_Key key);
  // USER converted from UTF-8; empty when unset.
  static void CurrentUserName(DynamicString<wchar_t>& name);
  // Seconds of the steady clock, in whole milliseconds.
  static double Ticks();
  // Today in UTC as "dd.mm.yyyy".
  static void DateUTC(DynamicString<wchar_t>& date);

  // ---- queries ----

  static bool IsDir(const wchar_t* path);
  static bool IsFile(const wchar_t* path);
  static int FileSize(const wchar_t* path, u64& size);
  static int LastModifTime(const wchar_t* path, long& seconds);

  // ---- whole text files (codes of e_FileResult) ----

  // The whole file as bytes with a terminator; `text` is changed only on success.
  static int ReadTextUTF8FileToDACSTR(const wchar_t* path, DynamicString<char>& text);
  // The same, converted from UTF-8 to wide text.
  static int ReadTextUTF8FileToDASTR(const wchar_t* path, DynamicString<wchar_t>& text);
  // Replaces the file (or the file a link names) by the text's characters, through a temporary
  // file in the same folder renamed over it; an existing file keeps its mode, and a failure
  // leaves it as it was.
  static int WriteTextUTF8FileFromDACSTR(const wchar_t* path, const DynamicString<char>& text);

  // Writes the text into a new file beside the one `path` names (through a link, to the file it
  // names), with that file's mode, and flushes it to disk; the file itself is not touched. On 0
  // `target` is the file the text is meant to replace and `staged` the new file, which the
  // caller puts in place (ExchangeEntries) or deletes. Codes as WriteTextUTF8FileFromDACSTR's.
  static int StageTextUTF8File(const wchar_t* path, const DynamicString<char>& text, Path<wchar_t>& target,
                               Path<wchar_t>& staged);
  // Deletes the temporary files that a killed writer left in `folder`: its own naming pattern,
  // this user's regular files, of processes that are gone. Everything else stays.
  static void RemoveStaleTemporaries(const wchar_t* folder);

  // ---- single entries ----

  // Creates the folder and every missing one above it (mode 0775). False when a part of the
  // path exists and is no folder.
  static bool MakeDir(const wchar_t* path);
  static bool DelDir(const wchar_t* path);
  static bool DelFile(const wchar_t* path);
  // Copies the data of a regular file. Keep mode with an existing destination, or a source
  // that is the destination itself, does nothing and succeeds. The destination is replaced
  // through a temporary file: a link there is replaced, not written through.
  static bool CpyFile(const wchar_t* source, const wchar_t* destination, e_FileOvrMode mode);

  // ---- scans and trees ----
  //
  // Scans append in the platform's listing order, growing the container 64 entries at a time.
  // "*" and "?" are the mask's wildcards; a null mask matches everything. A link counts as a
  // file, never as a folder. Folders whose names end in ".app" are never entered. The result
  // is false when something was left out: the folder exists but cannot be listed, or an entry's
  // path is too long for the records or its name is not UTF-8.

  static bool ScanFiles(Container<WFILE>& files, const wchar_t* folder, const wchar_t* mask, bool recursive);
  static bool ScanDirectories(Container<WDIR>& dirs, const wchar_t* folder, const wchar_t* mask, bool recursive);
  // Copies the files and folders of `source` into `destination`. Refuses a destination inside
  // the source.
  static bool CpyDirContent(const wchar_t* source, const wchar_t* destination, e_FileOvrMode mode,
                            SysIOInfoCallback* callback);
  // Deletes from `destination` the files that `source` holds, at every depth; with
  // `removeFolders`, also the folders that end up empty. Other files are never touched.
  static bool DelDirContentBySrc(const wchar_t* source, const wchar_t* destination, bool removeFolders,
                                 SysIOInfoCallback* callback);
  // Deletes the folder and everything in it. Refuses an empty or relative path, the root, the
  // home folder and every folder above it. A link is removed, never entered.
  static bool DelDirRecursive(const wchar_t* folder, SysIOInfoCallback* callback);

  // ---- the steps of a commit ----
  //
  // A commit stages a new copy beside what it replaces, flushes it, then puts it in place with
  // one step that can be taken back: an exchange of the two entries, or a rename that never
  // replaces. Nothing here follows a link at the end of a path, but TargetKind, LeadsThrough,
  // LiesIn, ResolvedPath and the folder that FirstUndeletableBySource is given.

  static e_EntryKind EntryKind(const wchar_t* path);
  // What a path leads to, links followed: Entry_None for nothing, also for a link leading
  // nowhere.
  static e_EntryKind TargetKind(const wchar_t* path);
  // The staging name beside `destination`: its folder, "/.", its name, ".vorna-staging"; also
  // the folder that holds it. False for a path without a folder or a name.
  static bool StagingPathBeside(const Path<wchar_t>& destination, Path<wchar_t>& parent, Path<wchar_t>& staging);
  // The staging name inside a folder that is kept: the folder + "/.vorna-staging".
  static void StagingPathInside(const Path<wchar_t>& folder, Path<wchar_t>& staging);
  // Exchanges the two entries in one step: each takes the other's name, both stay whole.
  static int ExchangeEntries(const wchar_t* a, const wchar_t* b);
  // Renames `from` to `to` unless something stands at `to` (StepResult_Exists).
  static int RenameNoReplace(const wchar_t* from, const wchar_t* to);
  // Renames `from` over `to`, replacing what stands there.
  static int ReplaceEntry(const wchar_t* from, const wchar_t* to);
  // Writes everything of the file system that holds `path` to disk (the data of files staged
  // there before they are put in place). False when some of it may not have reached the disk.
  static bool FlushFileSystem(const wchar_t* path);
  // Writes the folder's own entries to disk, so that a rename into it outlasts a power cut.
  static bool FlushFolder(const wchar_t* folder);
  // Whether the way to what `path` leads to, every link followed, goes through the entry
  // `entry` or ends at it. `entry` is taken as it stands: a link there is the link itself. An
  // `entry` that does not stand is its place (its folder and name): a way that reaches that
  // place would go through it once it is made. A path the system refuses leads nowhere.
  static bool LeadsThrough(const wchar_t* path, const wchar_t* entry);
  // Whether what `path` leads to, as the system resolves it (every link followed, ".." taking
  // back the folder reached, the part that does not stand yet counting by its names below the
  // last folder that does), is `entry` or lies below it. `entry` is taken where its folder
  // resolves to, itself not followed. As it stands, a folder holds what lies in it, a link or a
  // missing entry nothing; `asNewFolder` takes it as a new empty folder at its place, whatever
  // stands there now. A path the system refuses lies nowhere.
  static bool LiesIn(const wchar_t* path, const wchar_t* entry, bool asNewFolder);
  // The path without links that `path` leads to; false when it leads nowhere.
  static bool ResolvedPath(const Path<wchar_t>& path, Path<wchar_t>& resolved);
  // Whether a text written at `a` replaces what `b` reads: both stand and lead, every link
  // followed, to one name in one folder (by identity, so a mounted folder counts where it is
  // mounted). Two hard links are two names.
  static bool SameWrittenFile(const wchar_t* a, const wchar_t* b);
  // Whether the two entries lie on one mount (a mount point is on another one than its folder).
  static bool SameMount(const wchar_t* a, const wchar_t* b);
  // Removes what stands at `path`: a folder with everything in it, a file, a link (never
  // followed); nothing there is success. False, with the first entry still there in `left`.
  static bool RemoveEntry(const Path<wchar_t>& path, Path<wchar_t>& left);
  // The first entry below `folder` that this process could not delete (files before folders,
  // links not followed); the folder itself when it cannot be listed. False when all could go.
  static bool FirstUndeletableIn(const Path<wchar_t>& folder, Path<wchar_t>& entry);
  // The first file of `destination` named by `source` (at any depth) that could not be deleted.
  // A link given as `destination` is gone through; links below it are not.
  static bool FirstUndeletableBySource(const Path<wchar_t>& source, const Path<wchar_t>& destination,
                                       Path<wchar_t>& entry);
  // The first entry still in `folder` (files first, then each folder), else the folder itself
  // while it stands; false when nothing is left.
  static bool FirstLeftIn(const Path<wchar_t>& folder, Path<wchar_t>& left);
  // The first file below `folder` that cannot be opened for reading (links count as readable).
  static bool FirstUnreadable(const Path<wchar_t>& folder, Path<wchar_t>& file);

  // ---- an exclusive lock on a file ----
  //
  // Held until the handle is closed, and dropped by the system when the process ends, however
  // it ends. Another open handle of the same file, in this process or another, is refused.

  // Opens the lock file (created when missing, a link never followed); -1 when it cannot be.
  static int OpenLockFile(const wchar_t* path);
  // One attempt at the lock: 0 taken, 1 held through another handle, 2 failed.
  static int TryLockFile(int handle);
  static void CloseLockFile(int handle);

  // ---- programs ----

  // Launches an application bundle (its Contents/MacOS/<CFBundleExecutable>) or an executable
  // file with the words of `arguments` (split at blanks), or opens a document with the default
  // program. Returns once the program is started; false when it could not be. The third
  // argument is not used. With `launched`, the program started (for a document, the one that
  // opens it) is watched there until it ends; the watch is empty when nothing was started.
  static bool Execute(const Path<wchar_t>& bundle, const DynamicString<wchar_t>& arguments, bool wait,
                      LaunchedProgram* launched = nullptr);
  static bool OpenWithDefaultPrg(const DynamicString<wchar_t>& path);
  // The application bundle (the nearest folder ending in ".app") holding the running program.
  static bool PathToCurrentExe(Path<wchar_t>& path);
};

// The entries that a run takes away, gathered before it changes anything, and whether a path
// still leads where it led once they are gone. An entry is held by its place as the system
// finds it (the folder holding it, by identity, and its name); a folder that goes takes all
// that lies below it, however a way reaches it (a link into it, a mount of it elsewhere), and
// a hard link of a file that goes still leads to the file. What a killed run left beside a
// place (its staging name) counts as what it was: the place's content, and it goes too. Used
// by one thread at a time.
class TakenEntries {
public:
  TakenEntries();
  ~TakenEntries();
  TakenEntries(const TakenEntries&) = delete;
  TakenEntries& operator=(const TakenEntries&) = delete;

  // What stands at `path` goes: a link itself (never followed), a file, a folder with all in
  // it. With `replacement`, a copy of that folder takes its place. Nothing standing there, and
  // nothing left beside it, adds nothing. False when a folder below it could not be listed
  // (the rest is still taken).
  bool Add(const wchar_t* path, const wchar_t* replacement);
  // The run also writes a copy of the folder `source` at `below` (names, "" for the place
  // itself) inside the replaced place that Add took at `path`.
  void AddWritten(const wchar_t* path, const wchar_t* below, const wchar_t* source);
  // What stands at `path` stays; what a killed run left beside it goes.
  bool AddLeftover(const wchar_t* path);
  bool Empty() const;
  // Whether what `path` leads to now, as the system resolves it, stands (or stood: its way
  // passes a place that a killed run moved aside, or whose leftover holds it) and will not once
  // the entries are gone: its way
  // passes a place that goes, or enters a folder that goes, or passes a replaced place and,
  // once the run is done, leads to nothing in what the run writes there or, stepping out again
  // with "..", on from the folder that holds it.
  bool TakesAway(const wchar_t* path) const;

private:
  struct s_Data;
  s_Data* data_;
};

// Running scripts is not supported on this platform.
bool ExecutePythonScript(const Path<wchar_t>& script);
