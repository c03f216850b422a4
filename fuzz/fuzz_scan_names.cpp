// Folder and file names as the scans of host discovery find them: the fuzz bytes, split at
// zero bytes, are up to eight names of any bytes but "/" (not UTF-8, too long, matching the
// Cinema 4D release expression or not). Each becomes a Cinema 4D preference folder with a
// "plugins" folder and a file, a folder and a LightWave Modeler bundle in the applications
// folder, all in the program's scratch folder (which is also HOME and holds the installation
// sources). Then the scans and both finders run over them. Every listed entry has a non-empty
// zero-terminated name at the end of its path; every batch is one the finders may make.
// fuzz-libs: engine
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/Linux_platf/HostFinders.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string g_maxon, g_apps;

void Setup() {
  const std::string& root = FuzzScratch();
  // The installation sources are found relative to the working folder outside a bundle.
  Check(chdir(root.c_str()) == 0);
  std::filesystem::create_directories(root + "/LightWave/Plugin/macUB");
  std::filesystem::create_directories(root + "/Cinema4D/Plugin/macUB");
  std::filesystem::create_directories(root + "/home/Library/Application Support/NewTek/LightWave/2018.0");
  g_maxon = root + "/home/Library/Preferences/MAXON/";
  g_apps = root + "/Applications/";
  setenv("VORNA_APPLICATIONS_DIR", g_apps.c_str(), 1);
}

void Touch(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;  // a name the file system refuses
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

template <class Entry>
void CheckEntries(const Container<Entry>& found) {
  for (const Entry* e : found) {
    Check(e != nullptr);
    const size_t path = std::wcslen(e->path), name = std::wcslen(e->name);
    Check(name > 0 && path > name && path < sizeof(e->path) / sizeof(wchar_t));
    Check(e->path[path - name - 1] == L'/' && std::wcscmp(e->path + path - name, e->name) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  if (size > 8 * 300) return 0;
  std::error_code ec;
  std::filesystem::remove_all(g_maxon, ec);
  std::filesystem::remove_all(g_apps, ec);
  std::filesystem::create_directories(g_maxon);
  std::filesystem::create_directories(g_apps);

  std::vector<std::string> names;
  std::string name;
  for (size_t i = 0; i <= size && names.size() < 8; ++i) {
    if (i == size || data[i] == 0) {
      if (!name.empty() && name != "." && name != ".." && name.size() <= 255) names.push_back(name);
      name.clear();
    } else if (data[i] != '/') {
      name += static_cast<char>(data[i]);
    }
  }
  const std::string plist =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
      "<string>com.newtek.LightWave.Modeler</string><key>CFBundleVersion</key><string>2018.0</string></dict></plist>";
  for (const std::string& n : names) {
    std::filesystem::create_directories(g_maxon + n + "/plugins", ec);
    Touch(g_maxon + n + "/" + n, n);
    std::filesystem::create_directories(g_apps + n, ec);
    if (n.size() <= 251 && std::filesystem::create_directories(g_apps + n + ".app/Contents", ec))
      Touch(g_apps + n + ".app/Contents/Info.plist", plist);

    // The finder of one preference folder on the name as the scans would give it.
    DynamicString<char> narrow(n.c_str());
    DynamicString<wchar_t> wide;
    if (UTF8_to_UCS2(narrow, wide) && wide.Length() > 0) {
      Container<InstallBatch> one;
      const Path<wchar_t> folder = fuzz_scratch::Wide(g_maxon + n);
      MakeC4dInstallBatchInternal(one, wide.data, folder.data);
      Check(one.count <= 1);
      if (one.count == 1) Check(one[0]->version >= 18.0f && one[0]->Type() == batch_Cinema4D);
    }
  }

  const Path<wchar_t> maxon = fuzz_scratch::Wide(g_maxon), apps = fuzz_scratch::Wide(g_apps);
  Container<WDIR> dirs;
  SysIO::ScanDirectories(dirs, maxon.data, L"*", true);
  CheckEntries(dirs);
  Container<WFILE> files;
  SysIO::ScanFiles(files, maxon.data, L"*", true);
  CheckEntries(files);
  Check(files.count <= static_cast<s32>(names.size()));
  Container<WDIR> bundles;
  SysIO::ScanDirectories(bundles, apps.data, L"*.app", true);
  CheckEntries(bundles);

  std::atomic<bool> stop{false};
  Container<InstallBatch> batches;
  MakeC4dInstallBatch(batches, stop);
  Check(batches.count <= static_cast<s32>(names.size()));
  for (const InstallBatch* b : batches) {
    Check(b->Type() == batch_Cinema4D && b->version >= 18.0f && b->transfers.count == 2);
    const size_t n = std::wcslen(b->installPath.data);
    Check(n > 14 && std::wcscmp(b->installPath.data + n - 14, L"plugins/Vorna5") == 0);
    Check(std::wcsncmp(b->installPath.data, maxon.data, std::wcslen(maxon.data)) == 0);
  }
  Container<InstallBatch> lightwave;
  MakeLwInstallBatch(lightwave, stop);
  Check(lightwave.count <= static_cast<s32>(bundles.count));
  for (const InstallBatch* b : lightwave) Check(b->Type() == batch_LightWave && std::wcscmp(b->name.data, L"LightWave 2018.0") == 0);
  return 0;
}
