// Container value cells: payloads with empty slots, refused counts and failed elements, deep
// copies, value messages, equality and the string listing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "value_cell_classes.h"

using namespace valuetest;

namespace {

using CellPtr = std::unique_ptr<Cell>;

// Takes ownership at once. For a class that cannot be made the result is an empty pointer, so
// callers have to check it before use.
CellPtr FromKey(u64 key) { return CellPtr(Cell::CreateFromKey(key)); }

// The list takes over the new cell, so the returned pointer is only borrowed: it must not be
// deleted, nor used after the list is gone.
template <class C, class V>
C* AddCell(Container<C>& list, const V& v) {
  C* c = new C();
  c->Ini(v);
  list.Move(c, 1);
  return c;
}

PolygonRawData* Polygon(std::initializer_list<int> indices, s32 v1, s32 v2) {
  PolygonRawData* p = new PolygonRawData();
  for (int i : indices) p->indices.Add(i);
  p->value1 = v1;
  p->value2 = v2;
  return p;
}

// The second polygon slot is left empty on purpose, so empty slots are covered inside a nested
// list as well as at the top level.
UVMapRawData* UVMap(const wchar_t* name, double u) {
  UVMapRawData* m = new UVMapRawData();
  m->name = name;
  m->uvs.Add(Vec2<double>(u, 1));
  DynamicArray<int>* poly = new DynamicArray<int>();
  poly->Add(0);
  m->polys.Move(poly, 1);
  m->polys.Move(nullptr, 1);
  return m;
}

// A container cell with content, and its payload.
struct ListCase {
  const char* what;
  std::function<Cell*()> make;
  Bytes payload;
};

// A list of objects is a 32-bit count, then for each slot a presence byte, followed by the element
// only if that byte is 1. The first row takes 4 + 1 + 8 + 1 = 14 bytes. An empty slot is counted
// but has no content.
const ListCase kLists[] = {
    {"vec2f with an empty slot",
     [] {
       auto* c = new ContVec2FCell();
       AddCell(c->value, Vec2<float>(1, 2));
       c->value.Move(nullptr, 1);
       return c;
     },
     Concat(Concat(Raw(2), Bytes{1}), Concat(Raw(1.0f, 2.0f), Bytes{0}))},
    {"vec2d with an empty slot",
     [] {
       auto* c = new ContVec2DCell();
       AddCell(c->value, Vec2<double>(1, 2));
       c->value.Move(nullptr, 1);
       return c;
     },
     Concat(Concat(Raw(2), Bytes{1}), Concat(Raw(1.0, 2.0), Bytes{0}))},
    {"vec3d",
     [] {
       auto* c = new ContVec3DCell();
       AddCell(c->value, Vec3<double>(1, 2, 3));
       return c;
     },
     Concat(Concat(Raw(1), Bytes{1}), Raw(1.0, 2.0, 3.0))},
    {"vec4d",
     [] {
       auto* c = new ContVec4DCell();
       c->value.Move(nullptr, 1);
       AddCell(c->value, Vec4<double>(1, 2, 3, 4));
       return c;
     },
     Concat(Concat(Raw(2), Bytes{0, 1}), Raw(1.0, 2.0, 3.0, 4.0))},
    {"string cells",
     [] {
       auto* c = new StringCellContCell();
       AddCell(c->value, DynamicString<wchar_t>(L"ab"));
       c->value.Move(nullptr, 1);
       // This slot holds a cell with an empty text, stored as presence 1 and length 0. An empty
       // slot is a single 0, so the two stay distinct after loading.
       c->value.Move(new StringCell(), 1);
       return c;
     },
     Bytes{3, 0, 0, 0, 1, 2, 0, 0, 0, 'a', 0, 'b', 0, 0, 1, 0, 0, 0, 0}},
    {"strings",
     [] {
       auto* c = new StringContCell();
       c->value.Move(new DynamicString<wchar_t>(L"ab"), 1);
       c->value.Move(new DynamicString<wchar_t>(), 1);
       return c;
     },
     Bytes{2, 0, 0, 0, 1, 2, 0, 0, 0, 'a', 0, 'b', 0, 1, 0, 0, 0, 0}},
    {"polygons",
     [] {
       auto* c = new PolysCell();
       // A polygon is its index count, the indices and then the two values: 2, 4, 5, -1, 9.
       c->value.Move(Polygon({4, 5}, -1, 9), 1);
       return c;
     },
     Concat(Concat(Raw(1), Bytes{1}), Raw(2, 4, 5, -1, 9))},
    {"uv maps",
     [] {
       auto* c = new UVMapsCell();
       // The map's name, its uv pairs and its polygon lists each carry their own count. The
       // polygon lists again use presence bytes: a 1 with the list {0}, then a lone 0 for the
       // empty slot.
       c->value.Move(UVMap(L"m", 0.5), 1);
       return c;
     },
     Concat(Concat(Concat(Raw(1), Bytes{1}), Concat(Raw(1), Bytes{'m', 0})),
            Concat(Raw(1, 0.5, 1.0), Concat(Concat(Raw(2), Bytes{1}), Concat(Raw(1, 0), Bytes{0}))))},
    {"doubles",
     [] {
       auto* c = new DADCell();
       // Plain arrays have no empty slots and therefore no presence bytes: two doubles take 4 + 16
       // = 20 bytes.
       c->value.Add(1.5);
       c->value.Add(-2);
       return c;
     },
     Raw(2, 1.5, -2.0)},
    {"vectors",
     [] {
       auto* c = new DAV3DCell();
       c->value.Add(Vec3<double>(1, 2, 3));
       return c;
     },
     Raw(1, 1.0, 2.0, 3.0)},
};

// This list stands apart from the table of contents above, so a new list class has to be entered
// in both to be covered by all tests.
const u64 kListKeys[] = {ContVec2FCell::kShortKey, ContVec2DCell::kShortKey, ContVec3DCell::kShortKey,
                         ContVec4DCell::kShortKey, StringCellContCell::kShortKey, StringContCell::kShortKey,
                         PolysCell::kShortKey,     UVMapsCell::kShortKey,    DADCell::kShortKey,
                         DAV3DCell::kShortKey};

// ContCell is the common base of the two string lists and is never made itself. The other lists
// derive directly from Cell, so a test for ContCell does not find them.
TEST(ContainerCells, RegistryMakesEmptyListsAndNothingForContCell) {
  EXPECT_EQ(Cell::CreateFromKey(ContCell::kShortKey), nullptr);
  EXPECT_EQ(ContCell::kShortKey, CellClassKey("ContCell"));
  for (u64 key : kListKeys) {
    CellPtr cell = FromKey(key);
    ASSERT_NE(cell, nullptr);
    SCOPED_TRACE(testing::Message() << std::hex << key);
    EXPECT_EQ(cell->ShortKey(), key);
    const bool stringList = key == StringCellContCell::kShortKey || key == StringContCell::kShortKey;
    EXPECT_EQ(cell->BaseShortKey(), stringList ? ContCell::kShortKey : Cell::kShortKey);
    EXPECT_EQ(Cell::IsInherited(key, ContCell::kShortKey), stringList);
    EXPECT_EQ(ExportBytes(*cell), Raw(0));  // the count only
    CellPtr back = FromKey(key);
    ASSERT_TRUE(ImportBytes(*back, Raw(0)));
    EXPECT_TRUE(*back == *cell);
  }
}

TEST(ContainerCells, PayloadsAreByteExactAndRoundTripWithEmptySlots) {
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.what);
    CellPtr cell(c.make());
    bool ok = false;
    EXPECT_EQ(ExportBytes(*cell, &ok), c.payload);
    EXPECT_TRUE(ok);
    CellPtr back = FromKey(cell->ShortKey());
    // The fresh cell has to differ first; otherwise the equality after the import would prove
    // nothing.
    EXPECT_FALSE(*back == *cell);
    // Starts at 1 so that the 0 checked below must have been written by the import. Nothing left
    // over means that the payload was consumed to its end.
    u64 left = 1;
    ASSERT_TRUE(ImportBytes(*back, c.payload, &left));
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(*back == *cell);
    EXPECT_EQ(ExportBytes(*back), c.payload);
  }
}

