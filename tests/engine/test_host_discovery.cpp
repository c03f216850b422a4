// Host discovery: the bundle reader, LightWave Modeler bundles with their configuration
// folders, Cinema 4D preference folders, the presets batch, the discovery thread, and a whole
// installation and removal over what was found.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "k_Shared_Class/PlatfLinux/BundlePlist.h"
#include "k_Shared_Class/system/SysIO.h"
#include "tests/engine/engine_fixtures.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchGen.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/Linux_platf/BundleInfo.h"
#include "Utility/Installer/Batches/Linux_platf/HostFinders.h"
#include "tests/support/poll.h"

using namespace engine_test;

namespace {

// Modeler's bundle identifier, spelled as the tests' bundles mostly carry it. Other spellings in
// these tests differ in case alone: the reader must hand them back unchanged, and the search must
// still accept them.
constexpr const char* kModelerId = "com.newtek.LightWave.Modeler";

// Builds a flat dictionary of strings with libplist. The dictionary owns each value node once it
// is set, so the one plist_free at the end releases the whole tree. The result holds zero bytes,
// so the string is made from pointer and length; building it from the pointer alone would cut it
// at the first zero. The buffer from plist_to_bin is the library's and goes back through
// plist_to_bin_free.
std::string BinaryPlist(const std::vector<std::pair<std::string, std::string>>& strings) {
  plist_t dict = plist_new_dict();
  for (const auto& [key, value] : strings) plist_dict_set_item(dict, key.c_str(), plist_new_string(value.c_str()));
  char* bytes = nullptr;
  uint32_t n = 0;
  plist_to_bin(dict, &bytes, &n);
  std::string out(bytes, n);
  plist_to_bin_free(bytes);
  plist_free(dict);
  return out;
}

// A binary list built object by object, with 4-byte offsets and references.
class BinaryPlistBuilder {
public:
  // String, Array and Dict each return the new object's number, which later calls pass as a
  // reference. An object can be referred to more than once, so a small file can describe a very
  // large tree.
  int String(const std::string& ascii) { return Add(Marker(0x50, ascii.size()) + ascii); }
  int Array(const std::vector<int>& items) { return Add(Marker(0xA0, items.size()) + Refs(items)); }
  // The references to the keys come first, then those to the values in the same order. Both lists
  // must have the same length, since the marker holds the number of pairs, taken from `keys`.
  int Dict(const std::vector<int>& keys, const std::vector<int>& values) {
    return Add(Marker(0xD0, keys.size()) + Refs(keys) + Refs(values));
  }
  // An object whose references are given later (to build cycles).
  int Reserve() { return Add(""); }
  // Replaces the placeholder left by Reserve. The new text may have a different length, because
  // Build works out the offsets only when it joins the objects.
  void SetArray(int object, const std::vector<int>& items) {
    objects_[object] = Marker(0xA0, items.size()) + Refs(items);
  }
  // Lays out the header, the objects, the offset table and the 32-byte trailer. Offsets are
  // counted from the start of the file, so the first object lies at 8, right after "bplist00".
  std::string Build(int top) const {
    std::string out = "bplist00";
    std::vector<uint32_t> offsets;
    for (const std::string& o : objects_) {
      offsets.push_back(static_cast<uint32_t>(out.size()));
      out += o;
    }
    const uint64_t table = out.size();
    for (uint32_t o : offsets) out += Be(o, 4);
    // The trailer: 6 unused bytes, the width of an offset, the width of a reference, then the
    // object count, the top object and the start of the table in 8 bytes each, 6 + 1 + 1 + 24 =
    // 32. The two widths of 4 must agree with the Be(o, 4) above and with Refs.
    out += std::string(6, '\0') + '\4' + '\4' + Be(objects_.size(), 8) + Be(top, 8) + Be(table, 8);
    return out;
  }

private:
  std::vector<std::string> objects_;

