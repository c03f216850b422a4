// Data versions of stored cell data and their text forms.
//
// A data version is a double. Tag records write it with kDataVersionRecordFormat ("%f", so
// 5.5 gives 5.500000), chunks with kDataVersionChunkFormat ("%.4f", 5.5000). Texts are always
// written and parsed in the "C" locale, whatever the process's locale.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

// The data version of this build.
inline constexpr double kDataVersion = 5.5;
// The version of data that carries none.
inline constexpr double kDataVersionNone = 5.2036;
inline constexpr const wchar_t* kDataVersionNoneText = L"5.2036";

inline constexpr const wchar_t* kDataVersionRecordFormat = L"%f";
inline constexpr const wchar_t* kDataVersionChunkFormat = L"%.4f";

// `version` written with `format` (one double conversion) into `out`.
void WriteDataVersion(double version, const wchar_t* format, DynamicString<wchar_t>& out);
// The number at the start of `text`; false (and `version` unchanged) when there is none.
bool ParseDataVersion(const DynamicString<wchar_t>& text, double& version);
// The version of a tag record's text: an empty text, or one whose first character is "0",
// counts as 5.2036; otherwise as ParseDataVersion.
bool ParseRecordVersion(const DynamicString<wchar_t>& text, double& version);
