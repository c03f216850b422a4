// A display program with a test that skips, and one that prints the skip marker and fails.
#include <gtest/gtest.h>

#include <cstdio>

TEST(DisplayVerdicts, Skips) { GTEST_SKIP() << "skips on purpose"; }
TEST(DisplayVerdicts, FailsAfterPrintingTheSkipMarker) {
  std::printf("[  SKIPPED ] what a skip looks like\n");
  ADD_FAILURE() << "fails on purpose";
}