  // The object's number is its position in objects_, which is also its position in the offset
  // table, so objects must not be reordered or removed once a number has been handed out.
  int Add(const std::string& o) {
    objects_.push_back(o);
    return static_cast<int>(objects_.size()) - 1;
  }
  // The `n` low bytes of `v`, highest first, as the binary format wants them: Be(0x1234, 4) gives
  // 00 00 12 34. Higher bytes are dropped.
  static std::string Be(uint64_t v, int n) {
    std::string out;
    for (int i = n - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  }
  // The type byte with the count, or with 0xF and the count as a 4-byte integer object.
  static std::string Marker(int type, size_t n) {
    // A count up to 14 fits in the low half of the type byte, where 15 means that the count
    // follows. An array of two is A2; the 18 characters of "CFBundleIdentifier" begin with 5F 12
    // 00 00 00 12.
    if (n < 15) return std::string(1, static_cast<char>(type | static_cast<int>(n)));
    return std::string(1, static_cast<char>(type | 0xF)) + '\x12' + Be(n, 4);
  }
  static std::string Refs(const std::vector<int>& refs) {
    std::string out;
    for (int r : refs) out += Be(static_cast<uint64_t>(r), 4);
    return out;
  }
};

// A binary Info.plist of a Modeler bundle whose "Deep" value is an array of arrays: `levels`
// containers deep with the top dictionary. With `shared`, each array holds the next one
// twice, so that the tree doubles at every level.
std::string DeepBinaryPlist(const std::string& version, int levels, bool shared = false) {
  // Built from the inside out, since an array needs the number of what it holds. The empty array
  // is one level, the loop adds levels - 2 and the dictionary the last: for 3 levels the loop runs
  // once. With `shared` the file still gains one object per level, while the tree read from it
  // doubles.
  BinaryPlistBuilder b;
  int inner = b.Array({});
  for (int i = 2; i < levels; ++i) inner = shared ? b.Array({inner, inner}) : b.Array({inner});
  return b.Build(b.Dict({b.String("CFBundleIdentifier"), b.String("CFBundleVersion"), b.String("Deep")},
                        {b.String(kModelerId), b.String(version), inner}));
}

// The same as XML; without `closed` the arrays are never closed.
std::string DeepXmlPlist(const std::string& version, int levels, bool closed = true) {
  // The top dictionary is the first level, so levels - 1 arrays are opened. The "plist" element is
  // not counted in `levels`, which is why the callers at the limit pass one less than for the
  // binary form.
  std::string list = PlistXml({{"CFBundleIdentifier", kModelerId}, {"CFBundleVersion", version}});
  std::string deep = "\t<key>Deep</key>\n";
  for (int i = 1; i < levels; ++i) deep += "<array>";
  if (closed)
    for (int i = 1; i < levels; ++i) deep += "</array>";
  // Inserted before the last "</dict>", the one that closes the top dictionary, so the identifier
  // and version stay in front and intact.
  return list.insert(list.rfind("</dict>"), deep);
}

// `plist` with `markup` inserted at the start of its top dictionary.
std::string InDict(std::string plist, const std::string& markup) {
  // 7 is the length of "<dict>\n". The text must contain exactly that: if it were not found, npos
  // + 7 would wrap to 6 and the markup would land inside the first line.
  return plist.insert(plist.find("<dict>\n") + 7, markup);
}

// A bundle folder with the given Info.plist bytes.
void MakeBundleWithPlist(const std::string& path, const std::string& plist) {
  MakeDirs(path + "/Contents");
  WriteFile(path + "/Contents/Info.plist", plist);
}

// A transfer as "type|source|destination|aux|remove", the source relative to `dist`.
std::string Describe(const FileTransfer& t, const std::string& dist) {
  // Cuts the installation folder off the source, as it differs from run to run, so the expected
  // strings can be written as constants. A source outside `dist` stays whole. The destination is
  // left as it is, placeholders such as %CONFIG_PATH% included.
  std::string source = U(t.source.data);
  if (source.rfind(dist + "/", 0) == 0) source = source.substr(dist.size() + 1);
  return std::to_string(t.type) + "|" + source + "|" + U(t.destination.data) + "|" +
         (t.auxPath.count > 0 ? U(t.auxPath.data) : std::string()) + "|" + (t.removeFolder ? "remove" : "keep");
}

// Keeps the order of the transfers, so comparing the result with a list checks their order as well
// as their content.
std::vector<std::string> Describe(const InstallBatch& b, const std::string& dist) {
  std::vector<std::string> out;
  for (const FileTransfer* t : b.transfers) out.push_back(Describe(*t, dist));
  return out;
}

// Batches of the same name fall together here, the last one winning, so the tests check the
// container's count as well. The pointers still belong to the container and are valid only as long
// as its batches are.
std::map<std::string, const InstallBatch*> ByName(const Container<InstallBatch>& batches) {
  std::map<std::string, const InstallBatch*> out;
  for (const InstallBatch* b : batches) out[U(b->name.data)] = b;
  return out;
}

std::string PathOf(const Path<wchar_t>& p) { return p.count > 0 ? U(p.data) : std::string(); }

// The LightWave configuration folder of `version` in the fake home.
std::string LwConfig(const BundleRun& run, const std::string& version) {
  return run.home + "/Library/Application Support/NewTek/LightWave/" + version;
}

std::string Maxon(const BundleRun& run) { return run.home + "/Library/Preferences/MAXON/"; }

// The bundle "b<n>.app" in t. Appended piece by piece: g++ 12 takes "b" + std::string&& for an
// overlapping copy in a Release build (-Wrestrict).
std::string NumberedBundle(const TempDir& t, int n) {
  return t / std::string("b").append(std::to_string(n)).append(".app");
}

}  // namespace

// ---- the bundle reader ----

TEST(BundleInfoReader, PropertyListTable) {
  TempDir t;
  // Texts on either side of the length limit. 255 bytes must come back whole; 256 must give an
  // empty version, not a shortened one, while the list itself still opens.
  const std::string v255(255, '1'), v256(256, '1');
  struct Case {
    const char* name;
    std::string plist;  // no Info.plist when empty
    bool opens;
    std::string identifier, version;
  } cases[] = {
      {"xml", PlistXml({{"CFBundleIdentifier", kModelerId}, {"CFBundleVersion", "2018.0.7"}}), true, kModelerId,
       "2018.0.7"},
      {"binary", BinaryPlist({{"CFBundleIdentifier", "COM.NewTek.Lightwave.MODELER"}, {"CFBundleVersion", "11.6.3"}}),
       true, "COM.NewTek.Lightwave.MODELER", "11.6.3"},
      {"integer version",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>x</string>"
       "<key>CFBundleVersion</key><integer>2018</integer></dict></plist>",
       true, "x", ""},
      {"no identifier", PlistXml({{"CFBundleVersion", "9.6"}}), true, "", "9.6"},
      {"version of 255 bytes", PlistXml({{"CFBundleVersion", v255}}), true, "", v255},
      {"version of 256 bytes", PlistXml({{"CFBundleVersion", v256}}), true, "", ""},
      {"entities", PlistXml({{"CFBundleIdentifier", "a&amp;b"}}), true, "a&b", ""},
      {"missing", "", false, "", ""},
      {"truncated", PlistXml({{"CFBundleVersion", "9.6"}}).substr(0, 120), false, "", ""},
      {"not a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>",
       false, "", ""},
      {"garbage", "bplist00 not really", false, "", ""},
      {"byte-order mark before the list",
       "\xEF\xBB\xBF" + PlistXml({{"CFBundleIdentifier", kModelerId}, {"CFBundleVersion", "2018.0.7"}}), true,
       kModelerId, "2018.0.7"},
      {"byte-order mark alone", "\xEF\xBB\xBF", false, "", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a bundle folder of its own, so no list is left over from the case before, and
    // "missing" really has no Info.plist.
    SCOPED_TRACE(c.name);
    const std::string bundle = NumberedBundle(t, n++);
    MakeDirs(bundle + "/Contents");
    if (!c.plist.empty()) WriteFile(bundle + "/Contents/Info.plist", c.plist);
    BundleInfo info;
    EXPECT_EQ(info.Open(W(bundle).c_str()), c.opens);
    // Checked after a refused list too: both texts must then be empty strings, not null and not
    // half of what was read.
    EXPECT_STREQ(info.identifier.data, c.identifier.c_str());
    EXPECT_STREQ(info.version.data, c.version.c_str());
  }
  // Here Info.plist exists but is a folder, so checking that the path exists would not be enough.
  // A null path must be refused as well.
  MakeDirs(t / "folder.app/Contents/Info.plist");
  BundleInfo info;
  EXPECT_FALSE(info.Open(W(t / "folder.app").c_str()));
  EXPECT_FALSE(info.Open(nullptr));
}

TEST(BundleInfoReader, NestingAndSizeAreBoundedBeforeParsing) {
  // The cases take their depths from the reader's own constant, so the boundary moves with it.
  const int max = BundlePlist::kMaxDepth;
  // 14 doubling levels hold 2^14 values; 40 would hold 2^40.
  BinaryPlistBuilder cycle;
  // `b` has to hold `a` before `a` can hold `b`, hence the reserved number. Following the
  // references goes a, b, a, b without end, so only a bound on depth stops a walk through them.
  const int a = cycle.Reserve(), b = cycle.Array({a});
  cycle.SetArray(a, {b});
  const std::string withCycle = cycle.Build(cycle.Dict({cycle.String("Deep")}, {a}));
  // In the comment case an extra array is opened and its closing tags stand only inside the
  // comment. The real depth is then one past the limit; a count that took those tags for real
  // would see less and let the list through. The two quote cases must be refused although they are
  // shallow.
  struct Case {
    const char* name;
    std::string plist;
    bool opens;
  } cases[] = {
      {"binary at the limit", DeepBinaryPlist("2018.0", max), true},
      {"binary one level deeper", DeepBinaryPlist("2018.0", max + 1), false},
      {"binary 100000 levels", DeepBinaryPlist("2018.0", 100000), false},
      {"binary shared, 2^14 values", DeepBinaryPlist("2018.0", 15, true), true},
      {"binary shared, 2^40 values", DeepBinaryPlist("2018.0", 41, true), false},
      {"binary cycle", withCycle, false},
      // In XML the "plist" element around the top dictionary is a level too.
      {"xml at the limit", DeepXmlPlist("2018.0", max - 1), true},
      {"xml one level deeper", DeepXmlPlist("2018.0", max), false},
      {"xml 65000 levels", DeepXmlPlist("2018.0", 65000), false},  // the deepest that fits in 1 MiB
      {"xml 100000 levels, never closed", DeepXmlPlist("2018.0", 100000, false), false},
      {"xml closing tags in a comment", InDict(DeepXmlPlist("2018.0", max - 1), "<array><!-- </array></array> -->"), false},
      {"xml quoted markup", InDict(DeepXmlPlist("2018.0", 3), "<array a=\"></array>\">"), false},
      {"xml quote in a tag name", InDict(DeepXmlPlist("2018.0", 3), "<a\"b\">"), false},
  };
  TempDir t;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps the size limit out of play, so that a refusal here is due to the nesting or the
    // markup. The 100000-level binary list takes about 9 bytes a level (marker, reference,
    // offset), some 900 kB.
    ASSERT_LE(c.plist.size(), BundlePlist::kMaxBytes);
    // The check on the raw bytes must agree with what BundleInfo does with the same bytes read
    // from a bundle.
    EXPECT_EQ(BundlePlist::WithinBounds(c.plist.data(), c.plist.size()), c.opens);
    const std::string bundle = NumberedBundle(t, n++);
    MakeBundleWithPlist(bundle, c.plist);
    BundleInfo info;
    EXPECT_EQ(info.Open(W(bundle).c_str()), c.opens);
    EXPECT_STREQ(info.identifier.data, c.opens ? kModelerId : "");
  }
}

namespace {

// A Modeler list of exactly `size` bytes, a byte-order mark before it included when `bom`:
// the padding is a string value long enough to make up the size.
std::string PlistOfSize(size_t size, bool binary, bool bom) {
  // The mark is part of the returned bytes, so `size` covers it and the list itself is 3 bytes
  // shorter.
  const std::string mark = bom ? "\xEF\xBB\xBF" : "";
  const auto make = [&](size_t pad) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"CFBundleIdentifier", kModelerId}, {"CFBundleVersion", "2018.0"}, {"Pad", std::string(pad, 'a')}};
    return mark + (binary ? BinaryPlist(entries) : PlistXml(entries));
  };
  size_t pad = 1000;
  // Each round corrects the padding by the error left. For XML the first round is exact, one byte
  // per character; in a binary list the length field and the offsets widen as the padding grows,
  // so a further round takes the excess back. The difference may then wrap below zero, but
  // unsigned addition still lands on the smaller padding.
  for (int i = 0; i < 4; ++i) pad += size - make(pad).size();
  std::string out = make(pad);
  EXPECT_EQ(out.size(), size);
  return out;
}

}  // namespace

