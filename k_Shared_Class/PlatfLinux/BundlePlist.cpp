#include "k_Shared_Class/PlatfLinux/BundlePlist.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "k_Shared_Class/PlatfLinux/PosixFile.h"

namespace {

u64 BigEndian(const u8* p, unsigned n) {
  u64 v = 0;
  for (unsigned i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The object table of a binary list, as its trailer (the last 32 bytes) describes it. The
// objects lie between the 8-byte header and the table of their offsets.
struct BinaryTable {
  const u8* data = nullptr;
  u64 table = 0;  // where the offset table starts
  u64 count = 0;  // objects
  u64 top = 0;
  unsigned offsetSize = 0, refSize = 0;

  bool Read(const u8* d, size_t n) {
    if (n < 8 + 1 + 32) return false;
    data = d;
    const u8* t = d + n - 32;
    offsetSize = t[6];
    refSize = t[7];
    count = BigEndian(t + 8, 8);
    top = BigEndian(t + 16, 8);
    table = BigEndian(t + 24, 8);
    const u64 end = n - 32;
    return offsetSize >= 1 && offsetSize <= 8 && refSize >= 1 && refSize <= 8 && table > 8 && table <= end &&
           count >= 1 && count <= (end - table) / offsetSize && top < count;
  }

  // Offset of object `i`; 0 when it lies outside the objects.
  u64 Offset(u64 i) const {
    const u64 o = BigEndian(data + table + i * offsetSize, offsetSize);
    return o >= 8 && o < table ? o : 0;
  }

  // Object `i`: 1 for an array, set or dictionary, with where its references start and how
  // many there are (a dictionary's keys, then its values); 0 for any other value; -1 when it
  // does not lie inside the objects.
  int Container(u64 i, u64& refs, u64& n) const {
    const u64 o = Offset(i);
    if (o == 0) return -1;
    const unsigned type = data[o] >> 4;
    if (type < 0xA || type > 0xD) return 0;
    u64 c = data[o] & 0xF, p = o + 1;
    if (c == 0xF) {  // the count follows as an integer object of 1, 2, 4 or 8 bytes
      if (p >= table || (data[p] >> 4) != 1 || (data[p] & 0xF) > 3) return -1;
      const unsigned width = 1u << (data[p] & 0xF);
      if (table - p - 1 < width) return -1;
      c = BigEndian(data + p + 1, width);
      p += 1 + width;
    }
    const u64 per = type == 0xD ? 2 : 1;
    if (c > (table - p) / refSize / per) return -1;
    refs = p;
    n = c * per;
    return 1;
  }

  u64 Ref(u64 refs, u64 k) const { return BigEndian(data + refs + k * refSize, refSize); }
};

// Walks the containers reachable from the top object depth first, with an explicit path of
// at most kMaxDepth levels; each object is expanded once and remembers how many values its
// tree holds.
bool BinaryWithinBounds(const u8* d, size_t n) {
  BinaryTable t;
  if (!t.Read(d, n)) return false;
  u64 refs = 0, count = 0;
  const int top = t.Container(t.top, refs, count);
  if (top <= 0) return top == 0;
  // Per object: 0 not reached yet, 1 on the path, 2 done (`values` known).
  std::vector<u8> state(t.count, 0);
  std::vector<u32> values(t.count, 0);
  struct Level {
    u64 object, refs, count, next;
    u32 values;  // of the part walked so far, the container itself included
  };
  std::vector<Level> path;
  path.reserve(BundlePlist::kMaxDepth);
  path.push_back(Level{t.top, refs, count, 0, 1});
  state[t.top] = 1;
  while (!path.empty()) {
    Level& level = path.back();
    if (level.next == level.count) {
      const Level done = level;
      path.pop_back();
      state[done.object] = 2;
      values[done.object] = done.values;
      if (!path.empty() && (path.back().values += done.values) > BundlePlist::kMaxValues) return false;
      continue;
    }
    const u64 child = t.Ref(level.refs, level.next++);
    if (child >= t.count || state[child] == 1) return false;  // outside the table, or a cycle
    if (state[child] == 0) {
      const int kind = t.Container(child, refs, count);
      if (kind < 0) return false;
      if (kind > 0) {
        if (path.size() >= static_cast<size_t>(BundlePlist::kMaxDepth)) return false;
        state[child] = 1;
        path.push_back(Level{child, refs, count, 0, 1});
        continue;
      }
      state[child] = 2;
      values[child] = 1;
    }
    if ((level.values += values[child]) > BundlePlist::kMaxValues) return false;
  }
  return true;
}

// The first `what` at or after `from` in markup (a tag, a processing instruction, a document
// type): with `anyOf` the first of its characters, else the whole text. Quoted runs are
// stepped over; one that holds '<', '>', '[', ']' or the other quote mark is refused, so that
// the markup ends at the same byte whether a parser honours quotes or not. n when not found.
size_t FindInMarkup(const char* s, size_t n, size_t from, const char* what, bool anyOf) {
  const size_t len = std::strlen(what);
  for (size_t i = from; i < n; ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      for (; j < n && s[j] != c; ++j)
        if (s[j] == '<' || s[j] == '>' || s[j] == '[' || s[j] == ']' || s[j] == '"' || s[j] == '\'') return n;
      if (j == n) return n;
      i = j;
      continue;
    }
    if (anyOf ? std::memchr(what, c, len) != nullptr : (n - i >= len && std::memcmp(s + i, what, len) == 0)) return i;
  }
  return n;
}

size_t FindText(const char* s, size_t n, size_t from, const char* what) {
  const size_t len = std::strlen(what);
  for (size_t i = from; i + len <= n; ++i)
    if (std::memcmp(s + i, what, len) == 0) return i;
  return n;
}

// Counts every element that is not empty as a level, whatever its name; a closing tag ends
// one. Comments, CDATA sections, processing instructions and the document type are skipped
// to the same ends as the parser finds; markup that does not end is refused.
bool XmlWithinBounds(const char* s, size_t n) {
  int depth = 0;
  size_t i = 0;
  for (;;) {
    const void* lt = std::memchr(s + i, '<', n - i);
    if (!lt) return true;
    i = static_cast<size_t>(static_cast<const char*>(lt) - s) + 1;
    const auto at = [&](const char* text) {
      const size_t len = std::strlen(text);
      return n - i >= len && std::memcmp(s + i, text, len) == 0;
    };
    size_t end;
    if (at("?")) {
      if ((end = FindInMarkup(s, n, i, "?>", false)) == n) return false;
      i = end + 2;
    } else if (at("!--")) {
      if ((end = FindText(s, n, i + 3, "-->")) == n) return false;
      i = end + 3;
    } else if (at("![CDATA[")) {
      if ((end = FindText(s, n, i + 8, "]]>")) == n) return false;
      i = end + 3;
    } else if (at("!DOCTYPE")) {
      if ((end = FindInMarkup(s, n, i + 8, "[>", true)) == n) return false;
      if (s[end] == '[' && (end = FindInMarkup(s, n, end, "]>", false)) == n) return false;
      i = end + (s[end] == '>' ? 1 : 2);
    } else if (at("!")) {
      return false;
    } else {
      // A tag's name is read without regard to quotes: a quote mark in it is refused.
      size_t name = i;
      for (; name < n && !std::memchr(" \r\n\t<>", s[name], 6); ++name)
        if (s[name] == '"' || s[name] == '\'') return false;
      if ((end = FindInMarkup(s, n, name, "<>", true)) == n || s[end] == '<') return false;
      if (s[i] == '/') {
        if (depth > 0) --depth;
      } else if (s[end - 1] != '/' && ++depth > BundlePlist::kMaxDepth) {
        return false;
      }
      i = end + 1;
    }
  }
}

}  // namespace

namespace {

// Steps over a UTF-8 byte-order mark at the start (some tools write one before the list).
void SkipByteOrderMark(const char*& bytes, size_t& n) {
  if (bytes && n >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
    bytes += 3;
    n -= 3;
  }
}

bool Bounded(const char* bytes, size_t n) {
  if (!bytes) return false;
  if (n >= 8 && std::memcmp(bytes, "bplist00", 8) == 0) return BinaryWithinBounds(reinterpret_cast<const u8*>(bytes), n);
  return XmlWithinBounds(bytes, n);
}

}  // namespace

bool BundlePlist::WithinBounds(const char* bytes, size_t n) {
  SkipByteOrderMark(bytes, n);
  return Bounded(bytes, n);
}

BundlePlist::~BundlePlist() {
  if (root) plist_free(static_cast<plist_t>(root));
}

bool BundlePlist::Parse(const char* bytes, size_t n) {
  if (root) plist_free(static_cast<plist_t>(root));
  root = nullptr;
  if (n > kMaxBytes) return false;  // a byte-order mark counts, as in the file's size
  SkipByteOrderMark(bytes, n);
  if (!bytes || n == 0 || !Bounded(bytes, n)) return false;
  plist_t parsed = nullptr;
  plist_from_memory(bytes, static_cast<uint32_t>(n), &parsed);
  if (!parsed) return false;
  if (plist_get_node_type(parsed) != PLIST_DICT) {
    plist_free(parsed);
    return false;
  }
  root = parsed;
  return true;
}

bool BundlePlist::Open(const char* bundle) {
  if (root) plist_free(static_cast<plist_t>(root));
  root = nullptr;
  if (!bundle || !bundle[0]) return false;
  DynamicString<char> file(bundle);
  file.AddString("/Contents/Info.plist");
  // Non-blocking, so that a pipe in the list's place cannot hold the caller.
  const int fd = open(file.data, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || static_cast<u64>(st.st_size) > kMaxBytes) {
    close(fd);
    return false;
  }
  const size_t n = static_cast<size_t>(st.st_size);
  DynamicString<char> bytes;
  const bool whole = ReadAllBytes(fd, n, bytes);
  close(fd);
  return whole && Parse(bytes.data, n);
}

bool BundlePlist::String(const char* key, DynamicString<char>& value) const {
  if (!root || !key) return false;
  plist_t node = plist_dict_get_item(static_cast<plist_t>(root), key);
  if (!node || plist_get_node_type(node) != PLIST_STRING) return false;
  uint64_t n = 0;
  const char* text = plist_get_string_ptr(node, &n);
  // A binary list may hold a zero inside a string; such a text would be cut.
  if (!text || n > kMaxBytes || std::strlen(text) != n) return false;
  value.SetString(text, static_cast<int>(n));
  return true;
}

bool PlistXmlString(const char* text, size_t n, const char* key, DynamicString<char>& value) {
  BundlePlist plist;
  DynamicString<char> found;
  if (!plist.Parse(text, n) || !plist.String(key, found) || found.Length() == 0) return false;
  value = std::move(found);
  return true;
}

bool BundleExecutablePath(const char* bundle, DynamicString<char>& program) {
  BundlePlist plist;
  DynamicString<char> name;
  if (!plist.Open(bundle) || !plist.String("CFBundleExecutable", name) || name.Length() == 0) return false;
  if (std::strchr(name.data, '/') || std::strcmp(name.data, ".") == 0 || std::strcmp(name.data, "..") == 0)
    return false;
  program.SetString(bundle);
  program.AddString("/Contents/MacOS/", name);
  return true;
}
