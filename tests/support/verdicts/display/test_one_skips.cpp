// A display program with a test that skips and one that passes.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(DisplayVerdicts, Skips) { GTEST_SKIP() << "skips on purpose"; }
TEST(DisplayVerdicts, HasADisplay) { EXPECT_NE(std::getenv("DISPLAY"), nullptr); }
