/*
 * Checks the AES block cipher, the SHA-256 digest, the mail address test and the encrypted URL
 * text of DynamicString against fixed reference values. Hex literals go through FromHex to become
 * raw bytes, and results come back through ToHex, so a mismatch prints as readable digits. In the
 * cipher tests MakeKey has to fill an s_AesState before EncryptBlock and DecryptBlock can work
 * with it. The URL text tests run the whole chain of padding, checksum, encryption and Base64, and
 * then the way back. Cases sit in local tables walked by a loop, which streams the case into the
 * failure message.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Aes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Sha256.h"

namespace {
// Turns pairs of hex digits into bytes: "2b" gives 2 << 4 | 11 = 0x2B. The loop tests both
// characters of a pair, so an odd last digit is dropped without a message. Nothing checks that a
// character is a hex digit, so the literals passed in have to be well formed.
std::vector<char> FromHex(const char* hex) {
  std::vector<char> out;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    // Setting bit 0x20 maps 'A'-'F' onto 'a'-'f', so both cases give 10 to 15.
    auto v = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    out.push_back(static_cast<char>(v(hex[i]) << 4 | v(hex[i + 1])));
  }
  return out;
}
// Writes two lower-case digits per byte, high half first. Expected texts have to be lower case as
// well, because they are compared character by character.
std::string ToHex(const void* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    // Read as unsigned: with a signed char, a byte of 0x80 or more would give a negative index
    // into digits.
    const u8 b = static_cast<const u8*>(p)[i];
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}
// Uses a new Sha256 object per call, so no state carries over from one case to the next.
std::string Digest(const void* data, u64 n) {
  Sha256 sha;
  sha.Calculate(data, n);
  return ToHex(sha.digest, 32);
}
}  // namespace

TEST(AesTables, StandardContents) {
  EXPECT_EQ(Aes::sm_S[0x00], 0x63);
  EXPECT_EQ(Aes::sm_S[0x53], 0xED);
  EXPECT_EQ(Aes::sm_S[0xFF], 0x16);
  // The inverse table has to undo the forward one for all 256 values.
  for (int x = 0; x < 256; ++x) ASSERT_EQ(Aes::sm_Si[Aes::sm_S[x]], x);
  // The round tables join the S-box with the column multiplication. For input 0 the S-box gives
  // 0x63, and its products by 2, 1, 1 and 3 are C6, 63, 63 and A5; sm_T2 holds the same word
  // rotated by one byte. sm_T5 does this for decryption: the inverse S-box gives 0x52, multiplied
  // by 0E, 09, 0D and 0B. sm_U1 applies those four factors without an S-box, so entry 1 shows the
  // bare factors.
  EXPECT_EQ(Aes::sm_T1[0x00], 0xC66363A5u);
  EXPECT_EQ(Aes::sm_T2[0x00], 0xA5C66363u);
  EXPECT_EQ(Aes::sm_T5[0x00], 0x51F4A750u);
  EXPECT_EQ(Aes::sm_U1[0x01], 0x0E090D0Bu);
  EXPECT_EQ(Aes::sm_rcon[0], 0x01);
  // Round constants double in the AES field: 0x80 at index 7 becomes 0x1B after reduction, and
  // then 0x36 at index 9.
  EXPECT_EQ(Aes::sm_rcon[9], 0x36);
  // Stops at 254 because the powers of the generator repeat after 255 steps, so a further exponent
  // would have no logarithm of its own.
  for (int i = 0; i < 255; ++i) ASSERT_EQ(Aes::sm_log[Aes::sm_alog[i]], i);
}

// Known answers: FIPS-197 appendix C for 16-byte blocks, Gladman's Rijndael set for the wider ones.
TEST(Aes, KnownAnswers) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
    // Expected round count, set by the longer of key and block, in 4-byte words plus 6. A 16-byte
    // key with a 24-byte block gives 6 + 6 = 12, although the same key needs only 10 rounds for a
    // 16-byte block.
    int rounds;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089", 14},
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e03707344a4093822299f31d",
       "b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a", 12},
      {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5", "3243f6a8885a308d313198a2e03707344a4093822299f31d",
       "725ae43b5f3161de806a7c93e0bca93c967ec1ae1b71e1cf", 12},
      {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
       "3243f6a8885a308d313198a2e03707344a4093822299f31d", "0ebacf199e3315c2e34b24fcc7c46ef4388aa475d66c194c", 14},
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
       "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19", 14},
      {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
       "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
       "5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2", 14},
      {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
       "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
       "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a", 14},
  };
  for (const Case& c : cases) {
    const std::vector<char> key = FromHex(c.key), plain = FromHex(c.plain);
    // The block length comes from the plain text, so a new table row needs a plain text of exactly
    // 16, 24 or 32 bytes.
    const int block = static_cast<int>(plain.size());
    s_AesState st;
    // A null chain is accepted, since single blocks are transformed without chaining. Key length
    // comes before block length; both are int, so the compiler would not notice a swap.
    ASSERT_TRUE(Aes::MakeKey(st, key.data(), nullptr, static_cast<int>(key.size()), block)) << c.key;
    EXPECT_EQ(st.rounds, c.rounds) << c.key;
    // 32 bytes hold the widest block; with narrower ones the rest stays unset, hence the explicit
    // length given to ToHex.
    char out[32], back[32];
    Aes::EncryptBlock(st, plain.data(), out);
    EXPECT_EQ(ToHex(out, static_cast<size_t>(block)), c.cipher) << c.key;
    // The same state serves both directions, so one MakeKey call has to prepare the encryption and
    // the decryption round keys.
    Aes::DecryptBlock(st, out, back);
    EXPECT_EQ(ToHex(back, static_cast<size_t>(block)), c.plain) << c.key;
    // In place.
    std::memcpy(back, plain.data(), plain.size());
    // Source and target are the same buffer here. The cipher has to read the whole block before it
    // stores any output, or later columns would be computed from bytes already overwritten.
    Aes::EncryptBlock(st, back, back);
    Aes::DecryptBlock(st, back, back);
    EXPECT_EQ(ToHex(back, static_cast<size_t>(block)), c.plain) << c.key;
  }
}

TEST(Aes, MakeKeyStoresTheChainAndRefusesBadLengths) {
  const std::vector<char> key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const std::vector<char> chain = FromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
  s_AesState st;
  ASSERT_TRUE(Aes::MakeKey(st, key.data(), chain.data(), 32, 16));
  // The chain value is stored twice, in chain0 and in chain, and both have to match right after
  // MakeKey.
  EXPECT_EQ(std::memcmp(st.chain0, chain.data(), 16), 0);
  EXPECT_EQ(std::memcmp(st.chain, chain.data(), 16), 0);
  EXPECT_EQ(st.keyLength, 32);
  EXPECT_EQ(st.blockLength, 16);

  // One argument is wrong per row: key lengths 20 and 0, block lengths 8 and 64, and last a null
  // key with valid lengths.
  struct Bad {
    const char* key;
    int keyLength, blockLength;
  } bad[] = {{key.data(), 20, 16}, {key.data(), 0, 16}, {key.data(), 32, 8}, {key.data(), 32, 64}, {nullptr, 16, 16}};
  for (const Bad& b : bad) {
    // st still holds the good 32-byte key from above, or what the previous refusal left. A refusal
    // therefore has to disable the state, not merely return false, or the EncryptBlock call below
    // would go on with the old key.
    EXPECT_FALSE(Aes::MakeKey(st, b.key, nullptr, b.keyLength, b.blockLength)) << b.keyLength << " " << b.blockLength;
    // The refused state transforms nothing.
    char out[16];
    std::memset(out, 0x5A, sizeof(out));
    Aes::EncryptBlock(st, key.data(), out);
    EXPECT_EQ(out[0], 0x5A);
  }
}

// Padding adds one marker byte and an 8-byte length. 55 bytes fill a block exactly (55 + 1 + 8 =
// 64), while 56 need a second one. 120 bytes come to 129 and so need three blocks. A million bytes
// are 15625 whole blocks, so the padding gets a block to itself.
TEST(Sha256, KnownDigests) {
  struct Case {
    std::string data;
    const char* digest;
  } cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // Lengths around the padding borders.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The message carries the length instead of the text, which can be a million characters long.
  for (const Case& c : cases) EXPECT_EQ(Digest(c.data.data(), c.data.size()), c.digest) << c.data.size();
}

TEST(Sha256, ContextOperationsByHand) {
  const std::string data(200, 'q');
  st_Sha256Context ctx;
  Sha256::Init(ctx);
  // Process takes exactly one 64-byte block and no length, so the caller advances the pointer
  // itself. length[0] counts bytes, not bits: 128 after two blocks.
  Sha256::Process(ctx, data.data());
  Sha256::Process(ctx, data.data() + 64);
  EXPECT_EQ(ctx.length[0], 128u);
  Sha256 sha;
  // The 72 bytes are one more full block and 8 bytes over. End adds them to the length (128 + 72 =
  // 200) and leaves the result in the digest of sha, not in ctx.
  sha.End(ctx, data.data() + 128, 72);  // a tail longer than one block is hashed in full
  EXPECT_EQ(ctx.length[0], 200u);
  EXPECT_EQ(ToHex(sha.digest, 32), Digest(data.data(), data.size()));
}

// The table fixes these rules: exactly one '@' with text on both sides, no dot at the start or end
// of a part and no two dots in a row. '_' and other signs pass before the '@' but '_' fails after
// it, and spaces and non-ASCII letters are refused.
TEST(MailAddress, Validity) {
  struct Case {
    const wchar_t* text;
    bool valid;
  } cases[] = {
      {L"user@example.com", true},
      {L"first.last@sub.example.org", true},
      {L"!#$%&'*+-/=?^_`{|}~@x", true},
      {L"a@b", true},
      {L"a@1-2.3", true},
      {L"first..last@example.com", false},
      {L"user@example..com", false},
      {L"@example.com", false},
      {L"user.@example.com", false},
      {L".user@example.com", false},
      {L"user@", false},
      {L"user@.example.com", false},
      {L"user@example.com.", false},
      {L"user.example.com", false},
      {L"", false},
      {L"us er@example.com", false},
      {L"user@exa_mple.com", false},
      {L"a@b@c", false},
      {L"us\x00e9r@example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DynamicString<wchar_t>(c.text).IsValidMailAddress(), c.valid) << c.text;

  // The part before '@' may have 64 characters. The 65-character address is only 71 long in total,
  // so no other limit can be what refuses it.
  const std::wstring local64(64, L'a'), local65(65, L'a');
  EXPECT_TRUE(DynamicString<wchar_t>((local64 + L"@x.org").c_str()).IsValidMailAddress());
  EXPECT_FALSE(DynamicString<wchar_t>((local65 + L"@x.org").c_str()).IsValidMailAddress());
  // The whole address may have 254 characters: 2 for "a@" and 252 for the domain. That domain is a
  // single label, so the length of one label is not limited.
  const std::wstring at254 = L"a@" + std::wstring(252, L'b'), at255 = L"a@" + std::wstring(253, L'b');
  EXPECT_TRUE(DynamicString<wchar_t>(at254.c_str()).IsValidMailAddress());
  EXPECT_FALSE(DynamicString<wchar_t>(at255.c_str()).IsValidMailAddress());
  EXPECT_FALSE(DynamicString<wchar_t>().IsValidMailAddress());
}

// Reference texts made with an independent AES-256-CBC and Base64 tool for the same key, vector
// and padding.
TEST(AesUrlText, KnownAnswers) {
  struct Case {
    const char* text;
    const char* key;
    const char* url;
  } cases[] = {
      {"hello world", "secret", "68405rtm06iPHOHSPBlMCfDnWdRL1E--"},
      {"VORNA installer 5.5 -drop", "a much longer key text that is cut at 32",
       "11501d67pCmcpLKuwWG1K8GsMWKlbqs4_5CxnbB6XyYC0D5DlYU-"},
  };
  // Decryption starts from the reference text and not from the output just made, so an error
  // shared by both directions cannot cancel itself out.
  for (const Case& c : cases) {
    DynamicString<char> out;
    ASSERT_TRUE(DynamicString<char>(c.text).EncryptAesBase64URL(out, c.key));
    EXPECT_STREQ(out.data, c.url);
    DynamicString<char> back;
    ASSERT_TRUE(DynamicString<char>(c.url).DecryptAesBase64URL(back, c.key));
    EXPECT_STREQ(back.data, c.text);
  }
}

TEST(AesUrlText, LengthsAndRoundTrips) {
  struct Case {
    std::string text;
    // The text is padded up to a multiple of 16, and a text that already fits gets no extra block:
    // 16 stays 16, 17 becomes 32 and 100 becomes 112.
    s32 cipherBytes;
  } cases[] = {
      {std::string(16, 'x'), 16}, {std::string(17, 'x'), 32}, {"a", 16}, {std::string(32, 'z'), 32},
      {"key=value&other=1/2+3", 32}, {std::string(100, '\xfe'), 112},
  };
  for (const Case& c : cases) {
    DynamicString<char> url;
    ASSERT_TRUE(DynamicString<char>(c.text.c_str()).EncryptAesBase64URL(url, "k"));
    // 8 digits, then the Base64 text of the cipher bytes with URL-safe characters only.
    EXPECT_EQ(url.Length(), 8 + (c.cipherBytes + 2) / 3 * 4) << c.text;
    for (s32 i = 0; i < url.Length(); ++i) {
      const char ch = url.data[i];
      // The cast matters because isalnum is undefined for negative values other than EOF.
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '~' || ch == '-' || ch == '_') << url.data;
    }
    DynamicString<char> back;
    ASSERT_TRUE(url.DecryptAesBase64URL(back, "k")) << c.text;
    EXPECT_STREQ(back.data, c.text.c_str());
    // Decrypting into the text itself.
    ASSERT_TRUE(url.DecryptAesBase64URL(url, "k"));
    EXPECT_STREQ(url.data, c.text.c_str());
  }
}

TEST(AesUrlText, Refusals) {
  DynamicString<char> url;
  ASSERT_TRUE(DynamicString<char>("some text to protect").EncryptAesBase64URL(url, "key"));
  std::string good(url.data);

  std::string tampered = good;
  // Swaps one character in the last group but one, clear of the padding, so the text remains
  // well-formed Base64. The conditional makes sure that the character really changes.
  tampered[good.size() - 6] = tampered[good.size() - 6] == 'A' ? 'B' : 'A';
  std::string badDigit = good;
  badDigit[0] = badDigit[0] == '0' ? '1' : '0';
  struct Case {
    std::string text;
    const char* key;
  } cases[] = {
      {good, "other key"},         // checksum differs
      {tampered, "key"},           // checksum differs
      {badDigit, "key"},           // checksum differs
      {good.substr(0, 7), "key"},  // shorter than the digits
      {"00000000", "key"},         // no cipher bytes
      {"00000000QUFB", "key"},     // 3 bytes: not a whole block
      {good.substr(0, good.size() - 1), "key"},  // Base64 length not a multiple of 4
      {good.substr(0, 8) + "!" + good.substr(9), "key"},
      {good, ""},                  // empty key
      {good, nullptr},
  };
  for (const Case& c : cases) {
    // The target starts with known text, which shows that a refusal leaves it alone. Decryption
    // therefore has to pass its checks before it stores anything in out.
    DynamicString<char> out("untouched");
    EXPECT_FALSE(DynamicString<char>(c.text.c_str()).DecryptAesBase64URL(out, c.key)) << c.text;
    EXPECT_STREQ(out.data, "untouched") << c.text;
  }
  DynamicString<char> out("x");
  EXPECT_FALSE(DynamicString<char>("text").EncryptAesBase64URL(out, ""));
  EXPECT_FALSE(DynamicString<char>("text").EncryptAesBase64URL(out, nullptr));
}

TEST(AesUrlText, EmptyTextAndPadding) {
  DynamicString<char> out("before");
  // An empty text is accepted and clears the target, unlike a text of 1 to 7 characters, which is
  // too short for the digits and is refused.
  EXPECT_TRUE(DynamicString<char>("").DecryptAesBase64URL(out, "key"));
  EXPECT_EQ(out.Length(), 0);
  out = "before";
  EXPECT_TRUE(DynamicString<char>().DecryptAesBase64URL(out, "key"));
  EXPECT_EQ(out.Length(), 0);
  // An empty text encrypts to an empty text, so that it decrypts back.
  out = "before";
  EXPECT_TRUE(DynamicString<char>("").EncryptAesBase64URL(out, "key"));
  EXPECT_EQ(out.Length(), 0);

  // The digits are the CRC-32 of the padded text, without terminator.
  DynamicString<char> url;
  ASSERT_TRUE(DynamicString<char>("abc").EncryptAesBase64URL(url, "key"));
  char digits[9];
  // "abc" is filled up with 13 spaces to 16 bytes. The free function is used because the member
  // CalcCrc32 would also hash the terminator.
  std::snprintf(digits, sizeof(digits), "%08x", CalcCrc32("abc             ", 16));
  EXPECT_EQ(std::string(url.data, 8), digits);
  // Padding spaces go on the way back, and so do spaces that ended the text.
  ASSERT_TRUE(DynamicString<char>("abc  ").EncryptAesBase64URL(url, "key"));
  DynamicString<char> back;
  ASSERT_TRUE(url.DecryptAesBase64URL(back, "key"));
  EXPECT_STREQ(back.data, "abc");
}
