// A display program whose first test fails and exits with 0: the failing test after it never runs.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(DisplayVerdicts, FailsThenExits) {
  ADD_FAILURE() << "fails on purpose";
  std::exit(0);
}
TEST(DisplayVerdicts, FailsAfterwards) { ADD_FAILURE() << "fails on purpose"; }
