// The tests' own helpers: a fixture that cannot be made fails the test, in a child of AsUser
// too; a table's skipped rows are told without looking like a skipped test, and a table whose
// rows all skip ends skipped.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sysio_test_util.h"
#include "tests/support/table_rows.h"
#include "tests/support/unprivileged.h"

using namespace sysio_test;

namespace {

// Sends what this process prints to /dev/null (in a child: what its failures print).
void Quiet() {
  // Text still buffered goes to the old outputs first; flushed after the dup2 calls it would end
  // in /dev/null.
  std::fflush(nullptr);
  const int null = open("/dev/null", O_WRONLY);
  if (null < 0) return;
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  close(null);
}

TEST(FixtureHelpers, AWriteThatFailsFailsTheTestWithThePathAndTheReason) {
  TempDir t;
  ASSERT_TRUE(t.Dir("folder"));
  struct Case {
    const char* name;
    std::string path, reason;
  } cases[] = {
      {"no such folder", t / "missing/file", "No such file or directory"},
      {"a folder in its place", t / "folder", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts true, so that the EXPECT_FALSE below holds only if the helper really returned false.
    bool written = true;
    EXPECT_NONFATAL_FAILURE(written = WriteFile(c.path, "bytes"), c.path + ": " + c.reason);
    EXPECT_FALSE(written);
    // File takes a path relative to the temporary folder, so the folder and its slash are cut off:
    // with t.path "/tmp/ab", "/tmp/ab/missing/file" becomes "missing/file".
    EXPECT_NONFATAL_FAILURE(written = t.File(c.path.substr(t.path.size() + 1), "bytes"), c.path);
    EXPECT_FALSE(written);
  }
  EXPECT_NONFATAL_FAILURE(t.Link("missing/link", "x"), t / "missing/link");
  EXPECT_TRUE(WriteFile(t / "file", "bytes"));
  EXPECT_EQ(ReadFile(t / "file"), "bytes");
  // "file" was just written as a regular file, so no folder can be made below it.
  EXPECT_NONFATAL_FAILURE(t.Dir("file/sub"), t / "file/sub");
}

TEST(FixtureHelpers, AFailureInAChildOfAsUserShowsInItsResult) {
  TempDir t;
  // Mode 0755 lets users other than the owner enter and list the folder, but not write in it.
  chmod(t.path.c_str(), 0755);
  struct Case {
    const char* name;
    std::function<int()> checks;
    // The int the parent must get back whole. An exit status holds 8 bits, and the low byte of
    // 0x100 | INT_MIN is 0, so passed that way two failed checks would read as "all well".
    int result;
    bool fails;  // the test fails in this process
  } cases[] = {
      {"a check that fails", [] { return 6; }, 6, false},
      {"the ninth check and the last one fail", [] { return 0x100 | INT_MIN; }, 0x100 | INT_MIN, false},
      {"a write that fails", [&] { return WriteFile(t / "missing/file", "x") ? 0 : 1; }, 1, true},
      {"an exception", []() -> int { throw std::runtime_error("thrown in the child"); }, ~0, true},
      {"all well", [] { return 0; }, 0, false},
  };
  for (const Case& c : cases) {
    ::testing::TestPartResultArray failures;
    int result = 0;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      // Failures noted in the child stay in its own memory. The array here sees what is reported
      // in this process, which is one failure for the write and the exception and none for a mere
      // nonzero result.
      result = test_support::AsUnprivileged([&] {
        Quiet();
        return c.checks();
      });
    }
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(failures.size(), c.fails ? 1 : 0) << c.name;
  }
}

TEST(FixtureHelpers, ATableEndsSkippedOnlyWhenNoRowRan) {
  struct Case {
    size_t rows;
    std::vector<const char*> reasons;  // one per skipped row
    const char* skip;                  // what the test's skip says, or nullptr
  } cases[] = {
      {2, {}, nullptr},
      {2, {"needs X"}, nullptr},
      {2, {"needs X", "needs X"}, "every row of the table was skipped: needs X"},
      {3, {"needs X", "needs Y", "needs X"}, "every row of the table was skipped: needs X; needs Y"},
  };
  for (const Case& c : cases) {
    ::testing::TestPartResultArray parts;
    std::string told;
    {
      ::testing::ScopedFakeTestPartResultReporter intercept(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
      ::testing::internal::CaptureStdout();
      {
        // Has a block of its own, so that its destructor runs while stdout is captured and results
        // are intercepted; whatever it prints or reports then lands in `told` and `parts`.
        test_support::TableRows rows(c.rows);
        for (size_t i = 0; i < c.reasons.size(); ++i) EXPECT_TRUE(rows.Skip(("row " + std::to_string(i)).c_str(), c.reasons[i]));
        EXPECT_EQ(rows.skipped(), c.reasons.size());
      }
      told = ::testing::internal::GetCapturedStdout();
    }
    SCOPED_TRACE(told);
    EXPECT_EQ(told.find("[  SKIPPED ]"), std::string::npos);
    for (size_t i = 0; i < c.reasons.size(); ++i)
      EXPECT_NE(told.find("row \"row " + std::to_string(i) + "\" skipped: " + c.reasons[i]), std::string::npos);
    ASSERT_EQ(parts.size(), c.skip ? 1 : 0);
    if (!c.skip) continue;
    EXPECT_TRUE(parts.GetTestPartResult(0).skipped());
    // Each reason is named once, in the order it first came up: X, Y, X gives "needs X; needs Y".
    EXPECT_EQ(std::string(parts.GetTestPartResult(0).message()), c.skip);
  }
}

}  // namespace