TEST(BundleInfoReader, SizeLimitCountsTheByteOrderMarkInBothReaders) {
  const size_t max = BundlePlist::kMaxBytes;
  // The case of max + 3 with a mark decides what is counted: the list behind the mark is then
  // exactly the maximum, and is still refused. With max + 1 the list behind the mark is even 2
  // bytes below it.
  struct Case {
    size_t size;
    bool binary, bom, opens;
  } cases[] = {
      {max, false, false, true},     {max + 1, false, false, false}, {max, false, true, true},
      {max + 1, false, true, false}, {max + 3, false, true, false},  {max, true, false, true},
      {max + 1, true, false, false}, {max, true, true, true},        {max + 1, true, true, false},
  };
  TempDir t;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size - max) + (c.binary ? " binary" : " xml") + (c.bom ? " with mark" : ""));
    const std::string list = PlistOfSize(c.size, c.binary, c.bom);
    // The same bytes go three ways: parsed from memory, opened from the bundle, and read through
    // BundleInfo. All three must draw the line at the same byte, and each uses a fresh object so
    // that no earlier result shows through.
    BundlePlist parsed, opened;
    EXPECT_EQ(parsed.Parse(list.data(), list.size()), c.opens);
    const std::string bundle = NumberedBundle(t, n++);
    MakeBundleWithPlist(bundle, list);
    EXPECT_EQ(opened.Open(bundle.c_str()), c.opens);
    BundleInfo info;
    EXPECT_EQ(info.Open(W(bundle).c_str()), c.opens);
    EXPECT_STREQ(info.identifier.data, c.opens ? kModelerId : "");
  }
}

