/*
 * Copies or adopts byte buffers into the send queue and hands received ones out by passing their
 * pointers on. Byte copies and buffer frees happen outside the lock, so a large buffer does not
 * hold up the other threads.
 */
#include "k_Shared_Class/system/Thread/SysPipe.h"

#include <cstring>

BSysPipeData::BSysPipeData(const BSysPipeData& other) { *this = other; }

BSysPipeData& BSysPipeData::operator=(const BSysPipeData& other) {
  if (this == &other) return *this;
  // The self-assignment test has to come first, because this would free the bytes about to be
  // copied.
  Clear();
  if (other.length > 0 && other.data) {
    data = new u8[static_cast<size_t>(other.length)];
    std::memcpy(data, other.data, static_cast<size_t>(other.length));
    length = other.length;
  }
  return *this;
}

BSysPipeData::~BSysPipeData() { Clear(); }

void BSysPipeData::Clear() {
  delete[] data;
  data = nullptr;
  length = 0;
}

SysPipe::SysPipe(const wchar_t* pipe_name, e_SysPipeType pipe_type, s32 pipe_param)
    : name(pipe_name), type(pipe_type), param(pipe_param) {}

SysPipe* SysPipe::CreateNew(const wchar_t*, e_SysPipeType, s32) { return nullptr; }

void SysPipe::Add(const BSysPipeData& item) {
  if (!connected) return;
  BSysPipeData* copy = new BSysPipeData(item);
  Lock held(mutex);
  send_queue.Move(copy);
}

void SysPipe::Move(BSysPipeData* item) {
  if (!connected) {
    delete item;
    return;
  }
  Lock held(mutex);
  send_queue.Move(item);
}

bool SysPipe::Exclude(BSysPipeData& out) {
  if (!connected) return false;
  BSysPipeData* item = nullptr;
  {
    Lock held(mutex);
    if (receive_queue.count == 0) return false;
    item = receive_queue.Take(0);
  }
  out.Clear();
  out.data = item->data;
  out.length = item->length;
  // The bytes belong to `out` now; left in place, they would be freed by the destructor of `item`.
  item->data = nullptr;
  item->length = 0;
  delete item;
  return true;
}
