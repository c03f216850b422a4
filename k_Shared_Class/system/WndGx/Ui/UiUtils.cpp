/*
 * Does its colour arithmetic byte by byte, so that no channel, alpha included, disturbs its
 * neighbour.
 */
#include "k_Shared_Class/system/WndGx/Ui/UiUtils.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/BoxCells.h"
#include "k_Shared_Class/system/WndGx/Draw/MeshGx.h"

namespace UiUtils {

u32 ClrAdd(u32 a, u32 b) {
  u32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    u32 sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
    // Without the limit a carry would run into the next channel: 0xF0 + 0x20 is 0x110 and becomes
    // 0xFF.
    if (sum > 0xFF) sum = 0xFF;
    out |= sum << shift;
  }
  return out;
}

void ClrAdd(Vec2<u32>& out, const Vec2<u32>& a, const Vec2<u32>& b) {
  // Both words are computed before `out` is written, so `out` may be `a` or `b` itself.
  out = Vec2<u32>(ClrAdd(a.x, b.x), ClrAdd(a.y, b.y));
}

u32 ClrLerp(u32 a, u32 b, float t) {
  u32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF);
    const float cb = static_cast<float>((b >> shift) & 0xFF);
    // The cast drops the fraction: from 0 to 255 at t = 0.5 gives 127.
    const s32 c = static_cast<s32>(ca + (cb - ca) * t);
    out |= (static_cast<u32>(c) & 0xFF) << shift;
  }
  return out;
}

void SetFlatRect(MeshGx& mesh, const FltBox2& b, u32 c, MaterialGx* material) {
  const s_GxVert_PosCol v[6] = {
      {b.minX, b.minY, 0, c}, {b.maxX, b.minY, 0, c}, {b.maxX, b.maxY, 0, c},
      {b.minX, b.minY, 0, c}, {b.maxX, b.maxY, 0, c}, {b.minX, b.maxY, 0, c},
  };
  mesh.SetTriangles(v, 6);
  mesh.material = material;
}

}  // namespace UiUtils
