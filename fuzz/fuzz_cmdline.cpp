// The command line on arbitrary input: process argument vectors of any bytes, whole lines
// parsed with the coder on, and arbitrary coded tokens and texts through the argument coder.
// fuzz-libs: services cells foundation
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "k_Shared_Class/system/CmdLine/Arguments.h"

namespace {

using WStr = DynamicString<wchar_t>;
const char* const kKey = "on";

void Check(bool ok) {
  if (!ok) std::abort();
}

bool HasPath(const Arguments& a) {
  for (Arg* arg : a.args)
    if (dynamic_cast<PathArg*>(arg)) return true;
  return false;
}

WStr Written(const Arguments& a, const char* key) {
  WStr out;
  Check(a.Export(out, key));
  Check(out.count > 0 && out.data[out.count - 1] == 0);
  return out;
}

// The written line of parsed options parses back to the same options.
void CheckWrittenLine(const Arguments& a) {
  for (Arg* arg : a.args) Check(arg != nullptr);
  if (HasPath(a)) return;  // paths depend on the file system
  const WStr first = Written(a, nullptr);
  Arguments again(0, first.data, nullptr);
  Check(again.args.count == a.args.count);
  Check(Written(again, nullptr) == first);
}

void ArgumentVector(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  std::vector<const char*> argv;
  for (const std::string& p : parts) argv.push_back(p.c_str());
  Arguments a(static_cast<int>(argv.size()), argv.data(), nullptr);
  CheckWrittenLine(a);
}

void CodedLine(const uint8_t* data, size_t size) {
  WStr line;
  for (size_t i = 0; i < size; ++i) line.Add(static_cast<wchar_t>(data[i]), static_cast<int>(size) + 1);
  Arguments a(0, line.data, kKey);
  CheckWrittenLine(a);
  if (HasPath(a)) return;
  const WStr coded = Written(a, kKey);
  Arguments back(0, coded.data, kKey);
  Check(Written(back, nullptr) == Written(a, nullptr));
}

void Coder(const uint8_t* data, size_t size) {
  Arguments a(0, L"", nullptr);
  // The bytes as a token.
  WStr token, text(L"kept");
  for (size_t i = 0; i < size; ++i) token.Add(static_cast<wchar_t>(data[i]), static_cast<int>(size) + 1);
  if (!a.Decrypt(text, token, kKey)) Check(text == WStr(L"kept"));
  // Pairs of bytes as 16-bit units: whatever Encrypt accepts decodes again, trimmed.
  WStr units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const wchar_t u = static_cast<wchar_t>(data[i] | data[i + 1] << 8);
    units.Add(u == 0 ? L' ' : u, static_cast<int>(size / 2) + 1);
  }
  WStr sealed, opened, resealed, reopened;
  if (!a.Encrypt(sealed, units, kKey)) return;
  Check(a.Decrypt(opened, sealed, kKey));
  // Units above U+FFFF come back as "?": from then on the text is a fixed point.
  Check(a.Encrypt(resealed, opened, kKey));
  Check(a.Decrypt(reopened, resealed, kKey) && reopened == opened);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0:
      ArgumentVector(data + 1, size - 1);
      break;
    case 1:
      CodedLine(data + 1, size - 1);
      break;
    default:
      Coder(data + 1, size - 1);
      break;
  }
  return 0;
}
