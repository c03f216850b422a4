// Puts a WndGx_CreateNew_Msg into the drag-and-drop exchange file below $HOME with the real
// gate, as a drag of the "Drag to create new Window" button does, after making the
// product-and-version folder (its parent, Library/Preferences/Korvimo, must exist). Reads the
// message back and prints the exchange file's path. Exit code 0 on success, 1 otherwise.
#include <cstdio>

#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/SysIO.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "drag_drop_writer: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  if (!Cell::RegisterClass<WndGx_CreateNew_Msg>()) return Fail("cannot register the message class");
  Path<wchar_t> folder;
  if (!SysIO::PathToUsersKorvimoPlatfVerDir(folder, true)) return Fail("no home folder");

  DragDropGate gate;
  if (!gate.WriteCell(WndGx_CreateNew_Msg())) return Fail("the gate did not write the message");
  SMaster<Cell> back;
  if (!gate.ReadCell(back, WndGx_CreateNew_Msg::kShortKey) || !back.Get() ||
      back.Get()->ShortKey() != WndGx_CreateNew_Msg::kShortKey)
    return Fail("the exchange file does not read back as the message");

  Path<wchar_t> file;
  if (!DragDropGate::ExchangeFilePath(file)) return Fail("no exchange file path");
  Utf8 text(file.TextOrEmpty());
  std::printf("%s\n", text.text);
  return 0;
}
