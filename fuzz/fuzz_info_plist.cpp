// An application bundle's Info.plist built from the fuzz bytes: a small program of
// operations makes a tree of strings, integers, arrays and dictionaries, with deep chains and
// values shared between containers, written as a binary or an XML list into a bundle of the
// program's scratch folder. The reader must take exactly the lists within its bounds (the
// decoder knows their depth and size) and refuse every other one; the bundle file, the
// in-memory parse and host discovery's bundle reader must agree, and discovery makes a batch
// exactly for a readable Modeler bundle.
//
// Operations, one byte each and its arguments:
//   0 string (length, letters)   1 integer (value)      2 open array    3 open dictionary
//   4 close                      5 chain of nested arrays (16-bit count, times 1 to 4)
//   6 an earlier closed value again (16-bit index)      7 the last value again (count)
// The first byte picks XML or binary (bit 0), the identifier and version of the top
// dictionary (bits 1, 2), a UTF-8 byte-order mark before the list (bit 3), and, when bits 4
// and 5 are set, a padding of the list to a size around the largest taken, the mark included
// (bits 6, 7: 1 byte below it, at it, 1 or 3 bytes above it).
// fuzz-libs: engine
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "k_Shared_Class/PlatfLinux/BundlePlist.h"
#include "Utility/Installer/Batches/Linux_platf/BundleInfo.h"
#include "Utility/Installer/Batches/Linux_platf/HostFinders.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kModelerId = "com.newtek.LightWave.Modeler";
constexpr u64 kCap = u64(1) << 40;  // sizes above this are all "too large"
constexpr size_t kMaxNodes = 1u << 17;  // enough for chains far deeper than the reader takes

struct Node {
  enum Kind { String, Integer, Array, Dict } kind = String;
  std::string text;             // string
  int value = 0;                // integer
  std::vector<int> children;    // array: items; dictionary: key, value, key, value, ...
  u64 depth = 0;                // containers on the longest path down, this one included
  u64 elements = 0;             // XML: elements on the longest path down, this one included
  u64 values = 0;               // values in the tree, keys included (a shared value counts each time)
};

u64 Add(u64 a, u64 b) { return a + b > kCap ? kCap : a + b; }

class Decoder {
public:
  std::vector<Node> nodes;
  std::vector<int> closed;  // values that may be shared: never an open container

