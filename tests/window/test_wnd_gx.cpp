// The window cell on a real GLFW window (Xvfb in the test run): event rules, the queue, the
// frame step, the window list, drops and the window layer's start and end.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/SysIO.h"
#include "k_Shared_Class/system/WndGx/OpenGL_platf/GlWndGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/window/ui_test_support.h"
#include "tests/window/window_test.h"
#include "tests/support/scratch.h"
#include "tests/support/test_files.h"

namespace {
using T = e_WndEventType;

class WndGxTest : public WindowTest<GlWndGx> {
protected:
  void SetUp() override {
    GlTest::SetUp();
    RegisterWindowLayerCells();
    setenv("HOME", folder.c_str(), 1);
    std::filesystem::create_directories(folder + "/Library/Preferences/Korvimo/VORNA/ver0.0");
    ASSERT_NO_FATAL_FAILURE(OpenWindow(L"VORNA test", Vec2<int>(100, 100), Vec2<int>(800, 600)));
    wnd->ResetEvents();
  }

  std::vector<s32> QueuedTypes() {
    std::vector<s32> types;
    for (s32 i = 0; i < wnd->EventsCount(); ++i) types.push_back(wnd->EventM(i)->type);
    return types;
  }

  std::string ExchangeFile() const { return folder + "/Library/Preferences/Korvimo/VORNA/ver0.0/drag_drop.vorna"; }
};

// One input step of a pointer sequence: a move (with the buttons held) or a button action.
struct Step {
  enum Kind { MoveTo, Press, Release } kind;
  double x, y;
  double time = 0;  // for button actions
  bool left = false, right = false;  // held during a move
  int button = GLFW_MOUSE_BUTTON_LEFT;
};

void RunSteps(GlWndGx& w, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    if (s.kind == Step::MoveTo)
      w.CursorPosInput(s.x, s.y, s.left, s.right);
    else
      w.MouseButtonInput(s.button, s.kind == Step::Press ? GLFW_PRESS : GLFW_RELEASE, 0, s.x, s.y, s.time);
  }
}

TEST_F(WndGxTest, PointerSequencesGiveTheirEventKinds) {
  using S = Step;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<s32> kinds;
  };
  const double t = 1000.0;
  const std::vector<Case> cases = {
      {"click",
       {{S::Press, 10, 10, t}, {S::Release, 10, 10, t}},
       {T::LeftDown, T::LeftUp}},
      {"drag",
       {{S::Press, 10, 10, t}, {S::MoveTo, 20, 10, 0, true}, {S::MoveTo, 30, 10, 0, true}, {S::Release, 30, 10, t}},
       {T::LeftDown, T::LeftDragStart, T::LeftDrag, T::LeftDrop}},
      {"double click then drag",
       {{S::Press, 10, 10, t},
        {S::Release, 10, 10, t},
        {S::Press, 10, 10, t + 0.2},
        {S::MoveTo, 20, 10, 0, true},
        {S::Release, 20, 10, t + 0.3}},
       {T::LeftDown, T::LeftUp, T::DoubleClick, T::LeftDrag, T::LeftDrop}},
      {"three quick presses",
       {{S::Press, 10, 10, t}, {S::Press, 10, 10, t + 0.1}, {S::Press, 10, 10, t + 0.2}},
       {T::LeftDown, T::DoubleClick, T::LeftDown}},
      {"presses 0.31 s apart", {{S::Press, 10, 10, t}, {S::Press, 10, 10, t + 0.31}}, {T::LeftDown, T::LeftDown}},
      {"presses 0.29 s apart", {{S::Press, 10, 10, t}, {S::Press, 10, 10, t + 0.29}}, {T::LeftDown, T::DoubleClick}},
      {"presses 2 px apart", {{S::Press, 10, 10, t}, {S::Press, 12, 10, t + 0.1}}, {T::LeftDown, T::LeftDown}},
      {"presses 1.9 px apart", {{S::Press, 10, 10, t}, {S::Press, 11.9, 10, t + 0.1}}, {T::LeftDown, T::DoubleClick}},
      {"left drag out of the window",
       {{S::Press, 10, 10, t},
        {S::MoveTo, 20, 10, 0, true},
        {S::MoveTo, 30, 10, 0, true},
        {S::MoveTo, -5, 10, 0, true},
        {S::MoveTo, 900, 10, 0, true},
        {S::Release, 900, 10, t}},
       {T::LeftDown, T::LeftDragStart, T::LeftDrag, T::LeftDrop}},
      {"right drag",
       {{S::Press, 10, 10, t, false, false, GLFW_MOUSE_BUTTON_RIGHT},
        {S::MoveTo, 20, 10, 0, false, true},
        {S::MoveTo, 30, 10, 0, false, true},
        {S::Release, 30, 10, t, false, false, GLFW_MOUSE_BUTTON_RIGHT}},
       {T::RightDown, T::RightDragStart, T::RightDrag, T::RightDrop}},
      {"middle and other buttons",
       {{S::Press, 10, 10, t, false, false, GLFW_MOUSE_BUTTON_MIDDLE},
        {S::Release, 10, 10, t, false, false, GLFW_MOUSE_BUTTON_MIDDLE},
        {S::Press, 200, 10, t + 5, false, false, GLFW_MOUSE_BUTTON_4},
        {S::Release, 200, 10, t + 5, false, false, GLFW_MOUSE_BUTTON_4}},
       {T::MiddleDown, T::MiddleUp, T::LeftDown, T::LeftUp}},
      {"moves without buttons", {{S::MoveTo, 20, 10, 0}, {S::MoveTo, -20, 10, 0}}, {T::Move, T::Move}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wnd->mouseState = -1;
    wnd->lastClickTime = -100;
    RunSteps(*wnd, c.steps);
    EXPECT_EQ(QueuedTypes(), c.kinds);
    wnd->ResetEvents();
  }
}

