// The theme table, colour fading over time and colour arithmetic.
#include <gtest/gtest.h>

#include "k_Shared_Class/system/WndGx/Ui/UiColorInterp.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiUtils.h"
#include "k_Shared_Class/system/WndGx/WndEvent.h"

namespace {

// Both sides are plain arrays paired by position, so a field added to or moved in one list needs
// the same change in the other. A mismatch reports only the index.
TEST(UiOptions, ThemeTable) {
  const UiOptions& o = *ui_options.ObjDefer();
  EXPECT_EQ(ui_options.ObjDefer(), &o);  // one table
  const float sizes[] = {o.gap, o.unit, o.spare1, o.spare2, o.scrollStripWidth, o.spare3, o.spare4, o.fadeTime};
  // The last entry, 0.5, is also the time at which the fades tested below reach their target.
  const float expectSizes[] = {5, 20, 3, 18, 8, 10, 180, 0.5f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sizes[i], expectSizes[i]) << i;
  const u32 colours[] = {o.panelColour, o.textColour0, o.spare5, o.textColour1, o.spare6, o.textColour2, o.spare7,
                         o.textColour3, o.gridBack, o.spare9, o.faceBack, o.faceText, o.face1Back, o.face1Text,
                         o.downBack, o.downText, o.face3Back, o.face3Text, o.editBack, o.editText, o.edit1Back,
                         o.edit1Text, o.edit2Back, o.edit2Text, o.selectionColour, o.spare10, o.spare11,
                         o.scrollColour, o.hoverBackAdd, o.hoverTextAdd, o.dragColour, o.spare12, o.spare13};
  // Values are 0xAARRGGBB: 0xFFFF0000 is opaque red, and 0x3FFFFFFF is white at about a quarter
  // opacity.
  const u32 expectColours[] = {0xFF031622, 0xFFFFFFFF, 0xFF112233, 0xFFFF0000, 0xFF112233, 0xFF00FF00, 0xFF112233,
                               0x3FFFFFFF, 0xFF001122, 0xFFFFFFFF, 0xFF223344, 0xFFBBBBBB, 0xFF334455, 0xFFEEEEEE,
                               0xFF667788, 0xFFFFFFFF, 0xFF333333, 0xFF666666, 0xFF000000, 0xFFAABBCC, 0xFF111111,
                               0xFFBBCCDD, 0xFF001122, 0xFF777777, 0xFF888888, 0xFFFFFFFF, 0x11223344,
                               0x77FFFFFF, 0x77222222, 0x77333333, 0xFFFF0000, 0xFFFFFFFF, 0x77000000};
  // Ties the colour list to the loop bound of 33. The expected list has no such check and must be
  // kept at the same length by hand, or the loop reads past its end.
  static_assert(sizeof(colours) / sizeof(colours[0]) == 33);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(colours[i], expectColours[i]) << i;
}

// The colour of `f` at each time.
void ExpectColours(UiColorInterp& f, const std::vector<std::pair<float, u32>>& at) {
  // Sets the fade clock directly, so no real time has to pass. The fader is left at the last time
  // listed, which later checks in a test may depend on.
  for (const auto& [t, c] : at) {
    f.time = t;
    EXPECT_EQ(f.GetColor(), c) << "at " << t;
  }
}

TEST(UiColorInterp, NewFaderIsTransparentBlack) {
  UiColorInterp f;
  EXPECT_EQ(f.GetColor(), 0u);
  EXPECT_TRUE(f.IsIdle());
}

TEST(UiColorInterp, LinearFade) {
  UiColorInterp f;
  f.SetCurrent(0xFF000000);
  EXPECT_EQ(f.GetColor(), 0xFF000000u);
  f.SetLinear(0xFFFF0000);
  EXPECT_EQ(f.time, 0);
  EXPECT_FALSE(f.IsIdle());
  // Times before 0 hold the start colour and times past 0.5 hold the target. At 0.25 the fade is
  // halfway: red is 255 * 0.5 = 127.5, cut down to 0x7F.
  ExpectColours(f, {{-1, 0xFF000000}, {0, 0xFF000000}, {0.25f, 0xFF7F0000}, {0.5f, 0xFFFF0000}, {3, 0xFFFF0000}});
  // Idle because the last sample left the clock at 3, past the end of the fade.
  EXPECT_TRUE(f.IsIdle());
}

TEST(UiColorInterp, StepLinearFade) {
  UiColorInterp f;
  f.SetCurrent(0xFF000000);
  f.SetStepLinear(0xFFFF0000);
  // This curve starts a fifth of the way in (255 * 0.2 = 0x33) and stays there through the first
  // half. It then climbs evenly to the target: at 0.375, midway through the second half, it is at
  // 0.6, or 0x99.
  ExpectColours(f, {{0, 0xFF330000}, {0.2f, 0xFF330000}, {0.25f, 0xFF330000}, {0.375f, 0xFF990000},
                    {0.5f, 0xFFFF0000}, {1, 0xFFFF0000}});
}

TEST(UiColorInterp, SameTargetLeavesTheRunningFade) {
  for (bool step : {false, true}) {
    SCOPED_TRACE(step);
    UiColorInterp f;
    f.SetCurrent(0xFF000000);
    step ? f.SetStepLinear(0xFFFF0000) : f.SetLinear(0xFFFF0000);
    f.time = 0.25f;
    const u32 before = f.GetColor();
    // Asking again for the target already being faded to must not reset the clock; otherwise a
    // caller repeating the request would keep holding the fade back.
    step ? f.SetStepLinear(0xFFFF0000) : f.SetLinear(0xFFFF0000);
    EXPECT_EQ(f.time, 0.25f);
    EXPECT_EQ(f.GetColor(), before);
  }
}

TEST(UiColorInterp, NewTargetFadesFromTheCurrentColour) {
  UiColorInterp f;
  f.SetCurrent(0xFF000000);
  f.SetLinear(0xFFFF0000);
  f.time = 0.25f;  // 0xFF7F0000
  // The new fade starts from the blended colour showing at this moment, not from either end of the
  // old one, so the colour doesn't jump.
  f.SetLinear(0xFF000000);
  ExpectColours(f, {{0, 0xFF7F0000}, {0.5f, 0xFF000000}});
  // Replaces the running fade altogether: the colour applies at once and stays the same at any
  // later time.
  f.SetCurrent(0x12345678);
  EXPECT_EQ(f.time, 0);
  ExpectColours(f, {{0, 0x12345678}, {5, 0x12345678}});
}

TEST(UiUtils, ChannelArithmetic) {
  const struct {
    // Each channel is added separately and stops at 0xFF, with no carry into its neighbour: 0xFE +
    // 0x02 gives 0xFF and leaves the alpha sum at 0x02.
    u32 a, b, sum;
  } adds[] = {{0xFF223344, 0x77222222, 0xFF445566}, {0x80FF0000, 0x80010101, 0xFFFF0101},
              {0, 0, 0}, {0x01FEFDFC, 0x01020304, 0x02FFFFFF}};
  for (const auto& c : adds) EXPECT_EQ(UiUtils::ClrAdd(c.a, c.b), c.sum) << std::hex << c.a;
  Vec2<u32> out;
  // The pair form adds x to x and y to y, here with the table's faceBack and faceText plus the two
  // hover additions.
  UiUtils::ClrAdd(out, Vec2<u32>(0xFF223344, 0xFFBBBBBB), Vec2<u32>(0x77222222, 0x77333333));
  EXPECT_EQ(out.x, 0xFF445566u);
  EXPECT_EQ(out.y, 0xFFEEEEEEu);
  EXPECT_EQ(UiUtils::ClrLerp(0xFF000000, 0xFFFF0000, 0.5f), 0xFF7F0000u);
  // Alpha is blended like the other channels and fractions are dropped: 63.75 becomes 0x3F, 191.25
  // becomes 0xBF, and 16 + 0.25 * 32 is 0x18.
  EXPECT_EQ(UiUtils::ClrLerp(0x00FF0010, 0xFF000030, 0.25f), 0x3FBF0018u);
  EXPECT_EQ(UiUtils::ClrLerp(0x11223344, 0x55667788, 1), 0x55667788u);
}

TEST(WndEvent, NewRecordIsAllZero) {
  const WndEvent e;
  EXPECT_EQ(e.type, 0);
  EXPECT_EQ(e.x, 0);
  EXPECT_EQ(e.y, 0);
  EXPECT_EQ(e.code, 0u);
  EXPECT_EQ(e.key, 0);
  EXPECT_EQ(e.scancode, 0);
  EXPECT_EQ(e.scrollX, 0);
  EXPECT_EQ(e.scrollY, 0);
  EXPECT_FALSE(e.ctrl || e.alt || e.shift || e.super || e.inside);
}

TEST(WndEvent, KindNumbers) {
  const s32 kinds[] = {e_WndEventType::LeftDown,      e_WndEventType::LeftUp,         e_WndEventType::RightDown,
                       e_WndEventType::RightUp,       e_WndEventType::MiddleDown,     e_WndEventType::MiddleUp,
                       e_WndEventType::Move,          e_WndEventType::LeftDragStart,  e_WndEventType::RightDragStart,
                       e_WndEventType::LeftDrag,      e_WndEventType::RightDrag,      e_WndEventType::LeftDrop,
                       e_WndEventType::RightDrop,     e_WndEventType::DoubleClick,    e_WndEventType::Enter,
                       e_WndEventType::Leave,         e_WndEventType::KeyDown,        e_WndEventType::KeyUp,
                       e_WndEventType::KeyRepeat,     e_WndEventType::Char,           e_WndEventType::Scroll};
  // Kinds run from 1 to 21 without gaps, so the type 0 of a new record matches none of them.
  // Inserting a kind in the middle would renumber those after it.
  for (int i = 0; i < 21; ++i) EXPECT_EQ(kinds[i], i + 1);
}

}  // namespace
