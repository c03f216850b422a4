// main() of every test program. Its exit code tells how the tests ended, so that ctest's verdict
// never hangs on what a test prints: 1 when anything failed, kSkipped when tests ran and every
// one of them was skipped, else 0 (also when the tests are only listed).
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
constexpr int kSkipped = 77;  // ctest's SKIP_RETURN_CODE of our tests

// gtest makes its premature-exit file (TEST_PREMATURE_EXIT_FILE) before the environments are set
// up and removes it once the tests have run. The name is then taken out of the environment, so
// that a test program a test starts (its own program again, in a bundle, say) neither makes nor
// removes the file of this one.
class PrematureExitFileOfThisProgramOnly : public ::testing::Environment {
  void SetUp() override { unsetenv("TEST_PREMATURE_EXIT_FILE"); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new PrematureExitFileOfThisProgramOnly);
  const int result = RUN_ALL_TESTS();
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  if (result != 0 || run.Failed()) return 1;
  if (run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count()) return kSkipped;
  return 0;
}
