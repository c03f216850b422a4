// GlWndGx: the window cell on GLFW 3 with an OpenGL 3.2 core context loaded through GLEW.
//
// s_windows lists (does not own) the windows that have a system window; the input callbacks
// find their window in it by handle, under s_windows_mutex, and turn the input into events
// (the *Input operations, which hold the rules and take the window system's state as
// arguments). It grows 16 slots at a time; a removed window's place takes the last entry.
// Main thread only.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"

struct GLFWwindow;
struct GLFWcursor;
struct _XDisplay;

class GlWndGx : public WndGx {
public:
  static DynamicArray<GlWndGx*> s_windows;
  static Mutex s_windows_mutex;

  GLFWwindow* handle = nullptr;  // null while no system window exists
  double lastClickTime;          // last single left press, on the Seconds() clock
  double lastClickX = -2147483648.0;  // its position: x and flipped y, unfloored
  double lastClickY = -2147483648.0;
  DynamicString<wchar_t> title;  // as given to Create
  s32 mouseState = -1;           // kind of the last button event or drag move
  GLFWcursor* cursorArrow = nullptr;  // only the text cursor is ever made; the others give the
  GLFWcursor* cursorSizingHorizontal = nullptr;  // system's standard arrow
  GLFWcursor* cursorSizingVertical = nullptr;
  GLFWcursor* cursorText = nullptr;
  // A connection of our own that watches the system window's structure: GLFW drops the
  // notice of a window that another program destroys. Null when it cannot be opened.
  _XDisplay* watch = nullptr;
  unsigned long watchedWindow = 0;
  bool lost = false;  // the system window was destroyed by another program

  explicit GlWndGx(const GateKey& key);
  GlWndGx(const GateKey& key, Detached);
  // Closes a system window that is still open (see Destroy).
  ~GlWndGx() override;

  bool Create(const Vec2<int>& pos, const Vec2<int>& size, bool resizable, const wchar_t* title) override;
  // Releases the controls and their drawing resources while the context is current, destroys
  // the cursors, leaves s_windows, removes the callbacks and destroys the system window.
  void Destroy() override;
  void SwapBuffers() override;
  void SetSize(int w, int h) override;
  void SetPosition(int x, int y) override;
  // GLFW's size limits: at least w x h, no maximum.
  void SetMinSize(int w, int h) override;
  // At most 511 characters up to the first zero; characters above 127 become '?'.
  void SetTitle(const wchar_t* title) override;
  void SetCursorArrow() override;
  void SetCursorSizingHorizontal() override;
  void SetCursorSizingVertical() override;
  // The text in white on black with alpha 0x3F, hot spot in its middle.
  void SetCursorText(const DynamicString<wchar_t>& text, const FontGx& font) override;
  void MakeCurrent() override;
  void ReleaseCurrent() override;
  void ProcessSystemEvents() override;
  void WriteClipboard(DynamicString<char>& utf8) override;
  void ReadClipboard(DynamicString<char>& utf8) override;
  bool GetNeedClose() const override;
  void SetNeedClose(bool close) override;
  void GetSize(int& w, int& h) const override;
  void GetPos(int& x, int& y) const override;
  DynamicString<wchar_t> GetTitle() const override { return title; }
  void GetFramebufferSize(int& w, int& h) const override;

  GLFWwindow* GetHandle() const { return handle; }
  // Whether another program destroyed the system window: then the window asks to close, and
  // nothing of it is drawn or asked any more.
  bool IsLost();
  // The title as the window system gets it: at most 511 characters up to the first zero,
  // each above 127 replaced by '?'.
  static DynamicString<char> NarrowTitle(const wchar_t* title);

  // ---- event rules; positions in window-system coordinates (origin top left) ----

  void CursorPosInput(double x, double y, bool leftHeld, bool rightHeld);
  void MouseButtonInput(int button, int action, int mods, double x, double y, double now);
  void ScrollInput(double dx, double dy, double x, double y);
  void KeyInput(int key, int scancode, int action, int mods);
  void CharInput(unsigned code);
  void EnterInput(bool entered);

  // ---- the window list ----

  static void MoveWindow(GlWndGx* window, int step);
  static void RemoveWindow(GlWndGx* window);
  // The listed window with `handle`; null when none. Call with the list locked.
  static GlWndGx* FindWindow(GLFWwindow* handle);
  static void LockWindows() { s_windows_mutex._Lock(); }
  static void UnlockWindows() { s_windows_mutex.Unlock(); }

  // ---- GLFW callbacks: find the window, read the window system's state, queue ----

  static void CursorEnterCallback(GLFWwindow* handle, int entered);
  static void CursorPosCallback(GLFWwindow* handle, double x, double y);
  static void MouseButtonCallback(GLFWwindow* handle, int button, int action, int mods);
  static void ScrollCallback(GLFWwindow* handle, double dx, double dy);
  static void CharCallback(GLFWwindow* handle, unsigned code);
  static void KeyCallback(GLFWwindow* handle, int key, int scancode, int action, int mods);
  static void WindowSizeCallback(GLFWwindow* handle, int w, int h);
  // The window system lost the picture (a covered part uncovered): the window is marked dirty.
  static void WindowRefreshCallback(GLFWwindow* handle);

private:
  // A new event at (x, flipped y), floored.
  WndEvent* NewPointerEvent(s32 type, double x, double y) const;
};
