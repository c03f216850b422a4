/*
 * Joins, splits and shortens paths by working directly on the characters. The inherited count
 * includes the terminator, so a count of 1 or less is an empty path.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

void Path<wchar_t>::JoinPath(const wchar_t* tail) {
  const DynamicString<wchar_t> t(tail);  // the tail may point into this path
  if (t.count <= 1) return;
  if (count <= 1) {
    SetString(t);
    return;
  }
  const bool endsSep = data[count - 2] == L'/';
  const bool startsSep = t.data[0] == L'/';
  // "a/" and "/b": the path's own slash is dropped and the tail's stays, giving "a/b".
  if (endsSep && startsSep) {
    --count;
    data[count - 1] = 0;
  } else if (!endsSep && !startsSep) {
    Add(L'/', t.count + 1);
  }
  AddString(t);
}

void Path<wchar_t>::DecomposePath(Container<DynamicString<wchar_t>>& out) const {
  if (count <= 1) return;
  const s32 n = count - 1;
  s32 start = 0;
  for (s32 i = 0; i < n; ++i) {
    // "/a//b" gives "", "a", "" and "b"; the last comes from the step after the loop.
    if (data[i] != L'/' && data[i] != 0) continue;
    DynamicString<wchar_t>* c = new DynamicString<wchar_t>();
    c->SetString(data + start, i - start);
    out.Move(c, 16);
    start = i + 1;
  }
  if (start < n) {
    DynamicString<wchar_t>* c = new DynamicString<wchar_t>();
    c->SetString(data + start, n - start);
    out.Move(c, 16);
  }
}

bool Path<wchar_t>::FolderOf(Path& folder) const {
  s32 end = Length();
  while (end > 1 && data[end - 1] == L'/') --end;
  s32 slash = end - 1;
  while (slash >= 0 && data[slash] != L'/') --slash;
  if (slash < 0 || end - slash - 1 <= 0) return false;
  // "/usr/lib/" has its slash at 4 and gives "/usr"; "/usr" has it at 0, so one character is kept,
  // giving "/".
  folder.SetString(data, slash > 0 ? slash : 1);
  return true;
}
