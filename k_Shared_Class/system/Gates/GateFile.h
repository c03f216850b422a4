// GateFile: opening the files behind the file-backed gates.
//
// The exchange file and document files can be written by any process of the user, so a gate
// takes only a regular file: opening never waits on a pipe or a device, and a file that is
// anything else is refused.
#pragma once

#include <cstdio>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"

// Opens `path` for reading ("rb") or writing ("wb": created with mode 0666 less the umask,
// or truncated). Reading refuses a file larger than `maxSize` bytes. Null on any failure,
// including a path that cannot be converted to UTF-8 and a mode that is neither.
FILE* OpenGateFile(const wchar_t* path, e_RW mode, u64 maxSize);