TEST(BundleInfoReader, BinaryListNamesTheLaunchedProgram) {
  // The system services launch a bundle through the same reader.
  TempDir t;
  const std::string bundle = t / "Modeler Binary.app", record = t / "launched";
  MakeAppBundle(bundle, kModelerId, "2018.0", record);
  // Replaces the list MakeAppBundle wrote by one whose single key is the program's name, so the
  // launch can succeed only if the binary form is read.
  WriteFile(bundle + "/Contents/Info.plist", BinaryPlist({{"CFBundleExecutable", "Modeler"}}));
  ASSERT_TRUE(SysIO::Execute(Path<wchar_t>(W(bundle).c_str()), DynamicString<wchar_t>(L"-x 1"), false));
  // The record is written by the launched program, a process of its own, so the test waits for it
  // before reading. It holds the number of arguments and then each one: "-x 1" must arrive split
  // in two.
  ASSERT_TRUE(sysio_test::WaitForFile(record));
  EXPECT_EQ(ReadFile(record), "2\n-x\n1\n");
  // A program name with "../" would lead out of the bundle's folder, so the launch must fail.
  WriteFile(bundle + "/Contents/Info.plist", BinaryPlist({{"CFBundleExecutable", "../../escape"}}));
  EXPECT_FALSE(SysIO::Execute(Path<wchar_t>(W(bundle).c_str()), DynamicString<wchar_t>(L""), false));
}

