// Test cases that end in known ways (check_verdicts.sh holds how ctest must report each).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/table_rows.h"

extern char** environ;

namespace {

TEST(Verdicts, Passes) { EXPECT_EQ(std::string("a") + "b", "ab"); }

TEST(Verdicts, FailsAfterPrintingTheSkipMarker) {
  std::printf("[  SKIPPED ] what a skip looks like\n");
  ADD_FAILURE() << "fails on purpose";
}

TEST(Verdicts, Skips) { GTEST_SKIP() << "skips on purpose"; }

TEST(Verdicts, FailsThenSkips) {
  ADD_FAILURE() << "fails on purpose";
  GTEST_SKIP() << "then skips";
}

// Rows 0 and 1 of a table: `skip` rows are skipped, `bad` rows fail.
void Table(bool skip0, bool skip1, int bad) {
  const bool skip[] = {skip0, skip1};
  test_support::TableRows rows(2);
  for (int row = 0; row < 2; ++row) {
    if (skip[row] && rows.Skip(row ? "second" : "first", "skipped on purpose")) continue;
    EXPECT_NE(row, bad) << "row " << row << " fails on purpose";
  }
}

TEST(Verdicts, TableWithASkippedRowAndAPassingRow) { Table(true, false, -1); }
TEST(Verdicts, TableWithASkippedRowAndAFailingRow) { Table(true, false, 1); }
TEST(Verdicts, TableWhoseRowsAllSkip) { Table(true, true, -1); }

// Runs its own program again for itself, which skips it there (its output is this test's), then
// passes: the run's list of what was skipped does not hold it.
TEST(Verdicts, PassesAfterItsOwnProgramSkippedIt) {
  if (std::getenv("VERDICTS_AGAIN")) GTEST_SKIP() << "skips in the run it started";
  char program[] = "/proc/self/exe", filter[] = "--gtest_filter=Verdicts.PassesAfterItsOwnProgramSkippedIt";
  char* argv[] = {program, filter, nullptr};
  ASSERT_EQ(setenv("VERDICTS_AGAIN", "1", 1), 0);
  std::fflush(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
  unsetenv("VERDICTS_AGAIN");
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 77) << "status " << status;
}

}  // namespace
