#include "k_Shared_Class/PlatfLinux/BundlePlist.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr size_t kMaxPlist = 1u << 20;

bool StartsWith(const char* p, const char* end, const char* what) {
  const size_t n = std::strlen(what);
  return static_cast<size_t>(end - p) >= n && std::memcmp(p, what, n) == 0;
}

const char* Find(const char* p, const char* end, const char* what) {
  const size_t n = std::strlen(what);
  for (; static_cast<size_t>(end - p) >= n; ++p)
    if (std::memcmp(p, what, n) == 0) return p;
  return nullptr;
}

const char* SkipSpace(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  return p;
}

void AddCodePoint(DynamicString<char>& out, u32 u) {
  if (u < 0x80) {
    out.Add(static_cast<char>(u));
  } else if (u < 0x800) {
    out.Add(static_cast<char>(0xC0 | (u >> 6)));
    out.Add(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.Add(static_cast<char>(0xE0 | (u >> 12)));
    out.Add(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.Add(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.Add(static_cast<char>(0xF0 | (u >> 18)));
    out.Add(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.Add(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.Add(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// Character data between p and end with its references decoded; false at a malformed or
// unknown reference, a zero byte or markup.
bool Decode(const char* p, const char* end, DynamicString<char>& out) {
  out.SetString("");
  while (p < end) {
    const char c = *p;
    if (c == 0 || c == '<') return false;
    if (c != '&') {
      out.Add(c);
      ++p;
      continue;
    }
    const char* semi = p + 1;
    while (semi < end && *semi != ';' && semi - p < 12) ++semi;
    if (semi >= end || *semi != ';') return false;
    const char* name = p + 1;
    const size_t len = static_cast<size_t>(semi - name);
    static const struct {
      const char* name;
      char c;
    } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool known = false;
    for (const auto& e : kNamed) {
      if (std::strlen(e.name) == len && std::memcmp(name, e.name, len) == 0) {
        out.Add(e.c);
        known = true;
        break;
      }
    }
    if (!known) {
      if (len < 2 || name[0] != '#') return false;
      const bool hex = name[1] == 'x';
      const char* d = name + (hex ? 2 : 1);
      if (d >= semi) return false;
      u32 u = 0;
      for (; d < semi; ++d) {
        u32 digit;
        if (*d >= '0' && *d <= '9')
          digit = static_cast<u32>(*d - '0');
        else if (hex && *d >= 'a' && *d <= 'f')
          digit = static_cast<u32>(*d - 'a' + 10);
        else if (hex && *d >= 'A' && *d <= 'F')
          digit = static_cast<u32>(*d - 'A' + 10);
        else
          return false;
        u = u * (hex ? 16 : 10) + digit;
        if (u > 0x10FFFF) return false;
      }
      if (u == 0 || (u >= 0xD800 && u <= 0xDFFF)) return false;
      AddCodePoint(out, u);
    }
    p = semi + 1;
  }
  return true;
}

}  // namespace

bool PlistXmlString(const char* text, size_t n, const char* key, DynamicString<char>& value) {
  if (!text || !key) return false;
  const char* p = text;
  const char* const end = text + n;
  if (StartsWith(p, end, "\xEF\xBB\xBF")) p += 3;
  p = SkipSpace(p, end);
  if (p >= end || *p != '<' || !Find(p, end, "<plist")) return false;
  DynamicString<char> found;
  while ((p = Find(p, end, "<key>")) != nullptr) {
    p += 5;
    const char* close = Find(p, end, "</key>");
    if (!close) return false;
    const bool match = Decode(p, close, found) && std::strcmp(found.data, key) == 0;
    p = close + 6;
    if (!match) continue;
    p = SkipSpace(p, end);
    if (!StartsWith(p, end, "<string>")) return false;
    p += 8;
    close = Find(p, end, "</string>");
    if (!close || !Decode(p, close, found) || found.Length() == 0) return false;
    value = std::move(found);
    return true;
  }
  return false;
}

bool BundleExecutablePath(const char* bundle, DynamicString<char>& program) {
  if (!bundle || !bundle[0]) return false;
  DynamicString<char> plist(bundle);
  plist.AddString("/Contents/Info.plist");
  const int fd = open(plist.data, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<u64>(st.st_size) > kMaxPlist) {
    close(fd);
    return false;
  }
  DynamicString<char> bytes;
  bytes.Alloc(0, static_cast<int>(st.st_size));
  size_t got = 0;
  while (got < static_cast<size_t>(st.st_size)) {
    const ssize_t r = read(fd, bytes.data + got, static_cast<size_t>(st.st_size) - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  DynamicString<char> name;
  if (!PlistXmlString(bytes.data, got, "CFBundleExecutable", name)) return false;
  if (std::strchr(name.data, '/') || std::strcmp(name.data, ".") == 0 || std::strcmp(name.data, "..") == 0)
    return false;
  program.SetString(bundle);
  program.AddString("/Contents/MacOS/", name);
  return true;
}
