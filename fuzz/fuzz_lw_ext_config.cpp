// LightWave's extension configuration file as the installer finds it: removing the plug-in's
// blocks must stay inside the text, only delete, settle after one pass, and give back exactly
// the text it was handed once the template it appended is removed again.
//
// The same text is then the extension file of an extension transfer in the program's scratch
// folder, rewritten by the real operation: removing writes the text without the plug-in's
// blocks, installing appends the filled template to that, and removing again gives the text
// without the blocks back.
//
// The input is the file's text, optionally followed by a byte 0x01 and a plug-in folder (its
// control bytes dropped); without one the folder holds braces, quotation marks and backslashes.
// With that folder, installing twice leaves one copy of the template, removing gives the text
// back, and the folder reads back whole from the file's strings. A folder with a line break is
// refused and the file stays as it is.
// fuzz-libs: engine
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/LWExtConfig.h"

namespace {

const char* const kTemplate =
    "{ Entry\r\n  Class \"MeshDataEdit\"\r\n  Module \"%PATH%%VORNA%\"\r\n}\r\n"
    "{ Entry\r\n  Class \"Global\"\r\n  Module \"%PATH%%VORNA_CUR%\"\r\n  Owner \"%VORNA%\"\r\n}\r\n";

std::string Text(const DynamicString<char>& s) { return s.count > 1 ? std::string(s.data) : std::string(); }

const wchar_t* const kPluginFolder = L"/Users/u/Library/Application Support/NewTek/LightWave/2018.0/plugins/Korvimo/Vorna5";

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The host's folder in the scratch folder: the template and "config/Extensions 2018.0".
const std::string& Root() {
  static const std::string root = [] {
    const std::string r = FuzzScratch() + "/lw_ext";
    std::filesystem::create_directories(r + "/config");
    FuzzWriteFile(r + "/LWEXT_new.CFG", kTemplate);
    return r;
  }();
  return root;
}

std::string ExtFile() { return Root() + "/config/Extensions 2018.0"; }

// A plug-in folder from fuzzed bytes: "/" and the bytes without control bytes, each byte from
// 0x7F on as a character of its own beyond ASCII.
Path<wchar_t> FolderFrom(const std::string& bytes) {
  std::wstring folder = L"/";
  for (const char c : bytes.substr(0, 200)) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20) continue;
    folder += b < 0x7F ? static_cast<wchar_t>(b) : static_cast<wchar_t>(0x100 + b);
  }
  return Path<wchar_t>(folder.c_str());
}

const wchar_t* const kBraceFolder =
    L"/Users/my \"u{1}\"/Library/Application Support/NewTek/LightWave/2018.0/plugins/}Vorna5{\\";

// Every "Module" string of a text, its escapes read: the text inside each pair of quotation
// marks that follows "Module ", a backslash taking the next byte.
std::string ModuleValues(const std::string& text) {
  std::string out;
  for (size_t at = text.find("Module \""); at != std::string::npos; at = text.find("Module \"", at + 1)) {
    for (size_t i = at + 8; i < text.size() && text[i] != '"'; ++i)
      out += text[i] == '\\' && i + 1 < text.size() ? text[++i] : text[i];
    out += '\n';
  }
  return out;
}

// Runs the extension rewrite of the file under `choice`: whether it succeeded, and how many
// errors and warnings it told.
bool TryRewrite(s32 choice, const Path<wchar_t>& folder, s32& errors, s32& warnings) {
  const std::string& root = Root();
  LwInstallBatch batch(L"LightWave 2018.0");
  batch.configPath = fuzz_scratch::Wide(root + "/config");
  batch.filesInstall.value = choice;
  FileTransfer transfer(transfer_LwExtensions, L"LightWave/Extensions/LWEXT_new.CFG", L"%CONFIG_PATH%/Extensions 2018.0",
                        false);
  transfer.source = fuzz_scratch::Wide(root + "/LWEXT_new.CFG");
  transfer.auxPath = folder;
  Container<InstallBatch> none;
  InstallBatchProcessor processor(none);
  const bool ok = batch.DoExtensionsInstall(processor, transfer);
  errors = processor.errors.count;
  warnings = processor.warnings.count;
  return ok;
}

