// The installer's bundle as the build lays it out: its Info.plist, read with the program's own
// readers, names the built program and carries the bundle's name, identifier and version.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "k_Shared_Class/PlatfLinux/BundlePlist.h"
#include "Utility/Installer/Batches/Linux_platf/BundleInfo.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProgram(VORNA_INSTALLER_PROGRAM);

// The bundle folder: the program lies in <bundle>/Contents/MacOS.
fs::path Bundle() { return kProgram.parent_path().parent_path().parent_path(); }

std::string Text(const DynamicString<char>& s) { return s.count > 1 ? std::string(s.data) : std::string(); }

TEST(BuiltBundle, InfoPlistNamesTheBuiltProgram) {
  ASSERT_EQ(Bundle().filename(), "VORNA Installer.app");
  ASSERT_TRUE(fs::is_regular_file(Bundle() / "Contents/Info.plist"));
  DynamicString<char> program;
  ASSERT_TRUE(BundleExecutablePath(Bundle().c_str(), program));
  EXPECT_EQ(fs::path(Text(program)), Bundle() / "Contents/MacOS" / kProgram.filename());
  EXPECT_TRUE(fs::equivalent(Text(program), kProgram));
  EXPECT_EQ(access(Text(program).c_str(), X_OK), 0);
}

TEST(BuiltBundle, InfoPlistHoldsTheBundlesIdentityAndVersion) {
  BundleInfo info;
  ASSERT_TRUE(info.Open(Bundle().wstring().c_str()));
  EXPECT_EQ(Text(info.identifier), "com.korvimo.vorna.installer");
  EXPECT_EQ(Text(info.version), "5.5");

  BundlePlist plist;
  ASSERT_TRUE(plist.Open(Bundle().c_str()));
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"CFBundleName", "VORNA Installer"},
      {"CFBundleShortVersionString", "5.5"},
      {"CFBundlePackageType", "APPL"},
      {"CFBundleInfoDictionaryVersion", "6.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    DynamicString<char> value;
    ASSERT_TRUE(plist.String(c.key, value));
    EXPECT_EQ(Text(value), c.value);
  }
}

}  // namespace