TEST_F(WndGxTest, DropsKnowWhetherTheyLandedInside) {
  struct Case {
    double x, y;
    bool inside;
  };
  const Case cases[] = {{0, 0, true}, {800, 600, true}, {400, 300, true}, {801, 300, false}, {400, -1, false}};
  for (const Case& c : cases) {
    wnd->mouseState = T::LeftDrag;
    wnd->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0, c.x, c.y, 0);
    ASSERT_EQ(wnd->EventsCount(), 1);
    EXPECT_EQ(wnd->EventM(0)->type, T::LeftDrop);
    EXPECT_EQ(wnd->EventM(0)->inside, c.inside) << c.x << "," << c.y;
    wnd->ResetEvents();
  }
  // Other kinds never carry the flag.
  wnd->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0, 10, 10, 0);
  EXPECT_EQ(wnd->EventM(0)->type, T::LeftUp);
  EXPECT_FALSE(wnd->EventM(0)->inside);
}

TEST_F(WndGxTest, PositionsAreFlippedAndFlooredAndModifiersDecoded) {
  wnd->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, GLFW_MOD_SHIFT | GLFW_MOD_ALT, 10.7, 0.0, 0);
  wnd->KeyInput(GLFW_KEY_A, 38, GLFW_REPEAT, GLFW_MOD_CONTROL | GLFW_MOD_SUPER);
  wnd->ScrollInput(0.5, -2.0, 3.2, 599.5);
  ASSERT_EQ(wnd->EventsCount(), 3);
  const WndEvent& press = *wnd->EventM(0);
  EXPECT_EQ(press.x, 10.0f);
  EXPECT_EQ(press.y, 599.0f);
  EXPECT_TRUE(press.shift && press.alt);
  EXPECT_FALSE(press.ctrl || press.super);
  const WndEvent& key = *wnd->EventM(1);
  EXPECT_EQ(key.type, T::KeyRepeat);
  EXPECT_EQ(key.key, GLFW_KEY_A);
  EXPECT_EQ(key.scancode, 38);
  EXPECT_TRUE(key.ctrl && key.super);
  EXPECT_FALSE(key.shift || key.alt);
  EXPECT_EQ(key.x, 0.0f);
  EXPECT_EQ(key.y, 0.0f);
  const WndEvent& scroll = *wnd->EventM(2);
  EXPECT_EQ(scroll.type, T::Scroll);
  EXPECT_EQ(scroll.scrollX, 0.5f);
  EXPECT_EQ(scroll.scrollY, -2.0f);
  EXPECT_EQ(scroll.x, 3.0f);
  EXPECT_EQ(scroll.y, -1.0f);  // 600 - 599.5 - 1, floored
}

