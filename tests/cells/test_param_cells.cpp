// Parameter cells: keys and base chains, registry defaults and their payloads, round trips,
// refused data, the SetParam modes with their clamps, and the value-only copy and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model_cells_util.h"

using namespace modeltest;

namespace {

// The largest float is also the upper bound that a ratio cell gets, so an infinite request is
// expected to end up here.
constexpr float kMaxF = std::numeric_limits<float>::max();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A parameter cell has a key of its own, while its base key is that of the value cell for the same
// type. Messages and inheritance checks depend on this relation.
TEST(ParamKeys, DeriveFromTheValueCellOfTheirType) {
  struct Case {
    const char* name;
    u64 key;
    u64 base;
  } cases[] = {
      {"FltParamCell", FltParamCell::kShortKey, FloatCell::kShortKey},
      {"IntParamCell", IntParamCell::kShortKey, IntCell::kShortKey},
      {"DblParamCell", DblParamCell::kShortKey, DblCell::kShortKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.key, CellClassKey(c.name));
    CellPtr cell(Cell::CreateFromKey(c.key));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ShortKey(), c.key);
    EXPECT_EQ(cell->BaseShortKey(), c.base);
    // The names are plain ASCII, so widening them character by character gives the same text as
    // FullKey.
    EXPECT_EQ(std::wstring(cell->FullKey()), std::wstring(c.name, c.name + std::strlen(c.name)));
  }
  // The chain DblParamCell, DblCell, Cell, 0.
  u64 key = DblParamCell::kShortKey;
  std::vector<u64> chain;
  // Each round replaces the key by its registered base. The starting key is not recorded but the
  // closing 0 is, because it is pushed before the loop condition sees it; Cell has base 0 and so
  // ends the walk.
  while (key != 0) {
    key = Cell::s_cell_table.FindP(HashKeySimple(key))->second.BaseShortKeyStat();
    chain.push_back(key);
  }
  EXPECT_EQ(chain, (std::vector<u64>{DblCell::kShortKey, Cell::kShortKey, 0}));
  // The template answers its base value cell's keys.
  ParamCell<float> bare;
  EXPECT_EQ(bare.ShortKey(), FloatCell::kShortKey);
}

