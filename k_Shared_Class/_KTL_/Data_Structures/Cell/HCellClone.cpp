// HCell: deep copies of hierarchies (CloneHierarchy).
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

#include <cstdint>

namespace {
u64 AddressKey(const void* p) { return static_cast<u64>(reinterpret_cast<std::uintptr_t>(p)); }
}  // namespace

HCell* HCell::CloneHierarchy(const HCell& source) {
  // A cell of the walk, its copy and the index of its next child.
  struct Frame {
    const HCell* source;
    HCell* copy;
    s32 next;
  };
  // Count the source tree's cells, following children only.
  s32 cells = 0;
  {
    DynamicArray<Frame> stack;
    stack.Add(Frame{&source, nullptr, 0}, 16);
    while (stack.count > 0) {
      Frame& top = stack.data[stack.count - 1];
      if (top.next == 0) ++cells;
      if (top.next < top.source->children.count) {
        const HCell* child = top.source->children.items[top.next++];
        if (child) stack.Add(Frame{child, nullptr, 0}, 16);
      } else {
        --stack.count;
      }
    }
  }

  Cell* made = source.Clone();
  if (!made) return nullptr;
  if (!made->IsThisSM() || !CellIsA<HCell>(made)) {
    delete made;
    return nullptr;
  }
  HCell* root = static_cast<HCell*>(made);

  // Source cell address -> its copy.
  HashContainer<HashKeySimple, HCell*> copies;
  s32 slots = 1;
  while (slots < cells && slots < (1 << 30)) slots *= 2;
  copies.ResizeAndRehash(slots);
  copies.Move(new Pair<HashKeySimple, HCell*>{HashKeySimple(AddressKey(&source)), root}, 1);

  // Rebuild the shape, top-down.
  DynamicArray<Frame> stack;
  stack.Add(Frame{&source, root, 0}, 16);
  while (stack.count > 0) {
    Frame& top = stack.data[stack.count - 1];
    if (top.next >= top.source->children.count) {
      --stack.count;
      continue;
    }
    const HCell* child = top.source->children.items[top.next++];
    HCell* parentCopy = top.copy;
    if (!child) continue;
    Cell* childMade = child->Clone();
    if (!childMade) continue;  // not creatable: left out with its subtree
    HCell* childCopy = childMade->IsThisSM() ? CellCast<HCell>(childMade) : nullptr;
    if (!childCopy) {
      delete childMade;
      continue;
    }
    if (!parentCopy->Adopt(childCopy)) continue;  // refused: left out with its subtree
    copies.Move(new Pair<HashKeySimple, HCell*>{HashKeySimple(AddressKey(child)), childCopy}, 1);
    stack.Add(Frame{child, childCopy, 0}, 16);
  }

  // Links between cells of the source tree now lead to their copies.
  DynamicArray<HCell*> walk;
  walk.Add(root, 16);
  while (walk.count > 0) {
    HCell* cell = walk.data[--walk.count];
    for (BTag* tag : cell->tags) {
      if (!tag || !tag->IsTag() || !tag->HasLinks()) continue;
      for (SSlave<Cell>* link : tag->synapser->links) {
        if (!link) continue;
        const Cell* target = link->Get();
        if (!target) continue;
        const auto* found = copies.FindP(HashKeySimple(AddressKey(target)));
        if (found) *link = found->second;
      }
    }
    for (s32 i = cell->children.count - 1; i >= 0; --i)
      if (cell->children.items[i]) walk.Add(cell->children.items[i], 16);
  }
  return root;
}