TEST_F(WndGxTest, CallbacksFindTheirWindowByHandle) {
  GlWndGx::CursorPosCallback(wnd->handle, 5.0, 0.0);
  GlWndGx::KeyCallback(wnd->handle, GLFW_KEY_B, 1, GLFW_PRESS, 0);
  GlWndGx::KeyCallback(wnd->handle, GLFW_KEY_B, 1, GLFW_RELEASE, 0);
  GlWndGx::CharCallback(wnd->handle, 0x00F6);
  GlWndGx::CursorEnterCallback(wnd->handle, GLFW_TRUE);
  GlWndGx::CursorEnterCallback(wnd->handle, GLFW_FALSE);
  EXPECT_EQ(QueuedTypes(), (std::vector<s32>{T::Move, T::KeyDown, T::KeyUp, T::Char, T::Enter, T::Leave}));
  EXPECT_EQ(wnd->EventM(0)->y, 599.0f);
  EXPECT_EQ(wnd->EventM(3)->code, 0x00F6u);

  // A window that is not listed (the fixture's own) and a null handle are ignored.
  wnd->ResetEvents();
  GlWndGx::CursorPosCallback(window, 5.0, 5.0);
  GlWndGx::MouseButtonCallback(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
  GlWndGx::KeyCallback(nullptr, GLFW_KEY_B, 1, GLFW_PRESS, 0);
  EXPECT_EQ(wnd->EventsCount(), 0);
}

// A burst before the next frame: the queue stays bounded by giving up its oldest pointer and
// drag moves; presses, releases, keys, characters and scrolls all reach the controls.
TEST_F(WndGxTest, BurstsKeepEveryButtonKeyAndCharacter) {
  // Press, nine drag moves, release: the press and the drop survive, the newest moves stay.
  wnd->mouseState = -1;
  wnd->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0, 10, 10, 1000);
  for (int i = 1; i <= 9; ++i) wnd->CursorPosInput(10 + i, 10, true, false);
  wnd->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0, 19, 10, 1000.1);
  std::vector<s32> kinds = QueuedTypes();
  ASSERT_LE(kinds.size(), static_cast<size_t>(WndGx::kMaxQueuedEvents));
  EXPECT_EQ(kinds.front(), T::LeftDown);
  EXPECT_EQ(kinds[1], T::LeftDragStart);
  EXPECT_EQ(kinds.back(), T::LeftDrop);
  EXPECT_EQ(wnd->EventM(wnd->EventsCount() - 2)->x, 19.0f);  // the last move is kept
  wnd->ResetEvents();

  // Typing "abc" within one frame: three key downs, characters and key ups, in order.
  for (char c : std::string("abc")) {
    wnd->KeyInput(GLFW_KEY_A + (c - 'a'), 38 + (c - 'a'), GLFW_PRESS, 0);
    wnd->CharInput(static_cast<unsigned>(c));
    wnd->KeyInput(GLFW_KEY_A + (c - 'a'), 38 + (c - 'a'), GLFW_RELEASE, 0);
  }
  kinds = QueuedTypes();
  ASSERT_EQ(kinds.size(), 9u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kinds[3 * i], T::KeyDown);
    EXPECT_EQ(kinds[3 * i + 1], T::Char);
    EXPECT_EQ(wnd->EventM(3 * i + 1)->code, static_cast<unsigned>('a' + i));
    EXPECT_EQ(kinds[3 * i + 2], T::KeyUp);
  }
  wnd->ResetEvents();

  // Moves between scrolls and clicks: the moves give way, the rest stays in order.
  wnd->mouseState = -1;
  for (int i = 0; i < 12; ++i) {
    wnd->CursorPosInput(100 + i, 100, false, false);
    if (i % 4 == 0) wnd->ScrollInput(0, -1, 100 + i, 100);
  }
  wnd->MouseButtonInput(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0, 111, 100, 2000);
  kinds = QueuedTypes();
  EXPECT_EQ(kinds.size(), static_cast<size_t>(WndGx::kMaxQueuedEvents));
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), T::Scroll), 3);
  EXPECT_EQ(kinds.back(), T::RightDown);
  EXPECT_EQ(wnd->EventM(wnd->EventsCount() - 2)->x, 111.0f);
  wnd->ResetEvents();

  // Moves alone: only the newest eight are held.
  for (int i = 1; i <= 20; ++i) wnd->CursorPosInput(i, 10, false, false);
  ASSERT_EQ(wnd->EventsCount(), WndGx::kMaxQueuedEvents);
  EXPECT_EQ(wnd->EventM(0)->x, 13.0f);
  EXPECT_EQ(wnd->EventM(7)->x, 20.0f);
}

