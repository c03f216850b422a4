// Helpers of the system-services tests: a temporary folder, files in it, and wide paths. The
// helpers that make a test's files fail the test, naming the path and the reason, when they
// cannot (in a child of test_support::AsUser too, whose result then tells it).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/SysIO.h"
#include "tests/support/poll.h"
#include "tests/support/scratch.h"
#include "tests/support/test_files.h"

namespace sysio_test {

inline std::wstring W(const std::string& utf8) {
  Utf32 w(utf8.c_str());
  return w.text;
}
inline std::string U(const wchar_t* wide) {
  Utf8 u(wide);
  return u.text;
}

using test_support::WriteFile;
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
inline bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
inline unsigned ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

// Names of the entries of a folder, sorted.
inline std::vector<std::string> List(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Waits up to ten seconds for a file to appear.
inline bool WaitForFile(const std::string& path) {
  return test_support::PollUntil([&] { return Exists(path); }, std::chrono::milliseconds(10), std::chrono::seconds(10));
}

// A fresh folder below $TMPDIR (else /tmp), removed with everything in it at the end. When it
// cannot be made, the test ends failed.
class TempDir {
public:
  std::string path;
  TempDir() {
    std::string tmpl = test_support::TempTemplate("vorna_sysio_");
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder " + tmpl + ": " + std::strerror(errno));
    path = tmpl;
  }
  ~TempDir() {
    if (path.empty()) return;
    Unlock(path);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string operator/(const std::string& rel) const { return path + "/" + rel; }
  std::wstring Wide(const std::string& rel = "") const { return W(rel.empty() ? path : path + "/" + rel); }
  bool Dir(const std::string& rel) const {
    std::error_code ec;
    std::filesystem::create_directories(path + "/" + rel, ec);
    if (ec) ADD_FAILURE() << "cannot make the test's folder " << path << "/" << rel << ": " << ec.message();
    return !ec;
  }
  bool File(const std::string& rel, const std::string& bytes) const { return WriteFile(path + "/" + rel, bytes); }
  bool Link(const std::string& rel, const std::string& target) const {
    const bool made = symlink(target.c_str(), (path + "/" + rel).c_str()) == 0;
    if (!made) ADD_FAILURE() << "cannot make the test's link " << path << "/" << rel << ": " << std::strerror(errno);
    return made;
  }

private:
  // Gives the owner every right on `folder` and the folders below it (links not followed), so
  // that a test's read-only or closed folders never keep the tree from going.
  static void Unlock(const std::string& folder) {
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
      if (e.is_directory(ec) && !e.is_symlink(ec)) Unlock(e.path().string());
  }
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_, old_;
  bool had_ = false;
};

}  // namespace sysio_test
