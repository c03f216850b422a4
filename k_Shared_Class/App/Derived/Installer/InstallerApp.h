// InstallerApp: the installer's application. Its window holds the wizard, which the Installer
// cell runs from its per-frame hook; the application itself only opens the window, attaches
// the clipboard and drag-and-drop gates and creates the Installer.
#pragma once

#include "k_Shared_Class/App/App.h"
#include "Utility/Installer/RegisterAllCells.h"

class InstallerApp : public App {
public:
  explicit InstallerApp(Arguments* arguments) : App(arguments, &RegisterAllCells) {}
  ~InstallerApp() override = default;

  // The window layer, the theme, the window "VORNA installation" at (100, 100) with
  // 800 x 600 pixels; then, only with a window, the clipboard gate cell, the drag-and-drop
  // gate cell and the Installer, in that order (the table of gated cells owns all of them).
  SSlave<GCell> Ini() override;
  // Destroys the window and ends the window layer; nothing with an empty reference.
  void Destroy(SSlave<GCell> window) override;
  // "VORNA installation" through the localisation table.
  DynamicString<wchar_t> AppTitle() const override;

  // The gated cells of the two channels; each enters the table of gated cells.
  static void AllocClipboardGate();
  static void AllocDragDropGate();

  static constexpr int kWindowX = 100, kWindowY = 100;
  static constexpr int kWindowW = 800, kWindowH = 600;
};