TEST_F(WndGxTest, FrameHandsOutEventsAndLaysOutOnlyWhenDirty) {
  UiRoot* root = wnd->UiRootM();
  ASSERT_NE(root, nullptr);
  wnd->CharInput('a');
  root->timer.lastTime -= 0.25;
  wnd->Frame();
  EXPECT_EQ(wnd->EventsCount(), 0);
  EXPECT_GE(root->timer.frameTime, 0.25f);
  EXPECT_LT(root->timer.frameTime, 5.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_FALSE(wnd->IsDirty());
  EXPECT_EQ(root->Box().maxX, 800.0f);
  EXPECT_EQ(root->Box().maxY, 600.0f);
  EXPECT_EQ(root->viewport->x1, 800);
  EXPECT_EQ(root->viewport->y1, 600);

  // A clean window is not laid out again...
  root->Box().maxX = 17;
  wnd->Frame();
  EXPECT_EQ(root->Box().maxX, 17.0f);
  // ...until something marks it.
  root->DirtyBox();
  root->Dirty();
  EXPECT_TRUE(wnd->IsDirty());
  wnd->Frame();
  EXPECT_EQ(root->Box().maxX, 800.0f);
  EXPECT_FALSE(wnd->IsDirty());
}

// An idle window draws nothing: the pointer resting on a hover-repeat arrow at the end of its
// range moves nothing, and an arrow that the content no longer needs (collapsed) leaves the
// root's timer instead of pressing on every frame.
TEST_F(WndGxTest, IdleWindowStopsRedrawing) {
  UiRoot* root = wnd->UiRootM();
  Cell::RegisterClass<CountingBox>();
  // Refreshed in every frame that lays out and draws anything below it.
  CountingBox* frame = AddChild(*root, new CountingBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible)));
  UiBox* content = new UiBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
  UiBox* tall = new UiBox(ec_LayHV(-1), e_UiBoxSize::Fixed(1000));
  content->ConnectAdd(tall);
  UiScrollView* view = UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), frame, content);
  ASSERT_TRUE(view && content->ParentHCell() == view);
  UiBox* inner = UiBox::AsBox(view->parent.Get());
  UiButton* down = static_cast<UiButton*>(inner->children.items[2]);
  // Frames at about 60 a second for `seconds`; the number of them that had to draw.
  auto run = [&](double seconds) {
    const int before = frame->refreshes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      wnd->Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return frame->refreshes - before;
  };
  run(0.1);
  ASSERT_EQ(down->CalculateVisibility().value, ec_UiBoxVisibility::kVisible);
  const FltBox2 arrow = down->Box();
  // The pointer rests on "[ down ]" (window-system y counts from the top).
  wnd->CursorPosInput((arrow.minX + arrow.maxX) / 2, 600 - 1 - (arrow.minY + arrow.maxY) / 2, false, false);
  EXPECT_GT(run(0.8), 10);  // scrolling down to the end, and the bar's fade
  const float end = view->ViewOffsetY();
  EXPECT_GT(end, 0.0f);
  EXPECT_EQ(run(0.5), 0) << "resting at the end of the range";
  EXPECT_EQ(view->ViewOffsetY(), end);

  // The content now fits: both arrows collapse, the pointer still on the lower one.
  tall->Layout().IniFixed(10);
  tall->DirtyBox();
  run(0.7);
  EXPECT_EQ(down->CalculateVisibility().value, ec_UiBoxVisibility::kCollapsed);
  SSlave<Cell> arrowRef(static_cast<Cell*>(down));
  EXPECT_FALSE(root->timer.Find(arrowRef));
  EXPECT_EQ(run(0.5), 0) << "a collapsed arrow under the pointer";
  EXPECT_EQ(view->ViewOffsetY(), 0.0f);
}

