// main() of every test program. Its exit code tells how the tests ended, so that ctest's verdict
// never hangs on what a test prints: 1 when anything failed, kSkipped when tests ran and every
// one of them was skipped, else 0 (also when the tests are only listed).
#include <gtest/gtest.h>

namespace {
constexpr int kSkipped = 77;  // ctest's SKIP_RETURN_CODE of our tests
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  if (result != 0 || run.Failed()) return 1;
  if (run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count()) return kSkipped;
  return 0;
}
