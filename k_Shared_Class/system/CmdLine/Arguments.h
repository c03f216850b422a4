// Arguments: the parsed command line, an owning list of argument cells in the order they
// were recognised, and the argument coder that can conceal a whole command line as one token.
//
// The coder is AES-256 in CBC mode with the key and vector of ArgCoderSetting; the `key`
// arguments only switch it on (null leaves it off). Coded text: the CRC-32 of the trimmed
// UTF-8 text as "%08x" in front, blanks to a multiple of 16 bytes, enciphered, standard
// Base64 with every "=" written as "_".
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/system/CmdLine/Arg.h"

class Arguments {
public:
  Container<Arg> args;

  // Joins the process arguments (the program path included), each converted from UTF-8,
  // with one blank between them, and parses the line. An argument that is not valid UTF-8
  // counts as the one character U+FFFD, so that no shortened text takes its place.
  Arguments(int argc, const char** argv, const char* key);
  // Parses a whole command line; the int is not used.
  Arguments(int, const wchar_t* line, const char* key);
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  // Splits the line into tokens, decodes them when `key` is given (a token that decodes is
  // replaced by the tokens of its text, one that does not is removed) and appends the
  // recognised options to `args`.
  void Ini(const DynamicString<wchar_t>& line, const char* key);
  // The texts of all arguments in order, one blank apart; with `key`, coded as one token.
  // False, with `out` unchanged, when the coding fails.
  bool Export(DynamicString<wchar_t>& out, const char* key) const;

  // The coded token of `text`; false (out unchanged) without a key, with an unusable coder
  // setting, or for text that has no well-formed UTF-8 form (a zero unit inside, a lone
  // surrogate), so that every token made decodes again.
  bool Encrypt(DynamicString<wchar_t>& out, const DynamicString<wchar_t>& text, const char* key) const;
  // The text of a coded token; false (out unchanged) without a key or setting, or when the
  // token is not valid Base64, is not whole blocks, is not UTF-8 once deciphered or fails its
  // check value.
  bool Decrypt(DynamicString<wchar_t>& out, const DynamicString<wchar_t>& token, const char* key) const;
};
