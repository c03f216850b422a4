// Utf8 and Utf32: holders of one zero-terminated file-system text made from the other form.
//
// Each owns its array (C allocator) and frees it in its destructor; `text` is never null.
// The wide side is UTF-32, every character one unit, those above U+FFFF included. A byte of
// the narrow side that is not part of well-formed UTF-8 becomes the unit U+DC00 + byte
// (U+DC80 to U+DCFF) and goes back as that byte, so any name read from the system is written
// back byte for byte. Any other unit that is not a Unicode scalar value (negative, another
// surrogate, above U+10FFFF) gives the empty text. No normalisation is applied.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

class Utf8 {
public:
  char* text = nullptr;

  explicit Utf8(const wchar_t* wide);
  ~Utf8();
  Utf8(const Utf8&) = delete;
  Utf8& operator=(const Utf8&) = delete;

  operator const char*() const { return text; }
};

class Utf32 {
public:
  wchar_t* text = nullptr;

  explicit Utf32(const char* utf8);
  ~Utf32();
  Utf32(const Utf32&) = delete;
  Utf32& operator=(const Utf32&) = delete;

  operator const wchar_t*() const { return text; }
};