// The payload holds the default value, the mode, the step, the number of bounds, the bounds
// themselves and finally the current value. The bounds here run from 0 to the largest value of the
// type.
TEST(ParamPayload, RegistryDefaultsAreRatioCellsOf100) {
  const struct {
    u64 key;
    Bytes payload;
  } cases[] = {
      {FltParamCell::kShortKey, Raw(100.0f, s32(1), 0.0f, s32(2), 0.0f, kMaxF, 100.0f)},
      {IntParamCell::kShortKey, Raw(s32(100), s32(1), s32(0), s32(2), s32(0), s32(2147483647), s32(100))},
      {DblParamCell::kShortKey,
       Raw(100.0, s32(1), 0.0, s32(2), 0.0, std::numeric_limits<double>::max(), 100.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    CellPtr cell(Cell::CreateFromKey(c.key));
    bool ok = false;
    EXPECT_EQ(ExportBytes(*cell, &ok), c.payload);
    EXPECT_TRUE(ok);
    CellPtr back(Cell::CreateFromKey(c.key));
    // Starts at 1 so that the check for no remaining bytes cannot pass unless the import really
    // wrote the count.
    u64 left = 1;
    EXPECT_TRUE(ImportBytes(*back, c.payload, &left));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(ExportBytes(*back), c.payload);
  }
  EXPECT_EQ(Raw(kMaxF), Raw(u32(0x7F7FFFFF)));
  // Seven fields of 4 bytes make 28. In the double variant five fields take 8 bytes and the mode
  // and count 4 each, which gives 40 + 8 = 48, so the payload has no padding.
  EXPECT_EQ(ExportBytes(FltParamCell()).size(), 28u);
  EXPECT_EQ(ExportBytes(DblParamCell()).size(), 48u);
}

// Reading back must restore what was stored, even a value that its own mode would not permit. The
// mode's rules apply at the next SetParam.
TEST(ParamPayload, ImportTakesTheStoredFieldsUnclamped) {
  // List mode [1, 3, 5] holding 4, off its list, with default -2.
  const Bytes stored = Raw(-2.0f, s32(3), 0.0f, s32(3), 1.0f, 3.0f, 5.0f, 4.0f);
  FltParamCell cell;
  ASSERT_TRUE(ImportBytes(cell, stored));
  EXPECT_EQ(cell.value, 4.0f);
  EXPECT_EQ(cell.defaultValue, -2.0f);
  EXPECT_EQ(cell.mode, e_ParamCellMode::List);
  ASSERT_EQ(cell.allowed.count, 3);
  EXPECT_EQ(ExportBytes(cell), stored);
  // 4 is equally far from 3 and 5, and the earlier entry wins a tie, so the value becomes 3.
  cell.SetParam(4.0f);  // the next request snaps to the list
  EXPECT_EQ(cell.value, 3.0f);

  // Any stored mode is kept; a mode other than step needs no step.
  const Bytes oddMode = Raw(1.0f, s32(9), -1.0f, s32(1), 2.0f, 7.0f);
  ASSERT_TRUE(ImportBytes(cell, oddMode));
  EXPECT_EQ(static_cast<s32>(cell.mode), 9);
  EXPECT_EQ(ExportBytes(cell), oddMode);
}

TEST(ParamPayload, RefusesShortDataNoBoundsAndUnusableStepsLeavingTheCellUnchanged) {
  const Bytes good = Raw(100.0f, s32(2), 10.0f, s32(2), 0.0f, 100.0f, 50.0f);
  // Each row spoils one property of an otherwise readable payload. In "count beyond the bytes",
  // for example, three bounds are announced but two floats follow, so neither the third bound nor
  // the value can be read.
  std::vector<std::pair<std::string, Bytes>> cases = {
      {"no bounds", Raw(100.0f, s32(1), 0.0f, s32(0), 100.0f)},
      {"negative count", Raw(100.0f, s32(1), 0.0f, s32(-1), 100.0f)},
      {"count beyond the bytes", Raw(100.0f, s32(1), 0.0f, s32(3), 0.0f, 1.0f)},
      {"step 0", Raw(100.0f, s32(2), 0.0f, s32(2), 0.0f, 100.0f, 50.0f)},
      {"negative step", Raw(100.0f, s32(2), -10.0f, s32(2), 0.0f, 100.0f, 50.0f)},
      {"NaN step", Raw(100.0f, s32(2), kNaN, s32(2), 0.0f, 100.0f, 50.0f)},
      {"infinite step", Raw(100.0f, s32(2), kInf, s32(2), 0.0f, 100.0f, 50.0f)},
  };
  // Adds each proper prefix of the good payload, from 0 to 27 of its 28 bytes, so that a cut
  // inside any field is covered.
  for (size_t n = 0; n < good.size(); ++n) cases.push_back({"cut at " + std::to_string(n), Bytes(good.begin(), good.begin() + n)});
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    FltParamCell cell;
    // The fixed state differs from the registry default and from the refused data. A partial
    // import or a reset to defaults would therefore show up in the exported bytes.
    cell.IniFixed(24);
    const Bytes before = ExportBytes(cell);
    EXPECT_FALSE(ImportBytes(cell, bytes));
    EXPECT_EQ(ExportBytes(cell), before);
  }
  FltParamCell cell;
  // The uncut payload is accepted, which proves that the prefixes above fail because of their
  // length and not because of their content.
  EXPECT_TRUE(ImportBytes(cell, good));
  // The int variant refuses a step that is not positive in step mode too.
  IntParamCell ints;
  EXPECT_FALSE(ImportBytes(ints, Raw(s32(1), s32(2), s32(0), s32(2), s32(0), s32(9), s32(1))));
  EXPECT_TRUE(ImportBytes(ints, Raw(s32(1), s32(2), s32(3), s32(2), s32(0), s32(9), s32(1))));
}

// A float cell set up by `setup`, then asked for `request`.
struct SetCase {
  // `setup` works on a freshly constructed cell, and what it leaves there, meaning mode, step and
  // bounds, decides how `request` becomes `expected`.
  const char* what;
  std::function<void(FltParamCell&)> setup;
  float request;
  float expected;  // NaN: the value is NaN
};

// Gives a step cell with the bounds 0 and 100. IniRatio has already stored two bounds, so the list
// is emptied first; otherwise the new ones would land behind the old.
void Steps(FltParamCell& c, float step) {
  c.IniRatio(0);
  c.mode = e_ParamCellMode::Step;
  c.step = step;
  c.allowed.ReAlloc(0);
  c.allowed.Add(0.0f, 2);
  c.allowed.Add(100.0f, 2);
}

// Mode and entries are replaced while the other fields keep the values of a fresh cell. The
// entries are in ascending order, so "the earlier" one in a tie is also the smaller one.
void List135(FltParamCell& c) {
  c.mode = e_ParamCellMode::List;
  c.allowed.ReAlloc(0);
  for (float v : {1.0f, 3.0f, 5.0f}) c.allowed.Add(v, 3);
}

// Some rows in numbers: with bounds 24 and 24, both 30 and 10 become 24. For 4.1 the distances to
// 3 and 5 are 1.1 and 0.9, so 5 wins. With step 10, 14 is 1.4 steps and gives 10, 15 is 1.5 steps
// and gives 20, and -24 gives 20 because the sign is dropped. 1000 ends at the upper bound. With
// step 0.5, 1e30 would be 2e30 steps, more than a 64-bit integer holds, and the request stays as
// it is.
const SetCase kSetCases[] = {
    {"fixed above", [](FltParamCell& c) { c.IniFixed(24); }, 30, 24},
    {"fixed below", [](FltParamCell& c) { c.IniFixed(24); }, 10, 24},
    {"ratio below zero", [](FltParamCell& c) { c.IniRatio(100); }, -5, 0},
    {"ratio inside", [](FltParamCell& c) { c.IniRatio(100); }, 7.5f, 7.5f},
    {"ratio infinite", [](FltParamCell& c) { c.IniRatio(100); }, kInf, kMaxF},
    {"ratio NaN passes", [](FltParamCell& c) { c.IniRatio(100); }, kNaN, kNaN},
    {"unknown mode clamps like ratio", [](FltParamCell& c) { c.IniFixed(24); c.mode = static_cast<e_ParamCellMode>(7); }, 30, 24},
    {"list tie takes the earlier", List135, 2, 1},
    {"list nearest", List135, 4.1f, 5},
    {"list above", List135, 100, 5},
    {"list below", List135, -7, 1},
    {"list NaN takes the first", List135, kNaN, 1},
    {"step rounds down", [](FltParamCell& c) { Steps(c, 10); }, 14, 10},
    {"step rounds half up", [](FltParamCell& c) { Steps(c, 10); }, 15, 20},
    {"step negative gives the positive multiple", [](FltParamCell& c) { Steps(c, 10); }, -24, 20},
    {"step above the bounds", [](FltParamCell& c) { Steps(c, 10); }, 1000, 100},
    {"step 0 does no snapping", [](FltParamCell& c) { Steps(c, 0); }, 14, 14},
    {"negative step does no snapping", [](FltParamCell& c) { Steps(c, -10); }, 14, 14},
    {"NaN step does no snapping", [](FltParamCell& c) { Steps(c, kNaN); }, 14, 14},
    {"infinite step does no snapping", [](FltParamCell& c) { Steps(c, kInf); }, 14, 14},
    {"step with a NaN request", [](FltParamCell& c) { Steps(c, 10); }, kNaN, kNaN},
    {"step with an infinite request", [](FltParamCell& c) { Steps(c, 10); }, kInf, 100},
    {"step beyond the 64-bit range",
     [](FltParamCell& c) { Steps(c, 0.5f); c.allowed[1] = kMaxF; }, 1e30f, 1e30f},
    {"no bounds constrain nothing", [](FltParamCell& c) { c.allowed.ReAlloc(0); }, -5, -5},
    {"an empty list takes the request", [](FltParamCell& c) { List135(c); c.allowed.ReAlloc(0); }, 2, 2},
    {"one-value list", [](FltParamCell& c) { List135(c); c.allowed.ReAlloc(1); }, 9, 1},
};

TEST(SetParam, FollowsTheModeThenClamps) {
  for (const SetCase& c : kSetCases) {
    SCOPED_TRACE(c.what);
    FltParamCell cell;
    c.setup(cell);
    cell.SetParam(c.request);
    // NaN is unequal to itself, so an expected NaN has to be tested with isnan; EXPECT_EQ would
    // fail even for the right result.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(cell.value)) << cell.value;
    } else {
      EXPECT_EQ(cell.value, c.expected);
    }
  }
}

