/*
 * Shares a length among a range of child boxes by writing their "Layout" values. Children in a
 * non-ratio mode are settled first, within the sum of their bounds; what remains goes to the ratio
 * children by weight. The results stay in the parameters for the caller to turn into rectangles.
 */
#include "k_Shared_Class/system/WndGx/Ui/UiLayout.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ParamCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

template <class B, class T>
void RefreshParamCellInterval(B& box, int from, int to, const T& total) {
  const s32 n = box.children.count;
  if (from < 0) from = 0;
  if (to > n - 1) to = n - 1;
  if (to < from) return;
  // Null for a child that is not a box; the passes below skip it, so it takes up no length.
  auto param = [&](int i) -> ParamCell<T>* {
    B* child = B::AsBox(box.children.items[i]);
    return child ? &child->Layout() : nullptr;
  };
  auto lo = [](const ParamCell<T>& p) { return p.allowed.count > 0 ? p.allowed.data[0] : T(0); };
  auto hi = [](const ParamCell<T>& p) {
    return p.allowed.count > 0 ? p.allowed.data[p.allowed.count - 1] : ParamCell<T>::kLargest;
  };
  auto nonRatio = [](const ParamCell<T>& p) {
    return p.mode == e_ParamCellMode::Fixed || p.mode == e_ParamCellMode::Step || p.mode == e_ParamCellMode::List;
  };
  auto ratio = [](const ParamCell<T>& p) { return p.mode == e_ParamCellMode::Ratio; };

  DynamicArray<u8> marks;
  marks.ReAlloc(to - from + 1);
  for (u8& m : marks) m = 0;

  T sumV = 0, sumLo = 0, sumHi = 0;
  bool anyRatio = false;
  for (int i = from; i <= to; ++i) {
    ParamCell<T>* p = param(i);
    if (!p) continue;
    if (nonRatio(*p)) {
      sumV += p->value;
      sumLo += lo(*p);
      sumHi += hi(*p);
    } else if (ratio(*p)) {
      anyRatio = true;
    }
  }

  T reference = total;
  // Too little room even at the lower bounds: the children overflow `total`, and the reference
  // equals what they take, which leaves nothing for the ratio children.
  if (total < sumLo) {
    for (int i = from; i <= to; ++i)
      if (ParamCell<T>* p = param(i); p && nonRatio(*p)) p->value = lo(*p);
    reference = sumLo;
  } else if (total > sumHi && !anyRatio) {
    for (int i = from; i <= to; ++i)
      if (ParamCell<T>* p = param(i); p && nonRatio(*p)) p->value = hi(*p);
    reference = sumHi;
  } else if (!anyRatio && sumV != total) {
    T d = total - sumV;
    // A range starting at the first child is adjusted from its end, any other range from its
    // start, so the children nearest the split between two such ranges change first.
    const bool backward = from == 0;
    for (int k = 0; k <= to - from; ++k) {
      ParamCell<T>* p = param(backward ? to - k : from + k);
      if (!p || !nonRatio(*p)) continue;
      const T old = p->value;
      p->SetParam(old + d);
      // Only what the child really took is subtracted; the rest passes to the next one. With
      // values 100 and 100, a total of 230 and a last child that stops at 120, the first becomes
      // 110.
      d -= p->value - old;
    }
  }

  T r = reference, w = 0;
  for (int i = from; i <= to; ++i) {
    ParamCell<T>* p = param(i);
    if (!p) continue;
    if (nonRatio(*p))
      r -= p->value;
    else if (ratio(*p))
      w += p->defaultValue;
  }

  // Ratio children that no complete pass reaches (nothing left to share) get their lower
  // bounds rather than a size from an earlier layout.
  bool shared = false;
  // Each clamped child leaves the pool with its bound and weight, and the pass restarts because
  // the other shares changed. With r = 300, two weights of 100 and a lower bound of 200 on the
  // second, the first gets 150, the second 200, then the first 100. A restart marks one more
  // child, so the passes end.
  while (w * r > 0) {
    bool clamped = false;
    for (int i = from; i <= to && !clamped; ++i) {
      ParamCell<T>* p = param(i);
      if (!p || !ratio(*p) || marks[i - from]) continue;
      const T share = p->defaultValue / w * r;
      const T l = lo(*p), h = hi(*p);
      if (l <= share && share <= h) {
        p->SetParam(share);
        continue;
      }
      const T bound = share < l ? l : h;
      p->SetParam(bound);
      marks[i - from] = 1;
      r -= bound;
      w -= p->defaultValue;
      clamped = true;
    }
    if (!clamped) {
      shared = true;
      break;
    }
  }
  if (!shared)
    for (int i = from; i <= to; ++i)
      if (ParamCell<T>* p = param(i); p && ratio(*p) && !marks[i - from]) p->SetParam(lo(*p));
}

// The template body is visible only here, so another box or value type needs its own line.
template void RefreshParamCellInterval<UiBox, float>(UiBox& box, int from, int to, const float& total);
