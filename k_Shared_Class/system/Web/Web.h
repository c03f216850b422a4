// Web: opening an address in the default browser, and reading the content of a URL (or of a
// local file) into memory.
//
// Contents:
//   fcurl_data                  the state of one open read
//   url_fopen, url_fread,       an fopen-like interface over local files and libcurl transfers
//   url_ferror, url_fclose
//   write_callback              libcurl's write function of the transfers
//   url_transfer_timeout_ms     the overall time limit of one transfer
//   Web                         the browser launch and the whole-content read
//
// Every url_ operation holds one process-wide recursive lock, so reads from several threads
// are serialised operation by operation; all transfers share one libcurl multi handle, made by
// the first transfer and kept until the process ends. libcurl ("libcurl.so.4") is loaded by
// the first transfer too; when it cannot be loaded, that is logged once and no transfer
// starts (local files are still read). Transfers accept only http and https.
#pragma once

#include <cstddef>
#include <cstdio>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

// The state of one open read. The received bytes are owned (C allocator) and grow exactly to
// what is held; they are freed when the read hands out its last held byte and at close.
struct fcurl_data {
  int kind = 0;  // 1 a local file, 2 a web transfer, 0 none
  union {
    FILE* file;
    void* curl;  // the easy handle
  } handle{};
  char* buffer = nullptr;
  u64 buffer_len = 0;  // capacity of `buffer`
  u64 buffer_pos = 0;  // bytes held
  int still_running = 0;  // transfers of the shared handle still running, as libcurl reports
  bool done = false;  // this transfer has ended
  bool failed = false;  // it ended in an error, or the answer's status was not 2xx
};

// Opens `address` for reading: a regular local file when one of that path exists (always for
// reading only, whatever `mode` asks), else an http or https transfer that is started at once.
// None when the address is neither, or the transfer ended without a byte.
fcurl_data* url_fopen(const char* address, const char* mode);
// Up to size * count bytes, as whole items; a transfer is waited for until enough bytes are
// held or it ends. 0 at the end; EBADF for no state.
size_t url_fread(void* buffer, size_t size, size_t count, fcurl_data* state);
// Non-zero when the file's stream has an error, or the transfer failed (broken off, timed
// out, refused, or answered with a status outside 200 to 299).
int url_ferror(const fcurl_data* state);
// Closes and frees the state: 0 for a transfer, fclose's result for a file, -1 and EBADF for
// anything else.
int url_fclose(fcurl_data* state);
// Appends the incoming bytes to the state's buffer; refuses the body of an answer whose status
// is not 2xx.
size_t write_callback(char* data, size_t size, size_t count, void* state);

// The overall time limit of a transfer that url_fopen starts, in milliseconds (connection
// included). Read when a transfer starts.
extern long url_transfer_timeout_ms;

class Web {
public:
  // Opens an http or https address in the user's default browser; other addresses and
  // addresses with control characters are ignored. Nothing is reported.
  void OpenWebPage(const wchar_t* address) const;
  // Replaces `out` by the content at `url` (a local path or an http or https address), piece
  // by piece as text, so a piece holding a zero byte is kept only up to that byte. False when
  // the address cannot be opened or the read failed; `out` then holds what arrived.
  bool ReadWebPage(DynamicString<char>& out, const wchar_t* url) const;
};
