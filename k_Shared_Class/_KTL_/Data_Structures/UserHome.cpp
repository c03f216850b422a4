/*
 * Finds the user's home folder, trying the HOME variable first and the password database second,
 * and accepts only paths that start with a slash. Both go through Utf32, so bytes that are not
 * UTF-8 survive as escape units.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/UserHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

namespace {

bool Absolute(const char* dir) { return dir && dir[0] == '/'; }

void FromPlatform(const char* text, Path<wchar_t>& out) {
  Utf32 w(text);
  out.SetString(w.text);
}

}  // namespace

bool UserHomeFolder(Path<wchar_t>& home) {
  home.count = 0;
  const char* env = std::getenv("HOME");
  if (Absolute(env)) {
    FromPlatform(env, home);
    if (home.Length() > 0) return true;
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no size to suggest.
  if (size <= 0) size = 16384;
  char* buf = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  if (!buf) return false;
  passwd entry;
  passwd* found = nullptr;
  // The password database's home; never the root folder in place of a missing one.
  if (getpwuid_r(getuid(), &entry, buf, static_cast<size_t>(size), &found) == 0 && found && Absolute(found->pw_dir) &&
      found->pw_dir[1] != 0)
    FromPlatform(found->pw_dir, home);
  // pw_dir points into buf, so the conversion has to come first.
  std::free(buf);
  if (home.Length() > 0) return true;
  home.count = 0;
  return false;
}
