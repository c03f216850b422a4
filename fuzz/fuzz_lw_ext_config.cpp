// LightWave's extension configuration file as the installer finds it: removing the plug-in's
// blocks must stay inside the text, only delete, settle after one pass, and give back exactly
// the text it was handed once the template it appended is removed again.
// fuzz-libs: engine
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Utility/Installer/Batches/LWExtConfig.h"

namespace {

const char* const kTemplate =
    "{ Entry\r\n  Class \"MeshDataEdit\"\r\n  Module \"%PATH%%VORNA%\"\r\n}\r\n"
    "{ Entry\r\n  Class \"Global\"\r\n  Module \"%PATH%%VORNA_CUR%\"\r\n  Owner \"%VORNA%\"\r\n}\r\n";

std::string Text(const DynamicString<char>& s) { return s.count > 1 ? std::string(s.data) : std::string(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file reader refuses texts holding a zero byte.
  if (size > 1 << 16 || std::memchr(data, 0, size)) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);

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

  // Install then remove gives the text back when no plug-in entry was left in it.
  if (once.find("vorna5.plugin") != std::string::npos) return 0;
  DynamicString<char> entries(kTemplate);
  LwExtFillTemplate(entries, Path<wchar_t>(L"/Users/u/Library/Application Support/NewTek/LightWave/2018.0/plugins/Korvimo/Vorna5"));
  text.AddString(entries);
  LwExtRemovePluginBlocks(text);
  if (Text(text) != once) __builtin_trap();
  return 0;
}
