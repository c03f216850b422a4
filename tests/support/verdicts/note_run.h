// NoteRun(): a case's own trace of having run, for check_verdicts.sh. With VERDICTS_RAN set,
// appends "<suite>.<case>" as a line to the file it names, and checks that GoogleTest's scratch
// folder (TempDir) is the run's TMPDIR; without it, does nothing.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline void NoteRun() {
  const char* path = std::getenv("VERDICTS_RAN");
  if (path == nullptr) return;
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  const std::string line = std::string(test.test_suite_name()) + "." + test.name() + "\n";
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << "cannot open " << path;
  EXPECT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size())) << path;
  EXPECT_EQ(close(fd), 0) << path;
  const char* tmp = std::getenv("TMPDIR");
  EXPECT_EQ(::testing::TempDir(), std::string(tmp ? tmp : "/tmp") + "/");
}
