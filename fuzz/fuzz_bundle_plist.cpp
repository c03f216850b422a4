// Property-list text of an application bundle: the string lookup must never read outside the
// bytes it is given, whatever they hold.
// fuzz-libs: services
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "k_Shared_Class/PlatfLinux/BundlePlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DynamicString<char> value;
  const char* text = reinterpret_cast<const char*>(data);
  if (PlistXmlString(text, size, "CFBundleExecutable", value)) {
    // A found value is a non-empty zero-free text.
    if (value.Length() == 0 || std::strlen(value.data) != static_cast<size_t>(value.Length())) __builtin_trap();
  }
  return 0;
}
