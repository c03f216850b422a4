// WriteFile: writes a test's file whole, or fails the test naming the path and the reason.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace test_support {

// Creates or truncates `path` (mode 0666 less the umask) and writes `bytes`; false, with a
// failure of the test, when it cannot.
inline bool WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int error = fd < 0 ? errno : 0;
  for (size_t done = 0; !error && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR)
      error = n == 0 ? EIO : errno;
  }
  if (fd >= 0 && close(fd) != 0 && !error) error = errno;
  if (error) ADD_FAILURE() << "cannot write the test's file " << path << ": " << std::strerror(error);
  return !error;
}

}  // namespace test_support
