// fuzz-libs: window
// Pastes arbitrary clipboard text through the clipboard gate. The window is one whose
// clipboard lives in memory, registered where the application's window would be. Whatever the
// text, the paste yields a cell, opens no window and enters nothing into the table of gated
// cells; ASCII text that is no chunk stream pastes as itself; a pasted cell copies back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "fuzz/FuzzScratch.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/WndGx/ClipboardGate.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/window/ui_test_support.h"

namespace {

// A window without a system window whose clipboard is a string in memory.
class MemoryClipboardWnd : public WndGx {
public:
  std::string clipboard;

  MemoryClipboardWnd() : WndGx(HddGateKey(Path<wchar_t>(WndGx::kWindowKeyName))) {}
  void WriteClipboard(DynamicString<char>& utf8) override { clipboard = utf8.count > 0 ? utf8.data : ""; }
  void ReadClipboard(DynamicString<char>& utf8) override { utf8.SetString(clipboard.c_str()); }
};

MemoryClipboardWnd* g_wnd = nullptr;
ClipboardGate* g_gate = nullptr;

void Setup() {
  FuzzScratch();  // the log and its fallback
  RegisterWindowLayerCells();
  g_wnd = new MemoryClipboardWnd();  // owned by the table
  GCell* cell = new GCell(ClipboardGateKey());
  if (!cell->gate || cell->gate->ShortKey() != ClipboardGate::kShortKey) std::abort();
  g_gate = static_cast<ClipboardGate*>(cell->gate.object);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_gate) Setup();
  g_wnd->clipboard.assign(reinterpret_cast<const char*>(data), size);
  const std::string pasted = g_wnd->clipboard.c_str();  // the text up to a zero byte
  const s32 gatedCells = GCell::s_gcelltable.entries;

  SMaster<Cell> cell;
  if (!g_gate->Open(e_RW_Read) || !g_gate->ReadCell(cell) || !cell.Get()) std::abort();
  g_gate->Close();
  if (GCell::s_gcelltable.entries != gatedCells || WndGx::WndM() != g_wnd) std::abort();
  if (Cell::IsInherited(cell.Get()->ShortKey(), GCell::kShortKey)) std::abort();

  if (cell.Get()->ShortKey() == StringCell::kShortKey) {
    // ASCII text comes back as itself.
    bool ascii = true;
    for (char c : pasted) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    DynamicString<char> utf8;
    UCS2_to_UTF8(static_cast<StringCell*>(cell.Get())->value, utf8);
    if (ascii && std::string(utf8.count > 0 ? utf8.data : "") != pasted) std::abort();
  }

  // Copy the pasted cell back.
  if (!g_gate->Open(e_RW_Write)) std::abort();
  g_gate->WriteCell(*cell.Get());
  g_gate->Close();
  return 0;
}
