// The scratch folder of a fuzz program: made once per process with mkdtemp below $TMPDIR, else
// below /dev/shm (in memory: the configuration rewrites flush every file they write), else
// /tmp, named "vorna-fuzz-<pid>-XXXXXX"; removed when the program exits. A program that
// crashed cannot remove its own, so each start first removes the folders of this pattern that
// belong to this user and whose process is gone. FuzzScratch() also points everything the
// code under test may write into it: HOME (the per-user folders, created), the log file, the
// log's fallback folder and Mesa's shader cache (turned off as well). Harnesses call it
// before their first input and keep every file they make below the folder; nothing is
// written anywhere else.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

namespace fuzz_scratch {

inline std::string& Folder() {
  static std::string folder;
  return folder;
}

inline void Remove() {
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
}

// The pid in a name "vorna-fuzz-<pid>-XXXXXX", or 0 when the name is not of that form.
inline pid_t OwnerPid(const char* name) {
  static const char kPrefix[] = "vorna-fuzz-";
  if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return 0;
  const char* p = name + sizeof kPrefix - 1;
  long pid = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && pid < 100000000) pid = pid * 10 + (*p++ - '0');
  if (p == digits || *p != '-' || std::strlen(p + 1) != 6) return 0;
  return static_cast<pid_t>(pid);
}

// Removes the scratch folders below `parent` left by this user's harnesses that ended
// without removing theirs (a crash, a kill).
inline void RemoveAbandoned(const std::string& parent) {
  DIR* dir = opendir(parent.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    const pid_t pid = OwnerPid(e->d_name);
    if (pid <= 0 || pid == getpid()) continue;
    const std::string path = parent + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask about
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  closedir(dir);
}

inline Path<wchar_t> Wide(const std::string& utf8) {
  const Utf32 wide(utf8.c_str());
  return Path<wchar_t>(wide.text);
}

}  // namespace fuzz_scratch

// The folder, without a trailing "/"; HOME is its "home" folder.
inline const std::string& FuzzScratch() {
  std::string& folder = fuzz_scratch::Folder();
  if (!folder.empty()) return folder;
  const char* tmp = std::getenv("TMPDIR");
  if (!tmp || tmp[0] != '/') tmp = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
  fuzz_scratch::RemoveAbandoned(tmp);
  std::string pattern = std::string(tmp) + "/vorna-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  folder = pattern;
  std::atexit(fuzz_scratch::Remove);
  const std::string home = folder + "/home";
  std::filesystem::create_directories(home + "/Documents");
  setenv("HOME", home.c_str(), 1);
  // Mesa keeps its cache below the password database's home, not HOME.
  const std::string cache = folder + "/mesa-cache";
  std::filesystem::create_directories(cache);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
  setenv("MESA_SHADER_CACHE_DIR", cache.c_str(), 1);
  g_log_path = fuzz_scratch::Wide(folder + "/vorna.log");
  g_log_fallback_folder = fuzz_scratch::Wide(folder);
  return folder;
}

// Whole files of a harness; any failure aborts (the harness's own set-up is broken).
inline void FuzzWriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size != 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
}

inline void FuzzWriteFile(const std::string& path, const std::string& bytes) {
  FuzzWriteFile(path, bytes.data(), bytes.size());
}

inline std::string FuzzReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::abort();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  return out;
}
