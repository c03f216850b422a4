// A display program whose first test fails and exits with the skip code: the failing test after
// it never runs.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(DisplayVerdicts, FailsThenExitsWithTheSkipCode) {
  ADD_FAILURE() << "fails on purpose";
  std::exit(77);
}
TEST(DisplayVerdicts, FailsAfterwards) { ADD_FAILURE() << "fails on purpose"; }