TEST(ParamIni, RatioAndFixedSetValueDefaultBoundsAndClamp) {
  IntParamCell ints;
  // The lower bound of a ratio is 0, so -5 is clamped, and the default takes the clamped value
  // too.
  ints.IniRatio(-5);
  EXPECT_EQ(ints.value, 0);
  EXPECT_EQ(ints.defaultValue, 0);
  ASSERT_EQ(ints.allowed.count, 2);
  EXPECT_EQ(ints.allowed[1], 2147483647);
  DblParamCell dbl;
  dbl.IniRatio(2.5);
  EXPECT_EQ(dbl.allowed[1], std::numeric_limits<double>::max());
  EXPECT_EQ(dbl.mode, e_ParamCellMode::Ratio);

  FltParamCell fixed;
  // A step other than 0 is planted first, so that the reset to 0 by IniFixed becomes visible.
  fixed.step = 3;
  fixed.IniFixed(24);
  EXPECT_EQ(fixed.mode, e_ParamCellMode::Fixed);
  EXPECT_EQ(fixed.step, 0.0f);
  EXPECT_EQ(fixed.defaultValue, 24.0f);
  ASSERT_EQ(fixed.allowed.count, 2);
  EXPECT_EQ(fixed.allowed[0], 24.0f);
  EXPECT_EQ(fixed.allowed[1], 24.0f);
  // 30 lies outside the bounds 24 and 24 and is still stored. SetParam is the call that enforces
  // the bounds.
  fixed.Ini(30);  // Ini does not clamp
  EXPECT_EQ(fixed.value, 30.0f);
}

