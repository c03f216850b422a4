// Fixtures of tests that need an OpenGL context and controls.
//
//   UiRootFixture  a UiRoot without a window, for the tests of the controls
//   WindowTest     the program's main window (WndGx with its UiRoot)
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/window/gl_test_context.h"
#include "tests/window/ui_test_support.h"

// GlTest with a root control, made once RegisterClasses has entered the box classes of
// RegisterUiTestClasses and then `Classes` in order (a fixture that needs other entries
// overrides RegisterClasses). TearDown deletes the root while the context still exists.
template <class... Classes>
class UiRootFixture : public GlTest {
protected:
  std::unique_ptr<UiRoot> root;

  virtual void RegisterClasses() {
    RegisterUiTestClasses();
    (Cell::RegisterClass<Classes>(), ...);
  }
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterClasses();
    root = std::make_unique<UiRoot>();
  }
  void TearDown() override {
    root.reset();
    GlTest::TearDown();
  }

  GlDrawGx& Drawer() { return static_cast<GlDrawGx&>(*root->drawer); }
  // The place of `mesh` in the root drawer's list; -1 when it is not there.
  int DrawPosition(const MeshGx* mesh) {
    const auto& list = Drawer().renderList;
    for (s32 i = 0; i < list.count; ++i)
      if (list.items[i]->mesh == mesh) return i;
    return -1;
  }
  bool InDrawList(const MeshGx* mesh) { return DrawPosition(mesh) >= 0; }
  // One frame of `seconds` through the root's timer (no refresh).
  void Tick(float seconds) {
    root->timer.frameTime = seconds;
    UiBox_Process_TimeDelta_Act act;
    act.value = seconds;
    root->timer.ProcessAction(act);
  }
};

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
