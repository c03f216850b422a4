// main() of every test program. Its exit code tells how the tests ended, so that ctest's verdict
// never hangs on what a test prints: 1 when anything failed or no test ran, kSkipped when tests
// ran and every one of them was skipped, else 0 (0 too when the tests are only listed). The
// tests counted are those that ran, in every round (--gtest_repeat=0 runs none), not those the
// filter selects.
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

// Counts the tests that ended, over every round of a repeated run.
class RunCount : public ::testing::EmptyTestEventListener {
 public:
  int ran = 0;
  int skipped = 0;
  int failed = 0;
  void OnTestEnd(const ::testing::TestInfo& test) override {
    ++ran;
    if (test.result()->Failed())
      ++failed;
    else if (test.result()->Skipped())
      ++skipped;
  }
};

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
  ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  auto* count = new RunCount;  // the listeners own it
  run.listeners().Append(count);
  const int result = RUN_ALL_TESTS();
  if (GTEST_FLAG_GET(list_tests)) return result;
  const char* verdict = "passed";
  int code = 0;
  if (result != 0 || run.Failed() || count->failed != 0) {
    verdict = "failed";
    code = 1;
  } else if (count->ran == 0) {
    std::fprintf(stderr, "no test ran: the filter matches none, every test is disabled, or no round ran\n");
    verdict = "none";
    code = 1;
  } else if (count->skipped == count->ran) {
    verdict = "skipped";
    code = kSkipped;
  }
  if (!verdictFile.empty() && getpid() == self) WriteVerdict(verdictFile, verdict);
  return code;
}
