// Grad<P, V>: gradient of values V (colours) over positions P.
//
// Holds its stops by value in one DynamicArray, sorted by position, ascending; a full array
// grows by one stop. A stop of type IT_Linear blends linearly towards the next stop; any other
// type holds its own value up to the next stop.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"

enum e_InterpolationType : s32 {
  IT_Hold = 0,
  IT_Linear = 1,
};

template <class P, class V>
class Grad {
public:
  struct InternalValue {
    P position;
    V value;
    e_InterpolationType type;
  };

  DynamicArray<InternalValue> stops;

  Grad() = default;
  Grad(const Grad&) = default;
  Grad& operator=(const Grad&) = default;
  virtual ~Grad() = default;

  // Inserts a stop after every stop at the same or a lower position. `step` is not used.
  void Add(const P& position, const V& value, e_InterpolationType type, int /*step*/) {
    InternalValue s{position, value, type};
    const s32 at = Span(position) + 1;
    if (at == stops.count)
      stops.Add(s);
    else
      stops.Include(s, at);
  }

  // The value at `position`: the first stop's before the first stop, the last stop's at or
  // after the last one; between stops i and i + 1 stop i's value, blended towards stop i + 1's
  // when stop i is linear. An empty gradient gives V().
  V Calculate(const P& position) const {
    if (stops.count <= 0) return V();
    const s32 i = Span(position);
    if (i < 0) return stops.data[0].value;
    if (i >= stops.count - 1) return stops.data[stops.count - 1].value;
    const InternalValue& a = stops.data[i];
    if (a.type != IT_Linear) return a.value;
    const InternalValue& b = stops.data[i + 1];
    const P t = (position - a.position) / (b.position - a.position);
    return V(a.value + (b.value - a.value) * t);
  }

  // -1 when empty or below the first stop (also for a NaN position), count - 1 at or above the
  // last stop, else the i with position(i) <= v < position(i + 1), by bisection.
  s32 Span(const P& v) const {
    const s32 n = stops.count;
    if (n <= 0) return -1;
    if (v >= stops.data[n - 1].position) return n - 1;
    if (!(v >= stops.data[0].position)) return -1;
    s32 lo = 0, hi = n - 1;
    // Invariant: position(lo) <= v < position(hi); ends even when positions are unordered.
    while (hi - lo > 1) {
      const s32 i = (lo + hi) / 2;
      if (v < stops.data[i].position)
        hi = i;
      else
        lo = i;
    }
    return lo;
  }
};
