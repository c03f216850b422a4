/*
 * Moves a known number of bytes through a descriptor, repeating the system call until the count is
 * reached.
 */
#include "k_Shared_Class/PlatfLinux/PosixFile.h"

#include <errno.h>
#include <unistd.h>

bool ReadAllBytes(int fd, size_t n, DynamicString<char>& bytes) {
  bytes.Alloc(0, static_cast<int>(n));
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, bytes.data + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    // Zero is the end of the file: 6 bytes where 10 were asked leave `got` at 6, so the result is
    // false.
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got == n;
}

bool WriteAllBytes(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
