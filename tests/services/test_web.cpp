// Web reads of local files and of a small HTTP server run by the test on 127.0.0.1 (complete,
// refused, broken off and stalled answers), the protocol limit, concurrent reads, the fopen-like
// interface and the browser launch through a recording xdg-open.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "k_Shared_Class/PlatfLinux/WSysIO.h"
#include "k_Shared_Class/system/Web/Web.h"
#include "sysio_test_util.h"
#include "tests/support/poll.h"

using namespace sysio_test;

namespace {

// Runs before the first test, so a proxy set in the user's environment can't come between the
// reads and the server on 127.0.0.1. GoogleTest owns and deletes the registered object.
class NoProxy : public ::testing::Environment {
public:
  void SetUp() override { setenv("no_proxy", "*", 1); }
};
::testing::Environment* const g_no_proxy = ::testing::AddGlobalTestEnvironment(new NoProxy);

// How the server ends an answer: all of it, the head and 10 bytes then closing, or the head
// and 10 bytes then silence until the client gives up.
enum class Ending { Complete, CutShort, Stall };

// Tests fill this by position, as in {404, "no such page ", Ending::Complete}, so the order of the
// fields matters.
struct Answer {
  int status = 200;
  std::string body;  // the requested path is appended to it
  Ending ending = Ending::Complete;
};

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that has
// already closed into an error return; a SIGPIPE would end the whole test process. On an error the
// rest is dropped silently.
void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// One listening socket on 127.0.0.1 and a thread that serves one connection at a time.
class TestServer {
public:
  // Port 0 lets the kernel pick a free port, which getsockname then reads back for Url(). The
  // socket already listens when the constructor returns, so a client may connect at once. The
  // thread starts last because Run() uses the listener.
  explicit TestServer(Answer a) : answer(std::move(a)) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      std::abort();
    port = ntohs(addr.sin_port);
    thread = std::thread([this] { Run(); });
  }
  // The order matters: the thread polls the listener until it sees `stop`, so the descriptor may
  // be closed only after the join. Its waits last at most 20 ms each, which keeps the join short.
  ~TestServer() {
    stop = true;
    thread.join();
    close(listener);
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // `scheme` changes only the text of the address; the server speaks plain HTTP whatever it says.
  std::string Url(const std::string& path, const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port) + path;
  }
  // Returns a copy taken under the mutex, since the server thread may still be appending.
  std::vector<std::string> Paths() {
    std::lock_guard<std::mutex> hold(mutex);
    return paths;
  }
  int Connections() const { return accepted; }

private:
  Answer answer;
  int listener = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};
  std::mutex mutex;
  std::vector<std::string> paths;  // of every request, in order
  std::thread thread;

  // Waits for `fd` to become readable, up to 20 ms.
  static bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 20) > 0;
  }

  // The short poll lets the loop look at `stop` regularly. While one connection is served, others
  // wait in the listen backlog. Closing `fd` here is also what ends an answer for the client.
  void Run() {
    while (!stop) {
      if (!Readable(listener)) continue;
      const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted;
      Serve(fd);
      close(fd);
    }
  }

  void Serve(int fd) {
    std::string request;
    const auto start = std::chrono::steady_clock::now();
    // The head may arrive in several pieces, so the search for the blank line covers everything
    // received so far. A client that sends no full head is dropped after 10 seconds.
    while (request.find("\r\n\r\n") == std::string::npos) {
      if (stop || std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return;
      if (!Readable(fd)) continue;
      char buf[4096];
      const ssize_t n = recv(fd, buf, sizeof(buf), 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    // For "GET /page HTTP/1.1" the spaces are at 3 and 9, so substr(4, 5) gives "/page".
    const size_t a = request.find(' ');
    const size_t b = request.find(' ', a + 1);
    const std::string path = request.substr(a + 1, b - a - 1);
    {
      // Recorded before anything is sent, so a client that has its answer will find its path in
      // Paths().
      std::lock_guard<std::mutex> hold(mutex);
      paths.push_back(path);
    }
    // Content-Length counts the whole body even when only part of it is sent; that is how a client
    // can tell a broken-off answer. The 24-byte body of the "broken off" case plus "/page"
    // announces 29 bytes, of which 10 follow.
    const std::string body = answer.body + path;
    const std::string head = "HTTP/1.1 " + std::to_string(answer.status) +
                             " Answer\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n";
    if (answer.ending == Ending::Complete) {
      SendAll(fd, head + body);
      return;
    }
    SendAll(fd, head + body.substr(0, 10));
    if (answer.ending == Ending::CutShort) return;
    // Silent until the client closes (or 20 seconds have passed).
    const auto stalled = std::chrono::steady_clock::now();
    // recv returns 0 once the client closes, which ends the wait; `stop` ends it too, so the
    // destructor need not sit out the 20 seconds.
    while (!stop && std::chrono::steady_clock::now() - stalled < std::chrono::seconds(20)) {
      if (!Readable(fd)) continue;
      char buf[256];
      if (recv(fd, buf, sizeof(buf), 0) <= 0) return;
    }
  }
};

// Sets the transfer time limit for the life of the object.
class ScopedTimeout {
public:
  // The limit is a global that applies to every transfer. The old value is saved before it is
  // overwritten, and the destructor restores it even when a failed ASSERT leaves the test early.
  explicit ScopedTimeout(long ms) : old(url_transfer_timeout_ms) { url_transfer_timeout_ms = ms; }
  ~ScopedTimeout() { url_transfer_timeout_ms = old; }

private:
  long old;
};

// The repeating alphabet makes a lost or misplaced piece visible, unless it is shifted by a
// multiple of 26.
std::string Pattern(size_t n) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

std::string Str(const DynamicString<char>& s) { return s.count > 0 ? std::string(s.data) : std::string(); }

// Through the system-services object's web part, as the installer reaches it.
bool Read(const std::string& address, std::string& out) {
  // The text starts non-empty, so a read that expects "" also shows that old content is cleared.
  // `out` is set on failure too, which lets tests check what a broken transfer leaves behind.
  DynamicString<char> text("left over");
  const bool ok = sys.ObjDefer()->GetWeb().ReadWebPage(text, W(address).c_str());
  out = Str(text);
  return ok;
}

// ---- local files ----

TEST(WebRead, LocalFilesAreReadWhole) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;  // written to the file; empty name: no file
    bool ok;
    std::string expected;
  };
  const Case cases[] = {
      {"small.txt", "local page\n", true, "local page\n"},
      {"large.txt", Pattern(5000), true, Pattern(5000)},  // several pieces
      {"empty.txt", "", true, ""},
      {"zero.bin", std::string("abc\0def", 7), true, "abc"},  // a piece is kept up to its zero byte
      {"missing.txt", "", false, ""},
  };
  for (const Case& c : cases) {
    // The missing file is picked out by its name, because empty `bytes` also describes empty.txt,
    // which must exist.
    if (std::string(c.name) != "missing.txt") dir.File(c.name, c.bytes);
    std::string out;
    EXPECT_EQ(Read(dir / c.name, out), c.ok) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
  dir.Dir("folder");
  std::string out;
  EXPECT_FALSE(Read(dir / "folder", out));
  EXPECT_EQ(out, "");
}

TEST(WebRead, LocalFileIsOpenedForReadingOnlyWhateverTheMode) {
  TempDir dir;
  dir.File("page.txt", "keep me");
  // "w" and "w+" would truncate the file if they were honoured; checking its content after each
  // mode catches that.
  for (const char* mode : {"w", "a", "r+", "w+", "r"}) {
    fcurl_data* f = url_fopen((dir / "page.txt").c_str(), mode);
    ASSERT_NE(f, nullptr) << mode;
    EXPECT_EQ(f->kind, 1);
    char buf[32] = {};
    // 31 bytes are asked for and 7 arrive. The zeroed buffer keeps the text terminated for the
    // comparison.
    EXPECT_EQ(url_fread(buf, 1, sizeof(buf) - 1, f), 7u) << mode;
    EXPECT_STREQ(buf, "keep me");
    EXPECT_EQ(url_ferror(f), 0);
    EXPECT_EQ(url_fclose(f), 0);
    EXPECT_EQ(ReadFile(dir / "page.txt"), "keep me") << mode;
  }
  EXPECT_EQ(url_fopen((dir / "new.txt").c_str(), "w"), nullptr);
  EXPECT_FALSE(Exists(dir / "new.txt"));
}

TEST(WebRead, InterfaceRefusesMissingStates) {
  // errno is reset before the calls whose EBADF is checked, so a value left by an earlier call
  // can't satisfy the check.
  errno = 0;
  char buf[4];
  EXPECT_EQ(url_fread(buf, 1, 4, nullptr), 0u);
  EXPECT_EQ(errno, EBADF);
  fcurl_data none;  // kind 0
  errno = 0;
  EXPECT_EQ(url_fread(buf, 1, 4, &none), 0u);
  EXPECT_EQ(errno, EBADF);
  EXPECT_NE(url_ferror(&none), 0);
  errno = 0;
  EXPECT_EQ(url_fclose(nullptr), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(url_fopen(nullptr, "r"), nullptr);
  DynamicString<char> out("x");
  EXPECT_FALSE(Web().ReadWebPage(out, nullptr));
}

// ---- transfers ----

TEST(WebRead, HttpAnswers) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    Ending ending;
    bool ok;
    std::string expected;  // the path is appended for a complete answer
  };
  const std::string large = Pattern(300000);
  // An error status must leave the text empty, while a broken or stalled 200 answer keeps the 10
  // bytes that arrived, though the read still reports failure.
  const Case cases[] = {
      {"small page", 200, "hello from ", Ending::Complete, true, "hello from /page"},
      {"large page", 200, large, Ending::Complete, true, large + "/page"},
      {"not found", 404, "no such page ", Ending::Complete, false, ""},
      {"server error", 500, "broken ", Ending::Complete, false, ""},
      {"redirect not followed", 301, "moved ", Ending::Complete, false, ""},
      {"broken off", 200, "0123456789 and the rest ", Ending::CutShort, false, "0123456789"},
      {"stalled", 200, "0123456789 and the rest ", Ending::Stall, false, "0123456789"},
  };
  ScopedTimeout limit(1000);
  for (const Case& c : cases) {
    // A fresh server for each case means the path list must hold exactly one request, so a retry
    // would show up.
    TestServer server({c.status, c.body, c.ending});
    std::string out;
    // A stalled transfer must end by the time limit: without one the test runs into its
    // ctest time-out.
    EXPECT_EQ(Read(server.Url("/page"), out), c.ok) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
    EXPECT_EQ(server.Paths(), std::vector<std::string>{"/page"}) << c.what;
  }
}

