/*
 * Runs a GLFW window with an OpenGL core context for each cell and turns GLFW's callbacks into
 * WndEvent objects. Create makes the window, lists it in s_windows, loads the OpenGL entry points
 * and then installs the callbacks; a callback finds its cell in that list under the lock and
 * passes the input on to it. A second X connection watches for the window being destroyed by
 * another program; lost then stops the swaps and makes GetNeedClose true. Destroy takes everything
 * down again, starting with what needs the context.
 */
#include "k_Shared_Class/system/WndGx/OpenGL_platf/GlWndGx.h"

// clang-format off
#include <GL/glew.h>
#include <GLFW/glfw3.h>
// clang-format on

#include <cmath>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/PlatfLinux/WSysIO.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"

// Last: Xlib's macros must not meet the headers above. The two native accessors of GLFW's
// X11 window (their header would pull in extension headers that are not needed here).
#include <X11/Xlib.h>
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}

// Holds the windows from MoveWindow in Create until RemoveWindow in Destroy. The callbacks, the
// modifier query and the X error filter all search it.
DynamicArray<GlWndGx*> GlWndGx::s_windows;
Mutex GlWndGx::s_windows_mutex;

namespace {
constexpr double kDoubleClickTime = 0.3;
// A squared distance, compared without a root: the second press must land less than 2 units from
// the first.
constexpr double kDoubleClickDistance2 = 4.0;
// Leaves room for the closing zero in NarrowTitle's buffer of 512 characters.
constexpr s32 kTitleMax = 511;
// Laid out as 0xAARRGGBB: black at about a quarter opacity, behind opaque white text.
constexpr u32 kCursorBackground = 0x3F000000;
constexpr u32 kCursorText = 0xFFFFFFFF;

// The bits are GLFW's modifier flags: 1 shift, 2 control, 4 alt, 8 super.
void SetModifiers(WndEvent& e, int mods) {
  e.shift = (mods & 1) != 0;
  e.ctrl = (mods & 2) != 0;
  e.alt = (mods & 4) != 0;
  e.super = (mods & 8) != 0;
}

// Modifier state of the first listed window; false without one.
bool GlfwKeyState(e_Key key) {
  GlWndGx::LockWindows();
  GLFWwindow* handle = GlWndGx::s_windows.count > 0 ? GlWndGx::s_windows.data[0]->handle : nullptr;
  bool down = false;
  if (handle) {
    // Shift is the fallback: a key other than Key_Control and Key_Option is answered with the
    // state of the shift keys.
    int left = GLFW_KEY_LEFT_SHIFT, right = GLFW_KEY_RIGHT_SHIFT;
    if (key == Key_Control) {
      left = GLFW_KEY_LEFT_CONTROL;
      right = GLFW_KEY_RIGHT_CONTROL;
    } else if (key == Key_Option) {
      left = GLFW_KEY_LEFT_ALT;
      right = GLFW_KEY_RIGHT_ALT;
    }
    down = glfwGetKey(handle, left) == GLFW_PRESS || glfwGetKey(handle, right) == GLFW_PRESS;
  }
  GlWndGx::UnlockWindows();
  return down;
}
}  // namespace

namespace {
// X errors about a system window that another program destroyed are expected while it is
// closed down; every other error goes to the handler that was there before.
XErrorHandler g_previousXErrors = nullptr;
// Shared by all windows. Once it is set, XErrorFilter swallows every X error, because requests
// already sent for the lost window can go on failing.
bool g_windowLost = false;

// Xlib's default handler ends the process, so returning 0 without forwarding is what lets the
// program live on and close the lost window in its own way.
int XErrorFilter(Display* display, XErrorEvent* error) {
  if (g_windowLost) return 0;
  // A request about one of our system windows failed: another program destroyed it, and the
  // notice is still on its way to the watching connection.
  for (s32 i = 0; i < GlWndGx::s_windows.count; ++i) {
    GlWndGx* window = GlWndGx::s_windows.data[i];
    // The test for 0 keeps an unwatched window from matching an error that carries no resource.
    if (window->watchedWindow != 0 && window->watchedWindow == error->resourceid) {
      window->lost = true;
      g_windowLost = true;
      return 0;
    }
  }
  return g_previousXErrors ? g_previousXErrors(display, error) : 0;
}
}  // namespace

