// Measurement units: the unit table, printed lengths, areas and volumes, the distance cell at
// the storage boundary and the units settings cell.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "k_Shared_Class/Scene/Modules/Choice/Derived/GObj/Modules/DistCell.h"
#include "k_Shared_Class/Scene/Modules/Choice/Derived/GObj/Modules/Units.h"
#include "k_Shared_Class/Scene/Modules/Choice/Derived/GObj/Modules/UnitsData.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

namespace {

using Bytes = std::vector<u8>;

// Fills the cell registry once before the first test, because the tests make cells by key and ask
// for inheritance through it. A class a new test creates by key has to be registered here first.
// GoogleTest owns and deletes the environment object.
class UnitsRegistry : public ::testing::Environment {
public:
  void SetUp() override {
    RegisterCellClasses({&AddCellsClasses});
    Cell::RegisterClass<AngleCell>();
    Cell::RegisterClass<DblCell>();
    Cell::RegisterClass<DistCell>();
    Cell::RegisterClass<EnumICell>();
    Cell::RegisterClass<IntCell>();
    Cell::RegisterClass<UnitsData>();
    Cell::RegisterClass<ec_DistUnits>();
  }
};
::testing::Environment* const g_units_registry = ::testing::AddGlobalTestEnvironment(new UnitsRegistry);

// Copies the bit pattern, so comparisons can tell -0.0 from 0.0 and can match a NaN with itself,
// which == on doubles cannot do.
Bytes RawOf(double v) {
  Bytes b(sizeof(v));
  std::memcpy(b.data(), &v, sizeof(v));
  return b;
}

// A failed Export is recorded but does not stop the helper, which still returns whatever was
// written to the block.
Bytes ExportBytes(const Cell& cell) {
  MemBlock block;
  MemBlockWriter w(block);
  EXPECT_TRUE(cell.Export(w, false));
  Bytes out(block.Size());
  MemBlockReader r(block);
  EXPECT_TRUE(r.ReadNextRaw(out.data(), out.size()));
  return out;
}

// Hands back Import's answer instead of expecting success, so tests with cut input can ask for
// false.
bool ImportBytes(Cell& cell, const Bytes& bytes) {
  MemBlock block;
  MemBlockWriter w(block);
  w.AddRaw(bytes.data(), bytes.size());
  MemBlockReader r(block);
  return cell.Import(r, 5.5, nullptr);
}

// The count is checked before data is read, so an empty string never has its data pointer used.
std::wstring Text(const DynamicString<wchar_t>& s) { return s.count > 0 ? std::wstring(s.data) : std::wstring(); }

// ---- unit table ----

TEST(UnitTable, SizesAndSymbolsOfEveryValue) {
  struct Case {
    int units;
    double size;
    const wchar_t* name;
  };
  // Values 0 and 1 have no size or name of their own: when printing they ask for an automatic
  // metric or an automatic mile, foot or inch unit. The remaining nameless rows lie outside the
  // table at both ends, up to the limits of int.
  const Case cases[] = {
      {-1, 0, L""},      {0, 0, L""},         {1, 0, L""},          {2, 1000000, L"Mm"}, {3, 1000, L"km"},
      {4, 1, L"m"},      {5, 0.1, L"dm"},     {6, 0.01, L"cm"},     {7, 0.001, L"mm"},   {8, 0.000001, L"um"},
      {9, 1e-9, L"nm"},  {10, 1609.344, L"mi"}, {11, 0.3048, L"ft"}, {12, 0.0254, L"in"}, {13, 0, L""},
      {INT_MIN, 0, L""}, {INT_MAX, 0, L""},
  };
  for (const Case& c : cases) {
    const ec_DistUnits u(c.units);
    // The comparison is exact, so a size must be the same double as the literal here; one computed
    // with a rounding error in the last bit would fail.
    EXPECT_EQ(Units::UnitSize(u), c.size) << c.units;
    EXPECT_STREQ(Units::UnitName(u), c.name) << c.units;
  }
}

// ---- printing ----

struct PrintCase {
  int power;  // 1 length, 2 area, 3 volume
  double value;
  int units;
  int digits;
  const wchar_t* expected;
};

// Starts from a filled string, so a printer that appends, or that leaves its output alone when it
// refuses a value, shows up in the result.
std::wstring PrintOf(const PrintCase& c) {
  DynamicString<wchar_t> out(L"old text");
  const ec_DistUnits u(c.units);
  if (c.power == 1)
    Units::PrintfDist(out, c.value, u, c.digits);
  else if (c.power == 2)
    Units::PrintfArea(out, c.value, u, c.digits);
  else
    Units::PrintfVolume(out, c.value, u, c.digits);
  // For units 0 and 1 the printer picks a unit itself, and that choice must not leak into the
  // caller's object.
  EXPECT_EQ(u.value, c.units) << "the caller's units are kept";
  return Text(out);
}

TEST(UnitsPrintf, AutomaticUnitsAndDigits) {
  // Units 0 takes the largest allowed metric unit not above the magnitude: 1234.5 m becomes 1.2345
  // km, and 0.5 m skips decimetres to give 500.00 mm. Zero and NaN end at nanometres. Digits -1
  // gives four decimals below 10 and fewer as the integer part grows, down to none for 12345.
  // Areas and volumes use the unit size squared or cubed: 5e-10 m2 over 1e-12 is 500 um2.
  const PrintCase cases[] = {
      {1, 1234.5, 0, -1, L"1.2345[km]"},
      {1, 0.5, 0, -1, L"500.00[mm]"},
      {1, -1234.5, 0, -1, L"-1.2345[km]"},
      {1, 1000, 0, -1, L"1.0000[km]"},
      {1, 999.9, 0, -1, L"999.90[m]"},
      {1, 2.5e6, 0, -1, L"2.5000[Mm]"},
      {1, 0.05, 0, -1, L"50.000[mm]"},  // never centimetres on its own
      {1, 5e-6, 0, -1, L"5.0000[um]"},
      {1, 5e-10, 0, -1, L"0.5000[nm]"},
      {1, 0, 0, -1, L"0.0000[nm]"},
      {1, std::numeric_limits<double>::quiet_NaN(), 0, -1, L"nan[nm]"},
      {1, 0.3048, 1, -1, L"1.0000[ft]"},
      {1, 0.3, 1, -1, L"11.811[in]"},
      {1, 3218.688, 1, -1, L"2.0000[mi]"},
      {1, 12345, 4, -1, L"12345[m]"},
      {1, 1234.5, 4, -1, L"1234.5[m]"},
      {2, 2.5, 0, -1, L"2.5000[m2]"},
      {2, 0, 0, -1, L"0.0000[nm2]"},
      {2, 3e6, 0, -1, L"3.0000[km2]"},
      {2, 5e-10, 0, -1, L"500.00[um2]"},
      {2, 0.09290304, 1, -1, L"1.0000[ft2]"},
      {3, 2e9, 0, -1, L"2.0000[km3]"},
      {3, 0.5, 0, -1, L"500000000[mm3]"},
      {3, 0.1, 1, -1, L"3.5315[ft3]"},
  };
  for (const PrintCase& c : cases) EXPECT_EQ(PrintOf(c), c.expected) << c.power << " " << c.value;
}

TEST(UnitsPrintf, FixedUnitsAndDigits) {
  // The value is divided by the unit size raised to the power: 1 m2 in centimetres is 1 / 0.01^2 =
  // 10000, and 1 m in inches is 1 / 0.0254, printed as 39.37.
  const PrintCase cases[] = {
      {1, -2, 6, 1, L"-200.0[cm]"},
      {1, 1500, 4, 0, L"1500[m]"},
      {1, 0.25, 5, 3, L"2.500[dm]"},
      {1, 1, 12, 2, L"39.37[in]"},
      {2, 1, 6, 0, L"10000[cm2]"},
      {3, 1, 5, 1, L"1000.0[dm3]"},
  };
  for (const PrintCase& c : cases) EXPECT_EQ(PrintOf(c), c.expected) << c.power << " " << c.value;
}

TEST(UnitsPrintf, DigitCountsOutsideTheRangeAreClamped) {
  // Counts above 9 print nine decimals and counts below -1 print none. The value -1 is not
  // clamped, since it asks for automatic digits.
  const PrintCase cases[] = {
      {1, 1, 4, 9, L"1.000000000[m]"}, {1, 1, 4, 10, L"1.000000000[m]"}, {1, 1, 4, 25, L"1.000000000[m]"},
      {1, 1, 4, INT_MAX, L"1.000000000[m]"}, {1, 1, 4, -2, L"1[m]"}, {1, 1, 4, INT_MIN, L"1[m]"},
      {2, 1, 4, 40, L"1.000000000[m2]"},
  };
  for (const PrintCase& c : cases) EXPECT_EQ(PrintOf(c), c.expected) << c.digits;
}

TEST(UnitsPrintf, UnknownUnitsAndTextsTooLong) {
  // An unknown unit has size 0, so 5 comes out as inf, and its empty name leaves only the power
  // digit in the brackets. 1e100 would need 101 digits, and the result is then empty, neither cut
  // short nor the old text.
  const PrintCase cases[] = {
      {1, 5, 13, 2, L"inf[]"},
      {1, 5, -1, 2, L"inf[]"},
      {2, 5, 99, 0, L"inf[2]"},
      {1, 1e100, 4, 0, L""},  // more than 64 characters: nothing is printed
  };
  for (const PrintCase& c : cases) EXPECT_EQ(PrintOf(c), c.expected) << c.units;
}

TEST(UnitsPrintf, TheTemplateWritesItsAutomaticChoice) {
  struct Case {
    int power;
    double value;
    int units;
    int chosen;
  };
  // 2000 m exceeds a mile of 1609.344 m, so choice 1 becomes 10. 5e-19 m3 is below one cubic
  // micrometre, 1e-18, so it becomes 9. A fixed unit such as 6 stays as it was.
  const Case cases[] = {
      {1, 1234.5, 0, 3}, {1, 0.5, 0, 7}, {1, 1e-12, 0, 9}, {1, 2000, 1, 10},
      {1, 0.01, 1, 12},  {2, 1, 0, 4},   {3, 5e-19, 0, 9}, {1, 7, 6, 6},
  };
  for (const Case& c : cases) {
    DynamicString<wchar_t> out;
    ec_DistUnits u(c.units);
    if (c.power == 1)
      Units::Printf<1>(out, c.value, u, -1);
    else if (c.power == 2)
      Units::Printf<2>(out, c.value, u, -1);
    else
      Units::Printf<3>(out, c.value, u, -1);
    EXPECT_EQ(u.value, c.chosen) << c.value;
  }
}

// ---- DistCell ----

TEST(DistCell, KeysAndTheRegistryDefault) {
  EXPECT_EQ(DistCell::kShortKey, CellClassKey("DistCell"));
  EXPECT_EQ(DistCell::BaseShortKeyStat(), DblCell::kShortKey);
  std::unique_ptr<Cell> made(Cell::CreateFromKey(DistCell::kShortKey));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ShortKey(), DistCell::kShortKey);
  EXPECT_EQ(static_cast<DistCell&>(*made).value, 0.0);
  EXPECT_TRUE(Cell::IsInherited(DistCell::kShortKey, DblCell::kShortKey));
}

