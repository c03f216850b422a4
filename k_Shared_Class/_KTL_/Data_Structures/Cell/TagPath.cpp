/*
 * Compares, copies and stores symbolic tag paths, and composes their readable text. The text and
 * the items are set independently: SetStringPath() touches only `text`, and nothing here derives
 * one from the other. Both imports read into locals first and commit after the last read has
 * succeeded.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/TagPath.h"

#include <cwchar>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

bool s_TagPathItem::operator==(const s_TagPathItem& other) const {
  if (index.value != other.index.value || nameHash != other.nameHash) return false;
  // Either key may be the base of the other, so equality is not transitive: two sibling classes
  // each match their common base but not one another.
  return key == other.key || Cell::IsInherited(key, other.key) || Cell::IsInherited(other.key, key);
}

bool s_TagPathItem::Export(MemBlockWriter& writer) const {
  const s32 i = index.value;
  // Written field by field, which keeps padding and the `name` pointer out of the record. Import()
  // must read the same order and widths.
  writer.AddRaw(&key, sizeof(key));
  writer.AddRaw(&i, sizeof(i));
  writer.AddRaw(&nameHash, sizeof(nameHash));
  return true;
}

bool s_TagPathItem::Import(MemBlockReader& reader) {
  u64 k = 0, hash = 0;
  s32 i = 0;
  if (!reader.ReadNext(k) || !reader.ReadNext(i) || !reader.ReadNext(hash)) return false;
  key = k;
  index.value = i;
  nameHash = hash;
  return true;
}

void TagPath::Copy(const TagPath& other) {
  // Without this test, Reset() would drop the very items that are to be copied.
  if (&other == this) return;
  tagName = other.tagName;
  text = other.text;
  Reset();
  CopyContToCont(*this, other);
}

bool TagPath::operator==(const TagPath& other) const {
  if (count != other.count) return false;
  // A null `tagName` counts as an empty one.
  if (std::wcscmp(tagName ? tagName : L"", other.tagName ? other.tagName : L"") != 0) return false;
  for (s32 i = 0; i < count; ++i) {
    const s_TagPathItem* a = items[i];
    const s_TagPathItem* b = other.items[i];
    if (!a || !b) {
      // Two null items match; a null against an item does not.
      if (a != b) return false;
      continue;
    }
    if (!(*a == *b)) return false;
  }
  return true;
}

void TagPath::SetStringPath(const wchar_t* name1, u64 key1, const wchar_t* name2, u64 key2, const wchar_t* name3,
                            u64 key3, const wchar_t* name4, u64 key4, const wchar_t* name5, u64 key5) {
  const wchar_t* names[5] = {name1, name2, name3, name4, name5};
  const u64 keys[5] = {key1, key2, key3, key4, key5};
  text.count = 0;
  for (int i = 0; i < 5; ++i) {
    // A null name is skipped together with its key, but later names still follow. Names "A" and
    // "B" with keys 0x1F and 0xA2 give "A(1f)->B(a2)".
    if (i > 0 && !names[i]) continue;
    if (i > 0) text.AddString(L"->");
    text.AddString(names[i] ? names[i] : L"");
    // Enough for 16 hexadecimal digits, two parentheses and the terminator, 19 characters.
    wchar_t key[24];
    WSPrintf(key, 24, L"(%llx)", static_cast<unsigned long long>(keys[i]));
    text.AddString(key);
  }
}

bool TagPath::Export(MemBlockWriter& writer) const {
  if (!ExportString(text, writer)) return false;
  return ContExport(static_cast<const Container<s_TagPathItem>&>(*this), writer);
}

bool TagPath::Import(MemBlockReader& reader) {
  DynamicString<wchar_t> readText;
  if (!ImportString(readText, reader)) return false;
  Container<s_TagPathItem> readItems;
  if (!ContImport(readItems, reader)) return false;
  text = readText;
  Reset();
  MoveCont(static_cast<Container<s_TagPathItem>&>(*this), readItems);
  return true;
}
