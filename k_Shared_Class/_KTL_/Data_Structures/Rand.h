// Rand: the library's pseudo-random generator.
//
// A 64-bit linear congruential generator with Knuth's MMIX constants. The state starts at
// zero and nothing seeds it, so every run draws the same sequence. Each ValT<T>() advances the
// state once and derives its value from the upper 32 bits of the new state. The state is a
// plain global without a lock: one thread at a time. It is defined in KTLresources.cpp.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

class Rand {
public:
  static constexpr u64 kMultiplier = 0x5851F42D4C957F2Dull;  // 6364136223846793005
  static constexpr u64 kIncrement = 0x14057B7EF767814Full;   // 1442695040888963407

  static u64 m_lcr_value;

  // The next value, for T among s32 (the upper bits as a signed value), u32 (the upper bits),
  // float (0 to just below 1) and double (0 to 1 inclusive).
  template <class T>
  static T ValT();

private:
  // One step; the upper 32 bits of the new state.
  static u32 NextHigh() {
    m_lcr_value = m_lcr_value * kMultiplier + kIncrement;
    return static_cast<u32>(m_lcr_value >> 32);
  }
};

template <>
inline u32 Rand::ValT<u32>() {
  return NextHigh();
}

template <>
inline s32 Rand::ValT<s32>() {
  return static_cast<s32>(NextHigh());
}

// The upper bits times 2^-32. Rounding to float would give 1 for the top 128 values of the
// upper bits; those give the largest float below 1 instead.
template <>
inline float Rand::ValT<float>() {
  const float f = static_cast<float>(NextHigh()) * 0x1p-32f;
  return f < 1.0f ? f : 0x1.fffffep-1f;
}

template <>
inline double Rand::ValT<double>() {
  return NextHigh() / 4294967295.0;
}