// Without backing store a covered part of the window loses its picture: uncovering it marks
// the window, so the next frame draws it again.
TEST_F(WndGxTest, UncoveredWindowIsDrawnAgain) {
  wnd->Frame();
  ASSERT_FALSE(wnd->IsDirty());
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  GLFWwindow* cover = glfwCreateWindow(300, 200, "cover", nullptr, nullptr);
  glfwDefaultWindowHints();
  ASSERT_NE(cover, nullptr);
  glfwSetWindowPos(cover, 150, 150);
  auto poll = [&](bool untilDirty) {
    for (int i = 0; i < 100 && !(untilDirty && wnd->IsDirty()); ++i) {
      glfwPollEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  poll(false);
  wnd->Frame();
  ASSERT_FALSE(wnd->IsDirty());
  glfwDestroyWindow(cover);  // uncovers part of the window
  poll(true);
  EXPECT_TRUE(wnd->IsDirty());
  wnd->Frame();
  EXPECT_FALSE(wnd->IsDirty());
}

TEST_F(WndGxTest, WindowIsRegisteredAndTakesOnlyARoot) {
  EXPECT_EQ(WndGx::WndM(), wnd);
  EXPECT_TRUE(GCell::s_gcelltable.Holds(wnd));
  EXPECT_EQ(wnd->GetTitle(), DynamicString<wchar_t>(L"VORNA test"));
  int w = 0, h = 0;
  wnd->GetSize(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);

  UiBox* box = new UiBox();
  wnd->ConnectAdd(box);
  EXPECT_EQ(wnd->children.count, 1);  // refused: the caller keeps it
  delete box;
  EXPECT_NE(wnd->UiRootM(), nullptr);

  // The registry's factory makes a detached window that leaves the table alone.
  Cell* made = Cell::CreateFromKey(WndGx::kShortKey);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(GCell::s_gcelltable.Holds(static_cast<GCell*>(made)));
  EXPECT_EQ(WndGx::WndM(), wnd);
  delete made;
}

TEST_F(WndGxTest, StoredFormReopensTheWindow) {
  MemBlock block;
  MemBlockWriter writer(block);
  ASSERT_TRUE(wnd->Export(writer, false));

  Cell* made = Cell::CreateFromKey(WndGx::kShortKey);
  ASSERT_NE(made, nullptr);
  GlWndGx* copy = static_cast<GlWndGx*>(made);
  MemBlockReader reader(block);
  ASSERT_TRUE(copy->Import(reader, 5.5, nullptr));
  EXPECT_NE(copy->handle, nullptr);
  EXPECT_EQ(copy->GetTitle(), DynamicString<wchar_t>(L"VORNA test"));
  int w = 0, h = 0;
  copy->GetSize(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  delete copy;  // closes its system window

  // A short record opens nothing.
  MemBlock cut;
  MemBlockWriter(cut).AddRaw("\x01\x02\x03", 3);
  GlWndGx* other = static_cast<GlWndGx*>(Cell::CreateFromKey(WndGx::kShortKey));
  MemBlockReader shortReader(cut);
  EXPECT_FALSE(other->Import(shortReader, 5.5, nullptr));
  EXPECT_EQ(other->handle, nullptr);
  delete other;
}

TEST_F(WndGxTest, DestroyReleasesEverythingOnce) {
  wnd->SetCursorText(DynamicString<wchar_t>(L"Drag"), *wnd->UiRootM()->textFont);
  EXPECT_NE(wnd->cursorText, nullptr);
  wnd->SetCursorText(DynamicString<wchar_t>(L""), *wnd->UiRootM()->textFont);
  EXPECT_EQ(wnd->cursorText, nullptr);
  wnd->SetCursorText(DynamicString<wchar_t>(L"Drag"), *wnd->UiRootM()->textFont);

  wnd->Destroy();
  EXPECT_EQ(wnd->handle, nullptr);
  EXPECT_EQ(wnd->cursorText, nullptr);
  EXPECT_EQ(wnd->UiRootM(), nullptr);  // the controls went while the context was current
  GlWndGx::LockWindows();
  EXPECT_EQ(GlWndGx::FindWindow(nullptr), nullptr);
  for (s32 i = 0; i < GlWndGx::s_windows.count; ++i) EXPECT_NE(GlWndGx::s_windows.data[i], wnd);
  GlWndGx::UnlockWindows();
  int w = 1, h = 1, x = 1, y = 1;
  wnd->GetSize(w, h);
  wnd->GetPos(x, y);
  EXPECT_EQ(w + h + x + y, 0);
  EXPECT_FALSE(wnd->GetNeedClose());
  wnd->Destroy();  // nothing more
  wnd->Frame();    // a window without its system window or root does nothing
  EXPECT_EQ(wnd->handle, nullptr);
}

TEST_F(WndGxTest, CloseFlagAndBox) {
  EXPECT_FALSE(wnd->GetNeedClose());
  wnd->SetNeedClose(true);
  EXPECT_TRUE(wnd->GetNeedClose());
  wnd->SetNeedClose(false);
  EXPECT_FALSE(wnd->GetNeedClose());

  BBox2D<int, false> box;
  wnd->GetBox(box);
  EXPECT_TRUE(box.valid);
  EXPECT_EQ(box.maxX - box.minX, 800);
  EXPECT_EQ(box.maxY - box.minY, 600);
}

TEST_F(WndGxTest, TitlesAreCutAndNarrowed) {
  const std::wstring long600(600, L'x');
  EXPECT_EQ(GlWndGx::NarrowTitle(long600.c_str()).Length(), 511);
  EXPECT_STREQ(GlWndGx::NarrowTitle(L"Gr\u00f6\u00dfe").data, "Gr??e");
  EXPECT_STREQ(GlWndGx::NarrowTitle(L"").data, "");
  const wchar_t withZero[] = {L'a', L'b', 0, L'c', 0};
  EXPECT_STREQ(GlWndGx::NarrowTitle(withZero).data, "ab");
  wnd->SetTitle(long600.c_str());
  EXPECT_EQ(wnd->GetTitle(), DynamicString<wchar_t>(L"VORNA test"));  // the stored title stays
}

TEST_F(WndGxTest, DropPositionAndRelaunchArguments) {
  WndEvent drop;
  drop.type = T::LeftDrop;
  drop.x = 10;
  drop.y = 600 - 1 - 20;  // 20 from the top
  int sx = 0, sy = 0;
  WndGx::DropScreenPosition(drop, 100, 100, 600, sx, sy);
  EXPECT_EQ(sx, 110);
  EXPECT_EQ(sy, 120);
  EXPECT_EQ(WndGx::DropArguments(sx, sy), DynamicString<wchar_t>(L"-drop -window_pos 110 120"));
  EXPECT_EQ(WndGx::DropArguments(-3, 0), DynamicString<wchar_t>(L"-drop -window_pos -3 0"));
}

TEST_F(WndGxTest, DropsInsideEmptyTheExchangeFile) {
  new GCell(DragDropGateKey());  // the application's drag-and-drop cell, owned by the table
  auto fill = [&](const char* bytes) { ASSERT_TRUE(test_support::WriteFile(ExchangeFile(), bytes)); };
  auto size = [&] { return std::filesystem::file_size(ExchangeFile()); };

  WndEvent drop;
  drop.type = T::LeftDrop;
  drop.inside = true;
  drop.x = 10;
  drop.y = 10;
  fill("payload");
  wnd->ProcessWndEvent(drop);
  EXPECT_EQ(size(), 0u);

  // Outside the client area, with no new-window message in the file, nothing changes.
  fill("payload");
  drop.inside = false;
  drop.x = 900;
  wnd->ProcessWndEvent(drop);
  EXPECT_EQ(size(), 7u);

  // Other kinds leave the file alone.
  drop.type = T::LeftUp;
  drop.x = 10;
  wnd->ProcessWndEvent(drop);
  EXPECT_EQ(size(), 7u);

  // A queued drop is handled by the next frame.
  wnd->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0, 10, 10, 0);
  wnd->CursorPosInput(20, 10, true, false);
  wnd->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0, 20, 10, 0);
  EXPECT_EQ(size(), 7u);
  wnd->Frame();
  EXPECT_EQ(size(), 0u);
}

TEST_F(WndGxTest, SizeCallbackGivesTheRootTheClientArea) {
  UiRoot* root = wnd->UiRootM();
  root->Box().maxX = 3;
  root->Box().maxY = 4;
  GlWndGx::WindowSizeCallback(window, 1, 1);  // not a listed window
  EXPECT_EQ(root->Box().maxX, 3.0f);
  GlWndGx::WindowSizeCallback(wnd->handle, 800, 600);
  EXPECT_EQ(root->Box().maxX, 800.0f);
  EXPECT_EQ(root->Box().maxY, 600.0f);
  EXPECT_TRUE(root->TagAt(UiBox::kTagBox)->IsDirty());
}

TEST_F(WndGxTest, ErrorHandlerAndKeyStateHook) {
  GlfwErrorHandler(65544, "boom");
  GlfwErrorHandler(1, nullptr);
  EXPECT_EQ(ReadLog(), "Glfw error (65544) : boom\n\nGlfw error (1) : \n\n");

  ASSERT_TRUE(GxInit());  // GLFW is already running: a second start succeeds
  ASSERT_NE(SysIO::s_key_state, nullptr);
  EXPECT_FALSE(SysIO::IsKeyPressed(Key_Shift));
  EXPECT_FALSE(SysIO::IsKeyPressed(Key_Control));
  EXPECT_FALSE(SysIO::IsKeyPressed(Key_Option));
}

// GxDone ends GLFW, which unloads the driver: run it in a fresh process of its own.
TEST(WndGxDeathTest, GxDoneEndsTheWindowLayer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string tmpl = test_support::TempTemplate("vorna_gxdone_");
        const char* dir = mkdtemp(tmpl.data());
        if (!dir) _exit(2);
        const std::string log = std::string(dir) + "/vorna.log";
        g_log_path = Path<wchar_t>(std::wstring(log.begin(), log.end()).c_str());
        RegisterWindowLayerCells();
        bool ok = GxInit() && SysIO::s_key_state != nullptr;
        GlWndGx* w = new GlWndGx(HddGateKey(Path<wchar_t>()), GCell::Detached{});
        ok = ok && w->Create(Vec2<int>(0, 0), Vec2<int>(64, 64), false, L"t");
        delete w;
        GxDone();
        ok = ok && SysIO::s_key_state == nullptr;
        glfwPollEvents();  // no longer initialised: reported through the handler
        std::FILE* f = std::fopen(log.c_str(), "rb");
        char text[512] = {};
        if (f) {
          std::fread(text, 1, sizeof(text) - 1, f);
          std::fclose(f);
        }
        ok = ok && std::string(text).find("Glfw error (65537) : ") == 0;
        std::filesystem::remove_all(dir);
        _exit(ok ? 0 : 1);  // past the leak check, which the driver's unload would upset
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
