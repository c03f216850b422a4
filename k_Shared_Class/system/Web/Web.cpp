/*
 * Reads a local file or a web address through one set of stdio-like calls, and hands addresses to
 * the desktop to open. url_fopen picks the source and, for the web, adds an easy handle to the
 * shared multi handle. Transfers advance when url_fopen or url_fread calls Perform, during which
 * write_callback fills the state's buffer and CollectEnded marks finished transfers; url_fread
 * drains that buffer from the front. Since the multi handle is shared, the url_ calls take
 * `curl_mutex`, and each state that url_fopen returns needs one url_fclose.
 */
#include "k_Shared_Class/system/Web/Web.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/Spawn.h"
#include "k_Shared_Class/system/Thread/Mutex.h"

// Limits a whole transfer, not a single read; zero or less sets no limit. It is read when the easy
// handle is made, so a change affects later transfers only.
long url_transfer_timeout_ms = 60000;

namespace {

// Held during every url_ operation (the write function runs inside one).
Mutex curl_mutex;
// Shared by every transfer; made by the first one and kept.
CURLM* curl_multi = nullptr;

// libcurl is loaded by the first transfer (a start that never reads the web does not pay for
// it and its TLS libraries) and kept: the entry points used here.
constexpr const char* kCurlLibrary = "libcurl.so.4";
// The types come from libcurl's header, so calls through the pointers are checked like direct
// ones. A further entry point needs a member here and a Resolve line in LoadCurl.
struct CurlApi {
  decltype(&curl_global_init) global_init;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_timeout) multi_timeout;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
};
CurlApi curl{};
bool curl_tried = false;

template <class F>
bool Resolve(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

// Loads libcurl once; on failure the reason is logged and every later transfer refused.
bool LoadCurl() {
  // `curl` is assigned only after every name was found, so one pointer answers for the whole
  // table.
  if (curl_tried) return curl.easy_cleanup != nullptr;
  curl_tried = true;
  // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps the
  // library's symbols out of other libraries' lookups.
  void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    LogPrintf<true>(LogPath(), L"Web: cannot read web addresses, %s is not loaded (%s)", kCurlLibrary,
                    why ? why : "");
    return false;
  }
  CurlApi api{};
  const bool all = Resolve(library, "curl_global_init", api.global_init) &&
                   Resolve(library, "curl_multi_init", api.multi_init) &&
                   Resolve(library, "curl_multi_info_read", api.multi_info_read) &&
                   Resolve(library, "curl_multi_perform", api.multi_perform) &&
                   Resolve(library, "curl_multi_add_handle", api.multi_add_handle) &&
                   Resolve(library, "curl_multi_remove_handle", api.multi_remove_handle) &&
                   Resolve(library, "curl_multi_timeout", api.multi_timeout) &&
                   Resolve(library, "curl_multi_poll", api.multi_poll) &&
                   Resolve(library, "curl_easy_init", api.easy_init) &&
                   Resolve(library, "curl_easy_setopt", api.easy_setopt) &&
                   Resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
                   Resolve(library, "curl_easy_cleanup", api.easy_cleanup);
  if (!all) {
    LogPrintf<true>(LogPath(), L"Web: cannot read web addresses, %s lacks an entry point", kCurlLibrary);
    dlclose(library);
    return false;
  }
  curl = api;  // the library stays loaded
  return true;
}

// `prefix` must be lower case, as only `text` is folded. A shorter `text` stops the loop at its
// terminator, which matches no prefix character.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *prefix) return false;
  }
  return true;
}

