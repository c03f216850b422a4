// HCell: the legacy tags that take tags of older data versions.
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

#include <cwchar>

// Searches one level's declarations and keeps the best match in the query, so several levels can
// share one query. The smallest step up from the data's version wins: for data of 1.0, a
// declaration for 1.2 beats one for 1.5, and one for 0.9 is ignored. On a tie the one examined
// later wins.
void HCell::FindLegacyTagLevel(s_LegacyTagQuery& query, s32 first, const s_LegacyTagDecl* decl, s32 n) {
  if (!decl) return;
  const wchar_t* name = query.name ? query.name : L"";
  for (s32 i = 0; i < n; ++i) {
    if (std::wcscmp(decl[i].name, name) != 0) continue;
    if (query.key && decl[i].valueKey != *query.key) continue;
    const double distance = decl[i].oldVersion - query.version;
    if (!(distance >= 0 && distance < query.limit)) continue;
    if (query.best < 0 || distance <= query.bestDistance) {
      query.best = first + i;
      query.bestDistance = distance;
    }
  }
}

int HCell::RunLegacyTagQuery(void (*find)(s_LegacyTagQuery&), double version, const wchar_t* name, const u64* key,
                             double limit) {
  s_LegacyTagQuery query;
  query.version = version;
  query.name = name;
  query.key = key;
  query.limit = limit;
  find(query);
  return query.best;
}

bool HCell::AllocLegacyTagLevel(int number, s32 first, const s_LegacyTagDecl* decl, s32 n, SObject<LegacyTag>& out) {
  // Numbers run on across levels: with first 3 and n 2 this level answers for 3 and 4 and refuses
  // the rest.
  if (!decl || number < first || number >= first + n) return false;
  const s_LegacyTagDecl& d = decl[number - first];
  TagPath path;
  if (d.makePath) d.makePath(path);
  out.Reset(new LegacyTag(*this, d.oldVersion, d.makeValue ? d.makeValue() : nullptr, d.name, d.newVersion, path));
  return true;
}
