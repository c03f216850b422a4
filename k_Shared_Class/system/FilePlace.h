// FilePlace: where a text written at a path lands, as the system resolves the path: the folder
// that holds the file, by identity (device and number, so that every link and mount that
// reaches the folder counts once), and the file's name in it.
//
// Every link is followed, also one that leads to no file yet (the place it names); a missing
// file is its place. Two hard links are two names: a text written at one of them (through a
// file renamed over it) gives that name a file of its own.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

class FilePlace {
public:
  // The place of `path`; false, and an empty place, when the folder it leads into does not
  // stand, a link loops or the path names no file (an empty path, one ending in "." or "..").
  bool Of(const wchar_t* path);
  // Nothing found yet, or the last Of failed.
  bool Empty() const { return !found_; }
  // Both found, and one folder and one name. An empty place is no place, not even its own.
  bool operator==(const FilePlace& other) const;

private:
  bool found_ = false;
  u64 device_ = 0, inode_ = 0;
  DynamicString<char> name_;
};