// Runs the extension rewrite of the file under `choice`; it must succeed.
void Rewrite(s32 choice, const Path<wchar_t>& folder = Path<wchar_t>(kPluginFolder)) {
  s32 errors = 0, warnings = 0;
  Check(TryRewrite(choice, folder, errors, warnings));
  Check(errors == 0 && warnings == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file reader refuses texts holding a zero byte.
  if (size > 1 << 16 || std::memchr(data, 0, size)) return 0;
  const std::string whole(reinterpret_cast<const char*>(data), size);
  const size_t cut = whole.find('\x01');
  const std::string input = whole.substr(0, cut);
  const Path<wchar_t> folder = cut == std::string::npos ? Path<wchar_t>(kBraceFolder) : FolderFrom(whole.substr(cut + 1));

  DynamicString<char> text(input.c_str());
  LwExtRemovePluginBlocks(text);
  const std::string once = Text(text);
  if (once.size() > input.size()) __builtin_trap();
  // Only deletions: the result is a subsequence of the input.
  size_t at = 0;
  for (char c : once) {
    at = input.find(c, at);
    if (at == std::string::npos) __builtin_trap();
    ++at;
  }
  LwExtRemovePluginBlocks(text);
  if (Text(text) != once) __builtin_trap();

  // The real rewrite of the file: removing, and installing over the same text.
  DynamicString<char> filled(kTemplate);
  LwExtFillTemplate(filled, Path<wchar_t>(kPluginFolder));
  // The text function gives what the file gets.
  DynamicString<char> entries(kTemplate), viaText;
  LwExtRewriteText(DynamicString<char>(input.c_str()), &entries, Path<wchar_t>(kPluginFolder), viaText);
  Check(Text(viaText) == once + Text(filled));
  FuzzWriteFile(ExtFile(), input);
  Rewrite(choice_Remove);
  Check(FuzzReadFile(ExtFile()) == once);
  FuzzWriteFile(ExtFile(), input);
  Rewrite(choice_Install);
  Check(FuzzReadFile(ExtFile()) == once + Text(filled));

  // Install then remove gives the text back when no plug-in entry was left in it.
  if (once.find("vorna5.plugin") != std::string::npos) return 0;
  Rewrite(choice_Remove);
  Check(FuzzReadFile(ExtFile()) == once);
  text.AddString(filled);
  LwExtRemovePluginBlocks(text);
  if (Text(text) != once) __builtin_trap();

  // The same with a plug-in folder that may hold braces and backslashes: installing twice
  // leaves one copy of the template, and removing gives the text back.
  DynamicString<char> ours(kTemplate);
  LwExtFillTemplate(ours, folder);
  DynamicString<char> installed(once.c_str());
  installed.AddString(ours);
  LwExtRemovePluginBlocks(installed);
  Check(Text(installed) == once);
  FuzzWriteFile(ExtFile(), input);
  Rewrite(choice_Install, folder);
  Check(FuzzReadFile(ExtFile()) == once + Text(ours));
  Rewrite(choice_Install, folder);
  Check(FuzzReadFile(ExtFile()) == once + Text(ours));
  Rewrite(choice_Remove, folder);
  Check(FuzzReadFile(ExtFile()) == once);

  // Every module of the template reads back as the folder and the module's name (unless the
  // folder holds a placeholder of its own, which the later replacements fill in too).
  DynamicString<char> folder8;
  UCS2_to_UTF8(folder, folder8);
  const std::string prefix = Text(folder8) + "/";
  if (prefix.find('%') == std::string::npos)
    Check(ModuleValues(Text(ours)) == prefix + "vorna5.plugin\n" + prefix + "VORNA4cur.plugin\n");

  // A line break cannot stand in a string: the host is refused and the file keeps its bytes.
  Path<wchar_t> broken(folder);
  broken.AddString(L"\n");
  s32 errors = 0, warnings = 0;
  Check(!TryRewrite(choice_Install, broken, errors, warnings) && errors == 1);
  Check(FuzzReadFile(ExtFile()) == once);
  return 0;
}
