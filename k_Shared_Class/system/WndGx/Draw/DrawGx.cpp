/*
 * Maintains the clip box stack, which owns a heap copy of each pushed box, and holds the default
 * render target.
 */
#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"

void DrawGx::PushScissor(const FltBox2& box) { clipStack.Move(new FltBox2(box), 1); }

void DrawGx::PushIntScissor(const FltBox2& box) {
  if (clipStack.count == 0) {
    PushScissor(box);
    return;
  }
  FltBox2* clipped = new FltBox2(box);
  // Only the top box is intersected, so a box pushed by PushScissor restarts the nesting.
  clipped->IntBBox(*clipStack[clipStack.count - 1]);
  clipStack.Move(clipped, 1);
}

void DrawGx::PopScissor() {
  if (clipStack.count > 0) clipStack.Delete(clipStack.count - 1);
}

void DrawGx::ResetScissor() { clipStack.Reset(); }

void DrawGx::SetDefaultTarget(SSlave<RenderTargetGx> target) { defaultTarget = target; }
