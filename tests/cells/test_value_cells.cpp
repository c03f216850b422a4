// Value cells: keys and registry defaults, payloads, equality, failed imports, value messages,
// copies, Ini, the box cells and the vector cell with a hierarchy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "value_cell_classes.h"

using namespace valuetest;

namespace {

using CellPtr = std::unique_ptr<Cell>;

// Wraps the raw pointer at once, so the cell is freed even when an ASSERT leaves the test early.
CellPtr FromKey(u64 key) { return CellPtr(Cell::CreateFromKey(key)); }

// These must stay above kClasses, which copies them: objects in one source file are initialized in
// the order they are defined.
const Bytes kZero4(4, 0), kZero8(8, 0);

struct ClassCase {
  const char* name;
  u64 key;
  u64 base;
  Bytes payload;  // of the cell the registry makes
};

// Most defaults are zero bytes, with three exceptions. An index starts at -1, stored as four 0xFF
// bytes; Vec4DCell starts with 1.0 in its last component, so 24 zero bytes are followed by that
// double; the box cells write nothing at all. The strings' four zero bytes are a length of 0.
const ClassCase kClasses[] = {
    {"BoolCell", BoolCell::kShortKey, Cell::kShortKey, Bytes{0}},
    {"IntCell", IntCell::kShortKey, Cell::kShortKey, kZero4},
    {"U64Cell", U64Cell::kShortKey, Cell::kShortKey, kZero8},
    {"FloatCell", FloatCell::kShortKey, Cell::kShortKey, kZero4},
    {"DblCell", DblCell::kShortKey, Cell::kShortKey, kZero8},
    {"AngleCell", AngleCell::kShortKey, DblCell::kShortKey, kZero8},
    {"StringCell", StringCell::kShortKey, Cell::kShortKey, kZero4},
    {"PathCell", PathCell::kShortKey, Cell::kShortKey, kZero4},
    {"IdxCell", IdxCell::kShortKey, Cell::kShortKey, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
    {"Vec2ICell", Vec2ICell::kShortKey, Cell::kShortKey, Bytes(8, 0)},
    {"Vec2FCell", Vec2FCell::kShortKey, Cell::kShortKey, Bytes(8, 0)},
    {"Vec2DCell", Vec2DCell::kShortKey, Cell::kShortKey, Bytes(16, 0)},
    {"Vec3DCell", Vec3DCell::kShortKey, Cell::kShortKey, Bytes(24, 0)},
    {"Vec4DCell", Vec4DCell::kShortKey, Cell::kShortKey, Concat(Bytes(24, 0), Raw(1.0))},
    {"CSysDCell", CSysDCell::kShortKey, Cell::kShortKey, Bytes(96, 0)},
    {"RayDCell", RayDCell::kShortKey, Cell::kShortKey, Bytes(48, 0)},
    {"FltBox2", FltBox2::kShortKey, Cell::kShortKey, Bytes{}},
    {"IntBox2", IntBox2::kShortKey, Cell::kShortKey, Bytes{}},
    {"DblBox2", DblBox2::kShortKey, Cell::kShortKey, Bytes{}},
    {"FltBox", FltBox::kShortKey, Cell::kShortKey, Bytes{}},
    {"IntBox", IntBox::kShortKey, Cell::kShortKey, Bytes{}},
    {"DblBox", DblBox::kShortKey, Cell::kShortKey, Bytes{}},
};

TEST(ValueCells, KeysNamesAndBasesFollowTheClassNames) {
  // The literals pin the key function itself. The comparisons in the loop would still pass if
  // kShortKey and CellClassKey changed together, and keys written earlier would then no longer
  // match.
  EXPECT_EQ(IntCell::kShortKey, 0xDF95F7AA8D070204ull);
  EXPECT_EQ(FloatCell::kShortKey, 0xE9C1212AD4C12E46ull);
  EXPECT_EQ(Cell::kShortKey, 0x002531B29CE02FC7ull);
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.key, CellClassKey(c.name));
    CellPtr cell = FromKey(c.key);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ShortKey(), c.key);
    EXPECT_EQ(cell->BaseShortKey(), c.base);
    EXPECT_EQ(std::wstring(cell->FullKey()), std::wstring(c.name, c.name + std::strlen(c.name)));
    // The base key is known to the cell object and to the registry entry, and the two must agree.
    const auto* entry = Cell::s_cell_table.FindP(HashKeySimple(c.key));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->second.BaseShortKeyStat(), c.base);
  }
}

