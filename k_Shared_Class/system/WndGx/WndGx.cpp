/*
 * Drives a window frame by frame. Events pile up in a locked queue through MoveEvent; Frame takes
 * them out, hands them to the root control, sends the frame time to the timer's links and then,
 * only when the window is dirty, enlarges it if needed, lays out and draws. The root is looked up
 * anew after steps that may replace it. The system window itself is left to virtual operations,
 * which do little or nothing here and are overridden by the platform's class.
 */
#include "k_Shared_Class/system/WndGx/WndGx.h"

#include <cmath>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/SysIO.h"
#include "k_Shared_Class/system/WndGx/FrameProbe.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/Ui/UiTimer.h"

namespace {
// The client rectangle (0, 0)-(w, h) as a box cell, marked valid.
FltBox2 ClientBox(int w, int h) {
  FltBox2 box;
  box.minX = 0;
  box.minY = 0;
  box.maxX = static_cast<float>(w);
  box.maxY = static_cast<float>(h);
  box.valid = true;
  return box;
}

// The name must match the string in AddWindowClasses, as the key is computed from it.
constexpr u64 kTimeDeltaActKey = CellClassKey("UiBox_Process_TimeDelta_Act");

// Hands the timer's frame time, as the registry's time-delta action (a FloatCell), to the
// timer's links.
void SendFrameTime(UiRoot& root) {
  SMaster<Cell> action(Cell::CreateFromKey(kTimeDeltaActKey, FloatCell::kShortKey));
  FloatCell* delta = CellCast<FloatCell>(action.Get());
  if (!delta) return;
  delta->value = root.timer.frameTime;
  // Links are dropped before the count is tested, so a timer with only hidden boxes sends nothing.
  root.DropHiddenTimerLinks();
  if (root.timer.links.count > 0) root.timer.ProcessAction(*action.Get());
}
}  // namespace

Cell* WndGx_CreateNew_Msg::Create() { return new WndGx_CreateNew_Msg(); }

// A new window starts dirty, so its first frame with a root lays out and draws.
WndGx::WndGx(const GateKey& key) : GCell(key) { Dirty(); }

WndGx::WndGx(const GateKey& key, Detached) : GCell(key, Detached{}) { Dirty(); }

WndGx::~WndGx() {
  LockEvents();
  ResetEvents();
  UnlockEvents();
}

bool WndGx::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  Vec2<int> pos, size;
  DynamicString<wchar_t> text;
  // Same order as Export writes: x, y, width, height, title. A block that ends early fails before
  // any window is opened.
  if (!reader.ReadNext(pos.x) || !reader.ReadNext(pos.y) || !reader.ReadNext(size.x) || !reader.ReadNext(size.y) ||
      !ImportString(text, reader))
    return false;
  return Create(pos, size, true, text.TextOrEmpty());
}

bool WndGx::Export(MemBlockWriter& writer, bool /*withLinks*/) const {
  int x = 0, y = 0, w = 0, h = 0;
  GetPos(x, y);
  GetSize(w, h);
  const s32 fields[4] = {x, y, w, h};
  writer.AddRaw(fields, sizeof(fields));
  return ExportString(GetTitle(), writer);
}

bool WndGx::IsConnectable(u64 key) const { return key == UiRoot::kShortKey; }

bool WndGx::Create(const Vec2<int>&, const Vec2<int>&, bool, const wchar_t*) { return true; }

// The base has no system window to resize and only gives the root its box again.
void WndGx::SetSize(int, int) { SizeChanged(); }

void WndGx::SetBox(const BBox2D<int, false>& box) {
  SetPosition(box.minX, box.minY);
  SetSize(box.maxX - box.minX, box.maxY - box.minY);
}

void WndGx::GetBox(BBox2D<int, false>& box) const {
  int x = 0, y = 0, w = 0, h = 0;
  GetPos(x, y);
  GetSize(w, h);
  box = BBox2D<int, false>(x, y, x + w, y + h);
}

