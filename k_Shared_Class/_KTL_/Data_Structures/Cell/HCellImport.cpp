// HCell: the tag record of a hierarchical cell: export and import.
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

#include <cwchar>
#include <limits>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/DataVersion.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/LogHCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

namespace {
// Whether the stored name equals `name` exactly, length included.
bool SameName(const DynamicString<wchar_t>& stored, const wchar_t* name) {
  // The stored count includes the terminating zero, so "abc" has count 4 and length 3. A string
  // with no storage has count 0 and counts as empty.
  const size_t len = stored.count > 0 ? static_cast<size_t>(stored.count - 1) : 0;
  if (!name) name = L"";
  if (std::wcslen(name) != len) return false;
  return len == 0 || std::wmemcmp(stored.data, name, len) == 0;
}

// Moves the next `size` bytes of `reader` into `out` (emptied first): each record is read from
// a block of its own, so no value reads past its record. False when fewer bytes are left.
bool TakeRecord(MemBlockReader& reader, u64 size, MemBlock& out) {
  out.Clear();
  // The size is checked before anything is read, so a record that is too long leaves `out` empty
  // and the reader where it was.
  if (size > reader.RemainingBytes()) return false;
  MemBlockWriter writer(out);
  u8 piece[4096];
  // Copies in pieces of at most 4096 bytes, so a record of 10000 bytes goes over as 4096, 4096 and
  // 1808.
  for (u64 left = size; left > 0;) {
    const u64 take = left < sizeof(piece) ? left : sizeof(piece);
    if (!reader.ReadNextRaw(piece, take)) return false;
    writer.AddRaw(piece, take);
    left -= take;
  }
  return true;
}
}  // namespace

// Writes the number of tags, then for each one its name, the class key of its value and its data.
// Import compares names and keys in this same order. When a tag fails, the count and the records
// before it are already in the writer, so the caller has to discard the output.
bool HCell::Export(MemBlockWriter& writer, bool withLinks) const {
  const u32 n = static_cast<u32>(CalcTagsCount());
  writer.AddRaw(&n, sizeof(n));
  for (const BTag* b : tags) {
    if (!b || !b->IsTag()) continue;
    const Tag* tag = static_cast<const Tag*>(b);
    ExportString(tag->name, writer);
    const u64 key = tag->value->ShortKey();
    writer.AddRaw(&key, sizeof(key));
    if (!tag->ExportTagData(writer, withLinks)) return false;
  }
  return true;
}