TEST(ValueCells, RegistryDefaultsExportTheirPayloadAndReadItBack) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    CellPtr cell = FromKey(c.key);
    bool ok = false;
    EXPECT_EQ(ExportBytes(*cell, &ok), c.payload);
    EXPECT_TRUE(ok);
    CellPtr back = FromKey(c.key);
    // Starts at 1, so a final 0 shows that the import really consumed the whole payload.
    u64 left = 1;
    EXPECT_TRUE(ImportBytes(*back, c.payload, &left));
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(*back == *cell);
  }
}

// A cell with a value that is not its default, and its payload.
struct PayloadCase {
  const char* what;
  // A factory, not a shared cell, because the tests modify what they get. The caller owns each new
  // cell.
  std::function<Cell*()> make;
  Bytes payload;
};

// Needs the concrete class to call its Ini with a matching value type. The returned cell belongs
// to the caller, which puts it into a CellPtr.
template <class C, class V>
Cell* With(const V& v) {
  C* c = new C();
  c->Ini(v);
  return c;
}

// Each value must differ from its class default, since the round-trip test first expects
// inequality with a new cell. Each payload must also be non-empty, because the short-payload test
// subtracts 1 from its size; the box cells therefore cannot be listed. Numbers are stored low byte
// first: -5 is 0xFFFFFFFB, hence FB FF FF FF. Strings are a four-byte length and two bytes per
// character, so abc takes 10 bytes.
const PayloadCase kPayloads[] = {
    {"bool true", [] { return With<BoolCell>(true); }, Bytes{1}},
    {"int -5", [] { return With<IntCell>(-5); }, Bytes{0xFB, 0xFF, 0xFF, 0xFF}},
    {"u64", [] { return With<U64Cell>(0x0102030405060708ull); }, Bytes{8, 7, 6, 5, 4, 3, 2, 1}},
    {"float 1.5", [] { return With<FloatCell>(1.5f); }, Raw(1.5f)},
    {"double -0.25", [] { return With<DblCell>(-0.25); }, Raw(-0.25)},
    {"angle 3", [] { return With<AngleCell>(3.0); }, Raw(3.0)},
    {"string abc", [] { return With<StringCell>(DynamicString<wchar_t>(L"abc")); },
     Bytes{3, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0}},
    {"path", [] { return With<PathCell>(Path<wchar_t>(L"/a")); }, Bytes{2, 0, 0, 0, '/', 0, 'a', 0}},
    {"index 7", [] { return With<IdxCell>(Index(7)); }, Bytes{7, 0, 0, 0}},
    {"vec2i", [] { return With<Vec2ICell>(Vec2<int>(1, -2)); }, Raw(1, -2)},
    {"vec2f", [] { return With<Vec2FCell>(Vec2<float>(0.5f, 2.0f)); }, Raw(0.5f, 2.0f)},
    {"vec2d", [] { return With<Vec2DCell>(Vec2<double>(1, 2)); }, Raw(1.0, 2.0)},
    {"vec3d", [] { return With<Vec3DCell>(Vec3<double>(1, 2, 3)); }, Raw(1.0, 2.0, 3.0)},
    {"vec4d", [] { return With<Vec4DCell>(Vec4<double>(1, 2, 3, 4)); }, Raw(1.0, 2.0, 3.0, 4.0)},
    {"csys",
     [] {
       // Twelve different numbers make a swapped axis or component visible in the payload.
       CSys<double> s;
       s.v1 = {1, 2, 3};
       s.v2 = {4, 5, 6};
       s.v3 = {7, 8, 9};
       s.v4 = {10, 11, 12};
       return With<CSysDCell>(s);
     },
     Raw(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0)},
    {"ray", [] { return With<RayDCell>(BRay<double>({1, 2, 3}, {4, 5, 6})); }, Raw(1.0, 2.0, 3.0, 4.0, 5.0, 6.0)},
};