namespace {
// The vertex array and frame buffer object calls, which GLEW fetches with their extensions.
bool HasObjectEntryPoints() {
  // GLEW leaves an entry point null until it has loaded it, so a single null here makes Create run
  // glewInit again in experimental mode.
  return glGenVertexArrays && glBindVertexArray && glDeleteVertexArrays && glGenFramebuffers && glBindFramebuffer &&
         glDeleteFramebuffers && glCheckFramebufferStatus && glFramebufferTexture2D && glFramebufferRenderbuffer &&
         glGenRenderbuffers && glBindRenderbuffer && glDeleteRenderbuffers && glRenderbufferStorage;
}
}  // namespace

void GlfwErrorHandler(int code, const char* description) {
  LogPrintf<true>(LogPath(), L"Glfw error (%d) : %s\n", code, description ? description : "");
}

bool GxInit() {
  // Set before glfwInit, which GLFW allows, so that a failing start is logged too.
  glfwSetErrorCallback(&GlfwErrorHandler);
  if (glfwInit() != GLFW_TRUE) return false;
  SysIO::s_key_state = &GlfwKeyState;
  return true;
}

void GxDone() {
  // Cleared only while it is still this file's function, so a handler installed by someone else
  // survives.
  if (SysIO::s_key_state == &GlfwKeyState) SysIO::s_key_state = nullptr;
  glfwTerminate();
}

// The window cells of the registry, of MakeNew and of CreateEmptyWindow are GLFW windows.
Cell* WndGx::Create() { return new GlWndGx(HddGateKey(Path<wchar_t>()), Detached{}); }

GlWndGx* WndGx::MakeNew(const GateKey& key) { return new GlWndGx(key); }

SSlave<GCell> WndGx::CreateEmptyWindow(const wchar_t* title, const Vec2<int>& pos, const Vec2<int>& size) {
  GlWndGx* window = MakeNew(HddGateKey(Path<wchar_t>(kWindowKeyName)));  // owned by the table
  // On failure the caller gets an empty reference and no root is made.
  if (!window->Create(pos, size, true, title)) return SSlave<GCell>();
  window->MakeCurrent();
  window->Adopt(new UiRoot());  // a refused root is deleted
  return SSlave<GCell>(window);
}

// Starting one second back, well past kDoubleClickTime, keeps a first press right after
// construction from counting as the second of a pair.
GlWndGx::GlWndGx(const GateKey& key) : WndGx(key), lastClickTime(Seconds() - 1.0) {}

GlWndGx::GlWndGx(const GateKey& key, Detached) : WndGx(key, Detached{}), lastClickTime(Seconds() - 1.0) {}

GlWndGx::~GlWndGx() { Destroy(); }