TEST(WebRead, OnlyHttpAndHttpsAreTransferred) {
  ScopedTimeout limit(2000);
  TestServer server({200, "upper ", Ending::Complete});
  TempDir dir;
  dir.File("secret.txt", "secret");
  // The first four carry the server's real port and the file address names an existing file, so a
  // wrongly accepted scheme would have something to reach.
  const std::string refused[] = {
      server.Url("/a", "ftp"),    server.Url("/b", "dict"),  server.Url("/c", "gopher"), server.Url("/d", "telnet"),
      "file://" + (dir / "secret.txt"), "127.0.0.1/e", "",
  };
  for (const std::string& address : refused) {
    std::string out;
    EXPECT_FALSE(Read(address, out)) << address;
    EXPECT_EQ(out, "") << address;
  }
  std::string out;
  EXPECT_TRUE(Read(server.Url("/upper", "HTTP"), out));
  EXPECT_EQ(out, "upper /upper");
  // Had a refused address reached the server, its connection would have come first.
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(server.Paths(), std::vector<std::string>{"/upper"});
}

TEST(WebRead, ConcurrentReadsEachGetTheirOwnContent) {
  const std::string body = Pattern(100000);
  TestServer server({200, body, Ending::Complete});
  constexpr int kThreads = 4;
  // Each thread writes only its own elements, and they are read after the joins, so no lock is
  // needed.
  std::string outs[kThreads];
  bool oks[kThreads] = {};
  std::vector<std::thread> threads;
  sys.ObjDefer();  // made once on the main thread, as the application base does
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] { oks[i] = Read(server.Url("/t" + std::to_string(i)), outs[i]); });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_TRUE(oks[i]) << i;
    EXPECT_EQ(outs[i], body + "/t" + std::to_string(i)) << i;
  }
  // Only the number of paths is checked, as the order in which the threads connect is not fixed.
  EXPECT_EQ(server.Paths().size(), static_cast<size_t>(kThreads));
}

