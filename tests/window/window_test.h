// WindowTest: the fixture of tests that need the program's main window (WndGx with its UiRoot).
#pragma once

#include <gtest/gtest.h>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/window/gl_test_context.h"

// GlTest with a window made by OpenWindow. TearDown destroys every gated cell, the window
// among them (it closes its system window first), and gives the table its 64 slots again.
template <class Window = WndGx>
class WindowTest : public GlTest {
protected:
  Window* wnd = nullptr;  // owned by the table of gated cells

  // WndGx::CreateEmptyWindow; a fatal failure when no window is made (callers wrap it in
  // ASSERT_NO_FATAL_FAILURE).
  void OpenWindow(const wchar_t* title, Vec2<int> pos, Vec2<int> size) {
    SSlave<GCell> made = WndGx::CreateEmptyWindow(title, pos, size);
    ASSERT_TRUE(made.Get());
    wnd = static_cast<Window*>(made.Get());
  }

  void TearDown() override {
    GCell::s_gcelltable.DestroyAll();
    GCell::s_gcelltable.ResizeAndRehash(64);
    GlTest::TearDown();
  }
};
