// The log file.
//
// Every write opens the file for appending, writes and closes it again, so the log stays
// complete whatever happens to the process. A file that cannot be opened is tried three more
// times, 50 ms apart; after that the write is dropped without a word. No lock is taken.
//
// Messages use the wide formats (a wide string is %ls, a narrow one %s and taken as UTF-8);
// the text reaches the file as UTF-8. A null path means the fallback file "vorna_debug.log"
// in g_log_fallback_folder, or in the user's documents folder while that is empty.
#pragma once

#include <cstdio>

#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

// The log file of the application; empty until the application sets it.
extern Path<wchar_t> g_log_path;
// Folder of the fallback file; empty means "$HOME/Documents".
extern Path<wchar_t> g_log_fallback_folder;

// The path every writer passes: the text of g_log_path, or null while it is empty.
const wchar_t* LogPath();

// Opens the log file `path` with WFOpen `mode`; a failed open is tried three more times,
// 50 ms apart. Null when every try failed.
FILE* OpenLogFile(const wchar_t* path, const wchar_t* mode);

namespace log_test_seam {
// The pause between two tries of OpenLogFile (50 ms); tests replace it to count the tries.
extern void (*retryPause)();
}  // namespace log_test_seam

// Appends the formatted message, followed by "\n" when NewLine is true.
template <bool NewLine>
void LogPrintf(const wchar_t* path, const wchar_t* fmt, ...);
extern template void LogPrintf<true>(const wchar_t* path, const wchar_t* fmt, ...);
extern template void LogPrintf<false>(const wchar_t* path, const wchar_t* fmt, ...);

// Appends the local time as "[%Y-%m-%d %H:%M:%S] ", then the formatted message and "\n".
// The stamp and the message are two writes.
void LogTimePrintf(const wchar_t* path, const wchar_t* fmt, ...);