TEST(DistCell, StoredInMetresAndReadBackUnchanged) {
  // The signaling NaN is here because arithmetic on it may change its bits, so a scaling step on
  // the way to or from storage would be noticed.
  const double values[] = {0.0, -0.0, 1.5, -2.25e10, 1e-300, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::signaling_NaN()};
  for (double v : values) {
    DistCell d;
    d.Ini(v);
    const Bytes stored = ExportBytes(d);
    EXPECT_EQ(stored, RawOf(v)) << v;  // metres, byte for byte
    DistCell back;
    ASSERT_TRUE(ImportBytes(back, stored));
    EXPECT_EQ(RawOf(back.value), RawOf(v)) << v;
  }
}

TEST(DistCell, ShortImportKeepsTheValue) {
  DistCell d;
  d.Ini(4.0);
  // Covers each length below the eight bytes of a double. The same cell is reused, so it must
  // still hold 4.0 after every refusal.
  for (size_t n = 0; n < 8; ++n) {
    Bytes cut = RawOf(9.0);
    cut.resize(n);
    EXPECT_FALSE(ImportBytes(d, cut)) << n;
    EXPECT_EQ(d.value, 4.0);
  }
}

TEST(DistCell, ValueMessagesWithOtherDoubleCellsCopyTheRawValue) {
  DistCell d;
  DblCell plain;
  plain.Ini(2.5);
  d.Processing(plain);
  EXPECT_EQ(d.value, 2.5);
  AngleCell angle;
  d.Ini(-7.0);
  // The two classes are siblings under DblCell, and the number crosses over without any unit
  // conversion.
  angle.Processing(d);
  EXPECT_EQ(angle.value, -7.0);
  IntCell other;
  other.Ini(3);
  // IntCell is outside the DblCell family, so the message is ignored and -7.0 stays.
  d.Processing(other);
  EXPECT_EQ(d.value, -7.0);
  EXPECT_TRUE(d.IsProcess(DblCell::kShortKey));
  DistCell same;
  same.Ini(-7.0);
  const Cell& asCell = d;
  EXPECT_TRUE(asCell == same);
  EXPECT_FALSE(asCell == angle);  // another class
}

