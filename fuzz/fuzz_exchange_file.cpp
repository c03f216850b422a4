// fuzz-libs: services cells foundation
// Arbitrary bytes as the drag-and-drop exchange file and as a password-mode document file.
// A cell that the exchange file yields must write back and read again to the same class and
// the same payload; a hierarchical cell writes back as a hierarchy, which is never read as
// one cell. The files live below the home folder of the program's scratch folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/system/ServicesClasses.h"
#include "fuzz/FuzzScratch.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/Gates/HyperlinkGateKey.h"

namespace {

std::string g_exchange, g_document;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Setup() {
  const std::string home = FuzzScratch() + "/home";
  const std::string folder = home + "/Library/Preferences/Korvimo/VORNA/ver0.0";
  std::filesystem::create_directories(folder);
  g_exchange = folder + "/drag_drop.vorna";
  g_document = home + "/document.vorna";
  g_log_path = Path<wchar_t>(L"/dev/null");
  RegisterCellClasses({&AddCellsClasses, &AddServicesClasses});
  Cell::RegisterClass<DragDropGate>();
  Cell::RegisterClass<DragDropGateKey>();
  Cell::RegisterClass<HddGate>();
  Cell::RegisterClass<HddGateKey>();
  Cell::RegisterClass<HyperlinkGateKey>();
  return true;
}

std::string Payload(const Cell& cell) {
  MemBlock block;
  MemBlockWriter writer(block);
  Check(cell.Export(writer, false));
  std::string out(block.Size(), '\0');
  MemBlockReader reader(block);
  Check(out.empty() || reader.ReadNextRaw(out.data(), out.size()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size > (1u << 20)) return 0;

  FuzzWriteFile(g_exchange, data, size);
  DragDropGate gate;
  SMaster<Cell> read;
  const bool ok = gate.ReadCell(read, Cell::kShortKey);
  Check(read.Get() != nullptr && !gate.IsOpen());
  if (ok && !Cell::IsInherited(read->ShortKey(), HCell::kShortKey)) {
    const std::string once = Payload(*read.Get());
    Check(gate.WriteCell(*read.Get()));
    SMaster<Cell> again;
    Check(gate.ReadCell(again, read->ShortKey()));
    Check(again->ShortKey() == read->ShortKey());
    Check(Payload(*again.Get()) == once);
  }

  FuzzWriteFile(g_document, data, size);
  Utf32 path(g_document.c_str());
  HddGate document(Path<wchar_t>(path.text), "pw");
  Container<Chunk> chunks;
  (void)document.LoadChunks(chunks);  // any answer: the gate must end closed
  Check(!document.IsOpen());

  GCell::s_gcelltable.DestroyAll();
  return 0;
}