TEST(ValueCells, PayloadsAreByteExactAndRoundTrip) {
  for (const PayloadCase& c : kPayloads) {
    SCOPED_TRACE(c.what);
    CellPtr cell(c.make());
    EXPECT_EQ(ExportBytes(*cell), c.payload);
    CellPtr back = FromKey(cell->ShortKey());
    // Shows that the new cell differs before the import, so the equality further down can only
    // come from the bytes read.
    EXPECT_FALSE(*back == *cell);
    u64 left = 1;
    ASSERT_TRUE(ImportBytes(*back, c.payload, &left));
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(*back == *cell);
    EXPECT_EQ(ExportBytes(*back), c.payload);
  }
}

TEST(ValueCells, ShortPayloadFailsAndLeavesTheValueAsItWas) {
  for (const PayloadCase& c : kPayloads) {
    SCOPED_TRACE(c.what);
    CellPtr cell(c.make());
    const Bytes before = ExportBytes(*cell);
    // Tries nothing, half and all but the last byte; for a four-byte int that is 0, 2 and 3 bytes.
    for (size_t n : {size_t{0}, c.payload.size() / 2, c.payload.size() - 1}) {
      // Other bytes, cut short.
      Bytes cut = c.payload;
      // XOR with a non-zero constant changes every byte, so even a partly applied import would
      // alter the export. For strings it also turns the length into a huge number; a correct
      // length with too few characters is covered by the refused-counts test.
      for (u8& b : cut) b = static_cast<u8>(b ^ 0x5A);
      cut.resize(n);
      EXPECT_FALSE(ImportBytes(*cell, cut));
      EXPECT_EQ(ExportBytes(*cell), before);
    }
  }
}

TEST(ValueCells, StringsStoreTheLow16BitsOfEachCharacter) {
  StringCell wide;
  // Relies on a wchar_t wider than 16 bits, as on Linux. 0x12345 loses its upper part and is
  // stored as 0x2345, low byte first, so the original character cannot be recovered on import.
  wide.Ini(L"\x12345");
  EXPECT_EQ(ExportBytes(wide), (Bytes{1, 0, 0, 0, 0x45, 0x23}));
  StringCell back;
  ASSERT_TRUE(ImportBytes(back, ExportBytes(wide)));
  EXPECT_TRUE(back.value == DynamicString<wchar_t>(L"\x2345"));
}

TEST(ValueCells, RefusedStringCountsLeaveTheString) {
  // In the second case a length of 3 asks for six bytes while only four follow. The length in the
  // last case, once doubled to bytes, no longer fits in a signed 32-bit number, so the size check
  // has to cope with that too.
  const Bytes cases[] = {
      Raw(-1),                      // negative
      Concat(Raw(3), Bytes{'x', 0, 'y', 0}),  // one unit short
      Raw(0x7FFFFFFF),              // far more than the bytes left
  };
  for (const Bytes& bytes : cases) {
    StringCell s;
    s.Ini(L"keep");
    EXPECT_FALSE(ImportBytes(s, bytes));
    EXPECT_TRUE(s.value == DynamicString<wchar_t>(L"keep"));
  }
}

TEST(ValueCells, BoolKeepsTheStoredByte) {
  BoolCell two;
  ASSERT_TRUE(ImportBytes(two, Bytes{2}));
  // The byte is neither reduced to 1 on import nor on export. Equality compares the stored
  // numbers, so 2 and the 1 set by Ini(true) differ although both count as true.
  EXPECT_EQ(two.value, 2);
  EXPECT_EQ(ExportBytes(two), Bytes{2});
  BoolCell yes;
  yes.Ini(true);
  EXPECT_FALSE(two == yes);
  BoolCell twoAgain;
  ASSERT_TRUE(ImportBytes(twoAgain, Bytes{2}));
  EXPECT_TRUE(two == twoAgain);
}