void WndGx::Frame() {
  MakeCurrent();
  ProcessSystemEvents();

  LockEvents();
  {
    // Taken out of the queue first, so that events queued while these are handled cannot
    // delete them.
    Container<WndEvent> pending(std::move(events));
    for (s32 i = 0; i < pending.count; ++i)
      if (pending.items[i]) ProcessWndEvent(*pending.items[i]);
  }
  UnlockEvents();

  UiRoot* root = UiRootM();
  if (!root) return;
  const double now = Seconds();
  // Measured in each frame with a root, even a clean one, since an animation fed by this time may
  // be what makes the window dirty.
  root->timer.frameTime = static_cast<float>(now - root->timer.lastTime);
  root->timer.lastTime = now;
  SendFrameTime(*root);
  // The timer's cells may have replaced the tree.
  root = UiRootM();
  if (!root || !IsDirty()) return;

  int w = 0, h = 0;
  GetSize(w, h);
  const int minW = static_cast<int>(root->minSize.x);
  const int minH = static_cast<int>(root->minSize.y);
  if (w < minW || h < minH) {
    BBox2D<int, false> box;
    GetBox(box);
    // minW has lost its fraction, and the extra pixel makes up for it: a minimum of 300.6 gives
    // 300 and a width of 301.
    if (w < minW) box.maxX = box.minX + minW + 1;
    if (h < minH) box.maxY = box.minY + minH + 1;
    SetBox(box);
    // Read back, because the window system may grant another size than the one asked for.
    GetSize(w, h);
  }
  if (root->TagAt(UiBox::kTagBox)->IsDirty()) root->SetBox(ClientBox(w, h));

  Refresh();
  // The window system keeps the window at least as large as the controls need.
  const Vec2<float> least = UiRootM() ? UiRootM()->minSize : Vec2<float>(0, 0);
  const Vec2<int> need(static_cast<int>(std::ceil(least.x)), static_cast<int>(std::ceil(least.y)));
  // The window system is told only of a changed limit, not once per drawn frame.
  if (need.x != minLimit.x || need.y != minLimit.y) {
    minLimit = need;
    SetMinSize(need.x, need.y);
  }
  Draw();

  GetSize(w, h);
  // The enlarging above used the minimum of the previous layout. If this layout needs more, say
  // 400 in a window 350 wide, the dirty mark lets the next frame widen it to 401.
  if (w < static_cast<int>(least.x) || h < static_cast<int>(least.y)) Dirty();
}

UiRoot* WndGx::UiRootM() const {
  if (children.count != 1 || !children.items[0]) return nullptr;
  HCell* child = children.items[0];
  // The exact key comparison is what makes the static_cast valid.
  return child->ShortKey() == UiRoot::kShortKey ? static_cast<UiRoot*>(child) : nullptr;
}

WndGx* WndGx::WndM() {
  auto* entry = GCell::s_gcelltable.FindMP(HddGateKey(Path<wchar_t>(kWindowKeyName)));
  GCell* cell = entry ? entry->second.object : nullptr;
  return CellCast<WndGx>(cell);
}

SSlave<GCell> WndGx::CreateWindowFromFile(const DynamicString<wchar_t>& path) {
  const HddGateKey key{Path<wchar_t>(path)};
  GCell* made = new GCell(key);  // owned by the table
  // Without a gate, or when loading fails, the plain cell stays registered and is what the caller
  // gets.
  if (made->gate) {
    Container<Chunk> chunks;
    if (made->gate->LoadChunks(chunks))
      if (auto* entry = GCell::s_gcelltable.FindMP(key)) GCell::Create(entry->second, chunks);
  }
  // Looked up again, as the rebuild works on the table's entry and may leave another cell there
  // than `made`.
  auto* entry = GCell::s_gcelltable.FindMP(key);
  return entry ? SSlave<GCell>(entry->second.object) : SSlave<GCell>();
}

bool WndGx::IsMergeable(s32 type) {
  return type == e_WndEventType::Move || type == e_WndEventType::LeftDrag || type == e_WndEventType::RightDrag;
}

