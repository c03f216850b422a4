// The installer's process entry. The installer acts on no command-line argument; the parsed
// line is only kept by the application base. The exit code is 0 after a session in the window
// and 1 when no window could be made (the message is on stderr and in the log).
#include "k_Shared_Class/App/Derived/Installer/InstallerApp.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"

int main(int argc, char** argv) {
  InstallerApp* app = new InstallerApp(new Arguments(argc, const_cast<const char**>(argv), nullptr));
  SSlave<GCell> window = app->Ini();
  const bool opened = window.Get() != nullptr;
  const int result = app->MainLoop<WndGx>(window);
  window = SSlave<GCell>();
  delete app;
  return opened ? result : 1;
}
