// main() of every test program. Its exit code tells how the tests ended, so that ctest's verdict
// never hangs on what a test prints: 1 when anything failed or no test ran, kSkipped when tests
// ran and every one of them was skipped, else 0 (0 too when the tests are only listed).
//
// Run by tests/support/run_to_the_end.sh, the program also writes that verdict, with its pid,
// into the file VORNA_TEST_VERDICT names, once its tests have ended and only from the process
// that started them: what happens after that (an atexit handler, a static destructor that ends
// the program with another code) or in a forked child that returns into the tests cannot make
// the verdict. The name is taken out of the environment at once, so that a test program a test
// starts (its own program again, in a bundle, say) writes no verdict for this one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
constexpr int kSkipped = 77;  // ctest's SKIP_RETURN_CODE of our tests

// Creates the verdict file (never one that is there already) and writes "<pid> <verdict>".
void WriteVerdict(const std::string& path, const char* verdict) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const std::string line = std::to_string(getpid()) + " " + verdict + "\n";
  if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || close(fd) != 0)
    std::perror(("cannot write the verdict file " + path).c_str());
}
}  // namespace

int main(int argc, char** argv) {
  const pid_t self = getpid();
  std::string verdictFile;
  if (const char* path = std::getenv("VORNA_TEST_VERDICT")) verdictFile = path;
  unsetenv("VORNA_TEST_VERDICT");

  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (GTEST_FLAG_GET(list_tests)) return result;
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  const char* verdict = "passed";
  int code = 0;
  if (result != 0 || run.Failed()) {
    verdict = "failed";
    code = 1;
  } else if (run.test_to_run_count() == 0) {
    std::fprintf(stderr, "no test ran: the filter matches none, or every test is disabled\n");
    verdict = "none";
    code = 1;
  } else if (run.skipped_test_count() == run.test_to_run_count()) {
    verdict = "skipped";
    code = kSkipped;
  }
  if (!verdictFile.empty() && getpid() == self) WriteVerdict(verdictFile, verdict);
  return code;
}
