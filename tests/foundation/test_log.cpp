/*
 * Exercises the text log writers against real files in a scratch folder that is made for a test
 * and removed after it. A test calls LogPrintf or LogTimePrintf with a wide path and format, then
 * reads the file back as bytes and compares it with the expected UTF-8. Other tests cover the
 * retries for files that cannot be opened, the fallback file used for a null path, and writers on
 * several threads. The global log path and fallback folder are shared by the tests, so the fixture
 * clears them after a test.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/support/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

class LogTest : public ::testing::Test {
protected:
  std::string dir;
  std::wstring wdir;

  void SetUp() override {
    std::string tmpl = test_support::TempTemplate("vorna_log_");
    // mkdtemp fills in the name inside the template's own buffer, so dir must be taken after this
    // call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << tmpl;
    dir = tmpl;
    // Widening byte by byte is right only for ASCII, so the scratch path must be ASCII.
    wdir.assign(dir.begin(), dir.end());
  }
  void TearDown() override {
    g_log_path = Path<wchar_t>();
    g_log_fallback_folder = Path<wchar_t>();
    std::filesystem::remove_all(dir);
  }
  std::wstring File(const char* name) const {
    std::string s = dir + "/" + name;
    return std::wstring(s.begin(), s.end());
  }
  std::string Read(const char* name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Exists(const char* name) const { return std::filesystem::exists(dir + "/" + name); }
};

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

TEST_F(LogTest, WritersAppendTheFormattedText) {
  const std::wstring path = File("vorna.log");
  LogPrintf<true>(path.c_str(), L"count %d", 3);
  EXPECT_EQ(Read("vorna.log"), "count 3\n");

  LogPrintf<false>(path.c_str(), L"first ");
  LogPrintf<false>(path.c_str(), L"second");
  // The true form adds a line end even to an empty message, which closes the line that the two
  // false calls began.
  LogPrintf<true>(path.c_str(), L"");
  EXPECT_EQ(Read("vorna.log"), "count 3\nfirst second\n");
}

TEST_F(LogTest, FormatsReachTheFileAsUtf8) {
  struct Case {
    const char* name;
    void (*write)(const wchar_t* path);
    const char* want;
  };
  // In these wide formats %ls takes wide text and %s takes narrow UTF-8. The literals with a final
  // e are split because a hex escape swallows the hex digits after it, and e is one.
  const Case cases[] = {
      {"wide string", [](const wchar_t* p) { LogPrintf<true>(p, L"VORNA version: %ls (%ls)", L"5.5", L"VORNA"); },
       "VORNA version: 5.5 (VORNA)\n"},
      {"wide non-ASCII argument",
       [](const wchar_t* p) { LogPrintf<true>(p, L"Cannot open: %ls", L"/home/J\u00fcrgen/\u20ac/\u65e5"); },
       "Cannot open: /home/J\xc3\xbcrgen/\xe2\x82\xac/\xe6\x97\xa5\n"},
      {"non-ASCII format", [](const wchar_t* p) { LogPrintf<false>(p, L"\u00e9t\u00e9 %d", 2); }, "\xc3\xa9t\xc3\xa9 2"},
      {"narrow UTF-8 argument", [](const wchar_t* p) { LogPrintf<true>(p, L"GLFW error %d: %s", 65543, "Gr\xc3\xbc\xc3\x9f" "e"); },
       "GLFW error 65543: Gr\xc3\xbc\xc3\x9f" "e\n"},
      {"numbers in the C conventions", [](const wchar_t* p) { LogPrintf<true>(p, L"%.2f %5d|%-3d|%x", 1.5, 42, 7, 255); },
       "1.50    42|7  |ff\n"},
      {"percent sign", [](const wchar_t* p) { LogPrintf<true>(p, L"100%%"); }, "100%\n"},
  };
  for (const Case& c : cases) {
    // Writers append, so a case needs its own file; the pointer difference gives its index.
    std::string name = std::string("case_") + std::to_string(&c - cases) + ".log";
    const std::wstring path = File(name.c_str());
    c.write(path.c_str());
    EXPECT_EQ(Read(name.c_str()), c.want) << c.name;
  }
}

// A narrow argument that is not UTF-8 ends the message there; the line end still comes.
TEST_F(LogTest, UndecodableNarrowArgumentKeepsTheLineEnd) {
  const std::wstring path = File("vorna.log");
  LogPrintf<true>(path.c_str(), L"bad %s end", "a\xff");
  LogPrintf<true>(path.c_str(), L"next");
  const std::string text = Read("vorna.log");
  // How much of the message survives after its start is left open: only the start, the absence of
  // the 0xFF byte and the two line ends are checked.
  EXPECT_EQ(text.rfind("bad ", 0), 0u) << text;
  EXPECT_EQ(text.find('\xff'), std::string::npos);
  ASSERT_GE(text.size(), 5u);
  EXPECT_EQ(text.substr(text.size() - 5), "next\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST_F(LogTest, LongMessagesAreWrittenWhole) {
  const std::wstring path = File("long.log");
  std::wstring big(100000, L'x');
  big[50000] = L'\u00e4';
  LogPrintf<true>(path.c_str(), L"<%ls>", big.c_str());
  // One character becomes two bytes, so 100000 characters give 100001 bytes between the angle
  // brackets. A fixed buffer, or a count of characters used as a count of bytes, would cut the
  // text.
  std::string want = "<" + std::string(50000, 'x') + "\xc3\xa4" + std::string(49999, 'x') + ">\n";
  EXPECT_EQ(Read("long.log"), want);
}

TEST_F(LogTest, AppendsToWhatIsThere) {
  ASSERT_TRUE(test_support::WriteFile(dir + "/vorna.log", "earlier\n"));
  LogPrintf<true>(File("vorna.log").c_str(), L"later");
  EXPECT_EQ(Read("vorna.log"), "earlier\nlater\n");
}

TEST_F(LogTest, TimePrintfStampsTheLocalTime) {
  const std::wstring path = File("vorna.log");
  // time() counts whole seconds, like the stamp, so the stamp must lie between the two readings,
  // both ends included.
  const std::time_t before = std::time(nullptr);
  LogTimePrintf(path.c_str(), L"shader %ls failed", L"blit");
  const std::time_t after = std::time(nullptr);

  const std::string text = Read("vorna.log");
  std::smatch m;
  const std::regex line(R"(\[(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\] shader blit failed\n)");
  ASSERT_TRUE(std::regex_match(text, m, line)) << text;
  std::tm t{};
  t.tm_year = std::stoi(m[1]) - 1900;
  t.tm_mon = std::stoi(m[2]) - 1;
  t.tm_mday = std::stoi(m[3]);
  t.tm_hour = std::stoi(m[4]);
  t.tm_min = std::stoi(m[5]);
  t.tm_sec = std::stoi(m[6]);
  // With -1, mktime works out whether daylight saving applies; 0 would put a summer stamp an hour
  // off.
  t.tm_isdst = -1;
  const std::time_t stamped = std::mktime(&t);
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
}

// Each writer tries four times, 50 ms apart, then drops the text without creating anything.
TEST_F(LogTest, UnopenableFileIsRetriedThenSkipped) {
  struct Case {
    const char* name;
    void (*write)(const wchar_t* path);
    double minMs;
  };
  const Case cases[] = {
      {"LogPrintf<true>", [](const wchar_t* p) { LogPrintf<true>(p, L"lost %d", 1); }, 150},
      {"LogPrintf<false>", [](const wchar_t* p) { LogPrintf<false>(p, L"lost"); }, 150},
      {"LogTimePrintf", [](const wchar_t* p) { LogTimePrintf(p, L"lost"); }, 300},
  };
  const std::wstring path = File("missing/vorna.log");
  for (const Case& c : cases) {
    const Clock::time_point t0 = Clock::now();
    c.write(path.c_str());
    const double ms = MsSince(t0);
    EXPECT_GE(ms, c.minMs) << c.name;
    EXPECT_FALSE(Exists("missing")) << c.name;
  }
  // Three pauses for each open (LogTimePrintf opens twice), and no more tries after them.
  static int pauses;
  void (*const realPause)() = log_test_seam::retryPause;
  // A lambda without captures converts to a function pointer, so the counter has to be static.
  // This one only counts and does not sleep: 150 / 50 gives 3 pauses, 300 / 50 gives 6.
  log_test_seam::retryPause = [] { ++pauses; };
  for (const Case& c : cases) {
    pauses = 0;
    c.write(path.c_str());
    EXPECT_EQ(pauses, static_cast<int>(c.minMs / 50)) << c.name;
  }
  // The hook is global; left in place, it would take the waiting out of later tests.
  log_test_seam::retryPause = realPause;
}

// A file that becomes openable between the attempts still gets the text.
TEST_F(LogTest, RetrySucceedsWhenTheFileAppears) {
  const std::wstring path = File("later/vorna.log");
  const std::string folder = dir + "/later";
  std::thread maker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mkdir(folder.c_str(), 0775);
  });
  const Clock::time_point t0 = Clock::now();
  LogPrintf<true>(path.c_str(), L"arrived");
  const double ms = MsSince(t0);
  maker.join();
  // The folder appears after about 20 ms, so the first try fails and the one after the 50 ms pause
  // succeeds. The limit of 45 leaves a little room for timing.
  EXPECT_GE(ms, 45);
  EXPECT_EQ(Read("later/vorna.log"), "arrived\n");
}

TEST_F(LogTest, NullPathWritesTheFallbackFile) {
  g_log_fallback_folder = Path<wchar_t>(wdir.c_str());
  LogPrintf<true>(nullptr, L"no path %d", 7);
  LogTimePrintf(nullptr, L"stamped");
  const std::string text = Read("vorna_debug.log");
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(no path 7\n\[[-0-9]{10} [:0-9]{8}\] stamped\n)"))) << text;
}

TEST_F(LogTest, DefaultFallbackFolderIsTheHomeDocuments) {
  const char* oldHome = std::getenv("HOME");
  // Copied, because setenv may invalidate the pointer from getenv; afterwards the pointer only
  // tells whether HOME was set.
  const std::string saved = oldHome ? oldHome : "";
  ASSERT_EQ(mkdir((dir + "/Documents").c_str(), 0775), 0);
  setenv("HOME", dir.c_str(), 1);
  LogPrintf<true>(nullptr, L"home");
  if (oldHome)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
  EXPECT_EQ(Read("Documents/vorna_debug.log"), "home\n");
}

TEST_F(LogTest, LogPathIsNullUntilSet) {
  EXPECT_EQ(LogPath(), nullptr);
  // An empty path counts as unset, so a caller that passes LogPath() on gets the fallback file.
  g_log_path = Path<wchar_t>(L"");
  EXPECT_EQ(LogPath(), nullptr);
  const std::wstring path = File("vorna.log");
  g_log_path = Path<wchar_t>(path.c_str());
  ASSERT_NE(LogPath(), nullptr);
  EXPECT_STREQ(LogPath(), path.c_str());
  LogPrintf<true>(LogPath(), L"via %ls", L"g_log_path");
  EXPECT_EQ(Read("vorna.log"), "via g_log_path\n");
}

// Writers on several threads each open, write and close on their own; every line arrives.
TEST_F(LogTest, ConcurrentWritersLoseNoLine) {
  const std::wstring path = File("vorna.log");
  const int threads = 4, lines = 50;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // The thread number is captured by value, since the loop variable changes while the threads
      // run.
      for (int i = 0; i < lines; ++i) LogPrintf<true>(path.c_str(), L"thread %d line %d", t, i);
    });
  for (std::thread& th : pool) th.join();

  std::istringstream in(Read("vorna.log"));
  std::set<std::string> seen;
  std::string line;
  while (std::getline(in, line)) seen.insert(line);
  // Threads finish in any order, so the lines go into a set. A size of 200 together with all 200
  // expected lines rules out torn or merged ones.
  EXPECT_EQ(seen.size(), static_cast<size_t>(threads * lines));
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < lines; ++i)
      EXPECT_EQ(seen.count("thread " + std::to_string(t) + " line " + std::to_string(i)), 1u);
}

}  // namespace