  Decoder(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  int Build(bool modeler, bool newVersion) {
    const int top = Open(Node::Dict);
    PutKeyed(top, "CFBundleIdentifier", Text(modeler ? kModelerId : "org.example.other"));
    PutKeyed(top, "CFBundleVersion", Text(newVersion ? "2018.0" : "11.6"));
    std::vector<int> stack{top};
    while (p_ < end_ && nodes.size() < kMaxNodes) {
      const uint8_t op = *p_++;
      switch (op % 8) {
        case 0: {
          std::string s;
          for (int n = Byte() % 16; n > 0; --n) s += "abcdefghijklmnopqrstuvwxyz0123456789."[Byte() % 37];
          Put(stack.back(), Text(s));
          break;
        }
        case 1: {
          Node n;
          n.kind = Node::Integer;
          n.value = Byte();
          Put(stack.back(), Leaf(n));
          break;
        }
        case 2:
        case 3: {
          const int c = Open(op % 8 == 2 ? Node::Array : Node::Dict);
          Put(stack.back(), c);
          stack.push_back(c);
          break;
        }
        case 4:
          if (stack.size() > 1) {
            Close(stack.back());
            stack.pop_back();
          }
          break;
        case 5: {
          const u64 count = std::min<u64>(static_cast<u64>(Word()) * (1 + (op >> 3) % 4), kMaxNodes - nodes.size());
          int inner = -1;
          for (u64 i = 0; i < count; ++i) {
            const int c = Open(Node::Array);
            if (inner >= 0) nodes[c].children.push_back(inner);
            Close(c);
            inner = c;
          }
          if (inner >= 0) Put(stack.back(), inner);
          break;
        }
        case 6:
          if (!closed.empty()) Put(stack.back(), closed[Word() % closed.size()]);
          break;
        default: {
          const std::vector<int>& kids = nodes[stack.back()].children;
          if (kids.empty()) break;
          const int last = kids.back();
          if (!IsClosed(last)) break;
          for (int n = Byte() % 8; n > 0; --n) Put(stack.back(), last);
          break;
        }
      }
    }
    while (!stack.empty()) {
      Close(stack.back());
      stack.pop_back();
    }
    return top;
  }

private:
  const uint8_t* p_;
  const uint8_t* end_;
  std::vector<bool> open_;

  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  unsigned Word() {
    const unsigned low = Byte();
    return low | (static_cast<unsigned>(Byte()) << 8);
  }
  bool IsClosed(int n) const { return !open_[static_cast<size_t>(n)]; }

  int New(Node& n, bool open) {
    nodes.push_back(std::move(n));
    open_.push_back(open);
    return static_cast<int>(nodes.size()) - 1;
  }
  int Leaf(Node n) {
    n.depth = 0;
    n.elements = 1;
    n.values = 1;
    const int i = New(n, false);
    closed.push_back(i);
    return i;
  }
  int Text(const std::string& s) {
    Node n;
    n.text = s;
    return Leaf(n);
  }
  int Open(Node::Kind kind) {
    Node n;
    n.kind = kind;
    return New(n, true);
  }
  void Close(int c) {
    Node& n = nodes[static_cast<size_t>(c)];
    u64 depth = 0, elements = 0, values = 1;
    for (int k : n.children) {
      const Node& child = nodes[static_cast<size_t>(k)];
      depth = std::max(depth, child.depth);
      elements = std::max(elements, child.elements);
      values = Add(values, child.values);
    }
    n.depth = depth + 1;
    n.elements = elements + 1;
    n.values = values;
    open_[static_cast<size_t>(c)] = false;
    closed.push_back(c);
  }
  void PutKeyed(int container, const std::string& key, int value) {
    const int k = Text(key);  // before taking a reference into `nodes`, which it may move
    nodes[static_cast<size_t>(container)].children.push_back(k);
    nodes[static_cast<size_t>(container)].children.push_back(value);
  }
  // Appends `value` to an open container; a dictionary gets a fresh key for it.
  void Put(int container, int value) {
    if (nodes[static_cast<size_t>(container)].kind == Node::Dict) {
      PutKeyed(container, "k" + std::to_string(nodes[static_cast<size_t>(container)].children.size() / 2), value);
    } else {
      nodes[static_cast<size_t>(container)].children.push_back(value);
    }
  }
};

// ---- writers ----

unsigned Width(u64 v) {
  unsigned n = 1;
  while (n < 8 && (v >> (8 * n)) != 0) ++n;
  return n == 3 ? 4 : (n > 4 ? 8 : n);
}

void Be(std::string& out, u64 v, unsigned n) {
  for (int i = static_cast<int>(n) - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Marker(std::string& out, unsigned type, u64 count) {
  if (count < 15) {
    out += static_cast<char>(type | count);
    return;
  }
  out += static_cast<char>(type | 0xF);
  const unsigned w = Width(count);
  out += static_cast<char>(0x10 | (w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : 3));
  Be(out, count, w);
}

// Every node once, shared values referenced from each place; with `size`, unused bytes
// between the objects and the offset table make the list that long when they can.
std::string Binary(const Decoder& d, int top, size_t size) {
  const u64 count = d.nodes.size();
  const unsigned ref = Width(count);
  std::string out = "bplist00";
  std::vector<u64> offsets;
  for (const Node& n : d.nodes) {
    offsets.push_back(out.size());
    switch (n.kind) {
      case Node::String:
        Marker(out, 0x50, n.text.size());
        out += n.text;
        break;
      case Node::Integer:
        out += '\x10';
        out += static_cast<char>(n.value);
        break;
      case Node::Array:
        Marker(out, 0xA0, n.children.size());
        for (int c : n.children) Be(out, static_cast<u64>(c), ref);
        break;
      case Node::Dict:
        Marker(out, 0xD0, n.children.size() / 2);
        for (size_t k = 0; k < n.children.size(); k += 2) Be(out, static_cast<u64>(n.children[k]), ref);
        for (size_t k = 1; k < n.children.size(); k += 2) Be(out, static_cast<u64>(n.children[k]), ref);
        break;
    }
    if (out.size() > BundlePlist::kMaxBytes) return out;
  }
  const u64 objects = out.size();
  for (unsigned w : {1u, 2u, 4u, 8u}) {
    const u64 rest = count * w + 32;
    if (size < objects + rest || Width(size - rest) != w) continue;
    out.append(size - rest - objects, '\0');
    break;
  }
  const u64 table = out.size();
  const unsigned offset = Width(table);
  for (u64 o : offsets) Be(out, o, offset);
  out += std::string(6, '\0');
  out += static_cast<char>(offset);
  out += static_cast<char>(ref);
  Be(out, count, 8);
  Be(out, static_cast<u64>(top), 8);
  Be(out, table, 8);
  return out;
}

// The tree written out (a shared value once in each place), without recursion; stops once
// the text is longer than the reader takes.
std::string Xml(const Decoder& d, int top) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
  struct Step {
    int node;
    size_t next;
  };
  std::vector<Step> path{{top, 0}};
  out += "<dict>";
  while (!path.empty() && out.size() <= BundlePlist::kMaxBytes) {
    Step& s = path.back();
    const Node& n = d.nodes[static_cast<size_t>(s.node)];
    if (s.next == n.children.size()) {
      out += n.kind == Node::Dict ? "</dict>" : "</array>";
      path.pop_back();
      continue;
    }
    const size_t k = s.next++;
    const Node& c = d.nodes[static_cast<size_t>(n.children[k])];
    const bool key = n.kind == Node::Dict && k % 2 == 0;
    switch (c.kind) {
      case Node::String:
        out += key ? "<key>" + c.text + "</key>" : "<string>" + c.text + "</string>";
        break;
      case Node::Integer:
        out += "<integer>" + std::to_string(c.value) + "</integer>";
        break;
      case Node::Array:
      case Node::Dict:
        out += c.kind == Node::Dict ? "<dict>" : "<array>";
        path.push_back(Step{n.children[k], 0});
        break;
    }
  }
  return out + "</plist>\n";
}

// `xml` made `size` bytes long by blank lines after its declaration, when it is shorter.
std::string Padded(std::string xml, size_t size) {
  if (xml.size() < size) xml.insert(xml.find('\n') + 1, size - xml.size(), '\n');
  return xml;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string bundle = [] {
    const std::string home = FuzzScratch() + "/home";
    std::filesystem::create_directories(home + "/Library/Application Support/NewTek/LightWave/2018.0");
    std::filesystem::create_directories(home + "/Library/Application Support/NewTek/LightWave/11.6");
    const std::string b = FuzzScratch() + "/Modeler.app";
    std::filesystem::create_directories(b + "/Contents");
    return b;
  }();
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const bool xml = mode & 1, modeler = mode & 2, newVersion = mode & 4, mark = mode & 8;
  const bool pad = (mode & 0x30) == 0x30;
  Decoder d(data + 1, size - 1);
  const int top = d.Build(modeler, newVersion);
  const Node& root = d.nodes[static_cast<size_t>(top)];
  // The size limit counts the mark.
  std::string list = mark ? "\xEF\xBB\xBF" : "";
  constexpr size_t kMax = BundlePlist::kMaxBytes;
  static const size_t kSizes[4] = {kMax - 1, kMax, kMax + 1, kMax + 3};
  const size_t body = pad ? kSizes[mode >> 6] - list.size() : 0;
  list += xml ? Padded(Xml(d, top), body) : Binary(d, top, body);

  const bool fits = list.size() <= BundlePlist::kMaxBytes;
  const bool within = xml ? root.elements + 1 <= static_cast<u64>(BundlePlist::kMaxDepth)
                          : root.depth <= static_cast<u64>(BundlePlist::kMaxDepth) && root.values <= BundlePlist::kMaxValues;
  if (fits) Check(BundlePlist::WithinBounds(list.data(), list.size()) == within);
  BundlePlist parsed;
  Check(parsed.Parse(list.data(), list.size()) == (fits && within));
  // Large trees that are taken cost a parse each: read them once only.
  if (fits && within && root.values > 4096) return 0;

  FuzzWriteFile(bundle + "/Contents/Info.plist", list);
  BundlePlist opened;
  Check(opened.Open(bundle.c_str()) == (fits && within));
  if (pad) return 0;  // a padded list costs a parse of 1 MiB each
  BundleInfo info;
  const Path<wchar_t> wide = fuzz_scratch::Wide(bundle);
  Check(info.Open(wide.data) == (fits && within));
  if (fits && within) Check(std::strcmp(info.identifier.data, modeler ? kModelerId : "org.example.other") == 0);

  Container<InstallBatch> batches;
  MakeLwInstallBatchInternal(batches, L"Modeler.app", wide.data);
  Check(batches.count == (fits && within && modeler ? 1 : 0));
  return 0;
}
