// PosixFile: plain byte transfers on open file descriptors.
//
//   ReadAllBytes   the `n` bytes of a file whose size is known
//   WriteAllBytes  all of a buffer
//
// Both repeat a call that a signal interrupted and go on after a short transfer.
#pragma once

#include <cstddef>

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

// Reads `n` bytes from `fd`'s offset into `bytes` (allocated here for `n`); false when the
// file ended or failed before `n` bytes.
bool ReadAllBytes(int fd, size_t n, DynamicString<char>& bytes);

// Writes all of `n` bytes to `fd`.
bool WriteAllBytes(int fd, const char* p, size_t n);
