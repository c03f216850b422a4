/*
 * Moves one cell through a fixed exchange file, behind a gate that wraps a stdio stream. WriteCell
 * saves a single cell through this gate or a cloned hierarchy through a temporary root's gate;
 * ReadCell loads the chunks, checks the stored class and only then creates the cell. The mode
 * decides which calls are accepted, and Read and Write count against one byte limit that starts
 * anew with each Open.
 */
#include "k_Shared_Class/system/Gates/DragDropGate.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/system/Gates/GateFile.h"
#include "k_Shared_Class/system/SysIO.h"

DragDropGateKey DragDropGate::s_key;

Cell* DragDropGateKey::Create() { return new DragDropGateKey(); }

u64 DragDropGateKey::GateShortKey() const { return DragDropGate::kShortKey; }

Cell* DragDropGate::Create() { return new DragDropGate(); }

DragDropGate::~DragDropGate() { Close(); }

void DragDropGate::IniKey(const GateKey& key) { s_key.Copy(key); }

bool DragDropGate::ExchangeFilePath(Path<wchar_t>& path) {
  if (!SysIO::PathToUsersKorvimoPlatfVerDir(path, false)) return false;
  path.JoinPath(L"drag_drop.vorna");
  return true;
}

bool DragDropGate::Open(e_RW m) {
  if (mode != e_RW_Closed) return false;
  Path<wchar_t> path;
  if (!ExchangeFilePath(path)) return false;
  file = OpenGateFile(path.data, m, kMaxExchangeFileSize);
  if (!file) return false;
  // Set only once the stream is open, so a failed Open leaves the gate closed and ready for
  // another try.
  mode = m;
  transferred = 0;
  return true;
}

bool DragDropGate::Close() {
  bool ok = true;
  // fclose flushes the buffer, so a write error may show up only here. The fields are reset
  // whatever it returns, because the stream is gone either way.
  if (file) ok = std::fclose(file) == 0;
  file = nullptr;
  mode = e_RW_Closed;
  return ok;
}

bool DragDropGate::Write(const void* data, u64 size) {
  // The remaining room is compared instead of transferred + size, which could overflow. With 10
  // bytes left, a size of 11 is refused before anything is written.
  if (mode != e_RW_Write || size > kMaxExchangeFileSize - transferred) return false;
  if (size > 0 && std::fwrite(data, 1, size, file) != size) return false;
  transferred += size;
  return true;
}

bool DragDropGate::Read(void* buffer, u64 size) {
  if (mode != e_RW_Read || size > kMaxExchangeFileSize - transferred) return false;
  if (size > 0 && std::fread(buffer, 1, size, file) != size) return false;
  transferred += size;
  return true;
}

bool DragDropGate::IsData() const {
  if (IsOpen()) return false;
  Path<wchar_t> path;
  u64 size = 0;
  return ExchangeFilePath(path) && SysIO::FileSize(path.data, size) == FileResult_Ok && size > 0;
}

bool DragDropGate::WriteCell(const Cell& cell) {
  if (CellIsA<HCell>(cell) && HCell::AsHCell(&cell)) {
    // The clone goes under the temporary root, so the caller's own cell keeps its place.
    HCell* clone = HCell::CloneHierarchy(*HCell::AsHCell(&cell));
    if (!clone) return false;
    // Detached: the application's own gated cell of this channel stays in the table.
    SObject<GCell> root(new GCell(DragDropGateKey(), GCell::Detached{}));
    if (!root->Adopt(clone)) return false;
    Container<Chunk> chunks;
    return root->gate && ExportChunks(*root.object, chunks, true) && root->gate->SaveChunks(chunks);
  }
  return SaveCell(cell);
}

bool DragDropGate::ReadCell(SMaster<Cell>& cell, u64 expectedBase) {
  Container<Chunk> chunks;
  Cell* made = nullptr;
  // The class test needs only the chunk's key. A file with two chunks is refused as a whole, not
  // read in part.
  if (LoadChunks(chunks) && chunks.count == 1 && chunks.items[0] &&
      Cell::IsInherited(chunks.items[0]->key, expectedBase)) {
    const Chunk& chunk = *chunks.items[0];
    made = Cell::CreateFromKey(chunk.key, expectedBase);
    MemBlockReader reader(chunk.data);
    if (made && !made->Import(reader, chunk.VersionValue(), nullptr)) {
      delete made;
      made = nullptr;
    }
  }
  const bool ok = made != nullptr;
  // The caller's former cell is replaced on failure too.
  cell = SMaster<Cell>::TakeOver(ok ? made : new Cell());
  return ok;
}