TEST(ValueCells, EqualityNeedsTheSameClassAndEqualValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  FloatCell fnan;
  fnan.Ini(nan);
  // Comparing a cell with itself must not be short-cut by address, because a NaN is unequal even
  // to itself.
  EXPECT_FALSE(fnan == fnan);

  DblCell zero, minusZero;
  zero.Ini(0.0);
  minusZero.Ini(-0.0);
  // Equality follows the values and not the stored bytes, which differ between 0.0 and -0.0.
  EXPECT_TRUE(zero == minusZero);

  AngleCell angleZero;  // same value, other class
  // Checked both ways round, since AngleCell derives from DblCell and a one-sided class test could
  // accept one of the directions.
  EXPECT_FALSE(zero == angleZero);
  EXPECT_FALSE(angleZero == zero);

  Vec3DCell a, b;
  a.Ini(Vec3<double>(1, 2, 3));
  b.Ini(Vec3<double>(1, 2, 4));
  EXPECT_FALSE(a == b);
  b.Ini(Vec3<double>(1, 2, 3));
  EXPECT_TRUE(a == b);

  RayDCell r1, r2;
  r1.Ini(BRay<double>({1, 0, 0}, {0, 1, 0}));
  r2.Ini(BRay<double>({1, 0, 0}, {0, 1, 0}));
  EXPECT_TRUE(r1 == r2);
  // One NaN among the six components is enough to make the ray unequal to itself.
  r2.value.v2.z = std::nan("");
  EXPECT_FALSE(r2 == r2);

  IdxCell i1, i2;
  i2.Ini(Index(4));
  EXPECT_FALSE(i1 == i2);
  i1.Ini(Index(4));
  EXPECT_TRUE(i1 == i2);
}

TEST(ValueCells, EmptyStringDiffersFromTerminatorOnlyString) {
  StringCell none, terminator;
  // The count includes the terminator, so setting an empty text gives 1, while an untouched string
  // has 0. The stored length leaves the terminator out and is 0 for both, which is why the
  // difference is lost in storage.
  terminator.value.SetString(L"");
  ASSERT_EQ(none.value.count, 0);
  ASSERT_EQ(terminator.value.count, 1);
  EXPECT_FALSE(none == terminator);
  // Repeats the comparison through the base class, which must give the same answer as the one
  // between two StringCells.
  EXPECT_FALSE(none == static_cast<const Cell&>(terminator));
  EXPECT_EQ(ExportBytes(none), kZero4);
  EXPECT_EQ(ExportBytes(terminator), kZero4);

  StringCell back;
  back.Ini(L"x");
  ASSERT_TRUE(ImportBytes(back, kZero4));
  EXPECT_TRUE(back == none);  // a stored length of 0 reads back with count 0
}

TEST(ValueCells, StringResetAssignAndPathsAreSeparateClasses) {
  StringCell s;
  s.Ini(L"hello");
  const s32 capacity = s.value.capacity;
  s.Reset();
  EXPECT_EQ(s.value.count, 0);
  // Reset empties the string but keeps its buffer for the next text.
  EXPECT_EQ(s.value.capacity, capacity);

  StringCell t;
  t.Ini(L"abc");
  s = t;
  EXPECT_TRUE(s == t);
  // Assignment has to copy the characters into a buffer of its own; with a shared one, changing
  // either cell would affect the other.
  EXPECT_NE(s.value.data, t.value.data);

  PathCell p;
  p.Ini(Path<wchar_t>(L"abc"));
  EXPECT_FALSE(s == static_cast<const Cell&>(p));
  // A PathCell is not derived from StringCell, so its text is refused even though both hold
  // strings. The message from t that follows proves that s still accepts its own class.
  s.Processing(p);  // another family: ignored
  t.Ini(L"x");
  s.Processing(t);
  EXPECT_TRUE(s.value == DynamicString<wchar_t>(L"x"));
}

// A receiver, a message and whether the message sets the receiver.
struct MessageCase {
  const char* what;
  std::function<Cell*()> receiver;
  std::function<Cell*()> message;
  bool taken;
};

