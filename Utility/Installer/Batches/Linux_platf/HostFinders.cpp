/*
 * Turns the hosts found on this machine, and the user's presets folder, into install batches
 * appended to the caller's container. For LightWave and Cinema 4D an outer function first checks
 * that the plug-in source folder exists, then scans a folder and hands each hit to its Internal
 * function. That one runs its checks before it allocates a batch, so a rejected candidate leaves
 * the container as it was. The stop flag is read between candidates, and batches added before a
 * stop stay in the container.
 */
#include "Utility/Installer/Batches/Linux_platf/HostFinders.h"

#include <regex>

#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallSources.h"
#include "Utility/Installer/Batches/Linux_platf/BundleInfo.h"

namespace {

constexpr const char* kModelerId = "com.newtek.LightWave.Modeler";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  // The loop ends at the first terminator of either string, so this holds only when both ended
  // together; a mere prefix does not match.
  return *a == *b;
}

// Home + "/Library/Application Support/NewTek/LightWave/" + version.
bool LwConfigDir(const DynamicString<wchar_t>& version, Path<wchar_t>& dir) {
  if (!SysIO::PathToUsersHomeDir(dir)) return false;
  dir.AddString(L"/Library/Application Support/NewTek/LightWave/", version);
  return SysIO::IsDir(dir.data);
}

// Home + "/Library/Preferences/MAXON/".
bool C4dPrefsDir(Path<wchar_t>& dir) {
  if (!SysIO::PathToUsersHomeDir(dir)) return false;
  dir.AddString(L"/Library/Preferences/MAXON/");
  return true;
}

FileTransfer* Transfer(e_FileTransferType type, const wchar_t* source, const DynamicString<wchar_t>& destination,
                       bool removeFolder) {
  return new FileTransfer(type, source, destination.TextOrEmpty(), removeFolder);
}

}  // namespace

// Takes digit groups joined by single dots: "11.6.3" passes, while ".5", "11..6" and "11." fail.
// The LightWave search puts this text into a folder path, so a "/" or a letter must not get
// through.
bool IsBundleVersionText(const char* text) {
  if (!text || !*text) return false;
  bool digit = false;  // the previous byte was a digit
  for (const char* p = text; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      digit = true;
    } else if (*p == '.' && digit) {
      digit = false;
    } else {
      return false;
    }
  }
  return digit;
}

// ---- LightWave ----

void MakeLwInstallBatch(Container<InstallBatch>& batches, const std::atomic<bool>& stop) {
  if (!IsInstallSrcDir(L"LightWave/Plugin/macUB")) return;
  Path<wchar_t> apps;
  SysIO::PathToApplicationsDir(apps);
  Container<WDIR> bundles;
  SysIO::ScanDirectories(bundles, apps.data, L"*.app", true);
  for (const WDIR* b : bundles) {
    if (stop.load()) return;
    if (b) MakeLwInstallBatchInternal(batches, b->name, b->path);
  }
}

void MakeLwInstallBatchInternal(Container<InstallBatch>& batches, const wchar_t* /*name*/, const wchar_t* bundle) {
  BundleInfo info;
  if (!info.Open(bundle)) return;
  if (!EqualsIgnoringAsciiCase(info.identifier.count > 0 ? info.identifier.data : "", kModelerId)) return;
  if (!IsBundleVersionText(info.version.data)) return;
  float x = 0.0f;
  // "%f" stops at a second dot, so "11.6.3" is read as 11.6. The bound is strict: 9.0 itself is
  // refused.
  if (WSScanf(info.version.data, "%f", &x) != 1 || !(x > 9.0f)) return;

  DynamicString<wchar_t> versionText;
  if (!UTF8_to_UCS2(info.version, versionText)) return;
  Path<wchar_t> config;
  if (!LwConfigDir(versionText, config)) {
    // With no folder for the full version, the last component is cut once and the lookup repeated:
    // "2015.3.1" becomes "2015.3". From here on versionText names the folder that was found, and
    // the batch name and file names below use it.
    s32 dot = versionText.Length() - 1;
    while (dot >= 0 && versionText.data[dot] != L'.') --dot;
    if (dot < 0) return;
    versionText.SetString(versionText.data, dot);
    if (!LwConfigDir(versionText, config)) return;
  }

  DynamicString<wchar_t> name(L"LightWave ");
  name.AddString(versionText);
  LwInstallBatch* batch = new LwInstallBatch(name.data);
  // The container takes the pointer here, yet the batch is filled through it afterwards; the
  // transfers below are handed over the same way.
  batches.Move(batch);

  Path<wchar_t> plugin(config);
  plugin.AddString(L"/plugins/Korvimo/Vorna5");
  // A version above 9 but below 10 keeps its batch without any transfers.
  if (x >= 10.0f) {
    batch->transfers.Move(Transfer(transfer_HostFiles, L"LightWave/Plugin/macUB", plugin, true));
    batch->transfers.Move(Transfer(transfer_HostFiles, L"LightWave/Menu branches", plugin, false));
    if (x >= 2015.0f) {
      Path<wchar_t> l10n(config);
      l10n.AddString(L"/l10n");
      batch->transfers.Move(Transfer(transfer_HostFiles, L"LightWave/Languages", l10n, false));
    }

    batch->configPath = config;
    DynamicString<wchar_t> number;
    // The configuration files are numbered by whole version before 2015 and by folder version from
    // then on: 11.6 gives "Extensions 11", 2015.3 gives "Extensions 2015.3".
    if (x < 2015.0f)
      number.Printf(16, L"%i", static_cast<int>(x));
    else
      number = versionText;
    const bool old = x < 2015.0f;
    // The placeholder stays as text in the destination; the folder itself travels in configPath,
    // set above.
    DynamicString<wchar_t> extensions(L"%CONFIG_PATH%/Extensions ");
    extensions.AddString(number);
    FileTransfer* ext = Transfer(transfer_LwExtensions,
                                 old ? L"LightWave/Extensions/LWEXT_old.CFG" : L"LightWave/Extensions/LWEXT_new.CFG",
                                 extensions, false);
    ext->auxPath = plugin;
    batch->transfers.Move(ext);
    DynamicString<wchar_t> modeler(L"%CONFIG_PATH%/Modeler ");
    modeler.AddString(number);
    FileTransfer* menu = Transfer(transfer_LwMenu, L"LightWave/Menu branches", modeler, false);
    // auxPath differs by transfer type: the extensions transfer carries the plug-in folder, this
    // one the application bundle.
    menu->auxPath = Path<wchar_t>(bundle);
    batch->transfers.Move(menu);
  }
}