// ---- UnitsData ----

ec_DistUnits& SystemOf(UnitsData& u) { return static_cast<ec_DistUnits&>(*u.TagP(0)->value); }
// Both accessors rely on the tag order, system first and digits second, and cast without a check.
// Changing the order or a value class in UnitsData breaks them.
IntCell& DigitsOf(UnitsData& u) { return static_cast<IntCell&>(*u.TagP(1)->value); }

TEST(UnitsData, NewCellHoldsItsTwoTags) {
  std::unique_ptr<Cell> made(Cell::CreateFromKey(UnitsData::kShortKey));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(UnitsData::BaseShortKeyStat(), HCell::kShortKey);
  UnitsData fresh;
  // Runs the same checks on a directly constructed cell and on one made by the registry, which
  // must start out alike.
  for (UnitsData* u : {&fresh, static_cast<UnitsData*>(made.get())}) {
    ASSERT_EQ(u->tags.count, 2);
    EXPECT_EQ(u->FindTag(L"System"), 0);
    EXPECT_EQ(u->FindTag(L"Digits"), 1);
    EXPECT_EQ(u->TagP(0)->value->ShortKey(), ec_DistUnits::kShortKey);
    EXPECT_EQ(u->TagP(1)->value->ShortKey(), IntCell::kShortKey);
    EXPECT_EQ(SystemOf(*u).value, 0);
    EXPECT_EQ(DigitsOf(*u).value, 2);
    // A second call must find the tags already there and add no duplicates.
    u->AllocTags();
    EXPECT_EQ(u->tags.count, 2);
  }
}