TEST(BundleInfoReader, VersionTextIsDigitsSeparatedBySingleDots) {
  // Besides plain words and signs, the table holds the near misses: an empty part between, before
  // or after dots, a path separator, blanks or a line end around digits that are otherwise valid,
  // and bytes outside ASCII.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"2018.0.7", true}, {"11", true},     {"9.6", true},       {"", false},          {"2018..0", false},
      {".5", false},      {"5.", false},    {"2018/0", false},   {"../2018", false},   {"2018.0a", false},
      {" 2018", false},   {"-1", false},    {"1e3", false},      {"2018.0\n", false},  {"\xD9\xA3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBundleVersionText(c.text), c.ok) << c.text;
  EXPECT_FALSE(IsBundleVersionText(nullptr));
}

// ---- LightWave ----

TEST(HostDiscovery, LightWaveVersionCases) {
  BundleRun run;
  // BundleRun runs this test again inside a bundle, and `parent` is set in the process that
  // started the copy. What follows is done in the copy alone; the parent ends with the copy's
  // result.
  if (run.parent) return;
  // Without the installation sources beside the bundle the search offers nothing, whatever hosts
  // exist.
  MakeInstallSources(run.dist);
  MakeAppBundle(run.apps + "/LightWave 2018/Modeler.app", kModelerId, "2018.0.7");
  MakeDirs(LwConfig(run, "2018.0"));
  MakeAppBundle(run.apps + "/LightWave 11/Modeler.app", kModelerId, "11.6.3");
  MakeDirs(LwConfig(run, "11.6"));
  MakeAppBundle(run.apps + "/Modeler 9.6.app", kModelerId, "9.6");
  MakeDirs(LwConfig(run, "9.6"));
  MakeAppBundle(run.apps + "/Modeler 9.0.app", kModelerId, "9.0");
  MakeDirs(LwConfig(run, "9.0"));
  MakeAppBundle(run.apps + "/Modeler 12.app", kModelerId, "12.0");  // no configuration folder

  Container<InstallBatch> batches;
  std::atomic<bool> stop{false};
  MakeLwInstallBatch(batches, stop);
  const auto found = ByName(batches);
  // Three of the five bundles are offered. 12.0 has no configuration folder; 9.0 has one and still
  // gets no batch. The size is asserted first because found.at throws on a missing name.
  ASSERT_EQ(found.size(), 3u);
  ASSERT_EQ(batches.count, 3);

  // The folder is named after the first two parts of the version: 2018.0.7 leads to "2018.0", and
  // 11.6.3 below to "11.6".
  const std::string c2018 = LwConfig(run, "2018.0"), p2018 = c2018 + "/plugins/Korvimo/Vorna5";
  const InstallBatch* b = found.at("LightWave 2018.0");
  EXPECT_EQ(b->Type(), batch_LightWave);
  EXPECT_EQ(PathOf(b->configPath), c2018);
  EXPECT_EQ(PathOf(b->installPath), "");
  EXPECT_EQ(Describe(*b, run.dist),
            (std::vector<std::string>{
                "1|LightWave/Plugin/macUB|" + p2018 + "||remove",
                "1|LightWave/Menu branches|" + p2018 + "||keep",
                "1|LightWave/Languages|" + c2018 + "/l10n||keep",
                "2|LightWave/Extensions/LWEXT_new.CFG|%CONFIG_PATH%/Extensions 2018.0|" + p2018 + "|keep",
                "3|LightWave/Menu branches|%CONFIG_PATH%/Modeler 2018.0|" + run.apps + "/LightWave 2018/Modeler.app|keep",
            }));

  // The older version differs in three ways: it takes LWEXT_old.CFG, gets no languages, and its
  // two configuration files carry only the major number, "Extensions 11" and "Modeler 11", though
  // the folder is "11.6".
  const std::string c11 = LwConfig(run, "11.6"), p11 = c11 + "/plugins/Korvimo/Vorna5";
  b = found.at("LightWave 11.6");
  EXPECT_EQ(PathOf(b->configPath), c11);
  EXPECT_EQ(Describe(*b, run.dist),
            (std::vector<std::string>{
                "1|LightWave/Plugin/macUB|" + p11 + "||remove",
                "1|LightWave/Menu branches|" + p11 + "||keep",
                "2|LightWave/Extensions/LWEXT_old.CFG|%CONFIG_PATH%/Extensions 11|" + p11 + "|keep",
                "3|LightWave/Menu branches|%CONFIG_PATH%/Modeler 11|" + run.apps + "/LightWave 11/Modeler.app|keep",
            }));

  // 9.6 is offered by name, but with no transfers and no configuration path, even though its
  // folder exists.
  b = found.at("LightWave 9.6");
  EXPECT_EQ(b->transfers.count, 0);
  EXPECT_EQ(PathOf(b->configPath), "");
  for (const InstallBatch* x : batches) {
    // The cast is unchecked and holds because MakeLwInstallBatch alone filled this container. Both
    // choices must start at "keep", so a host that was merely found is not changed.
    const LwInstallBatch* lw = static_cast<const LwInstallBatch*>(x);
    EXPECT_EQ(lw->filesInstall.value, choice_Keep);
    EXPECT_EQ(lw->menuInstall.value, choice_Keep);
  }
}

TEST(HostDiscovery, LightWaveBundlesAndDecoys) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  // Folders exist for the decoys' versions too, so a decoy is turned down for its bundle and not
  // for want of a folder.
  for (const char* v : {"2019.0", "2020.1", "2021.0", "2022.0", "2023", "2023.5", "2024..", "2025.0"})
    MakeDirs(LwConfig(run, v));
  const std::string a = run.apps + "/";
  MakeBundleWithPlist(a + "Binary.app", BinaryPlist({{"CFBundleIdentifier", kModelerId}, {"CFBundleVersion", "2019.0"}}));
  MakeAppBundle(a + "Mixed Case.app", "COM.NewTek.lightwave.MODELER", "2020.1");
  // "2021.0." is 7 bytes, so 248 zeros make 255, the longest version the reader keeps; the batch
  // is still named after the first two parts. TooLong.app below has one zero more and so reads as
  // having no version.
  MakeAppBundle(a + "Long/Exact.app", kModelerId, "2021.0." + std::string(248, '0'));  // 255 bytes
  // Decoys: each would name an existing folder but is not a usable Modeler bundle.
  MakeAppBundle(a + "Layout.app", "com.newtek.LightWave.Layout", "2019.0");
  MakeAppBundle(a + "Outer.app/Contents/Inner.app", kModelerId, "2025.0");  // inside a bundle
  MakeAppBundle(a + "Long/TooLong.app", kModelerId, "2022.0." + std::string(249, '0'));  // 256 bytes
  // Taken as a path, this version would go through the folder 2023 to 2023.5, and both exist; only
  // the check of the version's text keeps it out.
  MakeAppBundle(a + "Slash.app", kModelerId, "2023/../2023.5");
  MakeAppBundle(a + "Dots.app", kModelerId, "2024..");
  MakeAppBundle(a + "NoId.app", "", "2025.0");
  MakeDirs(a + "NoPlist.app/Contents");
  MakeBundleWithPlist(a + "Integer.app",
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" +
                          std::string(kModelerId) + "</string><key>CFBundleVersion</key><integer>2025</integer></dict></plist>");
  MakeBundleWithPlist(a + "Truncated.app", PlistXml({{"CFBundleIdentifier", kModelerId}}).substr(0, 150));
  MakeDirs(a + "Plain folder");

  Container<InstallBatch> batches;
  std::atomic<bool> stop{false};
  MakeLwInstallBatch(batches, stop);
  std::vector<std::string> names;
  // The map is sorted by name, so the comparison does not depend on the order in which the folders
  // are searched.
  for (const auto& [name, b] : ByName(batches)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"LightWave 2019.0", "LightWave 2020.1", "LightWave 2021.0"}));
  EXPECT_EQ(batches.count, 3);
}

