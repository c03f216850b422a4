// SysIO: the base behaviour of the system-services object, the per-user and program folders
// and the small platform services.
#include "k_Shared_Class/system/SysIO.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "k_Shared_Class/PlatfLinux/WSysIO.h"
#include "k_Shared_Class/_KTL_/Data_Structures/UserHome.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

bool (*SysIO::s_key_state)(e_Key key) = nullptr;

namespace {

// A platform text (UTF-8, or any bytes, kept as they are) as wide text.
void FromPlatform(const char* text, DynamicString<wchar_t>& out) {
  Utf32 w(text);
  out.SetString(w.text);
}

// The per-user folder below the home folder, created when asked.
bool HomeSubDir(Path<wchar_t>& path, const wchar_t* below, const wchar_t* leaf, bool make) {
  // With the home folder /home/u, "/Library/Preferences" and "Korvimo" give
  // /home/u/Library/Preferences/Korvimo. True means that the path was built, not that the folder
  // exists.
  if (!SysIO::PathToUsersHomeDir(path)) return false;
  path.AddString(below);
  path.JoinPath(leaf);
  if (make) SysIO::MakeDir(path.data);
  return true;
}

void AddFolder(Path<wchar_t>& path, const DynamicString<wchar_t>& name, bool make) {
  path.AddString(L"/", name);
  if (make) SysIO::MakeDir(path.data);
}

}  // namespace

// ---- base behaviour ----

DynamicString<wchar_t> SysIO::GetStringDialog(const wchar_t*) { return DynamicString<wchar_t>(L""); }

// Shows no dialog and ignores the initial colour: the answer is zero in all four channels, so a
// caller cannot read it as "unchanged".
ColorVec<float> SysIO::ColorDialog(const ColorVec<float>&, const wchar_t*) { return ColorVec<float>(0, 0, 0, 0); }

DynamicString<wchar_t> SysIO::FileFilterToMask(e_FileFilter filter) {
  static const wchar_t* const kMasks[] = {nullptr, L"txt", L"s1d", L"s2d", L"s3d", L"vorna"};
  const int f = static_cast<int>(filter);
  // Returns before the table is used, so the null at index 0 only keeps the other masks at their
  // enum values.
  if (f == 0) return DynamicString<wchar_t>();
  // The enum can carry other numbers; without this test 6 or -1 would index outside the six masks.
  if (f < 0 || f > 5) return DynamicString<wchar_t>(L"");
  return DynamicString<wchar_t>(kMasks[f]);
}

DynamicString<wchar_t> SysIO::FileFilterToName(e_FileFilter) { return DynamicString<wchar_t>(L""); }

DynamicString<wchar_t> SysIO::SoftwareVersionDirName() {
  const double v = SoftwareVersion();
  // The cast cuts the fraction: 5.5 gives 5 and 5, so "ver5.5". Further decimals are cut as well,
  // so 5.57 yields the same folder name.
  const int whole = static_cast<int>(v);
  // The small lift keeps a version such as 5.3 (stored as 5.29999...) at its written digit.
  const int tenth = static_cast<int>((v - whole) * 10.0 + 1e-9);
  DynamicString<wchar_t> name;
  name.Printf(64, L"ver%d.%d", whole, tenth);
  return name;
}

// ---- per-user and program folders ----

bool SysIO::PathToUsersHomeDir(Path<wchar_t>& path) { return UserHomeFolder(path); }

bool SysIO::PathToUsersKorvimoDir(Path<wchar_t>& path, bool make) {
  return HomeSubDir(path, L"/Library/Preferences", L"Korvimo", make);
}

bool SysIO::PathToUsersKorvimoPlatfVerDir(Path<wchar_t>& path, bool make) {
  if (!PathToUsersKorvimoDir(path, make)) return false;
  SysIO* s = sys.ObjDefer();
  AddFolder(path, s->PlatfFullName(), make);
  AddFolder(path, s->SoftwareVersionDirName(), make);
  return true;
}

// The flag is ignored, and only the folder is created here, not the log file.
bool SysIO::PathToUsersKorvimoLogFile(Path<wchar_t>& path, bool) {
  if (!PathToUsersKorvimoDir(path, true)) return false;
  path.JoinPath(L"vorna.log");
  return true;
}

bool SysIO::DefaultPathToUsersKorvimoPresetssDir(Path<wchar_t>& path) {
  if (!PathToUsersKorvimoDir(path, false)) return false;
  path.JoinPath(L"Presets");
  return true;
}

bool SysIO::PathToProgramsKorvimoDir(Path<wchar_t>& path, bool make) {
  return HomeSubDir(path, L"/Applications", L"Korvimo", make);
}

bool SysIO::PathToProgramsKorvimoPlatfDir(Path<wchar_t>& path, bool make) {
  if (!PathToProgramsKorvimoDir(path, make)) return false;
  AddFolder(path, sys.ObjDefer()->PlatfFullName(), make);
  return true;
}

void SysIO::PathToParamMapFile(Path<wchar_t>& path) {
  sys.ObjDefer()->PathToCurrentDLLDir(path);
  path.JoinPath(L"param_map.vorna");
}

void SysIO::PathToApplicationsDir(Path<wchar_t>& path) {
  const char* env = std::getenv("VORNA_APPLICATIONS_DIR");
  if (env && env[0]) {
    FromPlatform(env, path);
    // A variable that converts to no text counts as unset and falls through to the default.
    // Otherwise its value is used without checking that the folder exists.
    if (path.Length() > 0) return;
  }
  path.SetString(L"/Applications/");
}

// ---- other services ----

int SysIO::DetectExeBits(const wchar_t*) { return -1; }

bool SysIO::IsKeyPressed(e_Key key) {
  // Other key values stop here, so the installed function is asked about these three only.
  if (key != Key_Shift && key != Key_Control && key != Key_Option) return false;
  // The null test must come first; until a function is installed, each key reads as released.
  return s_key_state && s_key_state(key);
}

void SysIO::CurrentUserName(DynamicString<wchar_t>& name) {
  // getenv gives null for an unset variable, so an empty text stands in before the conversion.
  const char* user = std::getenv("USER");
  FromPlatform(user ? user : "", name);
}

double SysIO::Ticks() {
  // The steady clock does not step back when the system time is changed, so the difference of two
  // calls measures elapsed time; one value alone is no time of day. A count of 12345 ms returns
  // 12.345.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<double>(ms.count()) / 1000.0;
}

void SysIO::DateUTC(DynamicString<wchar_t>& date) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // Fills the local record instead of the static one that gmtime shares between threads, which
  // matters because this may run on a worker thread.
  gmtime_r(&now, &utc);
  // tm_mon counts from 0 and tm_year from 1900, so the values 0 and 100 print as 01 and 2000.
  date.Printf(32, L"%02d.%02d.%04d", utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900);
}