// ---- browser ----

int LineCount(const std::string& path) {
  const std::string text = ReadFile(path);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

bool WaitForLines(const std::string& path, int n) {
  return test_support::PollUntil([&] { return LineCount(path) >= n; }, std::chrono::milliseconds(10),
                                 std::chrono::seconds(10));
}

TEST(WebPage, OpensOnlyHttpAndHttpsAddressesAsOneArgument) {
  TempDir dir;
  const std::string record = dir / "record.txt";
  // The script appends its argument count and first argument, so "1|" shows that an address with
  // spaces arrived undivided. It needs nothing from the changed PATH: /bin/sh is named in full and
  // printf is built into the usual shells.
  dir.File("xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record + "'\n");
  chmod((dir / "xdg-open").c_str(), 0755);
  ScopedEnv path("PATH", dir.path.c_str());
  Web& web = sys.ObjDefer()->GetWebM();
  EXPECT_EQ(&web, &sys.ObjDefer()->GetWeb());
  // One address has an allowed scheme but contains a line break, and "--help" would look like an
  // option to the launched program.
  for (const wchar_t* refused : {L"ftp://example.com/video", L"file:///etc/passwd", L"javascript:alert(1)",
                                 L"--help", L"", L"https://example.com/\nsecond line", L"www.example.com"})
    web.OpenWebPage(refused);
  web.OpenWebPage(nullptr);
  // A shell would split this at the space, `&` and `;` and expand $HOME; the record must show it
  // unchanged.
  const std::string first = "https://example.com/watch?v=1&list=x;echo $HOME";
  web.OpenWebPage(W(first).c_str());
  // Waiting for the first line before the second launch fixes the order of the record.
  ASSERT_TRUE(WaitForLines(record, 1));
  web.OpenWebPage(L"HTTP://example.com/a b");
  ASSERT_TRUE(WaitForLines(record, 2));
  // Gives a launch wrongly made for a refused address time to write its line before the exact
  // comparison.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ReadFile(record), "1|" + first + "\n1|HTTP://example.com/a b\n");
}

}  // namespace
