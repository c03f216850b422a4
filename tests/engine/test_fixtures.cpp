// The engine tests' fixtures: a test that BundleRun runs again inside a bundle ends as its copy
// did there, skipped when the copy skipped.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/engine/engine_fixtures.h"

namespace {

TEST(BundleRunTest, ASkipInsideTheBundleSkipsTheTest) {
  ::testing::TestPartResultArray parts;
  std::optional<engine_test::BundleRun> run;
  {
    ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
    run.emplace();
  }
  if (!run->parent) GTEST_SKIP() << "skips inside the bundle";
  ASSERT_EQ(parts.size(), 1);
  EXPECT_TRUE(parts.GetTestPartResult(0).skipped());
  EXPECT_EQ(std::string(parts.GetTestPartResult(0).message()), "skipped inside the bundle");
}

}  // namespace
