// An application bundle's Info.plist on arbitrary input (XML or binary property list): the
// reader must never fail in any other way than by refusing, and what it takes is a zero-free
// text.
// fuzz-libs: engine
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/PlatfLinux/BundlePlist.h"
#include "Utility/Installer/Batches/Linux_platf/HostFinders.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BundlePlist plist;
  if (!plist.Parse(reinterpret_cast<const char*>(data), size)) return 0;
  for (const char* key : {"CFBundleIdentifier", "CFBundleVersion", "CFBundleExecutable"}) {
    DynamicString<char> value("unchanged");
    if (!plist.String(key, value)) {
      Check(std::strcmp(value.data, "unchanged") == 0);
      continue;
    }
    Check(value.count > 0 && std::strlen(value.data) == static_cast<size_t>(value.Length()));
    IsBundleVersionText(value.data);
  }
  return 0;
}
