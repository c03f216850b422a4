// Cases whose sanitizer report comes after their test has passed, for the build made with
// -DVORNA_SANITIZE=ON (check_verdicts.sh): a block lost, found by the leak check at exit; a
// write past a heap block and a signed overflow, in a static destructor. Each must fail whatever
// sanitizer variables the run's environment holds. Passes reports nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace {

void* volatile lost;

// As it is destroyed, writes past its block or adds past INT_MAX, once armed.
struct Destroyed {
  char* block = nullptr;
  volatile int big = INT_MAX;
  bool overflow = false, signedOverflow = false;
  ~Destroyed() {
    if (overflow) block[16] = 1;
    if (signedOverflow) {
      int sum = big;
      sum += big;
      big = sum;
    }
    std::free(block);
  }
} destroyed;

TEST(Sanitized, Passes) {
  char* block = static_cast<char*>(std::malloc(16));
  ASSERT_NE(block, nullptr);
  block[15] = 1;
  EXPECT_EQ(block[15], 1);
  std::free(block);
}

TEST(Sanitized, LosesABlock) {
  lost = std::malloc(64);
  lost = nullptr;
}

TEST(Sanitized, AStaticDestructorWritesPastAHeapBlock) {
  destroyed.block = static_cast<char*>(std::malloc(16));
  destroyed.overflow = true;
}

TEST(Sanitized, AStaticDestructorOverflowsAnInt) { destroyed.signedOverflow = true; }

}  // namespace