TEST(HostDiscovery, ABundleWhoseListBeginsWithAByteOrderMarkIsFound) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  MakeDirs(LwConfig(run, "2024.0"));
  MakeBundleWithPlist(run.apps + "/Marked.app",
                      "\xEF\xBB\xBF" + PlistXml({{"CFBundleIdentifier", kModelerId}, {"CFBundleVersion", "2024.0"}}));
  Container<InstallBatch> batches;
  std::atomic<bool> stop{false};
  MakeLwInstallBatch(batches, stop);
  ASSERT_EQ(batches.count, 1);
  EXPECT_STREQ(batches[0]->name.data, L"LightWave 2024.0");
}

TEST(HostDiscovery, DeepPropertyListsAreSkippedLikeMalformedOnes) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  for (const char* v : {"2018.0", "2019.0", "2020.0", "2021.0"}) MakeDirs(LwConfig(run, v));
  const std::string a = run.apps + "/";
  MakeBundleWithPlist(a + "Deep binary.app", DeepBinaryPlist("2018.0", 100000));
  MakeBundleWithPlist(a + "Deep XML.app", DeepXmlPlist("2019.0", 65000));
  MakeBundleWithPlist(a + "Shared.app", DeepBinaryPlist("2020.0", 41, true));
  // 20 levels are within the bound. This bundle must still be found among the refused ones, which
  // shows that a refused list neither ends the search nor makes nesting as such a fault.
  MakeBundleWithPlist(a + "Nested.app", DeepBinaryPlist("2021.0", 20));

  Container<InstallBatch> batches;
  std::atomic<bool> stop{false};
  MakeLwInstallBatch(batches, stop);
  ASSERT_EQ(batches.count, 1);
  EXPECT_EQ(U(batches[0]->name.data), "LightWave 2021.0");
}

TEST(HostDiscovery, LightWaveNeedsItsSourcesAndStopsWhenAsked) {
  BundleRun run;
  if (run.parent) return;
  MakeAppBundle(run.apps + "/Modeler.app", kModelerId, "2018.0");
  MakeDirs(LwConfig(run, "2018.0"));
  Container<InstallBatch> batches;
  std::atomic<bool> stop{false};
  MakeLwInstallBatch(batches, stop);  // no sources beside the bundle
  EXPECT_EQ(batches.count, 0);

  // The plug-in folder alone, even empty, is enough for LightWave to be offered.
  MakeDirs(run.dist + "/LightWave/Plugin/macUB");
  // With the sources and a host in place, the flag is the one thing that keeps the container
  // empty; clearing it afterwards brings the batch.
  stop = true;
  MakeLwInstallBatch(batches, stop);
  EXPECT_EQ(batches.count, 0);
  stop = false;
  MakeLwInstallBatch(batches, stop);
  EXPECT_EQ(batches.count, 1);
}

// ---- Cinema 4D ----

TEST(HostDiscovery, CinemaPreferenceFolders) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  const std::string m = Maxon(run);
  // Two of these should be found. R17 has a "plugins" folder but no batch, "Cinema Tools" is
  // another product's name, and "c4d_r20_data" has no "plugins" folder.
  for (const char* f : {"CINEMA 4D R19_8DE13DAD/plugins", "CINEMA 4D R17_ABCDEF12/plugins", "Cinema Tools/plugins",
                        "Maxon Cinema 4D R21/plugins", "c4d_r20_data"})
    MakeDirs(m + f);
  MakeDirs(m + "Cinema 4D R20_1234ABCD/prefs");  // no "plugins" folder

  Container<InstallBatch> batches;
  std::atomic<bool> stop{false};
  MakeC4dInstallBatch(batches, stop);
  const auto found = ByName(batches);
  ASSERT_EQ(found.size(), 2u);
  // The batch is named after the whole folder, suffix included, which tells apart two preference
  // folders of the same release.
  const InstallBatch* b = found.at("CINEMA 4D R19_8DE13DAD");
  EXPECT_EQ(b->Type(), batch_Cinema4D);
  EXPECT_EQ(b->version, 19.0f);
  EXPECT_EQ(b->filesInstall.value, choice_Keep);
  const std::string install = m + "CINEMA 4D R19_8DE13DAD/plugins/Vorna5";
  EXPECT_EQ(PathOf(b->installPath), install);
  // Release 19 takes its plug-in from the source folder R18; the number in the source path need
  // not be the host's own.
  EXPECT_EQ(Describe(*b, run.dist), (std::vector<std::string>{"0|Cinema4D/Plugin/macUB/R18|" + install + "||remove",
                                                              "0|Cinema4D/Resources|" + install + "||keep"}));
  EXPECT_EQ(found.at("Maxon Cinema 4D R21")->version, 21.0f);

  stop = true;
  Container<InstallBatch> none;
  MakeC4dInstallBatch(none, stop);
  EXPECT_EQ(none.count, 0);
}

