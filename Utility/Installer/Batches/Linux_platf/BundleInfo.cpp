#include "Utility/Installer/Batches/Linux_platf/BundleInfo.h"

#include "k_Shared_Class/PlatfLinux/BundlePlist.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

namespace {

// The string of `key`, or empty when it is missing, no string or too long.
void Take(const BundlePlist& plist, const char* key, DynamicString<char>& out) {
  out.SetString("");
  DynamicString<char> value;
  if (plist.String(key, value) && value.Length() <= BundleInfo::kMaxText) out = std::move(value);
}

}  // namespace

bool BundleInfo::Open(const wchar_t* bundle) {
  identifier.SetString("");
  version.SetString("");
  Utf8 b8(bundle ? bundle : L"");
  BundlePlist plist;
  if (b8.text[0] == 0 || !plist.Open(b8.text)) return false;
  Take(plist, "CFBundleIdentifier", identifier);
  Take(plist, "CFBundleVersion", version);
  return true;
}
