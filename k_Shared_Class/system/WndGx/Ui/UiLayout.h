// The layout solver: shares a box's length among a run of its children.
//
// RefreshParamCellInterval sets the "Layout" values of the children from..to of `box` so that
// they fill `total`. Each child's parameter gives its value, its weight (the default), its
// bounds (first and last of `allowed`) and its mode:
//   - fixed, step and list children keep their values when these fill `total`; below the sum of
//     their lower bounds they all take their lower bounds, above the sum of their upper bounds
//     (and with no ratio child) their upper bounds; otherwise, with no ratio child, the
//     difference is spread through SetParam child by child, from the last one backward when
//     `from` is 0, else from `from` forward;
//   - ratio children share what the others leave in proportion to their weights; a share
//     outside a child's bounds pins the child to that bound, takes it out of the sharing and
//     starts the sharing again; ratio children that are left nothing take their lower bounds;
//   - any other mode takes no part.
// B is a box type with `children`, a static AsBox(cell) and a Layout() parameter cell of T.
#pragma once

template <class B, class T>
void RefreshParamCellInterval(B& box, int from, int to, const T& total);
