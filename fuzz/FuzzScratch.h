// The scratch folder of a fuzz program: made once per process with mkdtemp below $TMPDIR, else
// below /dev/shm (in memory: the configuration rewrites flush every file they write), else
// /tmp; removed when the program exits. FuzzScratch() also points everything the code
// under test may write into it: HOME (the per-user folders, created), the log file and the
// log's fallback folder. Harnesses call it before their first input and keep every file they
// make below the folder; nothing is written anywhere else.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
  std::string pattern = std::string(tmp) + "/vorna-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  folder = pattern;
  std::atexit(fuzz_scratch::Remove);
  const std::string home = folder + "/home";
  std::filesystem::create_directories(home + "/Documents");
  setenv("HOME", home.c_str(), 1);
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
