/*
 * Opens a regular file for a gate and returns it as a stdio stream, which the caller must close.
 * The type and size checks use the open descriptor, not the path, so they apply to the very file
 * that was opened.
 */
#include "k_Shared_Class/system/Gates/GateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

FILE* OpenGateFile(const wchar_t* path, e_RW mode, u64 maxSize) {
  if (!path || (mode != e_RW_Read && mode != e_RW_Write)) return nullptr;
  Utf8 name(path);
  if (name.text[0] == 0) return nullptr;
  // Non-blocking, so that a FIFO without a writer (or reader) fails or opens at once.
  const int flags = O_CLOEXEC | O_NONBLOCK | (mode == e_RW_Read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC);
  const int fd = open(name.text, flags, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && mode == e_RW_Read) ok = static_cast<u64>(st.st_size) <= maxSize;
  // Blocking mode is restored for the stream's use. A failed check also yields -1, so one branch
  // closes the descriptor for every such case.
  const int fl = ok ? fcntl(fd, F_GETFL) : -1;
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, mode == e_RW_Read ? "rb" : "wb");
  if (!file) close(fd);
  return file;
}