TEST(HostDiscovery, CinemaFolderNameTable) {
  BundleRun run;
  if (run.parent) return;
  const std::string m = Maxon(run);
  struct Case {
    const char* name;
    float version;  // 0: no batch
  } cases[] = {
      {"CINEMA 4D R19_8DE13DAD", 19.0f},  // "cinema" alone would be the shorter match
      {"CINEMA 4D R17_ABCDEF12", 0.0f},
      {"Cinema Tools R25", 0.0f},  // no "4" between the "c" and the release
      {"cinema", 0.0f},
      {"C4D R18", 18.0f},
      {"Cinema 4D R2023", 20.0f},  // two digits
      {"Maxon", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each folder gets "plugins", so the outcome rests on the name alone.
    MakeDirs(m + c.name + "/plugins");
    Container<InstallBatch> batches;
    MakeC4dInstallBatchInternal(batches, W(c.name).c_str(), W(m + c.name).c_str());
    // R17 has a readable release and yet gives no batch, while R18 does: the lowest release
    // accepted lies between them.
    ASSERT_EQ(batches.count, c.version > 0 ? 1 : 0);
    if (batches.count) {
      EXPECT_EQ(batches[0]->version, c.version);
    }
  }
}

// ---- presets and the whole search ----

TEST(HostDiscovery, ThreadRebuildsTheListInKindOrder) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  MakeAppBundle(run.apps + "/Modeler.app", kModelerId, "2018.0.7");
  MakeDirs(LwConfig(run, "2018.0"));
  MakeDirs(Maxon(run) + "CINEMA 4D R19_8DE13DAD/plugins");
  MakeAppBundle(run.apps + "/LW 11/Modeler.app", kModelerId, "11.6.3");
  MakeDirs(LwConfig(run, "11.6"));

  Container<InstallBatch> batches;
  // A batch from before the search. It must be gone afterwards, as the search replaces the list
  // and does not add to it.
  batches.Move(new PresetsInstallBatch(L"old"));
  InstallBatchGen gen(batches);
  ASSERT_TRUE(gen.Start());
  // The flag is asserted again after the polling, so the test does not rely on how the polling
  // ended. The batches are filled by the search thread and are read only after WaitForEnd.
  test_support::PollUntil([&] { return !gen.running.load(std::memory_order_acquire); });
  ASSERT_FALSE(gen.running.load(std::memory_order_acquire));
  gen.WaitForEnd();

  std::vector<int> kinds;
  for (const InstallBatch* b : batches) kinds.push_back(b->Type());
  // LightWave first, then Cinema 4D, with the presets last, although the folders were made in
  // another order. The next line relies on the presets being last.
  EXPECT_EQ(kinds, (std::vector<int>{batch_LightWave, batch_LightWave, batch_Cinema4D, batch_Presets}));
  const InstallBatch* presets = batches[batches.count - 1];
  EXPECT_EQ(U(presets->name.data), "Presets");
  // Unlike the hosts, which start at "keep", the presets are set to be installed from the start.
  EXPECT_EQ(presets->filesInstall.value, choice_Install);
  EXPECT_EQ(PathOf(presets->installPath), run.home + "/Library/Preferences/Korvimo/Presets");
  EXPECT_EQ(Describe(*presets, run.dist), std::vector<std::string>{"0|Presets|%PATH%||keep"});

  // Without the Cinema 4D plug-in source only the Cinema 4D batch goes; the presets stay.
  std::filesystem::remove_all(run.dist + "/Cinema4D/Plugin/macUB");
  // The same generator is started a second time over the same container. Three batches must be
  // left, not the earlier four with three more.
  ASSERT_TRUE(gen.Start());
  gen.WaitForEnd();
  kinds.clear();
  for (const InstallBatch* b : batches) kinds.push_back(b->Type());
  EXPECT_EQ(kinds, (std::vector<int>{batch_LightWave, batch_LightWave, batch_Presets}));
}

TEST(HostDiscovery, PresetsAreAlwaysOffered) {
  BundleRun run;
  if (run.parent) return;
  Container<InstallBatch> batches;
  // The flag is already set and no sources were made, yet the presets batch must appear: it
  // depends on neither.
  std::atomic<bool> stop{true};
  MakePresetsInstallBatch(batches, stop);
  ASSERT_EQ(batches.count, 1);
  EXPECT_EQ(batches[0]->Type(), batch_Presets);
}