TEST(ContainerCells, FailedImportsLeaveTheListAsItWas) {
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.what);
    CellPtr cell(c.make());
    const Bytes before = ExportBytes(*cell);
    // The cell is already filled when each of these arrives, so an import that cleared the list
    // first or kept the elements read so far would change its bytes. A count of 1000 is hopeless
    // with 16 bytes left, as each slot needs at least its presence byte.
    const Bytes refused[] = {
        Bytes{},                                          // no count
        Raw(-1),                                          // negative count
        Concat(Raw(1000), Bytes(16, 1)),                  // more than the bytes left
        Bytes(c.payload.begin(), c.payload.end() - 1),    // last element cut short
    };
    for (const Bytes& bytes : refused) {
      EXPECT_FALSE(ImportBytes(*cell, bytes));
      EXPECT_EQ(ExportBytes(*cell), before);
    }
  }
}

TEST(ContainerCells, ArrayCountsAreCheckedAgainstTheElementSize) {
  // 3 doubles need 24 bytes; 16 are there, enough for 16 presence bytes but not for the array.
  DADCell d;
  EXPECT_FALSE(ImportBytes(d, Concat(Raw(3), Bytes(16, 0))));
  EXPECT_EQ(d.value.capacity, 0);  // refused before anything was allocated
  u64 left = 1;
  ASSERT_TRUE(ImportBytes(d, Concat(Raw(2), Bytes(16, 0)), &left));
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(d.value.count, 2);

  DAV3DCell v;
  // Two vectors of three doubles need 2 * 24 = 48 bytes. With 47 the count is refused; with 48 it
  // is accepted.
  EXPECT_FALSE(ImportBytes(v, Concat(Raw(2), Bytes(47, 0))));
  EXPECT_EQ(v.value.capacity, 0);
  ASSERT_TRUE(ImportBytes(v, Concat(Raw(2), Bytes(48, 0))));
  EXPECT_EQ(v.value.count, 2);

  // An empty stored array leaves the array empty.
  ASSERT_TRUE(ImportBytes(v, Raw(0)));
  EXPECT_EQ(v.value.count, 0);
}

