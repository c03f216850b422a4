/*
 * Starts and ends the installer's window session. Ini brings up the window layer, then the
 * options, the window and the cells that need it; Destroy takes the window down before the layer.
 * When Ini fails, it ends the layer itself and returns an empty reference.
 */
#include "k_Shared_Class/App/Derived/Installer/InstallerApp.h"

#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/Language/LanguageTable.h"
#include "k_Shared_Class/PlatfLinux/WSysIO.h"
#include "k_Shared_Class/system/WndGx/ClipboardGate.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "Utility/Installer/Installer.h"

void InstallerApp::AllocClipboardGate() { new GCell(ClipboardGateKey()); }

void InstallerApp::AllocDragDropGate() { new GCell(DragDropGateKey()); }

SSlave<GCell> InstallerApp::Ini() {
  if (!GxInit()) {
    // No window system at all (no display): nothing more of it may be asked for.
    sys.ObjDefer()->MessageError(L"", WndGx::kNoWindowMessage);
    GxDone();
    return SSlave<GCell>();
  }
  ui_options.Alloc();
  const DynamicString<wchar_t> title = AppTitle();
  SSlave<GCell> window = WndGx::CreateEmptyWindow(title.TextOrEmpty(), Vec2<int>(kWindowX, kWindowY),
                                                  Vec2<int>(kWindowW, kWindowH));
  if (window.Get()) {
    AllocClipboardGate();
    AllocDragDropGate();
    new Installer();  // after the window: it takes the window's UiRoot
  } else {
    // Destroy does nothing without a window, so the layer has to be ended here.
    GxDone();
  }
  return window;
}

void InstallerApp::Destroy(SSlave<GCell> window) {
  WndGx* wnd = dynamic_cast<WndGx*>(window.Get());
  // An empty reference means Ini has already called GxDone; returning here keeps it from running
  // twice.
  if (!wnd) return;
  wnd->Destroy();
  GxDone();
}

DynamicString<wchar_t> InstallerApp::AppTitle() const {
  return DynamicString<wchar_t>(global_language_table.ObjDefer()->Get(L"VORNA installation"));
}
