// LogHCell: one log line about a cell-import problem.
//
// The head is written first, without a time stamp:
//   "%-7ls: %-12ls %.4f,%-10ls,%-12ls : "   level, class, version, detail1, detail2
//   "%-7ls: %-12ls %.4f                 : " when detail2 is null or empty
// then the message made from `format` and the arguments, and a line end. Head and message are
// two writes of the log (each opens, retries and closes the file). Wide texts in `format`
// are %ls; numbers are written in the "C" locale. A null or empty `logPath` writes to the
// log's fallback file; null texts are written as empty ones.
#pragma once

void LogHCell(const wchar_t* logPath, const wchar_t* level, const wchar_t* classKey, double version,
              const wchar_t* detail1, const wchar_t* detail2, const wchar_t* format, ...);
