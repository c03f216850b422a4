// SysPipe: a queue of byte buffers between threads, and BSysPipeData, one buffer.
//
// A pipe has a send queue (filled by Add and Move) and a receive queue (emptied by Exclude),
// each a Container that owns its items; one Mutex guards both and is held only for the queue
// change. While `connected` is false every queue operation does nothing. What connects a
// pipe and moves data between its queues is the transport of a subclass, its Main; this
// platform has none, so CreateNew gives no pipe.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/system/Thread/BThread.h"
#include "k_Shared_Class/system/Thread/Mutex.h"

// One buffer: `data` (from new[], owned, null when empty) holding `length` bytes. Copies are
// deep; a zero length copies as an empty buffer.
class BSysPipeData {
public:
  u8* data = nullptr;
  s32 length = 0;

  BSysPipeData() = default;
  BSysPipeData(const BSysPipeData& other);
  BSysPipeData& operator=(const BSysPipeData& other);
  virtual ~BSysPipeData();

  // Frees the buffer.
  void Clear();
};

// Kind of pipe; the kinds belong to a platform's transport.
enum e_SysPipeType : s32 { SysPipeType_None = -1 };

class SysPipe : public BThread {
public:
  DynamicString<wchar_t> name;
  e_SysPipeType type = SysPipeType_None;
  s32 param = 0;
  bool connected = false;
  Mutex mutex;  // guards both queues
  Container<BSysPipeData> send_queue;
  Container<BSysPipeData> receive_queue;

  SysPipe(const wchar_t* pipe_name, e_SysPipeType pipe_type, s32 pipe_param);
  ~SysPipe() override = default;

  // A connected pipe made by the platform's transport; null here.
  static SysPipe* CreateNew(const wchar_t* pipe_name, e_SysPipeType pipe_type, s32 pipe_param);

  // Appends a copy of `item` to the send queue.
  void Add(const BSysPipeData& item);
  // Appends `item` itself to the send queue and owns it; deletes it when not connected.
  void Move(BSysPipeData* item);
  // Takes the first buffer of the receive queue into `out` (whose earlier buffer is freed).
  // False, with `out` unchanged, when not connected or nothing was received.
  bool Exclude(BSysPipeData& out);
};