TEST(ContainerCells, CopiesAreDeepAndIndependent) {
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.what);
    CellPtr source(c.make());
    CellPtr target = FromKey(source->ShortKey());
    target->Copy(*source);
    EXPECT_TRUE(*target == *source);
    CellPtr filled(c.make());
    // The target already holds the same elements, so appending would double the count and the
    // payload would no longer match.
    filled->Copy(*target);  // replaces, does not append
    EXPECT_EQ(ExportBytes(*filled), c.payload);
    CellPtr message = FromKey(source->ShortKey());
    // A cell of the same class sent as a message acts as an assignment: the receiver takes over
    // the value and gives no reply.
    EXPECT_EQ(message->Processing(*source).Get(), nullptr);
    EXPECT_TRUE(*message == *source);
    CellPtr clone(source->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(*clone == *source);
  }

  UVMapsCell a, b;
  a.value.Move(UVMap(L"m", 0.5), 1);
  b.Copy(a);
  ASSERT_EQ(b.value.count, 1);
  EXPECT_NE(b.value.items[0], a.value.items[0]);
  // The source is changed at three depths: the name, a uv pair and an index in a nested list. A
  // copy that shared any of them would show the new value.
  a.value.items[0]->name = L"changed";
  a.value.items[0]->uvs.data[0].x = 9;
  a.value.items[0]->polys.items[0]->data[0] = 3;
  EXPECT_TRUE(b.value.items[0]->name == DynamicString<wchar_t>(L"m"));
  EXPECT_EQ(b.value.items[0]->uvs.data[0].x, 0.5);
  EXPECT_EQ(b.value.items[0]->polys.items[0]->data[0], 0);
  EXPECT_EQ(b.value.items[0]->polys.items[1], nullptr);

  ContVec3DCell cells, copied;
  AddCell(cells.value, Vec3<double>(1, 1, 1));
  cells.value.Move(nullptr, 1);
  copied.Copy(cells);
  ASSERT_EQ(copied.value.count, 2);
  EXPECT_NE(copied.value.items[0], cells.value.items[0]);
  EXPECT_EQ(copied.value.items[1], nullptr);
  // If the list were emptied before its elements were copied, copying a cell onto itself would
  // lose them all.
  copied.Copy(copied);  // copying onto itself keeps the list
  EXPECT_TRUE(copied == cells);
}