namespace {

// Discovery, the check, an installation, a reinstall and a removal over the hosts found below
// `run`'s folders, run from the program in its bundle there.
void InstallAndRemoveOverFoundHosts(const BundleRun& run) {
  MakeInstallSources(run.dist);
  const std::string record = run.root + "/launched";
  MakeAppBundle(run.apps + "/LightWave 2018/Modeler.app", kModelerId, "2018.0.7", record);
  const std::string config = LwConfig(run, "2018.0");
  MakeDirs(config);
  const std::string menuFile = config + "/Modeler 2018.0", extFile = config + "/Extensions 2018.0";
  // The line ends are CR LF, and the later comparisons are byte for byte, so the installer must
  // keep them.
  const std::string menu = "MenuSet 1\r\nMenuEntry 131072 1 GraphEditor\r\nMenuEntry 131072 1 _\r\n";
  const std::string ext = "{ Entry\r\n  Class \"Other\"\r\n}\r\n";
  WriteFile(menuFile, menu);
  WriteFile(extFile, ext);

  Container<InstallBatch> batches;
  InstallBatchGen gen(batches);
  ASSERT_TRUE(gen.StartDebug());
  // One LightWave host and the presets; there is no Cinema 4D preference folder in this home.
  ASSERT_EQ(batches.count, 2);
  for (InstallBatch* b : batches) {
    b->filesInstall.value = choice_Install;
    if (b->Type() == batch_LightWave) static_cast<LwInstallBatch*>(b)->menuInstall.value = choice_Install;
  }

  // The default layout has no mark yet: the check prepares it and starts Modeler, which here
  // stands in for the user's Modeler by adding the mark itself.
  DynamicArray<e_InstallBatchFix> fixes;
  InstallBatchProcessor check(batches);
  check.CheckAndFix(fixes);
  ASSERT_EQ(fixes.count, 1);
  EXPECT_EQ(fixes.data[0], fix_MenuPrepared);
  // The record proves that Modeler was started. Waiting for it also puts the write below after the
  // launch.
  ASSERT_TRUE(sysio_test::WaitForFile(record));
  const std::string prepared = menu + "MenuEntry 65537\r\n";
  // The state Modeler would leave behind: the old menu with the mark added. The removal is
  // measured against this text, not against the first one.
  WriteFile(menuFile, prepared);

  InstallBatchProcessor first(batches);
  EXPECT_EQ(first.Main(), 0);
  // The text after << is evaluated only if the assertion fails, so [0] is never applied to an
  // empty list.
  EXPECT_TRUE(Texts(first.errors).empty()) << Texts(first.errors)[0];
  EXPECT_TRUE(Texts(first.warnings).empty()) << Texts(first.warnings)[0];
  const std::string installedMenu = ReadFile(menuFile), installedExt = ReadFile(extFile);
  EXPECT_NE(installedMenu.find("\"Varo5 Modeling\""), std::string::npos);
  EXPECT_NE(installedExt.find(config + "/plugins/Korvimo/Vorna5/vorna5.plugin"), std::string::npos);
  EXPECT_TRUE(Exists(config + "/plugins/Korvimo/Vorna5/vorna5.plugin/Contents/MacOS/vorna5"));
  EXPECT_TRUE(Exists(config + "/l10n/de/vorna5.txt"));
  EXPECT_TRUE(Exists(run.home + "/Library/Preferences/Korvimo/Presets/Materials/steel.vorna"));

  // Installing over an installation must leave both configuration files byte for byte the same,
  // with no entry added twice.
  InstallBatchProcessor second(batches);
  EXPECT_EQ(second.Main(), 0);
  EXPECT_EQ(ReadFile(menuFile), installedMenu);
  EXPECT_EQ(ReadFile(extFile), installedExt);

  for (InstallBatch* b : batches) {
    b->filesInstall.value = choice_Remove;
    if (b->Type() == batch_LightWave) static_cast<LwInstallBatch*>(b)->menuInstall.value = choice_Remove;
  }
  InstallBatchProcessor removal(batches);
  EXPECT_EQ(removal.Main(), 0);
  // The removal must give back what stood in both files before the installation: the menu with its
  // mark, and the extensions with the other program's entry.
  EXPECT_EQ(ReadFile(menuFile), prepared);
  EXPECT_EQ(ReadFile(extFile), ext);
  EXPECT_FALSE(Exists(config + "/plugins/Korvimo/Vorna5"));
}

}  // namespace

TEST(HostDiscovery, InstallAndRemoveOverTheFoundHosts) {
  BundleRun run;
  if (run.parent) return;
  InstallAndRemoveOverFoundHosts(run);
}

// The same below folders whose names hold characters above U+FFFF or a byte that is not UTF-8:
// the program's own place, HOME and the applications folder all lie there.
TEST(HostDiscovery, InstallAndRemoveBelowFoldersOfAnyName) {
  // The variable is set in the copy inside the bundle. There the work is done once; going through
  // the loop again would start further copies from each copy.
  if (std::getenv(kBundleRootEnv)) {
    BundleRun run;
    InstallAndRemoveOverFoundHosts(run);
    return;
  }
  // The last name is written as two literals because a hex escape takes in every hex digit that
  // follows, and the "a" of "ais" is one.
  for (const char* name : {"everywhere_\xF0\x9F\x8E\xA8", "\xF0\xA0\x80\x8B", "Fran\xE7" "ais"}) {
    SCOPED_TRACE(name);
    TempDir outer;
    MakeDirs(outer / name);
    // BundleRun makes its folders below TMPDIR, so everything in the run lies under the odd name.
    // Constructing `run` is the whole step here: it starts the copy and takes over its result.
    ScopedEnv tmp("TMPDIR", (outer / name).c_str());
    BundleRun run;
  }
}