bool IsWebAddress(const char* address) {
  return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

bool HasControlCharacter(const char* text) {
  for (; *text; ++text) {
    // Without the cast, UTF-8 bytes from 0x80 up could be negative where char is signed, and would
    // count as control characters.
    const unsigned char c = static_cast<unsigned char>(*text);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A regular file opened for reading only; none for a folder, a device or a pipe (which could
// block the opening thread).
FILE* OpenRegularFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  // Tests the open descriptor, not the path, so the file checked is the one read even if the path
  // is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  // Non-blocking mode was needed for the opening only.
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours.
  if (!f) close(fd);
  return f;
}

// Redirects are not followed, since no option asks libcurl for it, so a 301 counts as a failure
// just as a 404 does.
bool IsSuccessStatus(long code) { return code >= 200 && code <= 299; }

// Marks every transfer of the shared handle that has ended.
void CollectEnded() {
  int left = 0;
  while (CURLMsg* msg = curl.multi_info_read(curl_multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    char* priv = nullptr;
    curl.easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    fcurl_data* state = reinterpret_cast<fcurl_data*>(priv);
    if (!state) continue;
    long code = 0;
    curl.easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &code);
    state->done = true;
    // An error answer without a body never reaches write_callback and still ends with CURLE_OK, so
    // the status is tested here too.
    if (msg->data.result != CURLE_OK || !IsSuccessStatus(code)) state->failed = true;
  }
}

// One step of every transfer; a failure of the shared handle ends this transfer as failed.
void Perform(fcurl_data* state) {
  // `still_running` receives the count for the whole shared handle, so it cannot tell whether this
  // transfer ended; `done` does.
  if (curl.multi_perform(curl_multi, &state->still_running) != CURLM_OK) {
    state->done = true;
    state->failed = true;
  }
  CollectEnded();
}

bool EnsureMulti() {
  if (curl_multi) return true;
  if (!LoadCurl() || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
  curl_multi = curl.multi_init();
  return curl_multi != nullptr;
}

// Releases memory only. The file or easy handle must be closed first, because the easy handle
// keeps pointers to the state.
void FreeState(fcurl_data* state) {
  std::free(state->buffer);
  delete state;
}

// A configured easy handle for the state, or none when an option cannot be set (so that no
// transfer runs without its protocol limit and time-out).
CURL* MakeEasy(const char* address, fcurl_data* state) {
  CURL* easy = curl.easy_init();
  if (!easy) return nullptr;
  // The state is passed twice: WRITEDATA brings it to write_callback, PRIVATE lets CollectEnded
  // find it. NOSIGNAL keeps libcurl from using signals for time-outs, which matters in a program
  // with threads.
  const bool ok = curl.easy_setopt(easy, CURLOPT_URL, address) == CURLE_OK &&
                  curl.easy_setopt(easy, CURLOPT_WRITEDATA, state) == CURLE_OK &&
                  curl.easy_setopt(easy, CURLOPT_VERBOSE, 0L) == CURLE_OK &&
                  curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &write_callback) == CURLE_OK &&
                  curl.easy_setopt(easy, CURLOPT_PRIVATE, state) == CURLE_OK &&
                  curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                  curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                  (url_transfer_timeout_ms <= 0 ||
                   curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, url_transfer_timeout_ms) == CURLE_OK);
  if (!ok) {
    curl.easy_cleanup(easy);
    return nullptr;
  }
  return easy;
}

}  // namespace

// Appends one arriving piece to the state's buffer. Returning less than the piece's size makes
// libcurl end the transfer with an error, which CollectEnded records as `failed`.
size_t write_callback(char* data, size_t size, size_t count, void* userp) {
  fcurl_data* state = static_cast<fcurl_data*>(userp);
  if (!state || size == 0 || count == 0) return 0;
  long code = 0;
  curl.easy_getinfo(state->handle.curl, CURLINFO_RESPONSE_CODE, &code);
  if (!IsSuccessStatus(code)) {
    state->failed = true;
    return 0;  // the body of an error answer is not content; this ends the transfer
  }
  u64 incoming = static_cast<u64>(size) * count;
  if (count > SIZE_MAX / size) incoming = SIZE_MAX;
  const u64 space = state->buffer_len - state->buffer_pos;
  // With `buffer_len` 100, `buffer_pos` 80 and 50 bytes incoming, 20 fit, so the buffer grows to
  // exactly 130. If realloc fails, the old block stays valid, 20 bytes are stored and the short
  // return ends the transfer.
  if (space < incoming) {
    const u64 need = state->buffer_pos + incoming;
    char* grown = need <= SIZE_MAX ? static_cast<char*>(std::realloc(state->buffer, static_cast<size_t>(need))) : nullptr;
    if (grown) {
      state->buffer = grown;
      state->buffer_len = need;
    } else {
      incoming = state->buffer_len - state->buffer_pos;  // only what fits
    }
  }
  if (incoming > 0) std::memcpy(state->buffer + state->buffer_pos, data, static_cast<size_t>(incoming));
  state->buffer_pos += incoming;
  return static_cast<size_t>(incoming);
}

fcurl_data* url_fopen(const char* address, const char* /*mode*/) {
  if (!address) return nullptr;
  Lock hold(curl_mutex);
  fcurl_data* state = new fcurl_data();
  // A local file is tried first, so it wins over a web address spelled the same.
  if (FILE* f = OpenRegularFile(address)) {
    state->kind = 1;
    state->handle.file = f;
    return state;
  }
  if (!IsWebAddress(address) || !EnsureMulti()) {
    FreeState(state);
    return nullptr;
  }
  CURL* easy = MakeEasy(address, state);
  if (!easy) {
    FreeState(state);
    return nullptr;
  }
  state->kind = 2;
  // Must be set before the first Perform, because write_callback reads the status through it.
  state->handle.curl = easy;
  if (curl.multi_add_handle(curl_multi, easy) != CURLM_OK) {
    curl.easy_cleanup(easy);
    FreeState(state);
    return nullptr;
  }
  Perform(state);
  // An ended transfer that holds no bytes gives null, even after a success status. Failures that
  // come later show through url_ferror.
  if (state->buffer_pos == 0 && state->done) {
    curl.multi_remove_handle(curl_multi, easy);
    curl.easy_cleanup(easy);
    FreeState(state);
    return nullptr;
  }
  return state;
}

size_t url_fread(void* buffer, size_t size, size_t count, fcurl_data* state) {
  // Held during the network waits below as well, so a slow read delays url_ calls on other
  // threads.
  Lock hold(curl_mutex);
  if (!state || (state->kind != 1 && state->kind != 2)) {
    errno = EBADF;
    return 0;
  }
  if (state->kind == 1) return std::fread(buffer, size, count, state->handle.file);
  if (size == 0 || count == 0) return 0;
  const u64 wanted = count > UINT64_MAX / size ? UINT64_MAX : static_cast<u64>(size) * count;
  // `buffer_pos` counts the bytes held. The loop ends once they cover the request or the transfer
  // is over, so a short result means the end or a failure.
  while (!state->done && state->buffer_pos < wanted) {
    long timeout = -1;
    bool waited = curl.multi_timeout(curl_multi, &timeout) == CURLM_OK;
    if (waited) {
      // Negative means libcurl has no time-out of its own. Examples: -1 becomes 60000, 5000
      // becomes 1000, and 1500 stays.
      if (timeout < 0)
        timeout = 60000;
      else if (timeout >= 2000)
        timeout = 1000;
      // Waits on libcurl's sockets; without any, for the time-out.
      waited = curl.multi_poll(curl_multi, nullptr, 0, static_cast<int>(timeout), nullptr) == CURLM_OK;
    }
    if (!waited) {
      state->done = true;  // cannot wait any more: what is held is all this read gets
      state->failed = true;
      break;
    }
    Perform(state);
  }
  // With 3000 bytes held and 1025 wanted, 1025 are copied out and the other 1975 move to the
  // front; the allocation keeps its size until the buffer is empty.
  const u64 n = state->buffer_pos < wanted ? state->buffer_pos : wanted;
  if (n > 0) {
    std::memcpy(buffer, state->buffer, static_cast<size_t>(n));
    state->buffer_pos -= n;
    if (state->buffer_pos == 0) {
      std::free(state->buffer);
      state->buffer = nullptr;
      state->buffer_len = 0;
    } else {
      std::memmove(state->buffer, state->buffer + n, static_cast<size_t>(state->buffer_pos));
    }
  }
  // Counts whole items, as fread does: 10 bytes with `size` 4 give 2.
  return static_cast<size_t>(n / size);
}

int url_ferror(const fcurl_data* state) {
  Lock hold(curl_mutex);
  if (!state) return 1;
  if (state->kind == 1) return std::ferror(state->handle.file);
  // `failed` is never cleared, so one question after the last read covers the whole transfer.
  if (state->kind == 2) return state->failed ? 1 : 0;
  return 1;
}

int url_fclose(fcurl_data* state) {
  Lock hold(curl_mutex);
  if (!state) {
    errno = EBADF;
    return -1;
  }
  int result = 0;
  if (state->kind == 2) {
    // Removal comes before the cleanup, as libcurl requires, and also abandons a transfer still
    // under way.
    curl.multi_remove_handle(curl_multi, state->handle.curl);
    curl.easy_cleanup(state->handle.curl);
  } else if (state->kind == 1) {
    result = std::fclose(state->handle.file);
  } else {
    errno = EBADF;
    result = -1;
  }
  FreeState(state);
  return result;
}

// ---- Web ----

void Web::OpenWebPage(const wchar_t* address) const {
  if (!address) return;
  Utf8 a(address);
  if (!IsWebAddress(a.text) || HasControlCharacter(a.text)) return;
  DynamicString<char> program;
  if (!Spawn::FindOnPath("xdg-open", program)) return;
  Spawn launch;
  launch.Add(program.data);
  launch.Add(a.text);  // one argument, never seen by a command interpreter
  launch.StartDetached(program.data);
}

// Text received before a failure stays in `out` although the result is false. Since url_fopen does
// the opening, a local path works too.
bool Web::ReadWebPage(DynamicString<char>& out, const wchar_t* url) const {
  out.SetString("");
  if (!url) return false;
  Utf8 u(url);
  fcurl_data* f = url_fopen(u.text, "r");
  if (!f) return false;
  char piece[1026];
  for (;;) {
    const size_t n = url_fread(piece, 1, 1025, f);
    if (n == 0) break;
    // AddString gets no length, so the piece needs a terminator; `n` is at most 1025, the last
    // index of the array.
    piece[n] = 0;
    out.AddString(static_cast<const char*>(piece));
  }
  // Must be asked before url_fclose frees the state.
  const bool ok = url_ferror(f) == 0;
  url_fclose(f);
  return ok;
}
