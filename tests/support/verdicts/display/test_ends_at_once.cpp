// A display program whose first test fails and calls _exit(0): the failing test after it never runs.
#include <gtest/gtest.h>
#include <unistd.h>

TEST(DisplayVerdicts, FailsThenEndsAtOnce) {
  ADD_FAILURE() << "fails on purpose";
  _exit(0);
}
TEST(DisplayVerdicts, FailsAfterwards) { ADD_FAILURE() << "fails on purpose"; }
