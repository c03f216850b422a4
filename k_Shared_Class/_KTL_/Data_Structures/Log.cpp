/*
 * Formats log messages in memory and appends them to a file as UTF-8. LogPrintf and LogTimePrintf
 * pass their argument lists to LogWrite, which builds the whole text before OpenLogFile is called,
 * so the file is open only while finished bytes are written. The file-level state is the two
 * global paths and the replaceable pause hook. None of the writers reports a failure to its
 * caller.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"

#include <locale.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <thread>

#include "k_Shared_Class/_KTL_/Data_Structures/UserHome.h"

Path<wchar_t> g_log_path;
Path<wchar_t> g_log_fallback_folder;

namespace {

constexpr int kOpenRetries = 3;
constexpr auto kRetryPause = std::chrono::milliseconds(50);

void SleepRetryPause() { std::this_thread::sleep_for(kRetryPause); }

// Formatting decodes narrow %s arguments as UTF-8 and keeps the "C" conventions for numbers.
locale_t FormatLocale() {
  // Created once, on the first call, and kept for the life of the process. If newlocale fails this
  // stays null, and FormatUtf8 then formats under the locale the thread already has.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

// The whole formatted message as UTF-8 in `out`. A conversion the formatter cannot do ends
// the message there; what came before it is kept.
void FormatUtf8(DynamicString<char>& out, const wchar_t* fmt, va_list ap) {
  out.count = 0;
  if (!fmt) return;
  wchar_t* wide = nullptr;
  size_t len = 0;
  FILE* mem = open_wmemstream(&wide, &len);
  if (!mem) return;
  const locale_t loc = FormatLocale();
  // uselocale switches the calling thread only; the previous locale must be put back before
  // returning, or the caller's own conversions would change.
  const locale_t old = loc ? uselocale(loc) : static_cast<locale_t>(0);
  std::vfwprintf(mem, fmt, ap);
  if (old) uselocale(old);
  // Closing the stream flushes it and makes `wide` final, so the conversion has to come after it.
  // The buffer belongs to this function and is freed below.
  std::fclose(mem);
  if (wide) UCS2_to_UTF8(wide, out);
  std::free(wide);
}

bool FallbackFile(Path<wchar_t>& file) {
  if (g_log_fallback_folder.count > 1 && g_log_fallback_folder.data[0] != 0) {
    file = g_log_fallback_folder;
  } else {
    if (!UserHomeFolder(file)) return false;
    file.JoinPath(L"Documents");
  }
  file.JoinPath(L"vorna_debug.log");
  return true;
}

void LogWrite(const wchar_t* path, bool newLine, const wchar_t* fmt, va_list ap) {
  DynamicString<char> text;
  FormatUtf8(text, fmt, ap);
  Path<wchar_t> fallback;
  if (!path) {
    if (!FallbackFile(fallback)) return;
    path = fallback.data;
  }
  FILE* f = OpenLogFile(path, L"at");
  if (!f) return;
  // The count includes the terminator, so 1 means an empty text; a requested newline is still
  // written then.
  if (text.count > 1) std::fwrite(text.data, 1, std::strlen(text.data), f);
  if (newLine) std::fputc('\n', f);
  std::fclose(f);
}

}  // namespace

void (*log_test_seam::retryPause)() = &SleepRetryPause;

FILE* OpenLogFile(const wchar_t* path, const wchar_t* mode) {
  for (int attempt = 0;; ++attempt) {
    FILE* f = WFOpen(path, mode);
    // Attempts run from 0 to 3: four opens with three pauses between them, so a caller can be held
    // for about 150 ms.
    if (f || attempt == kOpenRetries) return f;
    log_test_seam::retryPause();
  }
}

// The result points into g_log_path itself, so it must not be kept across a change of that path.
const wchar_t* LogPath() { return g_log_path.count > 0 && g_log_path.data[0] != 0 ? g_log_path.data : nullptr; }

template <bool NewLine>
void LogPrintf(const wchar_t* path, const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  LogWrite(path, NewLine, fmt, ap);
  va_end(ap);
}
template void LogPrintf<true>(const wchar_t* path, const wchar_t* fmt, ...);
template void LogPrintf<false>(const wchar_t* path, const wchar_t* fmt, ...);

void LogTimePrintf(const wchar_t* path, const wchar_t* fmt, ...) {
  wchar_t stamp[64];
  stamp[0] = 0;
  const std::time_t now = std::time(nullptr);
  std::tm local;
  // When wcsftime returns 0 the buffer's contents are unspecified, so the stamp is emptied again.
  if (localtime_r(&now, &local) && std::wcsftime(stamp, 64, L"[%Y-%m-%d %H:%M:%S] ", &local) == 0) stamp[0] = 0;
  LogPrintf<false>(path, L"%ls", stamp);
  va_list ap;
  va_start(ap, fmt);
  LogWrite(path, true, fmt, ap);
  va_end(ap);
}
