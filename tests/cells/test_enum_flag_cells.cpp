// Enum and flag cells: keys, bases and counts, registry and code defaults, the 4-byte payload,
// class-only equality, value copies and the flags that are not stored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model_cells_util.h"

using namespace modeltest;

namespace {

// Stands for the flag cells of the controls.
class fc_Test : public FlagsCellOf<fc_Test> {
  // The second argument is FlagsCell rather than the FlagsCellOf template the class inherits from,
  // so the base key reported for fc_Test is that of FlagsCell. Create is left to be defined
  // outside the class.
  CELL_CLASS_KEYS(fc_Test, FlagsCell)

public:
  using FlagsCellOf::FlagsCellOf;
};
Cell* fc_Test::Create() { return new fc_Test(); }

// Same base as fc_Test but a separate class, for showing that copying and equality stop at the
// class border. It inherits no value constructor, so its flags start at 0.
class fc_Other : public FlagsCellOf<fc_Other> {
  CELL_CLASS_KEYS(fc_Other, FlagsCell)
};
Cell* fc_Other::Create() { return new fc_Other(); }

// googletest runs SetUp before the first test and takes ownership of the environment object, so
// nothing here deletes it. Registering at this point makes both flag classes known to the registry
// before a test asks for them.
class TestClasses : public ::testing::Environment {
public:
  void SetUp() override {
    Cell::RegisterClass<fc_Test>();
    Cell::RegisterClass<fc_Other>();
  }
};
::testing::Environment* const g_test_classes = ::testing::AddGlobalTestEnvironment(new TestClasses);

// The payload of a cell without a choice: the s32 value -1 as four bytes.
const Bytes kMinus1{0xFF, 0xFF, 0xFF, 0xFF};

struct EnumCase {
  const char* name;
  u64 key;
  u64 base;
  s32 count;  // 0: derives from Cell, no count
};

// The first two classes hold a value but derive straight from Cell, so they offer no EnumICell
// access. Their count of 0 keeps the loop below from casting them.
const EnumCase kEnums[] = {
    {"ec_LayHV", ec_LayHV::kShortKey, Cell::kShortKey, 0},
    {"ec_Cage9", ec_Cage9::kShortKey, Cell::kShortKey, 0},
    {"ec_LRC", ec_LRC::kShortKey, EnumICell::kShortKey, 3},
    {"ec_DUC", ec_DUC::kShortKey, EnumICell::kShortKey, 3},
    {"ec_DistUnits", ec_DistUnits::kShortKey, EnumICell::kShortKey, 13},
    {"ec_HV", ec_HV::kShortKey, EnumICell::kShortKey, 2},
    {"ec_2D3D", ec_2D3D::kShortKey, EnumICell::kShortKey, 2},
    {"ec_SegFull", ec_SegFull::kShortKey, EnumICell::kShortKey, 2},
    {"ec_SingleAll", ec_SingleAll::kShortKey, EnumICell::kShortKey, 2},
    {"ec_ScaleType", ec_ScaleType::kShortKey, EnumICell::kShortKey, 3},
    {"ec_Corn4", ec_Corn4::kShortKey, EnumICell::kShortKey, 4},
    {"ec_Edg4", ec_Edg4::kShortKey, EnumICell::kShortKey, 4},
    {"ec_UVStretchMode", ec_UVStretchMode::kShortKey, EnumICell::kShortKey, 6},
};

TEST(EnumCells, RegistryMakesEachClassWithNoChoiceYet) {
  for (const EnumCase& c : kEnums) {
    SCOPED_TRACE(c.name);
    // The key constant has to match the key computed from the class name, so renaming a class
    // without changing its constant fails here.
    EXPECT_EQ(c.key, CellClassKey(c.name));
    CellPtr cell(Cell::CreateFromKey(c.key));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ShortKey(), c.key);
    EXPECT_EQ(cell->BaseShortKey(), c.base);
    // The same base is read from the registry entry, which answers for the class without a cell
    // being made.
    EXPECT_EQ(Cell::s_cell_table.FindP(HashKeySimple(c.key))->second.BaseShortKeyStat(), c.base);
    EXPECT_EQ(std::wstring(cell->FullKey()), std::wstring(c.name, c.name + std::strlen(c.name)));
    bool ok = false;
    EXPECT_EQ(ExportBytes(*cell, &ok), kMinus1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Cell::IsInherited(c.key, EnumICell::kShortKey), c.count > 0);
    if (c.count > 0) {
      // The cast is valid because the row says the class derives from EnumICell, which the
      // IsInherited check above compares with the registry.
      const EnumICell& e = static_cast<const EnumICell&>(*cell);
      EXPECT_EQ(e.Int(), -1);
      EXPECT_EQ(e.Count(), c.count);
    }
    // Not a value message: processing changes nothing and nothing is accepted.
    ec_LRC two(2);
    EXPECT_EQ(cell->Processing(two).Get(), nullptr);
    EXPECT_EQ(ExportBytes(*cell), kMinus1);
    EXPECT_FALSE(cell->IsProcess(c.key));
  }
}

// The abstract bases still have registry entries, so their own base can be looked up, but asking
// for a cell by their key gives null.
TEST(EnumCells, AbstractBasesCannotBeMadeFromTheirKeys) {
  for (u64 key : {EnumICell::kShortKey, FlagsCell::kShortKey}) {
    const auto* entry = Cell::s_cell_table.FindP(HashKeySimple(key));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->second.BaseShortKeyStat(), Cell::kShortKey);
    EXPECT_EQ(Cell::CreateFromKey(key), nullptr);
  }
  EXPECT_EQ(CellClassKey("EnumICell"), EnumICell::kShortKey);
  EXPECT_EQ(CellClassKey("FlagsCell"), FlagsCell::kShortKey);
}

