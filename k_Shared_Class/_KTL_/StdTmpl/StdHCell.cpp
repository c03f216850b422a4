/*
 * Supplies the factory and the two tables that describe this cell's tags: the current ones, and
 * the older names with the paths that lead from them to their successors. ByName builds those
 * paths for the legacy entries.
 */
#include "k_Shared_Class/_KTL_/StdTmpl/StdHCell.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ContainerCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/VectorCells.h"

Cell* StdHCell::Create() { return new StdHCell(); }

// Positions here must match the enum in the header, where kName is 5, and the number of entries
// must stay equal to kTagCount.
const s_TagDecl StdHCell::kTags[] = {
    DeclareTag<IntCell>(L"Count", &IniTagValue<IntCell, 0>),
    DeclareTag<Vec3DCell>(L"Vector"),
    DeclareTag<CSysDCell>(L"Sys"),
    DeclareTag<ContVec3DCell>(L"ContainerVec"),
    DeclareTag<DAV3DCell>(L"DAV3DArray"),
    DeclareTag<StringCell>(L"Name", nullptr, true),
    DeclareTag<IdxCell>(L"Index"),
    DeclareExTag(L"OutCount"),
};

namespace {
// A path by name from a StdHCell: `first`, then `second` when not null.
void ByName(TagPath& path, const wchar_t* first, const wchar_t* second, const wchar_t* end) {
  // Clearing comes first, so items left from earlier use cannot precede the new ones.
  path.Reset();
  path.Move(new s_TagPathItem(StdHCell::kShortKey, first), 2);
  if (second) path.Move(new s_TagPathItem(0, second), 2);
  path.tagName = end;
  path.SetStringPath(L"StdHCell", StdHCell::kShortKey, first, 0, second, 0);
}
}  // namespace

// "Index" is an IntCell here but an IdxCell in kTags, so the name alone does not tell the two
// apart.
const s_LegacyTagDecl StdHCell::kLegacyTags[] = {
    DeclareLegacyTag<IntCell>(L"VeryOldName", 5.2035, 5.2036,
                              [](TagPath& p) { ByName(p, L"OldName", nullptr, L"OldName"); }),
    DeclareLegacyTag<StringCell>(L"OldName", 5.2036, 5.2037, [](TagPath& p) { ByName(p, L"Name", nullptr, L"Name"); }),
    DeclareLegacyTag<IntCell>(L"Index", 5.2036, 5.2037, [](TagPath& p) { ByName(p, L"Index", nullptr, L"Index"); }),
    DeclareLegacyTag<IntCell>(L"Mode", 5.2036, 5.2037, [](TagPath& p) { ByName(p, L"PARENT", L"Mode", L"Mode"); }),
};
