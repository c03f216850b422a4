/*
 * Writes a log line about a cell in two parts: a head with fixed columns, then the caller's
 * message. The message is first formatted into a string through a memory stream, with the calling
 * thread's locale switched to "C" for that time only.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/LogHCell.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"

namespace {

const wchar_t* Text(const wchar_t* s) { return s ? s : L""; }

// The whole message, formatted in the "C" locale, however long it is.
void FormatMessage(DynamicString<wchar_t>& out, const wchar_t* format, va_list ap) {
  out.SetString(L"");
  if (!format) return;
  wchar_t* text = nullptr;
  size_t len = 0;
  FILE* mem = open_wmemstream(&text, &len);
  if (!mem) return;
  // The locale is created once and kept for later calls. If that fails, the message is formatted
  // in the thread's present locale.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const locale_t old = cLocale ? uselocale(cLocale) : static_cast<locale_t>(0);
  std::vfwprintf(mem, format, ap);
  if (old) uselocale(old);
  // Closing the stream completes the buffer and its pointer, so it must come before `text` is
  // read. The buffer is then ours to free.
  std::fclose(mem);
  if (text) out.SetString(text);
  std::free(text);
}

}  // namespace

void LogHCell(const wchar_t* logPath, const wchar_t* level, const wchar_t* classKey, double version,
              const wchar_t* detail1, const wchar_t* detail2, const wchar_t* format, ...) {
  const wchar_t* path = logPath && logPath[0] != 0 ? logPath : nullptr;
  if (detail2 && detail2[0] != 0)
    LogPrintf<false>(path, L"%-7ls: %-12ls %.4f,%-10ls,%-12ls : ", Text(level), Text(classKey), version, Text(detail1),
                     detail2);
  else
    LogPrintf<false>(path, L"%-7ls: %-12ls %.4f                 : ", Text(level), Text(classKey), version);
  DynamicString<wchar_t> message;
  va_list ap;
  va_start(ap, format);
  FormatMessage(message, format, ap);
  va_end(ap);
  // The message goes in as an argument, so a percent sign inside it is not taken as a format.
  LogPrintf<true>(path, L"%ls", message.TextOrEmpty());
}