// Writes the value field directly with a cast to its type, so one double can fill bool, integer
// and floating-point cells alike.
template <class C>
Cell* Holding(double v) {
  C* c = new C();
  c->value = static_cast<decltype(c->value)>(v);
  return c;
}

// A message is taken when its class belongs to the receiver's value family according to the
// registry. A derived float therefore accepts a plain FloatCell, and an angle accepts a double. No
// conversion takes place between families, such as double to float. UnlistedDbl is refused despite
// its C++ base, because it was never registered.
const MessageCase kMessages[] = {
    {"float <- float", [] { return Holding<FloatCell>(1); }, [] { return Holding<FloatCell>(2); }, true},
    {"float <- derived float", [] { return Holding<FloatCell>(1); }, [] { return Holding<DerivedFloat>(2); }, true},
    {"derived float <- int", [] { return Holding<DerivedFloat>(1); }, [] { return Holding<IntCell>(2); }, false},
    {"derived float <- float", [] { return Holding<DerivedFloat>(1); }, [] { return Holding<FloatCell>(2); }, true},
    {"float <- double", [] { return Holding<FloatCell>(1); }, [] { return Holding<DblCell>(2); }, false},
    {"double <- angle", [] { return Holding<DblCell>(1); }, [] { return Holding<AngleCell>(2); }, true},
    {"angle <- double", [] { return Holding<AngleCell>(1); }, [] { return Holding<DblCell>(2); }, true},
    {"double <- unregistered", [] { return Holding<DblCell>(1); }, [] { return Holding<UnlistedDbl>(2); }, false},
    {"int <- u64", [] { return Holding<IntCell>(1); }, [] { return Holding<U64Cell>(2); }, false},
    {"bool <- int", [] { return Holding<BoolCell>(1); }, [] { return Holding<IntCell>(0); }, false},
    {"u64 <- u64", [] { return Holding<U64Cell>(1); }, [] { return Holding<U64Cell>(2); }, true},
};

double Number(const Cell& c) {
  const u64 k = c.ShortKey();
  if (Cell::IsInherited(k, FloatCell::kShortKey)) return static_cast<const FloatCell&>(c).value;
  // UnlistedDbl is named separately because IsInherited consults the registry, where that class is
  // absent. The cast itself is valid through its C++ base.
  if (Cell::IsInherited(k, DblCell::kShortKey) || k == UnlistedDbl::kShortKey) return static_cast<const DblCell&>(c).value;
  if (k == IntCell::kShortKey) return static_cast<const IntCell&>(c).value;
  if (k == U64Cell::kShortKey) return static_cast<double>(static_cast<const U64Cell&>(c).value);
  if (k == BoolCell::kShortKey) return static_cast<const BoolCell&>(c).value;
  // A new class in kMessages needs a branch above; without one the test fails here instead of
  // comparing zeros.
  ADD_FAILURE() << "no number in this class";
  return 0;
}

TEST(ValueCells, ValueMessagesSetCellsOfTheSameFamilyOnly) {
  for (const MessageCase& c : kMessages) {
    SCOPED_TRACE(c.what);
    CellPtr receiver(c.receiver());
    CellPtr message(c.message());
    const double before = Number(*receiver);
    SSlave<Cell> answer = receiver->Processing(*message);
    // The answer is empty whether the message was taken or ignored, so callers cannot learn the
    // outcome from it; IsProcess tells them.
    EXPECT_EQ(answer.Get(), nullptr);
    EXPECT_EQ(Number(*receiver), c.taken ? Number(*message) : before);
    EXPECT_EQ(receiver->IsProcess(message->ShortKey()), c.taken);
    // Copy follows the same class test.
    CellPtr copy(c.receiver());
    // Uses a second receiver, since the first may already hold the message's number and would hide
    // a Copy that does nothing.
    copy->Copy(*message);
    EXPECT_EQ(Number(*copy), c.taken ? Number(*message) : before);
  }
}