void WndGx::MoveEvent(WndEvent* event, int /*unused*/) {
  LockEvents();
  // A full queue gives up its oldest pointer move: a later one carries a newer position.
  // Presses, releases, keys, characters and scrolls stay.
  if (events.count >= kMaxQueuedEvents) {
    // At most one event goes per call. Eight queued presses hold no pointer move, so nothing goes
    // and the queue grows to nine.
    for (s32 i = 0; i < events.count; ++i) {
      if (events.items[i] && IsMergeable(events.items[i]->type)) {
        events.Delete(i);
        break;
      }
    }
  }
  // Past the hard limit (input nobody takes out) the oldest events go, whatever they are.
  while (events.count >= kMaxHeldEvents) events.Delete(0);
  // The loop above leaves at most 1023 events, so the queue never holds more than 1024 after this.
  events.Move(event, 16);
  UnlockEvents();
}

void WndGx::DropScreenPosition(const WndEvent& event, int winX, int winY, int h, int& sx, int& sy) {
  sx = winX + static_cast<int>(event.x);
  // Turns the upward y of events into the downward y of the screen: with winY = 100 and h = 600, y
  // = 599 gives 100 and y = 0 gives 699.
  sy = winY + (h - 1 - static_cast<int>(event.y));
}

DynamicString<wchar_t> WndGx::DropArguments(int sx, int sy) {
  DynamicString<wchar_t> args;
  args.Printf(256, L"-drop -window_pos %d %d", sx, sy);
  return args;
}

bool WndGx::LaunchNewInstance(int sx, int sy) {
  Path<wchar_t> exe;
  if (!SysIO::PathToCurrentExe(exe)) return false;
  return SysIO::Execute(exe, DropArguments(sx, sy), false);
}

void WndGx::ProcessWndEvent(const WndEvent& event) {
  // The controls get the drop first, while the exchange still holds what was dragged; it may be
  // emptied below.
  if (UiRoot* root = UiRootM()) root->ProcessWndEvent(event);
  if (event.type != e_WndEventType::LeftDrop) return;

  DragDropGate* gate = GCell::FindGate<DragDropGate>(DragDropGateKey());
  if (!gate) return;

  int w = 0, h = 0;
  GetSize(w, h);
  if (!event.inside) {
    SMaster<Cell> carried;
    gate->ReadCell(carried, WndGx_CreateNew_Msg::kShortKey);
    if (carried.Get() && carried.Get()->ShortKey() == WndGx_CreateNew_Msg::kShortKey) {
      int x = 0, y = 0, sx = 0, sy = 0;
      GetPos(x, y);
      DropScreenPosition(event, x, y, h, sx, sy);
      // After a successful launch the exchange is left as it is for the new instance; a failed one
      // goes on to the bounds test.
      if (LaunchNewInstance(sx, sy)) return;
    }
  }
  if (event.x >= 0 && event.x <= w && event.y >= 0 && event.y <= h) {
    // Opening for writing and closing at once, with nothing written, is what empties the exchange.
    if (gate->Open(e_RW_Write)) gate->Close();
  }
}

void WndGx::SizeChanged() {
  if (children.count < 1) return;
  ProcessIni();
}

void WndGx::ProcessIni() {
  UiRoot* root = UiRootM();
  if (!root) return;
  int w = 0, h = 0;
  GetSize(w, h);
  root->SetBox(ClientBox(w, h));
}

void WndGx::Draw() {
  MakeCurrent();
  if (UiRoot* root = UiRootM()) {
    if (root->viewport) {
      int w = 0, h = 0;
      // Replaces the client size that the root's Refresh stored: where the platform scales by two,
      // a client area of 800 x 600 needs a viewport of 1600 x 1200.
      GetFramebufferSize(w, h);
      root->viewport->x0 = root->viewport->y0 = 0;
      root->viewport->x1 = w;
      root->viewport->y1 = h;
    }
    root->Draw();
    if (FrameProbe* probe = FrameProbe::Get(); probe && root->drawer) {
      int w = 0, h = 0;
      GetFramebufferSize(w, h);
      // Called ahead of the swap, because OpenGL leaves the back buffer's content undefined after
      // it.
      probe->BeforeSwap(*root->drawer, w, h);
    }
  }
  SwapBuffers();
  if (FrameProbe* probe = FrameProbe::Get()) probe->AfterSwap();
}

// Has to be the clock that UiTimer's constructor read into lastTime, or the first frame time would
// be meaningless.
double WndGx::Seconds() { return UiTimer::Clock(); }
