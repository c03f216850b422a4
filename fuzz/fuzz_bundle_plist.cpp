// An application bundle's Info.plist as arbitrary bytes (the seeds are XML and binary lists),
// up to beyond the largest list read: the bundle file in the program's scratch folder, read by
// BundlePlist::Open, must give what the in-memory parse gives; every text taken is zero-free;
// the launched program's path stays inside the bundle; the host discovery's bundle reader
// agrees with both; and the same bytes after a UTF-8 byte-order mark read alike in both
// readers, the mark counted in the size limit.
// fuzz-libs: engine
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "k_Shared_Class/PlatfLinux/BundlePlist.h"
#include "Utility/Installer/Batches/Linux_platf/BundleInfo.h"
#include "Utility/Installer/Batches/Linux_platf/HostFinders.h"

namespace {

constexpr const char* kMark = "\xEF\xBB\xBF";

void Check(bool ok) {
  if (!ok) std::abort();
}

bool ZeroFree(const DynamicString<char>& s) {
  return s.count > 0 && std::strlen(s.data) == static_cast<size_t>(s.Length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string bundle = [] {
    const std::string b = FuzzScratch() + "/Bundle.app";
    std::filesystem::create_directories(b + "/Contents");
    return b;
  }();
  const char* bytes = reinterpret_cast<const char*>(data);
  FILE* f = std::fopen((bundle + "/Contents/Info.plist").c_str(), "wb");
  Check(f != nullptr && (size == 0 || std::fwrite(bytes, 1, size, f) == size) && std::fclose(f) == 0);

  BundlePlist parsed, opened;
  const bool ok = parsed.Parse(bytes, size);
  Check(opened.Open(bundle.c_str()) == ok);
  if (ok) Check(BundlePlist::WithinBounds(bytes, size));
  for (const char* key : {"CFBundleIdentifier", "CFBundleVersion", "CFBundleExecutable"}) {
    DynamicString<char> a("unchanged"), b("unchanged");
    const bool found = parsed.String(key, a);
    Check(opened.String(key, b) == found);
    Check(std::strcmp(a.data, b.data) == 0 && ZeroFree(a));
    if (!found) Check(std::strcmp(a.data, "unchanged") == 0);
  }

  DynamicString<char> value;
  if (PlistXmlString(bytes, size, "CFBundleExecutable", value)) Check(ok && value.Length() > 0 && ZeroFree(value));
  DynamicString<char> program;
  if (BundleExecutablePath(bundle.c_str(), program)) {
    const std::string prefix = bundle + "/Contents/MacOS/";
    Check(ok && program.Length() > static_cast<s32>(prefix.size()) && std::strncmp(program.data, prefix.c_str(), prefix.size()) == 0 &&
          std::strchr(program.data + prefix.size(), '/') == nullptr);
  }

  BundleInfo info;
  const Path<wchar_t> wide = fuzz_scratch::Wide(bundle);
  Check(info.Open(wide.data) == ok);
  if (!ok) Check(info.identifier.Length() == 0 && info.version.Length() == 0);
  Container<InstallBatch> batches;
  MakeLwInstallBatchInternal(batches, L"Bundle.app", wide.data);
  Check(batches.count <= 1 && (batches.count == 0 || ok));

  if (size >= 3 && std::memcmp(bytes, kMark, 3) == 0) return 0;  // only one mark is stepped over
  const std::string marked = kMark + std::string(bytes, size);
  FuzzWriteFile(bundle + "/Contents/Info.plist", marked);
  BundlePlist markParsed, markOpened;
  const bool markOk = markParsed.Parse(marked.data(), marked.size());
  Check(markOk == (ok && marked.size() <= BundlePlist::kMaxBytes));
  Check(markOpened.Open(bundle.c_str()) == markOk);
  if (!markOk) return 0;
  for (const char* key : {"CFBundleIdentifier", "CFBundleVersion", "CFBundleExecutable"}) {
    DynamicString<char> a("unchanged"), b("unchanged"), c("unchanged");
    parsed.String(key, a);
    markParsed.String(key, b);
    markOpened.String(key, c);
    Check(std::strcmp(a.data, b.data) == 0 && std::strcmp(a.data, c.data) == 0);
  }
  return 0;
}