// ---- Cinema 4D ----

void MakeC4dInstallBatch(Container<InstallBatch>& batches, const std::atomic<bool>& stop) {
  if (!IsInstallSrcDir(L"Cinema4D/Plugin/macUB")) return;
  Path<wchar_t> prefs;
  if (!C4dPrefsDir(prefs)) return;
  Container<WDIR> folders;
  SysIO::ScanDirectories(folders, prefs.data, L"*", true);
  for (const WDIR* f : folders) {
    if (stop.load()) return;
    if (f) MakeC4dInstallBatchInternal(batches, f->name, f->path);
  }
}

void MakeC4dInstallBatchInternal(Container<InstallBatch>& batches, const wchar_t* folderName, const wchar_t* folderPath) {
  DynamicString<char> lower;
  if (!folderName || !UCS2_to_UTF8(folderName, lower) || lower.Length() == 0) return;
  // Only the bytes A to Z change, so multi-byte UTF-8 characters in the folder name stay intact.
  for (s32 i = 0; i < lower.Length(); ++i) lower.data[i] = LowerAscii(lower.data[i]);
  // POSIX extended grammar: the leftmost match, then the longest, so that "cinema 4d r19"
  // is taken whole rather than stopping at the alternative "cinema".
  static const std::regex release("cinema|c.*4d{0,1}.*r([0-9]{2})", std::regex::extended);
  // The match points into lower's buffer, so lower must stay unchanged until the digits are copied
  // out.
  std::cmatch found;
  if (!std::regex_search(lower.data, found, release)) return;
  // "cinema 4d r19" yields "19". A match through the bare "cinema" leaves the group unset, so the
  // digits are empty, the scan below fails and the folder is skipped.
  const std::string digits = found[1].matched ? found[1].str() : std::string();
  float version = 0.0f;
  if (WSScanf(digits.c_str(), "%f", &version) != 1 || version < 18.0f) return;

  Path<wchar_t> plugins;
  if (!C4dPrefsDir(plugins)) return;
  plugins.AddString(folderName, L"/plugins");
  // A preferences folder without a "plugins" folder inside gets no batch.
  if (!SysIO::IsDir(plugins.data)) return;

  C4dInstallBatch* batch = new C4dInstallBatch(folderName);
  batches.Move(batch);
  batch->version = version;
  batch->installPath = Path<wchar_t>(folderPath);
  batch->installPath.JoinPath(L"plugins/Vorna5");
  // Each accepted release, from 18 up, gets the same R18 source folder.
  batch->transfers.Move(Transfer(transfer_Files, L"Cinema4D/Plugin/macUB/R18", batch->installPath, true));
  batch->transfers.Move(Transfer(transfer_Files, L"Cinema4D/Resources", batch->installPath, false));
}

// ---- presets ----

void MakePresetsInstallBatch(Container<InstallBatch>& batches, const std::atomic<bool>& /*stop*/) {
  Path<wchar_t> presets;
  // Without a home folder the destination would be a relative path.
  if (!SysIO::DefaultPathToUsersKorvimoPresetssDir(presets) || presets.Length() == 0) return;
  // Unlike the host searches, this checks no source folder, so the batch is added whenever a
  // presets path is found.
  PresetsInstallBatch* batch = new PresetsInstallBatch(L"Presets");
  batches.Move(batch);
  batch->installPath = presets;
  batch->transfers.Move(Transfer(transfer_Files, L"Presets", DynamicString<wchar_t>(L"%PATH%"), false));
}
