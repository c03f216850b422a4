// BundleInfo: what host discovery reads of an application bundle, from its
// "Contents/Info.plist" (XML or binary property list).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

class BundleInfo {
public:
  // Longest identifier or version text taken, in UTF-8 bytes; a longer one counts as missing.
  static constexpr s32 kMaxText = 255;

  // "CFBundleIdentifier" and "CFBundleVersion" as UTF-8; empty when missing, not a string or
  // longer than kMaxText.
  DynamicString<char> identifier;
  DynamicString<char> version;

  // Reads the bundle folder's property list. False, both texts empty, when the bundle cannot be
  // opened: the list is missing, unreadable or not a property list holding a dictionary.
  bool Open(const wchar_t* bundle);
};