// Data of the current version is read by position: record i must belong to the i-th tag. Older
// data is read by name and key, through legacy tags where one applies. A failure part way returns
// false without undoing the tags already read.
bool HCell::Import(MemBlockReader& reader, double version, CellLinkList* links) {
  if (tags.count == 0) AllocTags();
  const wchar_t* log = LogPath();
  const wchar_t* self = FullKey();
  // Newer data is refused before the reader is touched, since its layout can't be known here.
  if (version > kDataVersion) {
    LogHCell(log, L"Error", self, kDataVersion, nullptr, nullptr, L"Cannot import newer version: %.4f!", version);
    return false;
  }
  s32 n = 0;
  if (!reader.ReadNext(n) || n < 0) {
    LogHCell(log, L"Error", self, version, nullptr, nullptr, L"Invalid tags count!");
    return false;
  }

  if (version == kDataVersion) {
    if (n != CalcTagsCount()) {
      LogHCell(log, L"Error", self, kDataVersion, nullptr, nullptr, L"Imported tags count doesn't match with HCell!");
      return false;
    }
    // Null entries are passed over without consuming a record, because Export writes none for
    // them.
    for (s32 i = 0; i < tags.count; ++i) {
      Tag* tag = TagP(i);
      if (!tag) continue;
      const wchar_t* valueKey = tag->value->FullKey();
      DynamicString<wchar_t> name;
      u64 key = 0, size = 0;
      if (!Tag::ImportTagHeader(reader, name, key, size)) {
        LogHCell(log, L"Error", self, kDataVersion, valueKey, tag->NameC(), L"Header import failed!");
        return false;
      }
      // The whole record is taken before its name and key are compared. A skipped tag therefore
      // still leaves the reader at the next header.
      MemBlock record;
      TakeRecord(reader, size, record);  // the header checked that the bytes are there
      // A mismatch costs only this tag, which keeps its present value. Broken headers or
      // unreadable data end the import instead.
      if (key != tag->value->ShortKey() || !SameName(name, tag->NameC())) {
        LogHCell(log, L"Warning", self, kDataVersion, valueKey, tag->NameC(),
                 L"Tag skipped, expected key is %llx but imported key is %llx and name '%ls'!",
                 static_cast<unsigned long long>(tag->value->ShortKey()), static_cast<unsigned long long>(key),
                 name.TextOrEmpty());
        continue;
      }
      MemBlockReader recordReader(record);
      if (!tag->ImportTagData(recordReader, links)) {
        LogHCell(log, L"Error", self, kDataVersion, valueKey, tag->NameC(), L"Tag import failed!");
        return false;
      }
    }
    Dirty();
    return true;
  }

  constexpr const wchar_t* kReleaseDetail = L"FEATURE DISABLED IN RELEASE!";
  // Here the stored records drive the loop, not the present tags, so tags may have been added,
  // removed or reordered since the data was written.
  for (s32 r = 0; r < n; ++r) {
    DynamicString<wchar_t> name;
    u64 key = 0, size = 0;
    if (!Tag::ImportTagHeader(reader, name, key, size)) {
      LogHCell(log, L"Error", self, version, nullptr, nullptr, L"Import of tag header failed!");
      return false;
    }
    MemBlock record;
    TakeRecord(reader, size, record);  // the header checked that the bytes are there
    MemBlockReader recordReader(record);
    const wchar_t* stored = name.TextOrEmpty();
    // The largest double as limit accepts a legacy tag however far its version lies above the
    // data's. A negative number means that none fits.
    const int number = LegacyTagFindByVerNameKey(version, stored, key, std::numeric_limits<double>::max());
    SObject<LegacyTag> legacy;
    if (number >= 0) AllocLegacyTag(number, legacy);

    if (!legacy) {
      // Without a legacy tag the record goes to the first present tag with the same value key and
      // name, wherever it stands.
      Tag* match = nullptr;
      for (s32 i = 0; i < tags.count && !match; ++i) {
        Tag* tag = TagP(i);
        if (tag && tag->value->ShortKey() == key && SameName(name, tag->NameC())) match = tag;
      }
      if (match)
        match->ImportTagData(recordReader, links);  // a record that fails is skipped
      else
        LogHCell(log, L"Warning", self, version, kReleaseDetail, stored,
                 L"No matching tag or legacy tag in new version, tag was skipped!");
      continue;
    }

    // The legacy tag lives for this record only: links read into it would outlive it.
    const bool read = legacy->ImportTagData(recordReader, nullptr);
    // The legacy path is evaluated from this cell, and the tag it leads to may belong to another
    // cell further down or up.
    SSlave<HCell> target;
    Index index(-1);
    HCell* targetCell = nullptr;
    if (EvalTagPath(target, index, legacy->path, legacy->newVersion)) targetCell = target.Get();
    // EvalTagPath can succeed with index -1 when a path names a cell and not a tag. There is no
    // tag to fill then, so this counts as an invalid path.
    if (!targetCell || index.value < 0 || index.value >= targetCell->tags.count ||
        !targetCell->tags.items[index.value]) {
      LogHCell(log, L"Error", self, version, kReleaseDetail, stored,
               L"Legacy tag '%ls' version %.4f points to invalid path!", legacy->NameC(), legacy->oldVersion);
      return false;
    }
    BTag* destination = targetCell->tags.items[index.value];
    if (!destination->IsTag()) {
      LogHCell(log, L"Error", self, version, kReleaseDetail, stored,
               L"Legacy tag '%ls' version %.4f must point to Tag or LegacyTag!", legacy->NameC(), legacy->oldVersion);
      continue;
    }
    // A record that could not be read hands nothing over.
    if (read) static_cast<Tag*>(destination)->value->Processing(*legacy->value);
  }
  // Reached only when every record was walked through; the error returns above leave without this
  // call.
  Dirty();
  return true;
}
