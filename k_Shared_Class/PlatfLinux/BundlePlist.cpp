#include "k_Shared_Class/PlatfLinux/BundlePlist.h"

#include <errno.h>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

BundlePlist::~BundlePlist() {
  if (root) plist_free(static_cast<plist_t>(root));
}

bool BundlePlist::Parse(const char* bytes, size_t n) {
  if (root) plist_free(static_cast<plist_t>(root));
  root = nullptr;
  if (!bytes || n == 0 || n > kMaxBytes) return false;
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
  bytes.Alloc(0, static_cast<int>(n));
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, bytes.data + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  return got == n && Parse(bytes.data, n);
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
