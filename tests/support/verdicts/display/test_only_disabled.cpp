// A display program whose only test is disabled.
#include <gtest/gtest.h>

TEST(DisplayVerdicts, DISABLED_Passes) { EXPECT_TRUE(true); }
