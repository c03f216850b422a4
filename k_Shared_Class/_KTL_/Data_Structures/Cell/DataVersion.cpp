/*
 * Converts data versions to text and back, with a default for record texts that carry no version.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/DataVersion.h"

void WriteDataVersion(double version, const wchar_t* format, DynamicString<wchar_t>& out) {
  // 320 characters hold any double written with "%f".
  out.Printf(400, format, version);
}

bool ParseDataVersion(const DynamicString<wchar_t>& text, double& version) {
  if (text.count <= 1 || !text.data) return false;
  double read = 0;
  if (WSScanf(text.data, L"%lf", &read) != 1) return false;
  version = read;
  return true;
}

bool ParseRecordVersion(const DynamicString<wchar_t>& text, double& version) {
  // Only the first character counts: "0.9" gives 5.2036, while "5.500000" is parsed as 5.5.
  if (text.count <= 1 || !text.data || text.data[0] == L'0') {
    version = kDataVersionNone;
    return true;
  }
  return ParseDataVersion(text, version);
}
