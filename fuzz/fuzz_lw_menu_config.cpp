// LightWave menu configuration text on arbitrary input: removing the plug-in's entries, the
// insertion mark, the placeholder and the branch form must stay inside the text and keep it
// well formed; removals never lengthen the text, and removing the command lines twice changes
// nothing more than removing them once.
// fuzz-libs: engine
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Utility/Installer/Batches/LWMenuConfig.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckText(const DynamicString<char>& s) {
  Check(s.count >= 0 && s.count <= s.capacity);
  if (s.count > 0) Check(s.data[s.count - 1] == 0 && std::strlen(s.data) == static_cast<size_t>(s.count - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file reader refuses text holding a zero byte.
  if (size > (1u << 20) || std::memchr(data, 0, size)) return 0;
  DynamicString<char> text;
  text.SetString(reinterpret_cast<const char*>(data), static_cast<int>(size));
  const s32 before = text.Length();
  LwMenuRemoveCommandLines(text);
  CheckText(text);
  Check(text.Length() <= before);
  DynamicString<char> again(text);
  LwMenuRemoveCommandLines(again);
  Check(again == text);
  const s32 middle = text.Length();
  LwMenuRemoveBranches(text);
  CheckText(text);
  Check(text.Length() <= middle);

  const s32 marks = LwMenuCountMarks(text);
  const s32 at = LwMenuInsertPoint(text);
  Check((marks == 0) == (at < 0));
  Check(at <= text.Length());

  DynamicString<char> prepared(text);
  if (LwMenuAddPlaceholder(prepared)) {
    CheckText(prepared);
    Check(prepared.Length() > text.Length() && std::strstr(prepared.data, "MenuEntry 1 \"a\"\nMenuEntry 0 .\n"));
  } else {
    Check(prepared == text);
  }

  DynamicString<char> branch(text);
  LwMenuPrepareBranch(branch);
  CheckText(branch);
  const s32 n = branch.Length();
  Check(n >= 16 && std::strcmp(branch.data + n - 16, "MenuEntry 0 . \r\n") == 0);
  return 0;
}
