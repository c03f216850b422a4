// WndGx: the window cell, and the window layer's start and end.
//
//   WndGx                gated cell owning one system window; queues input events and, once
//                        per frame pass, hands them to its root control, drives the frame
//                        timer, lays out and redraws when dirty
//   WndGx_CreateNew_Msg  message carried by a drag that opens a new window process on a drop
//   GxInit, GxDone       start and end of the window system
//
// The event queue OWNS its events and grows 16 slots at a time. Once it holds kMaxQueuedEvents,
// each new event first removes the oldest pointer move or drag move (its position is superseded
// by the later ones); presses, releases, keys, characters and scrolls are never dropped, up to
// the hard limit kMaxHeldEvents of a queue that no frame empties. The window's only child
// is its UiRoot. The application's window is registered in the table of gated cells under the
// file gate key "window.vorna"; the registry's factory makes detached windows. Main thread
// only; the window-list lock is taken before a window's event lock, never the other way round.
//
// The platform's window (OpenGL_platf/GlWndGx.cpp) defines the operations that make one:
// Create, MakeNew and CreateEmptyWindow. Likewise each drawing resource's MakeNew is defined
// beside its OpenGL class, so no portable file of this layer includes a platform one.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Geometry/BBox2D.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec2.h"
#include "k_Shared_Class/system/Thread/Mutex.h"
#include "k_Shared_Class/system/WndGx/WndEvent.h"

class FontGx;
class GlWndGx;
class UiRoot;

class WndGx : public GCell {
  CELL_CLASS_KEYS(WndGx, GCell)

public:
  static constexpr s32 kMaxQueuedEvents = 8;
  static constexpr s32 kMaxHeldEvents = 1024;
  // The message shown when no system window with OpenGL 3.2 can be made.
  static constexpr const wchar_t* kNoWindowMessage = L"Cannot create window! OpenGL 3.2 is required!";
  // File name of the key under which the application's window is registered.
  static constexpr const wchar_t* kWindowKeyName = L"window.vorna";

  Mutex eventMutex;
  Container<WndEvent> events;
  // The minimum size last given to SetMinSize: the root's minSize, in whole pixels.
  Vec2<int> minLimit = Vec2<int>(0, 0);

  // Registered under `key` (the table owns the cell).
  explicit WndGx(const GateKey& key);
  // Not in the table: the caller owns the cell.
  WndGx(const GateKey& key, Detached);
  // Deletes the queued events under the event lock.
  ~WndGx() override;

  // Position, size and title of the window; Import then opens it with Create.
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
  // Only a UiRoot may become the child.
  bool IsConnectable(u64 key) const override;

  // Events to the controls, frame time to the timer, layout and drawing when dirty.
  void Frame() override;
  virtual bool Create(const Vec2<int>& pos, const Vec2<int>& size, bool resizable, const wchar_t* title);
  virtual void Destroy() {}
  virtual void SwapBuffers() {}
  virtual void SetSize(int w, int h);
  virtual void SetPosition(int /*x*/, int /*y*/) {}
  // The smallest client size the window system lets the user give the window.
  virtual void SetMinSize(int /*w*/, int /*h*/) {}
  // Position (minX, minY), size (maxX - minX, maxY - minY).
  virtual void SetBox(const BBox2D<int, false>& box);
  virtual void MoveToSafePosition() {}
  virtual void SetTitle(const wchar_t* /*title*/) {}
  virtual void SetCursorArrow() {}
  virtual void SetCursorSizingHorizontal() {}
  virtual void SetCursorSizingVertical() {}
  virtual void SetCursorText(const DynamicString<wchar_t>& /*text*/, const FontGx& /*font*/) {}
  virtual void MakeCurrent() {}
  virtual void ReleaseCurrent() {}
  virtual void ProcessSystemEvents() {}
  virtual void WriteClipboard(DynamicString<char>& /*utf8*/) {}
  virtual void ReadClipboard(DynamicString<char>& utf8) { utf8.count = 0; }
  virtual bool GetNeedClose() const { return false; }
  virtual void SetNeedClose(bool /*close*/) {}
  virtual void GetSize(int& w, int& h) const { w = h = 0; }
  virtual void GetPos(int& x, int& y) const { x = y = 0; }
  // (x, y, x + w, y + h), marked valid.
  virtual void GetBox(BBox2D<int, false>& box) const;
  virtual DynamicString<wchar_t> GetTitle() const { return DynamicString<wchar_t>(); }
  // Pixels of the drawing surface; the client size unless the platform scales.
  virtual void GetFramebufferSize(int& w, int& h) const { GetSize(w, h); }

  // A registered window with a root control, opened at `pos` with `size`; null when the
  // system window cannot be made (the cell then stays registered).
  static SSlave<GCell> CreateEmptyWindow(const wchar_t* title, const Vec2<int>& pos, const Vec2<int>& size);
  // A new window cell registered under `key` (the table owns it).
  static GlWndGx* MakeNew(const GateKey& key);
  // The cell registered under "window.vorna" when it is a window; null otherwise.
  static WndGx* WndM();
  // The only child when it is a UiRoot; null otherwise.
  UiRoot* UiRootM() const;
  // Registers a gated cell for the file, loads its chunk stream and rebuilds the hierarchy;
  // the cell then registered under the file's key.
  static SSlave<GCell> CreateWindowFromFile(const DynamicString<wchar_t>& path);

  // Queues `event` and takes it over; a full queue first drops its oldest mergeable move.
  void MoveEvent(WndEvent* event, int unused);
  // Pointer moves and drag moves (not drag starts): a later one supersedes them.
  static bool IsMergeable(s32 type);
  void LockEvents() { eventMutex._Lock(); }
  void UnlockEvents() { eventMutex.Unlock(); }
  void ResetEvents() { events.Reset(); }
  s32 EventsCount() const { return events.count; }
  WndEvent* EventM(int index) { return index >= 0 && index < events.count ? events.items[index] : nullptr; }

  // The root control first; then a drop outside the window carrying WndGx_CreateNew_Msg
  // starts a new instance at the drop's screen position, and a drop inside empties the
  // drag-and-drop exchange file.
  void ProcessWndEvent(const WndEvent& event);
  // The root's box becomes the client area; nothing without a child.
  void SizeChanged();
  // SizeChanged without the test for a child.
  void ProcessIni();
  // Makes the context current, draws the root and swaps the buffers.
  void Draw();

  // Screen position of a drop at `event` in a window at (winX, winY) with client height `h`.
  static void DropScreenPosition(const WndEvent& event, int winX, int winY, int h, int& sx, int& sy);
  // The words "-drop -window_pos <sx> <sy>" that start a new instance at a screen position.
  static DynamicString<wchar_t> DropArguments(int sx, int sy);
  // Starts the program's own executable with DropArguments; false when it could not start.
  static bool LaunchNewInstance(int sx, int sy);

  // Monotonic wall clock in seconds: frame times and double clicks.
  static double Seconds();
};

class WndGx_CreateNew_Msg : public Cell {
  CELL_CLASS_KEYS(WndGx_CreateNew_Msg, Cell)

public:
  WndGx_CreateNew_Msg() = default;
  ~WndGx_CreateNew_Msg() override = default;
};

// Installs the error handler and starts GLFW; true on success. Sets the modifier-key hook of
// the system services.
bool GxInit();
// Ends GLFW, after the last window is destroyed.
void GxDone();
// Appends "Glfw error (<code>) : <description>" to the log.
void GlfwErrorHandler(int code, const char* description);