TEST(ContainerCells, IniReplacesTheListByCopies) {
  DADCell d;
  // An old element is put in first, so the payload below shows that Ini replaces the list and does
  // not add to it.
  d.value.Add(7);
  DynamicArray<double> list;
  list.Add(1);
  list.Add(2);
  d.Ini(list);
  EXPECT_EQ(ExportBytes(d), Raw(2, 1.0, 2.0));
  list.data[0] = 5;
  EXPECT_EQ(d.value.data[0], 1.0);

  StringContCell s;
  s.value.Move(new DynamicString<wchar_t>(L"old"), 1);
  Container<DynamicString<wchar_t>> texts;
  texts.Move(new DynamicString<wchar_t>(L"new"), 1);
  s.Ini(texts);
  ASSERT_EQ(s.Count(), 1);
  EXPECT_EQ(std::wstring(s.Name(0)), L"new");
  // Equal text in a different object: the cell made its own strings, and the caller's container
  // keeps those it had.
  EXPECT_NE(s.value.items[0], texts.items[0]);
  // Here source and target are the same container, so the list must not be cleared before it is
  // read.
  s.Ini(s.value);  // its own list: unchanged
  EXPECT_EQ(s.Count(), 1);
}

TEST(ContainerCells, MessagesAndCopiesFromOtherClassesChangeNothing) {
  StringContCell strings;
  strings.value.Move(new DynamicString<wchar_t>(L"a"), 1);
  StringCellContCell cells;
  AddCell(cells.value, DynamicString<wchar_t>(L"b"));

  // The two string lists share a base but not an element type. The message is ignored instead of
  // converted, and so is the copy.
  strings.Processing(cells);  // a sibling under ContCell, not of the family
  strings.Copy(cells);
  EXPECT_EQ(std::wstring(strings.Name(0)), L"a");
  EXPECT_FALSE(strings.IsProcess(StringCellContCell::kShortKey));
  EXPECT_TRUE(strings.IsProcess(StringContCell::kShortKey));
  // Even the shared base's key is not accepted; a string list reacts to its own class only.
  EXPECT_FALSE(strings.IsProcess(ContCell::kShortKey));

  ContVec2DCell v2;
  ContVec3DCell v3;
  AddCell(v3.value, Vec3<double>(1, 2, 3));
  v2.Processing(v3);
  EXPECT_EQ(v2.value.count, 0);
}

// Two lists and whether they are equal.
struct EqualCase {
  const char* what;
  std::function<void(DADCell&, DADCell&)> fillDoubles;
  std::function<void(ContVec2DCell&, ContVec2DCell&)> fillCells;
  bool equal;
};