TEST(ParamValueOnly, CopiesAndMessagesCarryOnlyTheCurrentValue) {
  FltParamCell fixed, ratio;
  fixed.IniFixed(24);
  ratio.IniRatio(100);
  const Bytes ratioBefore = ExportBytes(ratio);
  ratio.Copy(fixed);
  EXPECT_EQ(ratio.value, 24.0f);
  EXPECT_EQ(ratio.mode, e_ParamCellMode::Ratio);
  EXPECT_EQ(ratio.defaultValue, 100.0f);
  Bytes expected = ratioBefore;
  const Bytes v = Raw(24.0f);
  // The current value forms the last 4 bytes of the payload. Replacing just these in the old bytes
  // gives the expected result, so a change in any other field would be noticed.
  std::copy(v.begin(), v.end(), expected.end() - 4);
  EXPECT_EQ(ExportBytes(ratio), expected);

  FloatCell plain;
  plain.Processing(fixed);
  EXPECT_EQ(plain.value, 24.0f);
  FloatCell message;
  message.Ini(-3);
  // A message replaces the value the way Ini does, so -3 gets past the bounds of 24, which
  // themselves stay as they were.
  fixed.Processing(message);  // taken unclamped
  EXPECT_EQ(fixed.value, -3.0f);
  EXPECT_EQ(fixed.allowed[0], 24.0f);
  IntCell other;
  other.Ini(7);
  // An IntCell is neither a FloatCell nor derived from one, so the message is ignored and nothing
  // is converted.
  fixed.Processing(other);
  EXPECT_EQ(fixed.value, -3.0f);

  EXPECT_TRUE(IntCell().IsProcess(IntParamCell::kShortKey));
  EXPECT_FALSE(IntCell().IsProcess(FloatCell::kShortKey));
  EXPECT_TRUE(fixed.IsProcess(FltParamCell::kShortKey));
  EXPECT_FALSE(fixed.IsProcess(IntParamCell::kShortKey));

  // Equal class and value; the other fields are not compared.
  FltParamCell a, b;
  const Cell& ca = a;
  b.IniFixed(100);
  // A fresh cell already holds 100, as a ratio. Against a fixed cell of 100 the mode and bounds
  // differ, and the two still compare equal.
  EXPECT_TRUE(ca == b);
  b.Ini(5);
  EXPECT_FALSE(ca == b);
  EXPECT_FALSE(ca == plain);
}

}  // namespace
