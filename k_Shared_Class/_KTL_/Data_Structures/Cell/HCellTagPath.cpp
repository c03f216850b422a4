// HCell: evaluation of tag paths.
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

#include <cwchar>
#include <limits>

namespace {
// Legacy paths that lead through further legacy tags.
constexpr int kMaxLegacyChain = 16;
}  // namespace

bool HCell::EvalTagPath(SSlave<HCell>& outCell, Index& outIndex, const TagPath& path, double version) {
  return EvalTagPathDepth(outCell, outIndex, path, version, 0);
}

bool HCell::EvalTagPathDepth(SSlave<HCell>& outCell, Index& outIndex, const TagPath& path, double version, int depth) {
  // Each legacy tag that redirects the path adds one to the depth, so paths that lead back to each
  // other end in false and not in endless recursion.
  if (depth > kMaxLegacyChain || path.count <= 0) return false;
  const s_TagPathItem* first = path.items[0];
  if (!first || first->key == 0 || !IsInherited(ShortKey(), first->key)) return false;

  // Names are used when a data version is given or the path asks for them, and indexes otherwise.
  // Version -1 switches the legacy lookup off.
  if (version != -1 || path.byName) {
    Container<LegacyTag> made;  // legacy tags met on the way live until the end
    HCell* current = this;
    BTag* foundTag = nullptr;
    s32 foundIndex = -1;
    LegacyTag* foundLegacy = nullptr;
    bool afterParent = false;
    for (s32 i = 0; i < path.count; ++i) {
      const s_TagPathItem* item = path.items[i];
      if (!item) return false;
      // The value of the tag found by the previous item is entered only now, when another item
      // follows. The last item thus yields the tag and the cell that owns it.
      if (foundTag) {
        HCell* next = foundTag->IsTag() ? AsHCell(static_cast<Tag*>(foundTag)->value.object) : nullptr;
        if (!next) return false;
        current = next;
      } else if (foundLegacy) {
        HCell* next = AsHCell(foundLegacy->value.object);
        if (!next) return false;
        current = next;
      }
      foundTag = nullptr;
      foundIndex = -1;
      foundLegacy = nullptr;
      afterParent = false;
      const wchar_t* name = item->name ? item->name : L"";
      // An empty name selects the cell reached so far, reported as index -1.
      if (name[0] == 0) {
        outCell = current;
        outIndex.value = -1;
        return true;
      }
      if (std::wcscmp(name, L"PARENT") == 0) {
        Cell* p = current->parent.Get();
        if (!p) return false;
        // A cell held by a tag has that tag as its parent, so the step goes on to the tag's owner.
        HCell* up = BTag::IsTagClass(p->ShortKey()) ? static_cast<BTag*>(p)->owner : AsHCell(p);
        if (!up) return false;
        current = up;
        afterParent = true;
        continue;
      }
      LegacyTag* legacy = nullptr;
      if (version != -1) {
        const int number = current->LegacyTagFindByVerName(version, name, std::numeric_limits<double>::max());
        if (number >= 0) {
          SObject<LegacyTag> holder;
          current->AllocLegacyTag(number, holder);
          if (holder) {
            legacy = holder.Release();
            made.Move(legacy, 4);
          }
        }
      }
      const int index = current->FindTag(name);
      if (!legacy && index < 0) return false;
      // A present tag of that name wins unless the legacy tag was declared for exactly this
      // version. With data of 1.2, a legacy tag for 1.2 is taken, but one for 1.5 gives way to the
      // present tag.
      if (legacy && (index < 0 || version == legacy->oldVersion)) {
        foundLegacy = legacy;
      } else {
        foundTag = current->tags.items[index];
        foundIndex = index;
      }
    }
    if (foundTag) {
      outCell = current;
      outIndex.value = foundIndex;
      return true;
    }
    // The path ended on a legacy tag, so its own path is evaluated from the current cell with its
    // newer version. That path belongs to the legacy tag, which `made` keeps alive during the
    // call.
    if (foundLegacy)
      return current->EvalTagPathDepth(outCell, outIndex, foundLegacy->path, foundLegacy->newVersion, depth + 1);
    if (afterParent) {
      outCell = current;
      outIndex.value = -1;
      return true;
    }
    return false;
  }

  // By tag index.
  HCell* current = this;
  // Each item's index picks a tag in the cell reached so far, and the next item's key must be a
  // class of that tag's value. Indexes 2, 0 mean tag 2 of this cell, then tag 0 of the cell it
  // holds. A negative index stops at the cell.
  s32 selected = first->index.value;
  if (selected < 0) {
    outCell = current;
    outIndex.value = -1;
    return true;
  }
  for (s32 i = 1; i < path.count; ++i) {
    const s_TagPathItem* item = path.items[i];
    Tag* tag = current->TagP(selected);
    if (!item || !tag || item->key == 0 || !IsInherited(tag->value->ShortKey(), item->key)) return false;
    HCell* next = AsHCell(tag->value.object);
    if (!next) return false;
    current = next;
    selected = item->index.value;
    if (selected < 0) {
      outCell = current;
      outIndex.value = -1;
      return true;
    }
  }
  // The last tag picked is not entered, so its upper bound is checked here.
  if (selected >= current->tags.count) return false;
  outCell = current;
  outIndex.value = selected;
  return true;
}
