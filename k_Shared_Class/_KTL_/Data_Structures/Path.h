// Path<wchar_t>: a wide string used as a file-system path with "/" as the separator.
//
// Adds no fields to DynamicString<wchar_t> and owns its characters the same way (exact
// growth, count including the terminator); only joining and decomposing are its own.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

template <class T>
class Path;

template <>
class Path<wchar_t> : public DynamicString<wchar_t> {
public:
  Path() = default;
  Path(const wchar_t* p) : DynamicString<wchar_t>(p) {}
  // Each byte widened as a signed 8-bit value (ASCII input).
  Path(const char* p) { WidenBytes(p); }
  Path(const DynamicString<wchar_t>& s) : DynamicString<wchar_t>(s) {}
  Path(const Path& p) : DynamicString<wchar_t>(p) {}
  Path(Path&& p) noexcept : DynamicString<wchar_t>(std::move(p)) {}
  ~Path() override = default;

  Path& operator=(const Path& p) {
    DynamicString<wchar_t>::operator=(p);
    return *this;
  }
  Path& operator=(Path&& p) noexcept {
    DynamicString<wchar_t>::operator=(std::move(p));
    return *this;
  }
  Path& operator=(const DynamicString<wchar_t>& s) {
    DynamicString<wchar_t>::operator=(s);
    return *this;
  }
  Path& operator=(const wchar_t* p) {
    SetString(p);
    return *this;
  }

  // Appends `tail` with exactly one "/" at the seam when both parts are non-empty and
  // neither or both carry a "/" there; an empty path becomes the tail.
  void JoinPath(const wchar_t* tail);

  // Appends the components between the "/" separators to `out`; a leading "/" and "//" give
  // empty components, a trailing "/" adds none.
  void DecomposePath(Container<DynamicString<wchar_t>>& out) const;

  // The folder that holds the last component (any "/" at the end dropped; "/" for a component
  // at the root). False, with `folder` unchanged, for a path without a "/" before a name.
  bool FolderOf(Path& folder) const;
};