// Import does not compare the number with Count: 5 is accepted by ec_LRC, which has three choices.
// With fewer than four bytes it fails, and the value stays at the -1 of a fresh cell.
TEST(EnumCells, PayloadIsTheInt32TakenAsStored) {
  const struct {
    const char* what;
    Bytes bytes;
    bool ok;
    s32 value;
  } cases[] = {
      {"a choice", Bytes{2, 0, 0, 0}, true, 2},
      {"out of range", Bytes{5, 0, 0, 0}, true, 5},
      {"negative", Bytes{0xFE, 0xFF, 0xFF, 0xFF}, true, -2},
      {"short", Bytes{2, 0, 0}, false, -1},
      {"empty", Bytes{}, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lrc = Make<ec_LRC>();
    // 9 is a marker. Finding 0 afterwards proves that the import reported its remaining bytes and
    // consumed all four.
    u64 left = 9;
    EXPECT_EQ(ImportBytes(*lrc, c.bytes, &left), c.ok);
    EXPECT_EQ(lrc->Int(), c.value);
    if (c.ok) {
      EXPECT_EQ(left, 0u);
      EXPECT_EQ(ExportBytes(*lrc), c.bytes);
    }
    auto lay = Make<ec_LayHV>();
    EXPECT_EQ(ImportBytes(*lay, c.bytes), c.ok);
    EXPECT_EQ(lay->value, c.value);
  }
}

// Equality ignores the value, so code that needs to know whether the choice changed has to compare
// Int() or value itself.
TEST(EnumCells, CompareByClassOnly) {
  ec_DUC top(0), centred(2);
  EXPECT_TRUE(top == centred);
  ec_LRC left(0);
  EXPECT_FALSE(top == left);
  EXPECT_TRUE(ec_LayHV(0) == ec_LayHV(1));
}

TEST(EnumCells, GenericAccessReachesTheValue) {
  ec_HV hv(1);
  EXPECT_EQ(hv.Int(), 1);
  *hv.IntM() = 5;  // beyond the count: accepted
  EXPECT_EQ(ExportBytes(hv), (Bytes{5, 0, 0, 0}));
  // Through the base reference the accessors must return the address of the derived cell's own
  // value, so a write there changes hv and not a copy.
  EnumICell& e = hv;
  EXPECT_EQ(e.IntP(), &hv.value);
  EXPECT_EQ(e.IntMP(), &hv.value);
  *e.IntMP() = 0;
  EXPECT_EQ(e.Int(), 0);
}

TEST(EnumCells, MadeByCodeWithAChoiceAndCopiedFromTheirOwnClass) {
  EXPECT_EQ(ec_LayHV().value, -1);
  EXPECT_EQ(ec_LayHV(1).value, 1);
  EXPECT_EQ(ec_DistUnits(4).Int(), 4);

  ec_LayHV lay;
  lay.Copy(ec_LayHV(1));
  EXPECT_EQ(lay.value, 1);
  ec_DUC duc(2);
  // Copy checks the class first: the 1 of an ec_LRC does not reach an ec_DUC, although both are
  // enumerations with three choices.
  duc.Copy(ec_LRC(1));  // another class: nothing
  EXPECT_EQ(duc.Int(), 2);
  duc.CopyValue(ec_DUC(0));
  EXPECT_EQ(duc.Int(), 0);
  CellPtr clone(ec_Corn4(3).Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(static_cast<ec_Corn4&>(*clone).Int(), 3);
}

TEST(FlagCells, HoldFlagsThatAreNeitherStoredNorRead) {
  auto made = Make<fc_Test>();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->UInt(), 0u);
  EXPECT_EQ(made->BaseShortKey(), FlagsCell::kShortKey);
  EXPECT_TRUE(Cell::IsInherited(fc_Test::kShortKey, FlagsCell::kShortKey));

  fc_Test flags(9);
  bool ok = false;
  EXPECT_TRUE(ExportBytes(flags, &ok).empty());
  EXPECT_TRUE(ok);
  u64 left = 0;
  EXPECT_TRUE(ImportBytes(flags, Bytes{1, 2, 3, 4}, &left));
  // The import succeeds without consuming anything, so the four bytes remain for whatever reads
  // next and the flags keep their 9.
  EXPECT_EQ(left, 4u);
  EXPECT_EQ(flags.UInt(), 9u);

  fc_Test other;
  other.Copy(flags);
  EXPECT_EQ(other.UInt(), 9u);
  *other.UIntM() |= 0x10;
  // 9 | 0x10 = 0x19, so the write through UIntM added a bit to the copied flags and kept the
  // earlier ones.
  EXPECT_EQ(other.value, 0x19u);
  CellPtr clone(flags.Clone());
  EXPECT_EQ(static_cast<fc_Test&>(*clone).UInt(), 9u);

  fc_Other unrelated;
  unrelated.Copy(flags);
  EXPECT_EQ(unrelated.UInt(), 0u);
  EXPECT_TRUE(flags == fc_Test(3));
  EXPECT_FALSE(flags == unrelated);
  // other is of the same class and holds 0x19 by now, yet processing it gives no result and leaves
  // flags at 9.
  EXPECT_EQ(flags.Processing(other).Get(), nullptr);
  EXPECT_EQ(flags.UInt(), 9u);
  EXPECT_FALSE(flags.IsProcess(fc_Test::kShortKey));
}

}  // namespace
