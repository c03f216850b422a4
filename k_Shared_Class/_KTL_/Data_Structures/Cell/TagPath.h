// TagPath: a symbolic address of a tag, as steps by tag name (or by tag index) from a cell.
//
//   s_TagPathItem  one step: the class the step's cell must derive from, a tag index, a name
//                  hash (0 everywhere) and the step's name (a tag name, "PARENT" or "")
//   TagPath        the steps (an owning Container of items), the name the path ends at and a
//                  readable text of the path
//
// Record of a path: `text` in the string form, then the items in the container form; an item
// is its key (u64), its index (int32) and its name hash (u64), 20 bytes. Names, `tagName` and
// `byName` are not stored. Imports change nothing unless they succeed.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class MemBlockReader;
class MemBlockWriter;

struct s_TagPathItem {
  u64 key = 0;  // class key the cell of this step must derive from
  Index index{-1};  // tag index for evaluation by index, -1 for none
  u64 nameHash = 0;
  const wchar_t* name = L"";  // not owned; a tag name, "PARENT" or "" (stop here)

  s_TagPathItem() = default;
  s_TagPathItem(u64 stepKey, const wchar_t* stepName, s32 stepIndex = -1)
      : key(stepKey), index(stepIndex), name(stepName ? stepName : L"") {}

  s_TagPathItem* Clone() const { return new s_TagPathItem(*this); }
  // Equal indexes and name hashes, and keys that are equal or derive one from the other.
  bool operator==(const s_TagPathItem& other) const;
  bool Export(MemBlockWriter& writer) const;
  bool Import(MemBlockReader& reader);
};

class TagPath : public Container<s_TagPathItem> {
public:
  bool byName = false;  // follow the steps by name even without a data version
  const wchar_t* tagName = L"";  // not owned
  DynamicString<wchar_t> text;

  TagPath() = default;
  ~TagPath() override = default;

  // Copies `tagName`, `text` and clones of the items; `byName` stays.
  void Copy(const TagPath& other);
  // Same number of items, the same `tagName` text and equal items in order.
  bool operator==(const TagPath& other) const;
  // `text` becomes name1 followed by key1 as "(%llx)", then "->", name and key for each
  // further name that is not null.
  void SetStringPath(const wchar_t* name1, u64 key1, const wchar_t* name2 = nullptr, u64 key2 = 0,
                     const wchar_t* name3 = nullptr, u64 key3 = 0, const wchar_t* name4 = nullptr, u64 key4 = 0,
                     const wchar_t* name5 = nullptr, u64 key5 = 0);
  bool Export(MemBlockWriter& writer) const;
  bool Import(MemBlockReader& reader);
};
