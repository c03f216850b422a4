// The command line: parsing the options and paths, writing them back, and the argument coder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Aes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/system/CmdLine/ArgCoderSetting.h"
#include "k_Shared_Class/system/CmdLine/Arguments.h"
#include "sysio_test_util.h"

using namespace sysio_test;

namespace {

using WStr = DynamicString<wchar_t>;

// The coder takes its actual key bytes from ArgCoderSetting, as Seal shows, so the content of this
// string does not reach the cipher. What matters to the tests is that it is not null: a null key
// means the coder is off.
const char* const kKey = "on";  // any key switches the coder on

// The count includes the closing zero, so "-drop" has count 6 and gives 5 characters. Count 0 (no
// buffer) and count 1 both give an empty text. Building by length instead of by terminator also
// keeps a zero inside the text visible to a comparison.
std::wstring Text(const WStr& s) { return s.count > 0 ? std::wstring(s.data, static_cast<size_t>(s.count - 1)) : L""; }

// Each argument as "Class:exported text", in order.
std::vector<std::wstring> Describe(const Arguments& a) {
  std::vector<std::wstring> out;
  for (Arg* arg : a.args) {
    WStr text;
    // Exporting is how the tests look at an argument: the class name tells which option was
    // recognised, and the text shows its values after decoding and encoding again. An expected
    // string can therefore differ from the input, as "svc_20name" does when it comes back as
    // "svc_20_6eame".
    arg->Export(text);
    out.push_back(std::wstring(arg->FullKey()) + L":" + Text(text));
  }
  return out;
}

std::vector<std::wstring> ParseLine(const std::wstring& line, const char* key = nullptr) {
  // The wide-string overload takes a whole command line. The temporary Arguments lives until the
  // end of the full expression, so its cells are still there while Describe walks them, and the
  // result holds copies of the texts.
  return Describe(Arguments(0, line.c_str(), key));
}

std::vector<std::wstring> ParseArgv(const std::vector<std::string>& argv) {
  // The pointers refer into the strings of argv, which outlive the call. No closing null pointer
  // is added, so the parser has to go by the count it is given.
  std::vector<const char*> ptrs;
  for (const std::string& s : argv) ptrs.push_back(s.c_str());
  return Describe(Arguments(static_cast<int>(ptrs.size()), ptrs.data(), nullptr));
}

std::wstring Export(const Arguments& a, const char* key = nullptr) {
  WStr out;
  // A refused export fails the running test but does not stop it. With a key the result is one
  // coded token, without one it is the plain line.
  EXPECT_TRUE(a.Export(out, key));
  return Text(out);
}

template <class A>
const A* ArgAt(const Arguments& a, s32 i) {
  // An index past the end and an argument of another class both give null, which is why the
  // callers assert on the pointer before they read a field. The cast checks the object's real
  // type, not the text it exports.
  return i < a.args.count ? dynamic_cast<const A*>(a.args[i]) : nullptr;
}

// Changes the working folder for the life of the object.
class ScopedCwd {
public:
  // The working folder belongs to the whole process, so a test that changed it without restoring
  // would move relative paths of the tests after it. Declare the object after the TempDir it
  // enters: it is then destroyed first and the process has left the folder before that is removed.
  explicit ScopedCwd(const std::string& dir) {
    char buf[4096];
    if (getcwd(buf, sizeof(buf))) old_ = buf;
    // Aborting is deliberate: going on in the wrong folder would make relative names point at
    // unrelated files, and a destructor could not report the failure to its caller anyway.
    if (chdir(dir.c_str()) != 0) std::abort();
  }
  ~ScopedCwd() {
    if (chdir(old_.c_str()) != 0) std::abort();
  }

private:
  std::string old_;
};

// ---- parsing ----

TEST(CmdLineParse, OptionsTable) {
  // Each row gives a line and the arguments expected from it. In values "_20" stands for a blank
  // and "__" for an underscore; on writing, "n" becomes "_6e" because its code is 0x6e. The
  // version value also turns blanks into underscores: "5_20beta_201" decodes to "5 beta 1", is
  // held as "5_beta_1" and is written as "5__beta__1".
  const struct {
    const wchar_t* line;
    std::vector<std::wstring> args;
  } cases[] = {
      {L"prog -drop -window_pos 100 200", {L"DropArg:-drop", L"WindowPosArg:-window_pos 100 200"}},
      {L"prog -cell_list -debug -drop", {L"CellListArg:-cell_list", L"DebugArg:-debug", L"DropArg:-drop"}},
      // recognition order, not the order of the classes
      {L"-window_pos 1 2 -drop -debug", {L"WindowPosArg:-window_pos 1 2", L"DropArg:-drop", L"DebugArg:-debug"}},
      {L"prog -window_pos -12 abc", {L"WindowPosArg:-window_pos -12 0"}},
      // values are taken by count, even when they look like options
      {L"prog -window_pos 5 -drop", {L"WindowPosArg:-window_pos 5 0"}},
      {L"prog -vorna_ver -drop", {L"VornaVerArg:-vorna_ver -drop"}},
      // too few values: the option and then its values are dropped as unknown tokens
      {L"prog -window_pos 5", {}},
      {L"prog -admin_service name", {}},
      {L"prog -platf a b", {}},
      {L"prog -vorna_ver", {}},
      {L"-DROP -Debug --drop drop -drop", {L"DropArg:-drop"}},
      {L"prog unknown -cell_listx", {}},
      {L"", {}},
      {L"   ", {}},
      // escaped values are decoded and written back escaped
      {L"-admin_service svc_20name 42", {L"AdminServiceArg:-admin_service svc_20_6eame 42"}},  // "n" is escaped
      {L"-vorna_ver 5_20beta_201", {L"VornaVerArg:-vorna_ver 5__beta__1"}},
      {L"-platf Mac_20OS x_2Fy z", {L"PlatfArg:-platf Mac_20OS x/y z"}},
      // a malformed escape, or one that would yield a zero unit, keeps the value as given
      {L"-admin_service bad_4 7", {L"AdminServiceArg:-admin_service bad__4 7"}},
      {L"-vorna_ver a_00b", {L"VornaVerArg:-vorna_ver a__00b"}},
      {L"-platf _ a_- z", {L"PlatfArg:-platf __ a__- z"}},
      // quotes group a value and are written back escaped
      {L"prog \"-drop\" -vorna_ver \"5 beta\"", {L"DropArg:-drop", L"VornaVerArg:-vorna_ver 5__beta"}},
      {L"-vorna_ver \"\" -debug", {L"VornaVerArg:-vorna_ver \"\"", L"DebugArg:-debug"}},
      {L"-vorna_ver \"open -drop", {L"VornaVerArg:-vorna_ver _22ope_6e__-drop"}},
      {L"-vorna_ver a\"b -drop", {L"VornaVerArg:-vorna_ver a_22b", L"DropArg:-drop"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLine(c.line), c.args) << c.line;
}

TEST(CmdLineParse, FieldsHoldDecodedValues) {
  Arguments a(0, L"prog -admin_service my_20svc 4000000000 -vorna_ver 5_205 -platf a_20b \"\" c -window_pos -3 7", nullptr);
  // All later checks go by position, so a wrong count has to stop the test here. The four options
  // are expected in the order in which they stand in the line, and "prog" adds no argument.
  ASSERT_EQ(a.args.count, 4);
  const AdminServiceArg* admin = ArgAt<AdminServiceArg>(a, 0);
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(Text(admin->text), L"my svc");
  // 4000000000 is above 2147483647, the largest signed 32-bit value, so this fails if the number
  // is ever read or stored as signed.
  EXPECT_EQ(admin->number, 4000000000u);
  const VornaVerArg* ver = ArgAt<VornaVerArg>(a, 1);
  ASSERT_NE(ver, nullptr);
  // "5_205" is the digit 5, the escape "_20" and the digit 5. It decodes to "5 5", and the version
  // then holds an underscore in place of the blank.
  EXPECT_EQ(Text(ver->version), L"5_5");
  const PlatfArg* platf = ArgAt<PlatfArg>(a, 2);
  ASSERT_NE(platf, nullptr);
  EXPECT_EQ(Text(platf->texts[0]), L"a b");
  // An empty pair of quotes counts as a value. If it were skipped, "c" would move into the second
  // place and the option would be one value short.
  EXPECT_EQ(Text(platf->texts[1]), L"");
  EXPECT_EQ(Text(platf->texts[2]), L"c");
  const WindowPosArg* pos = ArgAt<WindowPosArg>(a, 3);
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(pos->x, -3);
  EXPECT_EQ(pos->y, 7);
}

TEST(CmdLineParse, PathsTable) {
  TempDir dir;
  // The names cover both extensions in mixed case, a name that is nothing but the extension, an
  // extension in the middle and characters the command line treats specially. They are real files,
  // because a path argument is taken only if its file exists.
  for (const char* name : {"a.vorna", "b.VORNA", "c.vorna_cfg", "d.Vorna_Cfg", "e.txt", "g.vorna.bak", "noext", ".vorna",
                           "-lead.vorna", "h i.vorna", "q\"uote.vorna"})
    dir.File(name, "x");
  // A folder with the scene extension shows that the extension alone is not enough. In "x.y/z" the
  // dot belongs to the folder, so the file itself has no extension.
  dir.Dir("f.vorna");
  dir.Dir("x.y");
  dir.File("x.y/z", "x");
  const struct {
    std::string rel;
    const wchar_t* cls;  // null: dropped
  } cases[] = {
      {"a.vorna", L"ScenePathArg"}, {"b.VORNA", L"ScenePathArg"},   {"c.vorna_cfg", L"ConfigPathArg"},
      {"d.Vorna_Cfg", L"ConfigPathArg"}, {".vorna", L"ScenePathArg"}, {"q\"uote.vorna", L"ScenePathArg"},
      {"missing.vorna", nullptr},    {"e.txt", nullptr},            {"g.vorna.bak", nullptr},
      {"noext", nullptr},            {"f.vorna", nullptr},          {"f.vorna/", nullptr},
      {"a.vorna/", nullptr},         {"x.y/z", nullptr},            {"a.vornax", nullptr},
  };
  for (const auto& c : cases) {
    const std::wstring path = dir.Wide(c.rel);
    std::vector<std::wstring> want;
    // The expected text is the path exactly as it was passed in, not a resolved or escaped form.
    // For a null class the list stays empty, so the path must leave no argument at all.
    if (c.cls) want.push_back(std::wstring(c.cls) + L":" + path);
    EXPECT_EQ(ParseArgv({"prog", dir / c.rel}), want) << c.rel;
  }

  // An argument with a blank arrives split and names no file; a quoted line keeps it whole.
  EXPECT_EQ(ParseArgv({"prog", dir / "h i.vorna"}), std::vector<std::wstring>{});
  // The quotes hold the blank inside one token. The argument vector above has no such help, since
  // its elements are joined with blanks and split again.
  EXPECT_EQ(ParseLine(L"prog \"" + dir.Wide("h i.vorna") + L"\""),
            std::vector<std::wstring>{L"ScenePathArg:" + dir.Wide("h i.vorna")});

  // Relative names, one that begins with "-" included.
  ScopedCwd cwd(dir.path);
  // "-lead.vorna" begins like an option but matches none and names an existing file, so it becomes
  // a path, while "-drop" stays an option. "missing.vorna" has the right extension but no file and
  // is dropped.
  EXPECT_EQ(ParseArgv({"prog", "-lead.vorna", "c.vorna_cfg", "-drop", "missing.vorna"}),
            (std::vector<std::wstring>{L"ScenePathArg:-lead.vorna", L"ConfigPathArg:c.vorna_cfg", L"DropArg:-drop"}));
}

TEST(CmdLineParse, ProcessArgumentsTable) {
  const struct {
    std::vector<std::string> argv;
    std::vector<std::wstring> args;
  } cases[] = {
      {{"prog", "-drop", "-window_pos", "100", "200"}, {L"DropArg:-drop", L"WindowPosArg:-window_pos 100 200"}},
      // joined with blanks and split again
      {{"prog", "-vorna_ver", "5 beta", "-debug"}, {L"VornaVerArg:-vorna_ver 5", L"DebugArg:-debug"}},
      {{"prog", "-window_pos 1", "2"}, {L"WindowPosArg:-window_pos 1 2"}},
      {{"", "-drop"}, {L"DropArg:-drop"}},
      {{"prog", "-vorna_ver", "caf\xc3\xa9"}, {L"VornaVerArg:-vorna_ver caf\u00e9"}},
      // text that is not UTF-8 stands as U+FFFD, never as a shortened text
      {{"prog", "-vorna_ver", "ab\xff" "cd", "-drop"}, {L"VornaVerArg:-vorna_ver \uFFFD", L"DropArg:-drop"}},
      {{"prog", "-window_pos", "\xc0\x80", "9"}, {L"WindowPosArg:-window_pos 0 9"}},
      {{"/opt/\xe9t\xe9/prog", "-debug"}, {L"DebugArg:-debug"}},
      {{"prog"}, {}},
  };
  // The elements are joined before parsing, so their borders carry no meaning: "5 beta" ends as
  // the version "5" and an unknown word that is dropped, and "-window_pos 1" followed by "2" gives
  // a complete option. An element that is not UTF-8 is replaced as a whole, so "\xc0\x80" reads as
  // the number 0.
  for (const auto& c : cases) EXPECT_EQ(ParseArgv(c.argv), c.args) << c.argv.size() << " " << c.argv.back();

  // The cast picks the overload for an argument vector. A bare nullptr would fit the wide-line
  // overload just as well and the call would be ambiguous.
  Arguments none(0, static_cast<const char**>(nullptr), nullptr);
  EXPECT_EQ(none.args.count, 0);
}

TEST(CmdLineParse, NotUtf8FileNameIsNotTaken) {
  TempDir dir;
  // This file is the bait: a conversion that stopped at the byte 0xFF would turn the next name
  // into "a.vorna" and open a file the user did not name.
  dir.File("a.vorna", "x");
  dir.File("a.vorna\xff", "x");
  dir.File("caf\xe9.vorna", "x");
  // Neither the file itself nor the one its well-formed prefix names.
  EXPECT_EQ(ParseArgv({"prog", dir / "a.vorna\xff", dir / "caf\xe9.vorna", "-drop"}),
            std::vector<std::wstring>{L"DropArg:-drop"});
}

// ---- writing back ----

TEST(CmdLineExport, JoinsArgumentsWithOneBlank) {
  EXPECT_EQ(Export(Arguments(0, L"prog -drop -window_pos 1 2 -vorna_ver 5 -debug", nullptr)),
            L"-drop -window_pos 1 2 -vorna_ver 5 -debug");
  // The program name is not an argument, so a line with nothing else exports as an empty text, and
  // the export still reports success.
  EXPECT_EQ(Export(Arguments(0, L"prog", nullptr)), L"");
}

TEST(CmdLineExport, EncodesEveryTextValue) {
  PlatfArg p;
  p.texts[0] = L"Mac OS";
  p.texts[1] = L"a_b";
  // These five characters are written as "_" and two hexadecimal digits of their codes: k is 6b, l
  // is 6c, n is 6e, the quote is 22 and "!" is 21. Neighbouring letters such as those of "Mac"
  // stay as they are.
  p.texts[2] = L"kln\"!";
  WStr out;
  p.Export(out);
  EXPECT_EQ(Text(out), L"-platf Mac_20OS a__b _6b_6c_6e_22_21");

  AdminServiceArg admin;
  admin.text = L"tab\there";
  // The largest unsigned 32-bit value; a signed conversion on writing would print -1.
  admin.number = 4294967295u;
  admin.Export(out);
  EXPECT_EQ(Text(out), L"-admin_service tab_09here 4294967295");

  WindowPosArg pos;
  // Written as a subtraction because 2147483648 does not fit an int, so the minus sign could not
  // be applied to it within that type.
  pos.x = -2147483647 - 1;
  pos.y = 2147483647;
  pos.Export(out);
  EXPECT_EQ(Text(out), L"-window_pos -2147483648 2147483647");
}

TEST(CmdLineExport, WrittenLineParsesToTheSameArguments) {
  const wchar_t* lines[] = {
      L"prog -admin_service \"a b\" 9 -vorna_ver \"x y\" -platf \"\" _4 \"q\"\"\" -window_pos -1 -2 -cell_list",
      L"-platf \"\" \"\" \"\" -drop",
      L"-vorna_ver -debug -debug",
      L"-admin_service __ 0 -platf ' ; &",
  };
  for (const wchar_t* line : lines) {
    // The first export brings the line into its normal form. Parsing that form must give the same
    // arguments as the original line, and exporting once more must give the same text, so a second
    // round changes nothing. The rows hold the difficult values: empty ones, underscores, quotes,
    // negative numbers and values that look like options.
    const std::wstring first = Export(Arguments(0, line, nullptr));
    Arguments again(0, first.c_str(), nullptr);
    EXPECT_EQ(Describe(again), ParseLine(line)) << line;
    EXPECT_EQ(Export(again), first) << line;
  }
}

// ---- argument coder ----

// Enciphers `plain` (whole blocks) as the coder does and writes the token.
std::wstring Seal(const std::string& plain) {
  u8 key[32], iv[16];
  // An empty token is returned when a setting is malformed or the text is not a multiple of 16
  // bytes. This function pads nothing itself, which is why callers wrap their text in Padded.
  if (!ArgCoderSetting::Key(key) || !ArgCoderSetting::Vector(iv) || plain.size() % 16 != 0) return L"";
  s_AesState s;
  Aes::MakeKey(s, reinterpret_cast<const char*>(key), nullptr, 32, 16);
  std::string cipher(plain.size(), '\0');
  // Cipher block chaining done by hand, so the test does not rely on the coder it checks. The
  // first block is mixed with the vector and each later one with the cipher block before it.
  const char* prev = reinterpret_cast<const char*>(iv);
  for (size_t at = 0; at < plain.size(); at += 16) {
    char block[16];
    for (int i = 0; i < 16; ++i) block[i] = static_cast<char>(plain[at + i] ^ prev[i]);
    Aes::EncryptBlock(s, block, &cipher[at]);
    // The pointer stays valid because the cipher string got its full size before the loop and does
    // not grow.
    prev = &cipher[at];
  }
  DynamicString<char> b64;
  b64.ImportBase64(cipher.data(), cipher.size());
  std::wstring token;
  // The "=" of Base64 is written as "_". One block of 16 bytes gives 24 characters, the last two
  // of them padding, so such a token ends in "__".
  for (s32 i = 0; i < b64.Length(); ++i) token += b64.data[i] == '=' ? L'_' : static_cast<wchar_t>(b64.data[i]);
  return token;
}

std::string Padded(std::string s) {
  while (s.size() % 16 != 0) s += ' ';
  // Blanks fill up to the next multiple of 16 and a full block gets none: 8 check digits and
  // "-drop" make 13 bytes and get 3 blanks, while 8 digits and "12345678" make 16 and stay as they
  // are. Blanks at the end of a text cannot be told from this padding.
  return s;
}

std::string CheckDigits(const std::string& text, const char* fmt = "%08x") {
  // Eight digits and the closing zero. The format is a parameter so that one test can write the
  // digits in upper case; they are computed over the UTF-8 bytes, without the padding.
  char d[9];
  std::snprintf(d, sizeof(d), fmt, static_cast<unsigned>(CalcCrc32(text.data(), text.size())));
  return d;
}

bool Decrypt(const std::wstring& token, std::wstring& text, const char* key = kKey) {
  Arguments a(0, L"", nullptr);
  // The output starts with a known text, so a refused call that cleared or half filled it would
  // show.
  WStr out(L"unchanged");
  const bool ok = a.Decrypt(out, WStr(token.c_str()), key);
  text = Text(out);
  return ok;
}

std::wstring Encrypt(const std::wstring& text, const char* key = kKey) {
  Arguments a(0, L"", nullptr);
  WStr out(L"unchanged");
  EXPECT_TRUE(a.Encrypt(out, WStr(text.c_str()), key)) << text;
  return Text(out);
}

TEST(ArgCoder, DefaultVectorIsTheSharedOne) {
  ScopedEnv noIv(ArgCoderSetting::kVectorVariable, nullptr);
  // With the variable unset the vector must be the built-in one. Holding the variable for the test
  // keeps a value from the surrounding environment out of the result.
  u8 iv[16];
  ASSERT_TRUE(ArgCoderSetting::Vector(iv));
  EXPECT_EQ(std::memcmp(iv, g_arg_coder_iv, 16), 0);
}

TEST(ArgCoder, TokenFormatAndRoundTripTable) {
  ScopedEnv noKey(ArgCoderSetting::kKeyVariable, nullptr);
  ScopedEnv noIv(ArgCoderSetting::kVectorVariable, nullptr);
  const struct {
    std::wstring text;
    std::string trimmedUtf8;
  } cases[] = {
      {L"", ""},
      {L"12345678", "12345678"},  // check digits and text fill one block exactly
      {L"-drop -window_pos 1 2", "-drop -window_pos 1 2"},
      {L" \t padded \n ", "padded"},
      {L"caf\u00e9 \u20ac", "caf\xc3\xa9 \xe2\x82\xac"},
      {std::wstring(1000, L'x'), std::string(1000, 'x')},
  };
  for (const auto& c : cases) {
    const std::wstring token = Encrypt(c.text);
    // The check digits cover the trimmed text. The row with blanks around "padded" is sealed as 8
    // digits, 6 letters and 2 blanks of filling, so the blanks of the original are not part of the
    // token.
    EXPECT_EQ(token, Seal(Padded(CheckDigits(c.trimmedUtf8) + c.trimmedUtf8))) << c.trimmedUtf8;
    // Without "=" and without blanks a token stays one word on the command line and cannot be
    // split by the parser.
    EXPECT_EQ(token.find_first_not_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/_"),
              std::wstring::npos);
    std::wstring back;
    EXPECT_TRUE(Decrypt(token, back)) << c.trimmedUtf8;
    std::wstring want;
    for (wchar_t ch : c.text) want += ch;
    // The expected text is trimmed here by hand, independently of the coder. Both searches give
    // npos for an empty text, and that case must be caught before substr is called.
    const size_t from = want.find_first_not_of(L" \t\n"), to = want.find_last_not_of(L" \t\n");
    want = from == std::wstring::npos ? L"" : want.substr(from, to - from + 1);
    EXPECT_EQ(back, want);
  }
}

TEST(ArgCoder, DecryptRefusalsLeaveOutputUnchangedTable) {
  ScopedEnv noKey(ArgCoderSetting::kKeyVariable, nullptr);
  ScopedEnv noIv(ArgCoderSetting::kVectorVariable, nullptr);
  std::wstring good = Encrypt(L"-drop");
  std::wstring flipped = good;
  // Picks a letter that differs from the present one, so the token stays valid Base64 of the same
  // length. The block then deciphers to other bytes and the check digits no longer fit.
  flipped[3] = flipped[3] == L'A' ? L'B' : L'A';
  // Each row stops at another stage: the Base64 form, the block size, the check digits or the
  // UTF-8 form. Twenty characters without padding are 15 bytes and 24 with one padding mark are
  // 17, so both are proper Base64 but no whole blocks. The rows made with Seal are properly
  // enciphered and fail only by their content.
  const struct {
    const char* what;
    std::wstring token;
  } cases[] = {
      {"empty", L""},
      {"not Base64", L"abc!abcd"},
      {"length not a multiple of 4", L"abcde"},
      {"= inside", L"A_AA"},
      {"blank inside", L"AAAA AAAA"},
      {"15 bytes", L"AAAAAAAAAAAAAAAAAAAA"},
      {"17 bytes", L"AAAAAAAAAAAAAAAAAAAAAAA_"},
      {"changed cipher text", flipped},
      {"check value mismatch", Seal(Padded("00000000-drop"))},
      {"check digits not hexadecimal", Seal(Padded("zzzzzzzz"))},
      {"shorter than the check digits", Seal(Padded("1234"))},
      {"only blanks", Seal(std::string(16, ' '))},
      {"not UTF-8", Seal(Padded(CheckDigits("\xff") + "\xff"))},
      {"zero byte", Seal(Padded(CheckDigits(std::string("a\0b", 3)) + std::string("a\0b", 3)))},
  };
  for (const auto& c : cases) {
    std::wstring out;
    EXPECT_FALSE(Decrypt(c.token, out)) << c.what;
    EXPECT_EQ(out, L"unchanged") << c.what;
  }
  std::wstring out;
  EXPECT_FALSE(Decrypt(good, out, nullptr)) << "no key";
  EXPECT_TRUE(Decrypt(Seal(Padded(CheckDigits("-debug", "%08X") + "-debug")), out)) << "upper-case check digits";
  EXPECT_EQ(out, L"-debug");

  Arguments a(0, L"", nullptr);
  WStr kept(L"unchanged");
  EXPECT_FALSE(a.Encrypt(kept, WStr(L"-drop"), nullptr));
  // A low surrogate with no high one before it has no UTF-8 form. The row with 0xD800 tests the
  // other half of a pair.
  const wchar_t lowFirst[] = {L'a', 0xDC00, L'b', 0};
  const wchar_t zeroInside[] = {L'-', L'd', 0, L'x', 0};
  WStr withZero;
  // The explicit length carries the zero and the "x" behind it into the string; a terminator
  // search would stop at "-d" and hide the case.
  withZero.SetString(zeroInside, 4);
  for (const WStr& text : {WStr(L"lone \xD800"), WStr(lowFirst), withZero})
    EXPECT_FALSE(a.Encrypt(kept, text, kKey)) << "no well-formed UTF-8 form";
  EXPECT_EQ(Text(kept), L"unchanged");
}

TEST(ArgCoder, KeyAndVectorComeFromTheEnvironment) {
  ScopedEnv noKey(ArgCoderSetting::kKeyVariable, nullptr);
  ScopedEnv noIv(ArgCoderSetting::kVectorVariable, nullptr);
  const std::wstring byDefault = Encrypt(L"-drop");
  std::wstring out;
  {
    // 64 hexadecimal digits give the 32 key bytes, and the two halves show that lower and upper
    // case are both accepted.
    ScopedEnv key(ArgCoderSetting::kKeyVariable, "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");
    const std::wstring other = Encrypt(L"-drop");
    EXPECT_NE(other, byDefault);
    EXPECT_TRUE(Decrypt(other, out));
    EXPECT_EQ(out, L"-drop");
    // A token made with the built-in key is refused under another one, because the check digits do
    // not survive the wrong decipherment.
    EXPECT_FALSE(Decrypt(byDefault, out));
  }
  {
    ScopedEnv iv(ArgCoderSetting::kVectorVariable, "ffeeddccbbaa99887766554433221100");
    const std::wstring other = Encrypt(L"-drop");
    EXPECT_NE(other, byDefault);
    EXPECT_TRUE(Decrypt(other, out));
  }
  // A malformed setting switches the coder off instead of falling back to the built-in value.
  const struct {
    const char* variable;
    const char* value;
  } bad[] = {
      {ArgCoderSetting::kKeyVariable, ""},
      {ArgCoderSetting::kKeyVariable, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeef"},
      {ArgCoderSetting::kKeyVariable, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff0"},
      {ArgCoderSetting::kKeyVariable, "g0112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"},
      {ArgCoderSetting::kVectorVariable, "00112233445566778899aabbccddeef"},
      {ArgCoderSetting::kVectorVariable, "0011223344556677 899aabbccddeeff"},
  };
  // The rows are an empty value, one digit too few, one too many, a letter outside the hexadecimal
  // digits, and a vector with a blank in place of a digit, whose total length is right.
  for (const auto& b : bad) {
    ScopedEnv env(b.variable, b.value);
    Arguments a(0, L"prog -drop", nullptr);
    WStr kept(L"unchanged");
    EXPECT_FALSE(a.Encrypt(kept, WStr(L"-drop"), kKey)) << b.value;
    EXPECT_FALSE(a.Decrypt(kept, WStr(byDefault.c_str()), kKey)) << b.value;
    EXPECT_FALSE(a.Export(kept, kKey)) << b.value;
    EXPECT_EQ(Text(kept), L"unchanged") << b.value;
    // With a key given but an unusable setting nothing is taken: neither the coded token nor the
    // plain "-debug", which would otherwise get around the rule that plain options are ignored
    // under a key.
    EXPECT_EQ(ParseLine(L"prog " + byDefault + L" -debug", kKey), std::vector<std::wstring>{}) << b.value;
  }
}

TEST(ArgCoder, CodedLineParsesWithTheKeyOnly) {
  ScopedEnv noKey(ArgCoderSetting::kKeyVariable, nullptr);
  ScopedEnv noIv(ArgCoderSetting::kVectorVariable, nullptr);
  const std::wstring dropPos = Encrypt(L"-drop -window_pos 3 4");
  const std::wstring cellList = Encrypt(L"-cell_list");
  // A token whose text is itself a token. After one decoding the inner token stands there as an
  // unknown word, so "-debug" must not appear in the result.
  const std::wstring nested = Encrypt(Encrypt(L"-debug"));
  const std::wstring line = L"prog " + dropPos + L" -debug " + cellList + L" " + nested;

  // Plain tokens are removed; a token's text is parsed in its place and is not decoded again.
  EXPECT_EQ(ParseLine(line, kKey),
            (std::vector<std::wstring>{L"DropArg:-drop", L"WindowPosArg:-window_pos 3 4", L"CellListArg:-cell_list"}));
  // Without a key the coded tokens are only unknown words and fall away, while the plain option is
  // taken. The same line thus gives two disjoint results.
  EXPECT_EQ(ParseLine(line), std::vector<std::wstring>{L"DebugArg:-debug"});

  Arguments plain(0, L"prog -platf \"Mac OS\" x y -window_pos 5 6", nullptr);
  const std::wstring coded = Export(plain, kKey);
  // A coded export is one token for the whole line, not one for each argument, so the blanks
  // between the arguments are hidden inside it.
  EXPECT_EQ(coded.find(L' '), std::wstring::npos);
  EXPECT_EQ(ParseLine(L"prog " + coded, kKey), Describe(plain));
  std::wstring text;
  EXPECT_TRUE(Decrypt(coded, text));
  EXPECT_EQ(text, Export(plain));
}

// ---- registry ----

TEST(CmdLineCells, RegisteredClassesMakeNothingAndDeriveFromArg) {
  // The class table is static and shared by the process, so it is given its room before the
  // classes go in. AdminServiceArg is registered ahead of its base Arg, so the base has to be
  // recorded by key and not looked up at that moment.
  Cell::s_cell_table.ResizeAndRehash(64);
  Cell::RegisterClass<Cell>();
  Cell::RegisterClass<AdminServiceArg>();
  Cell::RegisterClass<Arg>();
  Cell::RegisterClass<CellListArg>();
  Cell::RegisterClass<ConfigPathArg>();
  Cell::RegisterClass<DebugArg>();
  Cell::RegisterClass<DropArg>();
  Cell::RegisterClass<PathArg>();
  Cell::RegisterClass<PlatfArg>();
  Cell::RegisterClass<ScenePathArg>();
  Cell::RegisterClass<VornaVerArg>();
  Cell::RegisterClass<WindowPosArg>();
  const struct {
    const char* name;
    u64 base;
  } cases[] = {
      {"Arg", Cell::kShortKey},           {"AdminServiceArg", Arg::kShortKey}, {"CellListArg", Arg::kShortKey},
      {"DebugArg", Arg::kShortKey},       {"DropArg", Arg::kShortKey},         {"VornaVerArg", Arg::kShortKey},
      {"PlatfArg", Arg::kShortKey},       {"WindowPosArg", Arg::kShortKey},    {"PathArg", Arg::kShortKey},
      {"ConfigPathArg", PathArg::kShortKey}, {"ScenePathArg", PathArg::kShortKey},
  };
  for (const auto& c : cases) {
    const u64 key = CellClassKey(c.name);
    const auto* entry = Cell::s_cell_table.FindP(HashKeySimple(key));
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->second.BaseShortKeyStat(), c.base) << c.name;
    EXPECT_EQ(Cell::CreateFromKey(key), nullptr) << c.name;
    // "Arg" is among the rows too, so a class counts as inheriting from itself. The path classes
    // reach Arg in two steps, through PathArg.
    EXPECT_TRUE(Cell::IsInherited(key, Arg::kShortKey)) << c.name;
  }
  EXPECT_FALSE(Cell::IsInherited(DropArg::kShortKey, PathArg::kShortKey));

  // An argument knows its class, and a cell made by the parser cannot be cloned from its key.
  Arguments a(0, L"-drop", nullptr);
  ASSERT_EQ(a.args.count, 1);
  EXPECT_EQ(a.args[0]->ShortKey(), CellClassKey("DropArg"));
  EXPECT_EQ(std::wstring(a.args[0]->FullKey()), L"DropArg");
  EXPECT_EQ(a.args[0]->Clone(), nullptr);
}

}  // namespace
