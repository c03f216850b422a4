// A display program whose tests all skip.
#include <gtest/gtest.h>

TEST(DisplayVerdicts, SkipsOnce) { GTEST_SKIP() << "skips on purpose"; }
TEST(DisplayVerdicts, SkipsTwice) { GTEST_SKIP() << "skips on purpose"; }
