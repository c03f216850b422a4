// ArgCoderSetting: the key and initialisation vector of the command-line argument coder.
//
// Both are settings: a built-in default kept in one place (the key in ArgCoderSetting.cpp,
// the vector is g_arg_coder_iv, shared with the URL text and the file gate), replaced for the
// process by an environment variable holding the bytes as hexadecimal digits. A variable that
// is set but malformed switches the coder off (the getters answer false) rather than falling
// back to the default. The values are secrets: never log or store them.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

class ArgCoderSetting {
public:
  static constexpr int kKeyBytes = 32;
  static constexpr int kVectorBytes = 16;
  // 64 hexadecimal digits.
  static constexpr const char* kKeyVariable = "VORNA_ARG_CODER_KEY";
  // 32 hexadecimal digits.
  static constexpr const char* kVectorVariable = "VORNA_ARG_CODER_IV";

  // The key in use; false when its variable is set but is not exactly 64 hexadecimal digits.
  static bool Key(u8 (&key)[kKeyBytes]);
  // The vector in use; false when its variable is set but is not exactly 32 hexadecimal digits.
  static bool Vector(u8 (&vector)[kVectorBytes]);
};