TEST(UnitsData, DefaultsRestoreBothTagsAndMarkThemDirty) {
  UnitsData u;
  SystemOf(u).value = 11;
  DigitsOf(u).value = 7;
  // The dirty flags are cleared first, otherwise the checks below could pass without DefaultTags
  // having set them.
  u.TagP(0)->flags &= ~Tag::kDirtyFlag;
  u.TagP(1)->flags &= ~Tag::kDirtyFlag;
  u.DefaultTags();
  EXPECT_EQ(SystemOf(u).value, 0);
  EXPECT_EQ(DigitsOf(u).value, 2);
  EXPECT_TRUE(u.TagP(0)->IsDirty());
  EXPECT_TRUE(u.TagP(1)->IsDirty());
}

TEST(UnitsData, CloneCopiesTheSettings) {
  UnitsData u;
  // 11 and 5 differ from the defaults 0 and 2, so a clone that is merely a new cell would fail.
  SystemOf(u).value = 11;
  DigitsOf(u).value = 5;
  std::unique_ptr<Cell> copy(u.Clone());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->ShortKey(), UnitsData::kShortKey);
  UnitsData& c = static_cast<UnitsData&>(*copy);
  EXPECT_EQ(SystemOf(c).value, 11);
  EXPECT_EQ(DigitsOf(c).value, 5);
}

}  // namespace
