// StdHCell: the reference hierarchical cell with declared tags and legacy tags.
//
// Tags, in order: "Count" (IntCell, default 0), "Vector" (Vec3DCell), "Sys" (CSysDCell),
// "ContainerVec" (ContVec3DCell), "DAV3DArray" (DAV3DCell), "Name" (StringCell; when it
// changes, Refresh marks its linked cells), "Index" (IdxCell), "OutCount" (external tag).
//
// Legacy tags, by number: 0 "VeryOldName" (IntCell, 5.2035, resolved at 5.2036 to "OldName"),
// 1 "OldName" (StringCell, 5.2036, resolved at 5.2037 to "Name"), 2 "Index" (IntCell,
// 5.2036 -> "Index"), 3 "Mode" (IntCell, 5.2036 -> "PARENT", then "Mode"). Paths are followed
// by name from the StdHCell, so 0 leads through 1 to "Name".
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

class StdHCell : public HCell {
  CELL_CLASS_KEYS(StdHCell, HCell)

public:
  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 8, kTagsEnd = kTagsBegin + kTagCount;
  static const s_LegacyTagDecl kLegacyTags[];
  static constexpr s32 kLegacyTagsBegin = HCell::kLegacyTagsEnd, kLegacyTagCount = 4,
                       kLegacyTagsEnd = kLegacyTagsBegin + kLegacyTagCount;
  // Indexes of the tags.
  enum : s32 { kCount, kVector, kSys, kContainerVec, kDAV3DArray, kName, kIndex, kOutCount };

  StdHCell() { AllocTags(); }
  ~StdHCell() override = default;

  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
  void DefaultTags() override {
    DefaultTagLevel(kTagsBegin, kTags, kTagCount);
    HCell::DefaultTags();
  }
  void Refresh() override {
    DirtSynapLevel(kTagsBegin, kTags, kTagCount);
    HCell::Refresh();
  }

  static void FindLegacyTag(s_LegacyTagQuery& query) {
    HCell::FindLegacyTag(query);
    FindLegacyTagLevel(query, kLegacyTagsBegin, kLegacyTags, kLegacyTagCount);
  }
  void AllocLegacyTag(int number, SObject<LegacyTag>& out) override {
    if (!AllocLegacyTagLevel(number, kLegacyTagsBegin, kLegacyTags, kLegacyTagCount, out))
      HCell::AllocLegacyTag(number, out);
  }
  int LegacyTagFindByVerName(double version, const wchar_t* name, double limit) const override {
    return RunLegacyTagQuery(&FindLegacyTag, version, name, nullptr, limit);
  }
  int LegacyTagFindByVerNameKey(double version, const wchar_t* name, u64 key, double limit) const override {
    return RunLegacyTagQuery(&FindLegacyTag, version, name, &key, limit);
  }
};
