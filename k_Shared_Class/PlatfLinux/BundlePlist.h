// The property list of an application bundle, "Contents/Info.plist", in XML or binary form,
// read with libplist: the one reader of bundle information (the launchable program, the
// identifier and version that host discovery checks).
#pragma once

#include <cstddef>

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

// One parsed property list; owns its libplist tree and frees it when destroyed.
class BundlePlist {
public:
  // Largest property list read, in bytes, a UTF-8 byte-order mark before it included: the
  // size of the whole file for Open, of the whole input for Parse.
  static constexpr size_t kMaxBytes = 1u << 20;
  // Deepest nesting of arrays and dictionaries taken (the top container is level 1).
  static constexpr int kMaxDepth = 512;
  // Most values the parsed tree may hold, keys included. A binary list may name one object
  // from many places; the parser builds it once for every reference.
  static constexpr u32 kMaxValues = 1u << 18;

  BundlePlist() = default;
  ~BundlePlist();
  BundlePlist(const BundlePlist&) = delete;
  BundlePlist& operator=(const BundlePlist&) = delete;

  // Reads `bundle` + "/Contents/Info.plist". False when it is missing, not a regular file,
  // larger than kMaxBytes, unreadable, or no property list whose top is a dictionary.
  bool Open(const char* bundle);
  // Parses `n` bytes of XML or binary property list, after a UTF-8 byte-order mark if there is
  // one; false as for Open (`n` above kMaxBytes, the mark included), and without parsing when
  // WithinBounds refuses them.
  bool Parse(const char* bytes, size_t n);
  // Checks the structure of `n` bytes before they are parsed, in one pass without recursion:
  // a binary list ("bplist00") must have a readable trailer and object table, every
  // container reachable from the top object must lie inside the data, no reference may lead
  // back into its own container, and the tree must stay within kMaxDepth and kMaxValues. An
  // XML list must nest its elements, the "plist" element included, at most kMaxDepth deep.
  // A UTF-8 byte-order mark at the start is stepped over. False on any of these.
  static bool WithinBounds(const char* bytes, size_t n);
  // The string value of `key` in the top dictionary, UTF-8. False, `value` unchanged, when the
  // key is missing, its value is no string, or the string holds a zero.
  bool String(const char* key, DynamicString<char>& value) const;

private:
  void* root = nullptr;
};

// The string value of `key` in the top dictionary of a property list of `n` bytes (XML or
// binary). False when the bytes are no property list, the key is missing, its value is not a
// string, or the value is empty or holds a zero.
bool PlistXmlString(const char* text, size_t n, const char* key, DynamicString<char>& value);

// `bundle` + "/Contents/MacOS/" + the bundle's CFBundleExecutable. False when the property list
// is missing or unreadable, or the name is not a plain file name (empty, ".", "..", or with a
// "/"), so that the bundle cannot name a program outside its own folder.
bool BundleExecutablePath(const char* bundle, DynamicString<char>& program);
