/*
 * Resolves a path to a folder's identity plus a file name, so that different spellings of one
 * target compare equal. Links at the last name are followed by hand, because the final target may
 * not exist; the folder must exist and is left to a single stat call.
 */
#include "k_Shared_Class/system/FilePlace.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

namespace {

constexpr int kMaxLinks = 40;  // as the system's own walk gives up on a loop

}  // namespace

bool FilePlace::Of(const wchar_t* path) {
  // Cleared first, so that a failed call does not leave an earlier place standing.
  found_ = false;
  device_ = inode_ = 0;
  name_ = DynamicString<char>();
  Utf8 p8(path ? path : L"");
  if (p8.text[0] == 0) return false;
  std::string at(p8.text);
  // The last name is followed from link to link; the folders on the way the system resolves.
  for (int links = 0;; ++links) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (links == kMaxLinks) return false;
    char target[PATH_MAX];
    const ssize_t n = readlink(at.c_str(), target, sizeof target);
    // A result that fills the buffer may have been cut short, so it counts as a failure.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) return false;
    const std::string to(target, static_cast<size_t>(n));
    if (to[0] == '/') {
      at = to;
    } else {
      const size_t slash = at.rfind('/');
      // A relative link counts from the folder that holds it: /a/b pointing to c/d becomes /a/c/d.
      at = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + to;
    }
  }
  while (at.size() > 1 && at.back() == '/') at.pop_back();
  const size_t slash = at.rfind('/');
  // A bare "x" lies in ".", "/x" in "/" and "/a/x" in "/a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
  const std::string name = slash == std::string::npos ? at : at.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  struct stat fst;
  if (stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode)) return false;
  device_ = static_cast<u64>(fst.st_dev);
  inode_ = static_cast<u64>(fst.st_ino);
  name_.SetString(name.c_str());
  found_ = true;
  return true;
}

bool FilePlace::operator==(const FilePlace& other) const {
  return found_ && other.found_ && device_ == other.device_ && inode_ == other.inode_ && name_ == other.name_;
}