bool GlWndGx::Create(const Vec2<int>& pos, const Vec2<int>& size, bool resizable, const wchar_t* text) {
  if (handle) return false;  // one system window per cell
  // GLFW keeps hints from one window to the next, so they are all set anew here.
  glfwWindowHint(GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 32);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_STEREO, GLFW_FALSE);
  glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
  glfwWindowHint(GLFW_AUX_BUFFERS, 0);

  handle = glfwCreateWindow(size.x, size.y, "", nullptr, nullptr);
  if (!handle) {
    sys.ObjDefer()->MessageError(L"", kNoWindowMessage);
    return false;
  }
  SetTitle(text);
  // glfwSwapInterval and glewInit both act on the current context, so this has to come before
  // them.
  glfwMakeContextCurrent(handle);
  glfwSwapInterval(1);
  // Listed before the callbacks are installed, since they find their cell only through the list.
  MoveWindow(this, 16);

  // The entry points of the context's version and of the extensions it lists, a fraction of
  // all GLEW knows; all of them only when a core profile leaves unlisted the vertex array and
  // frame buffer objects that the drawing uses.
  glewExperimental = GL_FALSE;
  GLenum glew = glewInit();
  if (glew == GLEW_OK && !HasObjectEntryPoints()) {
    glewExperimental = GL_TRUE;
    glew = glewInit();
  }
  if (glew != GLEW_OK) {
    sys.ObjDefer()->MessageError(L"", L"Cannot initialize OpenGL! OpenGL 3.2 is required!");
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }  // GLEW's probing of a core context may leave an error behind

  glfwSetCursorEnterCallback(handle, &CursorEnterCallback);
  glfwSetCursorPosCallback(handle, &CursorPosCallback);
  glfwSetMouseButtonCallback(handle, &MouseButtonCallback);
  glfwSetScrollCallback(handle, &ScrollCallback);
  glfwSetCharCallback(handle, &CharCallback);
  glfwSetKeyCallback(handle, &KeyCallback);
  glfwSetWindowSizeCallback(handle, &WindowSizeCallback);
  glfwSetWindowRefreshCallback(handle, &WindowRefreshCallback);

  glfwSetWindowPos(handle, pos.x, pos.y);
  title = text ? text : L"";
  // Null when GLFW is not running on X11; the window is then not watched.
  if (Display* shown = glfwGetX11Display()) {
    // A connection of its own keeps these notices out of GLFW's event queue, so IsLost can read
    // them without taking events from GLFW.
    watch = XOpenDisplay(DisplayString(shown));
    watchedWindow = glfwGetX11Window(handle);
    // With a second window the handler already in place is the filter itself. Storing that as the
    // previous one would make the filter forward errors to itself without end.
    if (XErrorHandler previous = XSetErrorHandler(&XErrorFilter); previous != &XErrorFilter) g_previousXErrors = previous;
    if (watch) {
      // A round trip: the server takes the request while the window surely exists, and an
      // error about it reaches the filter while the window is still registered.
      XSelectInput(watch, watchedWindow, StructureNotifyMask);
      XSync(watch, False);
    }
  }
  return true;
}

void GlWndGx::Destroy() {
  // Makes a repeated call harmless, such as the destructor's after an explicit Destroy.
  if (!handle) return;
  // The controls hold drawing resources of this context: release them while it is current.
  glfwMakeContextCurrent(handle);
  children.Reset();
  Dirty();
  GLFWcursor** cursors[4] = {&cursorArrow, &cursorSizingHorizontal, &cursorSizingVertical, &cursorText};
  for (GLFWcursor** cursor : cursors) {
    if (*cursor) glfwDestroyCursor(*cursor);
    *cursor = nullptr;
  }
  // The watching connection goes first, so that nothing it still has to report arrives
  // after the window has left the list the error filter reads.
  if (watch) XCloseDisplay(watch);
  watch = nullptr;
  // From here on FindWindow no longer returns this cell, so a late callback finds nothing to call.
  RemoveWindow(this);
  glfwSetCursorEnterCallback(handle, nullptr);
  glfwSetCursorPosCallback(handle, nullptr);
  glfwSetMouseButtonCallback(handle, nullptr);
  glfwSetScrollCallback(handle, nullptr);
  glfwSetCharCallback(handle, nullptr);
  glfwSetKeyCallback(handle, nullptr);
  glfwSetWindowSizeCallback(handle, nullptr);
  glfwSetWindowRefreshCallback(handle, nullptr);
  glfwDestroyWindow(handle);
  handle = nullptr;
}

bool GlWndGx::IsLost() {
  // XPending keeps the loop from blocking: XNextEvent is called only when an event is waiting.
  // Reading stops as soon as the loss is known.
  while (!lost && watch && XPending(watch) > 0) {
    XEvent event;
    XNextEvent(watch, &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == watchedWindow) lost = true;
  }
  // Warns the error filter as well, so that requests still failing because of this window are
  // ignored.
  if (lost) g_windowLost = true;
  return lost;
}

