// Where the tests make their scratch folders: below $TMPDIR, as mktemp(1) does, else /tmp.
#pragma once

#include <cstdlib>
#include <string>

namespace test_support {

inline std::string TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] ? tmp : "/tmp";
}

// A template for mkdtemp or mkstemp: "<TempRoot>/<prefix>XXXXXX".
inline std::string TempTemplate(const std::string& prefix) { return TempRoot() + "/" + prefix + "XXXXXX"; }

}  // namespace test_support
