// A small program that runs the batch processor once over one LightWave host, the way the
// installer's processor thread does, for tests that need real processes (racing runs, runs
// killed at any moment).
//
//   engine_run_batch <install|remove|keep> <source folder> <configuration folder>
//   engine_run_batch check <source folder> <configuration folder> <Modeler program>
//
// The source folder holds "plugin" (the plug-in), "branches" (menu branches), "LWEXT.CFG" (the
// extension template). The host's plug-in folder is <configuration folder>/plugins/Korvimo/Vorna5,
// its files "Extensions 2018.0" and "Modeler 2018.0". HOME names the user's folder, where the
// lock of runs lives. "keep" runs the batch with both choices left unchanged; "check" runs the
// configuration check of an installation instead of a run (the Modeler program is what it
// launches) and prints each fix code. Prints every report line, warning and error; exits 0 when
// the run succeeded without errors, 1 when it failed, 2 on wrong arguments. The log is
// "vorna.log" in HOME.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"

namespace {

Path<wchar_t> Wide(const std::string& s) {
  DynamicString<char> narrow(s.c_str());
  DynamicString<wchar_t> wide;
  UTF8_to_UCS2(narrow, wide);
  return Path<wchar_t>(wide);
}

FileTransfer* Transfer(e_FileTransferType type, const std::string& source, const std::string& destination,
                       bool removeFolder) {
  FileTransfer* t = new FileTransfer(type, L"", Wide(destination).data, removeFolder);
  t->source = Wide(source);
  return t;
}

void Print(const char* kind, const Container<DynamicString<wchar_t>>& list) {
  for (const DynamicString<wchar_t>* s : list) {
    DynamicString<char> line;
    if (s) UCS2_to_UTF8(*s, line);
    std::printf("%s%s\n", kind, line.count > 1 ? line.data : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[1];
  const bool check = mode == "check";
  if (check ? argc != 5 : argc != 4) return 2;
  if (const char* home = std::getenv("HOME")) g_log_path = Wide(std::string(home) + "/vorna.log");
  s32 choice = choice_Keep;
  if (mode == "install" || check)
    choice = choice_Install;
  else if (mode == "remove")
    choice = choice_Remove;
  else if (mode != "keep")
    return 2;
  const std::string source = argv[2], config = argv[3];
  const std::string plugin = config + "/plugins/Korvimo/Vorna5";

  Container<InstallBatch> batches;
  LwInstallBatch* batch = new LwInstallBatch(L"LightWave 2018.0");
  batches.Move(batch);
  batch->configPath = Wide(config);
  batch->filesInstall.value = choice;
  batch->menuInstall.value = choice;
  batch->transfers.Move(Transfer(transfer_HostFiles, source + "/plugin", plugin, true));
  batch->transfers.Move(Transfer(transfer_HostFiles, source + "/branches", plugin, false));
  FileTransfer* ext = Transfer(transfer_LwExtensions, source + "/LWEXT.CFG", "%CONFIG_PATH%/Extensions 2018.0", false);
  ext->auxPath = Wide(plugin);
  batch->transfers.Move(ext);
  FileTransfer* menu = Transfer(transfer_LwMenu, source + "/branches", "%CONFIG_PATH%/Modeler 2018.0", false);
  if (check) menu->auxPath = Wide(argv[4]);
  batch->transfers.Move(menu);

  InstallBatchProcessor processor(batches);
  int result = 0;
  if (check) {
    DynamicArray<e_InstallBatchFix> fixes;
    result = processor.CheckAndFix(fixes) == runLock_Taken ? 0 : -1;
    for (s32 i = 0; i < fixes.count; ++i) std::printf("fix %d\n", static_cast<int>(fixes.data[i]));
  } else {
    result = processor.Main();
  }
  Print("report ", processor.report);
  Print("warning ", processor.warnings);
  Print("error ", processor.errors);
  std::fflush(stdout);
  return result == 0 && processor.errors.count == 0 ? 0 : 1;
}
