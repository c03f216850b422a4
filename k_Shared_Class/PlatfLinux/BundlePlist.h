// The launchable program of an application bundle, read from the bundle's
// "Contents/Info.plist" (XML form).
#pragma once

#include <cstddef>

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

// The text of the <string> that follows the first <key> holding `key` in an XML property list
// of `n` bytes, with its character references decoded. False when the text is no XML property
// list, the key is missing, its value is not a string, or the value is empty or holds a zero.
bool PlistXmlString(const char* text, size_t n, const char* key, DynamicString<char>& value);

// `bundle` + "/Contents/MacOS/" + the bundle's CFBundleExecutable. False when the property list
// is missing or unreadable, or the name is not a plain file name (empty, ".", "..", or with a
// "/"), so that the bundle cannot name a program outside its own folder.
bool BundleExecutablePath(const char* bundle, DynamicString<char>& program);