const EqualCase kEqual[] = {
    {"both empty", [](DADCell&, DADCell&) {}, [](ContVec2DCell&, ContVec2DCell&) {}, true},
    {"same elements",
     [](DADCell& a, DADCell& b) {
       a.value.Add(1);
       b.value.Add(1);
     },
     [](ContVec2DCell& a, ContVec2DCell& b) {
       AddCell(a.value, Vec2<double>(1, 2));
       AddCell(b.value, Vec2<double>(1, 2));
     },
     true},
    {"different counts", [](DADCell& a, DADCell&) { a.value.Add(1); },
     [](ContVec2DCell& a, ContVec2DCell&) { AddCell(a.value, Vec2<double>(1, 2)); }, false},
    {"one element differs",
     [](DADCell& a, DADCell& b) {
       a.value.Add(1);
       b.value.Add(2);
     },
     [](ContVec2DCell& a, ContVec2DCell& b) {
       AddCell(a.value, Vec2<double>(1, 2));
       AddCell(b.value, Vec2<double>(1, 3));
     },
     false},
    {"NaN, and an empty slot against an element",
     [](DADCell& a, DADCell& b) {
       // NaN is not equal to itself, so two arrays filled alike still differ. In the cell half, an
       // empty slot must not pass for an element that holds zeros.
       a.value.Add(std::nan(""));
       b.value.Add(std::nan(""));
     },
     [](ContVec2DCell& a, ContVec2DCell& b) {
       a.value.Move(nullptr, 1);
       AddCell(b.value, Vec2<double>(0, 0));
     },
     false},
};

TEST(ContainerCells, EqualityComparesElementsInOrder) {
  for (const EqualCase& c : kEqual) {
    SCOPED_TRACE(c.what);
    DADCell da, db;
    c.fillDoubles(da, db);
    EXPECT_EQ(da == db, c.equal);
    ContVec2DCell ca, cb;
    c.fillCells(ca, cb);
    EXPECT_EQ(ca == cb, c.equal);
  }
  // Empty slots exist only in lists of cells, so this pair cannot be a row of the table, which
  // would need a counterpart for plain arrays.
  ContVec2DCell a, b;
  a.value.Move(nullptr, 1);
  b.value.Move(nullptr, 1);
  EXPECT_TRUE(a == b);  // two empty slots
  EXPECT_FALSE(a == ContVec3DCell());
}

TEST(ContainerCells, StringListsListTheirTexts) {
  StringContCell strings;
  strings.value.Move(new DynamicString<wchar_t>(L"ab"), 1);
  strings.value.Move(new DynamicString<wchar_t>(), 1);
  strings.value.Move(nullptr, 1);
  // The reads go through the base class, as a caller would do who does not know which kind of
  // string list it holds.
  const ContCell& s = strings;
  EXPECT_TRUE(s.IsDASTR());
  EXPECT_FALSE(s.IsStringCell());
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(std::wstring(s.Name(0)), L"ab");
  EXPECT_EQ(std::wstring(s.Name(1)), L"");
  // An empty slot reads as an empty text, and so does an index past the end or below zero. Name
  // therefore cannot tell a missing entry from an empty one; Count gives the valid range.
  EXPECT_EQ(std::wstring(s.Name(2)), L"");
  EXPECT_EQ(std::wstring(s.Name(3)), L"");
  // The accessor returns the stored string itself and not a copy. For an empty slot it returns an
  // empty string, since there is no object to refer to.
  EXPECT_EQ(&s.ItemDASTR(0), strings.value.items[0]);
  EXPECT_EQ(s.ItemDASTR(2).count, 0);

  StringCellContCell cells;
  AddCell(cells.value, DynamicString<wchar_t>(L"cd"));
  cells.value.Move(new StringCell(), 1);
  const ContCell& c = cells;
  // The two questions have opposite answers for the two list classes, so a caller can use them to
  // choose between ItemDASTR and ItemStringCell.
  EXPECT_FALSE(c.IsDASTR());
  EXPECT_TRUE(c.IsStringCell());
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(std::wstring(c.Name(0)), L"cd");
  EXPECT_EQ(std::wstring(c.Name(1)), L"");
  EXPECT_EQ(&c.ItemStringCell(0), cells.value.items[0]);
  EXPECT_EQ(std::wstring(c.Name(-1)), L"");
}

}  // namespace