void GlWndGx::SwapBuffers() {
  // A lost window has no surface left to present to, so the swap is skipped.
  if (handle && !lost) glfwSwapBuffers(handle);
}

void GlWndGx::SetSize(int w, int h) {
  if (handle) glfwSetWindowSize(handle, w, h);
  // Called directly as well, without waiting for GLFW to report the change through
  // WindowSizeCallback.
  SizeChanged();
}

void GlWndGx::SetMinSize(int w, int h) {
  // A side of 0 or less means no minimum in that direction; the maximum is left open either way.
  if (handle) glfwSetWindowSizeLimits(handle, w > 0 ? w : GLFW_DONT_CARE, h > 0 ? h : GLFW_DONT_CARE, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

void GlWndGx::SetPosition(int x, int y) {
  if (handle) glfwSetWindowPos(handle, x, y);
}

DynamicString<char> GlWndGx::NarrowTitle(const wchar_t* text) {
  char narrow[kTitleMax + 1];
  s32 n = 0;
  // Anything outside ASCII becomes one question mark, so "Käse" turns into "K?se". Text beyond
  // kTitleMax characters is cut, and null gives an empty title.
  for (; text && n < kTitleMax && text[n] != 0; ++n)
    narrow[n] = text[n] < 0 || text[n] > 127 ? '?' : static_cast<char>(text[n]);
  narrow[n] = 0;
  return DynamicString<char>(narrow);
}

void GlWndGx::SetTitle(const wchar_t* text) {
  if (!handle) return;
  const DynamicString<char> narrow = NarrowTitle(text);
  glfwSetWindowTitle(handle, narrow.count > 0 ? narrow.data : "");
}

void GlWndGx::SetCursorArrow() {
  // GLFW shows its default arrow when the cursor passed is null.
  if (handle) glfwSetCursor(handle, cursorArrow);
}

void GlWndGx::SetCursorSizingHorizontal() {
  if (handle) glfwSetCursor(handle, cursorSizingHorizontal);
}

void GlWndGx::SetCursorSizingVertical() {
  if (handle) glfwSetCursor(handle, cursorSizingVertical);
}

void GlWndGx::SetCursorText(const DynamicString<wchar_t>& text, const FontGx& font) {
  // The old text cursor goes first, so when the new text has no extent the window is left with the
  // default cursor.
  if (cursorText) {
    if (handle) glfwSetCursor(handle, nullptr);
    glfwDestroyCursor(cursorText);
    cursorText = nullptr;
  }
  const wchar_t* chars = text.TextOrEmpty();
  int w = 0, h = 0;
  font.GetTextExtent(chars, &w, &h, -1);
  if (w <= 0 || h <= 0 || !handle) return;
  // The background is filled in first, and the text is then drawn over it in the same words.
  std::vector<u32> words(static_cast<size_t>(w) * static_cast<size_t>(h), kCursorBackground);
  font.Draw(words.data(), w, h, 0, 0, w, h, kCursorText, chars, LRC_Left, DUC_Top);
  // GLFW takes bytes red, green, blue, alpha.
  std::vector<unsigned char> rgba(words.size() * 4);
  // A background word 0x3F000000 becomes the bytes 0, 0, 0, 0x3F; a text word 0xFFFFFFFF becomes
  // four bytes of 0xFF.
  for (size_t i = 0; i < words.size(); ++i) {
    rgba[i * 4 + 0] = static_cast<unsigned char>(words[i] >> 16);
    rgba[i * 4 + 1] = static_cast<unsigned char>(words[i] >> 8);
    rgba[i * 4 + 2] = static_cast<unsigned char>(words[i]);
    rgba[i * 4 + 3] = static_cast<unsigned char>(words[i] >> 24);
  }
  GLFWimage image{w, h, rgba.data()};
  // The hot spot is the middle of the picture. GLFW copies the pixels, so rgba may go when the
  // method returns.
  cursorText = glfwCreateCursor(&image, w / 2, h / 2);
  if (cursorText) glfwSetCursor(handle, cursorText);
}

void GlWndGx::MakeCurrent() {
  if (handle && glfwGetCurrentContext() != handle) glfwMakeContextCurrent(handle);  // every frame asks
}

void GlWndGx::ReleaseCurrent() { glfwMakeContextCurrent(nullptr); }

void GlWndGx::ProcessSystemEvents() {
  if (!handle) return;
  // Runs the callbacks below before it returns, so the events of this round are already handed on
  // when the loss is checked.
  glfwPollEvents();
  if (IsLost()) glfwSetWindowShouldClose(handle, GLFW_TRUE);
}

void GlWndGx::WriteClipboard(DynamicString<char>& utf8) {
  if (handle) glfwSetClipboardString(handle, utf8.count > 0 ? utf8.data : "");
}

void GlWndGx::ReadClipboard(DynamicString<char>& utf8) {
  // Null without a window or when the clipboard offers no text; utf8 then ends up with count 0.
  const char* text = handle ? glfwGetClipboardString(handle) : nullptr;
  if (text)
    utf8.SetString(text);
  else
    utf8.count = 0;
}

bool GlWndGx::GetNeedClose() const { return handle && (lost || glfwWindowShouldClose(handle) == GLFW_TRUE); }

// Passing false cannot take back a loss: GetNeedClose stays true while lost is set.
void GlWndGx::SetNeedClose(bool close) {
  if (handle) glfwSetWindowShouldClose(handle, close ? GLFW_TRUE : GLFW_FALSE);
}

void GlWndGx::GetSize(int& w, int& h) const {
  // Zeroed first, so a cell without a system window reports 0 x 0.
  w = h = 0;
  if (handle) glfwGetWindowSize(handle, &w, &h);
}

void GlWndGx::GetPos(int& x, int& y) const {
  x = y = 0;
  if (handle) glfwGetWindowPos(handle, &x, &y);
}

void GlWndGx::GetFramebufferSize(int& w, int& h) const {
  w = h = 0;
  // Counted in pixels, which can differ from the screen units of GetSize on a scaled display.
  if (handle) glfwGetFramebufferSize(handle, &w, &h);
}

// ---- event rules ----

WndEvent* GlWndGx::NewPointerEvent(s32 type, double x, double y) const {
  int w = 0, h = 0;
  GetSize(w, h);
  WndEvent* e = new WndEvent();
  e->type = type;
  e->x = static_cast<float>(std::floor(x));
  // GLFW counts y downward from the top, events count it upward from the bottom: with h = 600, y =
  // 0 gives 599 and y = 10.5 gives 588. The floor also rounds positions left of or below the
  // window downward, so -0.5 becomes -1.
  e->y = static_cast<float>(std::floor(h - y - 1));
  return e;
}

void GlWndGx::CursorPosInput(double x, double y, bool leftHeld, bool rightHeld) {
  int w = 0, h = 0;
  GetSize(w, h);
  const bool outside = x < 0 || y < 0 || x > w || y > h;
  // Moves outside are dropped once a drag is under way. The state right after a drag start is not
  // among those tested, so the next move is still reported as a drag even from outside.
  if (outside && (mouseState == e_WndEventType::LeftDrag || mouseState == e_WndEventType::RightDrag)) return;
  s32 type = e_WndEventType::Move;
  if (leftHeld) {
    // The first move after LeftDown starts the drag and later ones continue it. After a
    // DoubleClick the state is not LeftDown, so the first move is already LeftDrag, without a
    // start. With both buttons held the left one decides.
    type = mouseState == e_WndEventType::LeftDown ? e_WndEventType::LeftDragStart : e_WndEventType::LeftDrag;
    mouseState = type;
  } else if (rightHeld) {
    type = mouseState == e_WndEventType::RightDown ? e_WndEventType::RightDragStart : e_WndEventType::RightDrag;
    mouseState = type;
  }
  MoveEvent(NewPointerEvent(type, x, y), 0);
}

void GlWndGx::MouseButtonInput(int button, int action, int mods, double x, double y, double now) {
  s32 type;
  if (action == GLFW_PRESS) {
    // Buttons other than right and middle, such as side buttons, are handled as the left one.
    type = button == GLFW_MOUSE_BUTTON_RIGHT    ? e_WndEventType::RightDown
           : button == GLFW_MOUSE_BUTTON_MIDDLE ? e_WndEventType::MiddleDown
                                                : e_WndEventType::LeftDown;
  } else {
    type = button == GLFW_MOUSE_BUTTON_RIGHT    ? e_WndEventType::RightUp
           : button == GLFW_MOUSE_BUTTON_MIDDLE ? e_WndEventType::MiddleUp
                                                : e_WndEventType::LeftUp;
    // A release that ends a drag becomes a drop. This reads the state left by the last move or
    // button, so mouseState may be overwritten only at the end.
    if (type == e_WndEventType::LeftUp &&
        (mouseState == e_WndEventType::LeftDragStart || mouseState == e_WndEventType::LeftDrag))
      type = e_WndEventType::LeftDrop;
    if (type == e_WndEventType::RightUp &&
        (mouseState == e_WndEventType::RightDragStart || mouseState == e_WndEventType::RightDrag))
      type = e_WndEventType::RightDrop;
  }
  int w = 0, h = 0;
  GetSize(w, h);
  const double flippedY = h - y - 1;
  if (type == e_WndEventType::LeftDown) {
    const double dx = x - lastClickX, dy = flippedY - lastClickY;
    // A press at time 10.0 at (100, 50) and another at 10.2 at (101, 51) are 0.2 apart with a
    // squared distance of 2, so the second is a DoubleClick.
    if (now - lastClickTime <= kDoubleClickTime && dx * dx + dy * dy < kDoubleClickDistance2) {
      type = e_WndEventType::DoubleClick;
      // In that example the time becomes 9.0, so a press at 10.3 lies 1.3 later and is a plain
      // LeftDown.
      lastClickTime -= 1.0;  // a third press starts a new pair
    } else {
      lastClickTime = now;
      lastClickX = x;
      lastClickY = flippedY;
    }
  }
  WndEvent* e = NewPointerEvent(type, x, y);
  SetModifiers(*e, mods);
  // A drop is reported even when the button is released beyond the window, and inside tells the
  // two cases apart. The edges count as inside.
  if (type == e_WndEventType::LeftDrop || type == e_WndEventType::RightDrop)
    e->inside = x >= 0 && x <= w && y >= 0 && y <= h;
  MoveEvent(e, 0);
  // Remembered for the next move, which needs it to tell the start of a drag from its
  // continuation.
  mouseState = type;
}

void GlWndGx::ScrollInput(double dx, double dy, double x, double y) {
  WndEvent* e = NewPointerEvent(e_WndEventType::Scroll, x, y);
  e->scrollX = static_cast<float>(dx);
  e->scrollY = static_cast<float>(dy);
  MoveEvent(e, 0);
}

void GlWndGx::KeyInput(int key, int scancode, int action, int mods) {
  WndEvent* e = new WndEvent();
  // Any action other than press and repeat is taken as a release.
  e->type = action == GLFW_PRESS    ? e_WndEventType::KeyDown
            : action == GLFW_REPEAT ? e_WndEventType::KeyRepeat
                                    : e_WndEventType::KeyUp;
  e->key = key;
  e->scancode = scancode;
  SetModifiers(*e, mods);
  MoveEvent(e, 0);
}

void GlWndGx::CharInput(unsigned code) {
  WndEvent* e = new WndEvent();
  e->type = e_WndEventType::Char;
  // GLFW delivers typed text as Unicode code points, separately from the key events.
  e->code = code;
  MoveEvent(e, 0);
}

void GlWndGx::EnterInput(bool entered) {
  WndEvent* e = new WndEvent();
  e->type = entered ? e_WndEventType::Enter : e_WndEventType::Leave;
  MoveEvent(e, 0);
}

// ---- the window list ----

void GlWndGx::MoveWindow(GlWndGx* window, int step) {
  // Only adds the window to the list; nothing moves on the screen.
  LockWindows();
  s_windows.Add(window, step);
  UnlockWindows();
}

void GlWndGx::RemoveWindow(GlWndGx* window) {
  LockWindows();
  for (s32 i = 0; i < s_windows.count; ++i) {
    if (s_windows.data[i] != window) continue;
    // The last entry fills the gap, so the order can change, and with it the first window, which
    // GlfwKeyState asks.
    s_windows.data[i] = s_windows.data[s_windows.count - 1];
    --s_windows.count;
    break;
  }
  UnlockWindows();
}

// Takes no lock itself: the callbacks hold it around both this search and the use of the cell
// found.
GlWndGx* GlWndGx::FindWindow(GLFWwindow* h) {
  if (!h) return nullptr;
  for (s32 i = 0; i < s_windows.count; ++i)
    if (s_windows.data[i]->handle == h) return s_windows.data[i];
  return nullptr;
}

// ---- callbacks ----

void GlWndGx::CursorEnterCallback(GLFWwindow* h, int entered) {
  // Held until the event has been handled, so another thread's RemoveWindow cannot take the cell
  // off the list in between.
  LockWindows();
  if (GlWndGx* window = FindWindow(h)) window->EnterInput(entered == GLFW_TRUE);
  UnlockWindows();
}

void GlWndGx::CursorPosCallback(GLFWwindow* h, double x, double y) {
  LockWindows();
  // GLFW passes only the position here, so the held buttons are asked for separately.
  if (GlWndGx* window = FindWindow(h))
    window->CursorPosInput(x, y, glfwGetMouseButton(h, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS,
                           glfwGetMouseButton(h, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS);
  UnlockWindows();
}

void GlWndGx::MouseButtonCallback(GLFWwindow* h, int button, int action, int mods) {
  LockWindows();
  if (GlWndGx* window = FindWindow(h)) {
    double x = 0, y = 0;
    // A button callback carries no position, so the current one is fetched, in the same top-down
    // coordinates as a cursor move.
    glfwGetCursorPos(h, &x, &y);
    window->MouseButtonInput(button, action, mods, x, y, Seconds());
  }
  UnlockWindows();
}

void GlWndGx::ScrollCallback(GLFWwindow* h, double dx, double dy) {
  LockWindows();
  if (GlWndGx* window = FindWindow(h)) {
    double x = 0, y = 0;
    // The event needs the pointer's place as well as the scroll offsets, and GLFW passes only the
    // offsets.
    glfwGetCursorPos(h, &x, &y);
    window->ScrollInput(dx, dy, x, y);
  }
  UnlockWindows();
}

void GlWndGx::CharCallback(GLFWwindow* h, unsigned code) {
  LockWindows();
  if (GlWndGx* window = FindWindow(h)) window->CharInput(code);
  UnlockWindows();
}

void GlWndGx::KeyCallback(GLFWwindow* h, int key, int scancode, int action, int mods) {
  LockWindows();
  if (GlWndGx* window = FindWindow(h)) window->KeyInput(key, scancode, action, mods);
  UnlockWindows();
}

void GlWndGx::WindowSizeCallback(GLFWwindow* h, int /*w*/, int /*h*/) {
  LockWindows();
  if (GlWndGx* window = FindWindow(h)) window->SizeChanged();
  UnlockWindows();
}

void GlWndGx::WindowRefreshCallback(GLFWwindow* h) {
  LockWindows();
  if (GlWndGx* window = FindWindow(h)) window->Dirty();  // uncovered: the next frame draws again
  UnlockWindows();
}
