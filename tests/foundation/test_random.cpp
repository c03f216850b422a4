#include "k_Shared_Class/_KTL_/Data_Structures/Rand.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The multiplicative inverse of the generator's multiplier modulo 2^64 (Newton's iteration).
u64 InverseMultiplier() {
  u64 inv = Rand::kMultiplier;
  for (int i = 0; i < 6; ++i) inv *= 2 - Rand::kMultiplier * inv;
  return inv;
}

// Sets the state so that the next step yields `high` as its upper 32 bits.
void PrimeNextHigh(u32 high) {
  const u64 next = static_cast<u64>(high) << 32 | 0x1234u;
  Rand::m_lcr_value = (next - Rand::kIncrement) * InverseMultiplier();
}

class RandTest : public ::testing::Test {
protected:
  void SetUp() override { Rand::m_lcr_value = 0; }
  void TearDown() override { Rand::m_lcr_value = 0; }
};

TEST_F(RandTest, InverseReachesTheWantedStep) {
  ASSERT_EQ(Rand::kMultiplier * InverseMultiplier(), 1u);
  PrimeNextHigh(0xDEADBEEFu);
  EXPECT_EQ(Rand::ValT<u32>(), 0xDEADBEEFu);
}

TEST_F(RandTest, SequenceFromTheUnseededStart) {
  EXPECT_EQ(Rand::m_lcr_value, 0u);
  EXPECT_EQ(Rand::ValT<u32>(), 335903614u);  // upper half of the increment
  EXPECT_EQ(Rand::ValT<u32>(), 436792849u);
  EXPECT_EQ(Rand::ValT<u32>(), 2599843874u);
  EXPECT_EQ(Rand::m_lcr_value, 0x9AF678222E728119ull);  // the whole state after three steps
}

TEST_F(RandTest, EveryTypeAdvancesTheSameSequenceByOneStep) {
  EXPECT_EQ(Rand::ValT<s32>(), 335903614);
  EXPECT_FLOAT_EQ(Rand::ValT<float>(), static_cast<float>(436792849.0 / 4294967296.0));
  EXPECT_EQ(Rand::ValT<s32>(), -1695123422);  // 2599843874 as a signed value
}

TEST_F(RandTest, ValuesOfTheUpperBits) {
  struct Case {
    u32 high;
    s32 asSigned;
    float asFloat;
    double asDouble;
  };
  const float belowOne = 0x1.fffffep-1f;
  const Case cases[] = {
      {0u, 0, 0.0f, 0.0},
      {1u, 1, 0x1p-32f, 1.0 / 4294967295.0},
      {0x7FFFFFFFu, INT32_MAX, 0.5f, 2147483647.0 / 4294967295.0},
      {0x80000000u, INT32_MIN, 0.5f, 2147483648.0 / 4294967295.0},
      {0xFFFFFF7Fu, -129, belowOne, 4294967167.0 / 4294967295.0},
      // From here on rounding to float would reach 1.
      {0xFFFFFF80u, -128, belowOne, 4294967168.0 / 4294967295.0},
      {0xFFFFFFFFu, -1, belowOne, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high);
    PrimeNextHigh(c.high);
    EXPECT_EQ(Rand::ValT<u32>(), c.high);
    PrimeNextHigh(c.high);
    EXPECT_EQ(Rand::ValT<s32>(), c.asSigned);
    PrimeNextHigh(c.high);
    EXPECT_EQ(Rand::ValT<float>(), c.asFloat);
    PrimeNextHigh(c.high);
    EXPECT_EQ(Rand::ValT<double>(), c.asDouble);
  }
}

TEST_F(RandTest, FloatStaysBelowOneAndKeepsOrderAtTheTop) {
  float previous = 0.0f;
  for (u32 high = 0xFFFFFE00u; high != 0; ++high) {  // the top 512 values, wrapping to 0
    PrimeNextHigh(high);
    const float f = Rand::ValT<float>();
    ASSERT_LT(f, 1.0f) << high;
    ASSERT_GE(f, previous) << high;
    previous = f;
  }
}

}  // namespace