TEST(ValueCells, IsProcessAcceptsTheClassAndItsDerivedClasses) {
  IntCell i;
  EXPECT_TRUE(i.IsProcess(IntCell::kShortKey));
  EXPECT_FALSE(i.IsProcess(FloatCell::kShortKey));
  EXPECT_FALSE(i.IsProcess(CellClassKey("NotRegistered")));
  FloatCell f;
  EXPECT_TRUE(f.IsProcess(DerivedFloat::kShortKey));
  IdxCell x;
  EXPECT_TRUE(x.IsProcess(DerivedIdx::kShortKey));
  // A box refuses even its own class, in line with Processing leaving a box unchanged.
  EXPECT_FALSE(FltBox2().IsProcess(FltBox2::kShortKey));
}

TEST(ValueCells, IndexMessagesCopyOnlyTheNumberAndKeepWatchers) {
  IdxCell target;
  // The watcher is attached to the Index inside the cell. Taking the message must change the
  // number in place and leave that link intact, so the watcher then sees 12.
  SSlave<Index> watcher(&target.value);
  DerivedIdx message;
  message.Ini(Index(12));
  target.Processing(message);
  EXPECT_EQ(target.value.value, 12);
  ASSERT_EQ(watcher.Get(), &target.value);
  EXPECT_EQ(watcher->value, 12);
}

TEST(ValueCells, CloneCopiesTheValueThroughTheRegistry) {
  for (const PayloadCase& c : kPayloads) {
    SCOPED_TRACE(c.what);
    CellPtr cell(c.make());
    CellPtr clone(cell->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(*clone == *cell);
    EXPECT_EQ(ExportBytes(*clone), c.payload);
  }
}

TEST(ValueCells, TagCallIniSetsTheValueFromLiteralsAndNumbers) {
  StringCell s;
  EXPECT_TRUE(TAG_CALL_INI(s, L"text"));
  EXPECT_TRUE(s.value == DynamicString<wchar_t>(L"text"));
  PathCell p;
  EXPECT_TRUE(TAG_CALL_INI(p, L"/tmp"));
  EXPECT_TRUE(p.value == DynamicString<wchar_t>(L"/tmp"));
  IntCell i;
  EXPECT_TRUE(TAG_CALL_INI(i, 42));
  EXPECT_EQ(i.value, 42);
  Vec2DCell v;
  EXPECT_TRUE(TAG_CALL_INI(v, Vec2<double>(1, 2)));
  EXPECT_TRUE(v.value == Vec2<double>(1, 2));
  Cell& viaBase = i;  // Ini is virtual on the family
  IntCell& asInt = static_cast<IntCell&>(viaBase);
  EXPECT_TRUE(TAG_CALL_INI(asInt, -1));
  EXPECT_EQ(i.value, -1);
}

// ---- boxes ----

template <class Box>
void ExpectBoxCarriesNothing() {
  // The fields of a differ from those of b, yet the cells must count as equal: box limits are
  // working data of the owner and not part of the cell's value. Export, import, Copy, Processing
  // and Clone must all leave them out, so b and the clone keep their defaults.
  Box a, b;
  a.minX = 1;
  a.maxX = 2;
  a.valid = true;
  EXPECT_TRUE(a == b);
  EXPECT_EQ(ExportBytes(a), Bytes{});
  u64 left = 1;
  EXPECT_TRUE(ImportBytes(b, Bytes{}, &left));
  EXPECT_EQ(left, 0u);
  EXPECT_TRUE(ImportBytes(b, Bytes{1, 2, 3}, &left));
  EXPECT_EQ(left, 3u);  // nothing is read
  b.Copy(a);
  EXPECT_EQ(b.minX, 0);
  EXPECT_FALSE(b.valid);
  b.Processing(a);
  EXPECT_EQ(b.maxX, 0);
  CellPtr clone(a.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(static_cast<Box&>(*clone).minX, 0);
}

TEST(ValueCells, BoxesKeepWhatTheOwnerWritesAndCarryNothing) {
  ExpectBoxCarriesNothing<FltBox2>();
  ExpectBoxCarriesNothing<IntBox2>();
  ExpectBoxCarriesNothing<DblBox2>();
  ExpectBoxCarriesNothing<FltBox>();
  ExpectBoxCarriesNothing<IntBox>();
  ExpectBoxCarriesNothing<DblBox>();
  // Carrying no value does not make two box classes equal; the class still has to match.
  EXPECT_FALSE(FltBox2() == IntBox2());
  FltBox box;
  EXPECT_EQ(box.maxZ, 0.0f);
  EXPECT_FALSE(box.valid);
  // The name does not settle the field type: IntBox2 keeps floats, whereas IntBox keeps ints.
  static_assert(std::is_same_v<decltype(IntBox2::minX), float>);
  static_assert(std::is_same_v<decltype(IntBox::minX), int>);
  static_assert(std::is_same_v<decltype(DblBox::minX), double>);
}

// ---- the vector cell with a hierarchy ----

TEST(ValueCells, Vec3DIoCellStoresTheVectorBeforeTheHierarchy) {
  Vec3DIoCell cell;
  cell.Ini(Vec3<double>(1, 2, 3));
  const Bytes bytes = ExportBytes(cell);
  // Guards the iterator range on the next line; 24 bytes are the three doubles, and the
  // hierarchy's own data comes after them.
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 24), Raw(1.0, 2.0, 3.0));

  CellPtr back = FromKey(Vec3DIoCell::kShortKey);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(*back == cell);
  u64 left = 1;
  ASSERT_TRUE(ImportBytes(*back, bytes, &left));
  EXPECT_EQ(left, 0u);
  EXPECT_TRUE(*back == cell);
  EXPECT_EQ(ExportBytes(*back), bytes);

  Vec3DIoCell kept;
  kept.Ini(Vec3<double>(7, 8, 9));
  // One byte short of the vector. The import must fail without having changed any component.
  EXPECT_FALSE(ImportBytes(kept, Bytes(bytes.begin(), bytes.begin() + 23)));
  EXPECT_TRUE(kept.value == Vec3<double>(7, 8, 9));
}

