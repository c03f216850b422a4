// UiUtils: channel-wise operations on colour words 0xAARRGGBB, and the flat-coloured
// rectangle that controls draw behind their content.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec2.h"

class FltBox2;
class MaterialGx;
class MeshGx;

namespace UiUtils {
// Each channel the sum of the two, limited to 0xFF.
u32 ClrAdd(u32 a, u32 b);
// ClrAdd on (background, text) pairs.
void ClrAdd(Vec2<u32>& out, const Vec2<u32>& a, const Vec2<u32>& b);
// Each channel a + (b - a) * t truncated, for t in [0, 1].
u32 ClrLerp(u32 a, u32 b, float t);
// Gives `mesh` the two counter-clockwise triangles of `box` in `colour`, drawn with
// `material` (a root's white material shows the colour as it is).
void SetFlatRect(MeshGx& mesh, const FltBox2& box, u32 colour, MaterialGx* material);
}  // namespace UiUtils