TEST(ValueCells, Vec3DIoCellCopiesTagsAndVectorButCopyValueOnlyTags) {
  Vec3DIoCell a, b;
  IntCell* av = new IntCell();
  IntCell* bv = new IntCell();
  // Both cells get a tag of the same name, each with its own IntCell. The raw pointers stay in use
  // below, so copying must write into the existing value cell and not replace it.
  a.tags.Move(new Tag(a, av, L"n"), 1);
  b.tags.Move(new Tag(b, bv, L"n"), 1);
  a.Ini(Vec3<double>(1, 2, 3));
  av->Ini(5);
  EXPECT_FALSE(a == b);

  // Takes over the tag values only: bv becomes 5 while the vector of b stays at its default.
  b.CopyValue(a);
  EXPECT_EQ(bv->value, 5);
  EXPECT_TRUE(b.value == Vec3<double>());
  EXPECT_FALSE(a == b);  // tags equal, vectors differ

  // Set back to 0 so that the 5 found after Copy cannot be left over from CopyValue.
  bv->Ini(0);
  b.Copy(a);
  EXPECT_EQ(bv->value, 5);
  EXPECT_TRUE(b.value == Vec3<double>(1, 2, 3));
  EXPECT_TRUE(a == b);

  av->Ini(6);  // vectors equal, tags differ
  EXPECT_FALSE(a == b);
}

TEST(ValueCells, Vec3DIoCellTakesItsOwnMessagesOnly) {
  Vec3DIoCell target, message;
  message.Ini(Vec3<double>(4, 5, 6));
  EXPECT_EQ(target.Processing(message).Get(), nullptr);
  EXPECT_TRUE(target.value == Vec3<double>(4, 5, 6));
  EXPECT_TRUE(target.IsProcess(Vec3DIoCell::kShortKey));

  Vec3DCell plain;
  plain.Ini(Vec3<double>(9, 9, 9));
  target.Processing(plain);  // handed on to the hierarchy, vector untouched
  EXPECT_TRUE(target.value == Vec3<double>(4, 5, 6));
  // Copy applies the same class rule as a message: a Vec3DCell holds the same kind of vector but
  // is another class, so 9, 9, 9 is not taken.
  target.Copy(plain);
  EXPECT_TRUE(target.value == Vec3<double>(4, 5, 6));
}

}  // namespace
