// Cell root: class keys, the registry, creation from a key, the inheritance test and Clone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cell_test_classes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdCell.h"

using namespace celltest;

namespace {

// Class keys are compile-time constants, so a changed hash or key stops the build before a test
// can run. The same 64-bit values appear in the bytes of saved chunks, which is why they are
// pinned as literals and not recomputed.
static_assert(CellClassKey("Cell") == 0x002531B29CE02FC7ull);
static_assert(Cell::kShortKey == 0x002531B29CE02FC7ull && HCell::kShortKey == 0x3C9B5C209794D713ull);

// Each name goes through both the class key function and the general byte checksum. The two must
// match the literal and therefore each other, so neither can drift alone.
TEST(ClassKeys, AreTheCrc64OfTheClassName) {
  struct Case {
    const char* name;
    u64 key;
  } cases[] = {
      {"Cell", 0x002531B29CE02FC7ull},      {"HCell", 0x3C9B5C209794D713ull}, {"Tag", 0xDDF17E4CD14042E7ull},
      {"BTag", 0xF9D9DF0193D2DB06ull},      {"ExTag", 0x716F4F99FAE300AAull}, {"GCell", 0x441EC00AAE3B4DE5ull},
      {"FloatCell", 0xE9C1212AD4C12E46ull}, {"StdHCell", 0x5fbb0c60696bf471ull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellClassKey(c.name), c.key) << c.name;
    // The length leaves out the terminating null: "Cell" is hashed as four bytes. Counting the
    // null would give another key.
    EXPECT_EQ(CalcCrc64WE(c.name, std::char_traits<char>::length(c.name)), c.key) << c.name;
  }
}

TEST(ClassKeys, ShortKeyMatchesFullKeyAndBaseKeyMatchesStatic) {
  // The owner and the path are declared before the cells built on them, so they are destroyed
  // after those cells.
  HCell owner;
  TagPath path;
  std::unique_ptr<Cell> cells[] = {
      std::make_unique<Cell>(),
      std::make_unique<HCell>(),
      std::make_unique<StdCell>(),
      std::make_unique<Tag>(owner, nullptr, L"t"),
      std::make_unique<ExTag>(owner, L"e"),
      std::make_unique<LegacyTag>(owner, 5.2, nullptr, L"l", 5.3, path),
  };
  // Row i describes cells[i], so a class added to one array must be added at the same place in the
  // other.
  struct Expect {
    const wchar_t* fullKey;
    u64 base;
    // The base key is read twice, through the object and through the static function, since code
    // that holds only a type has no object to ask.
    u64 (*baseStat)();
  } expected[] = {
      {L"Cell", 0, &Cell::BaseShortKeyStat},
      {L"HCell", Cell::kShortKey, &HCell::BaseShortKeyStat},
      {L"StdCell", Cell::kShortKey, &StdCell::BaseShortKeyStat},
      {L"Tag", BTag::kShortKey, &Tag::BaseShortKeyStat},
      {L"ExTag", BTag::kShortKey, &ExTag::BaseShortKeyStat},
      {L"LegacyTag", Tag::kShortKey, &LegacyTag::BaseShortKeyStat},
  };
  // The bound comes from the cells alone; a shorter table of expectations would be read past its
  // end.
  for (size_t i = 0; i < std::size(cells); ++i) {
    const Cell& c = *cells[i];
    EXPECT_STREQ(c.FullKey(), expected[i].fullKey);
    std::string ascii;
    // Keys are hashed over one byte per character while the full key is wide text. The narrowing
    // loses nothing as long as class names stay ASCII.
    for (const wchar_t* p = c.FullKey(); *p; ++p) ascii += static_cast<char>(*p);
    EXPECT_EQ(c.ShortKey(), CalcCrc64WE(ascii.data(), ascii.size())) << ascii;
    EXPECT_EQ(c.BaseShortKey(), expected[i].base) << ascii;
    EXPECT_EQ(expected[i].baseStat(), expected[i].base) << ascii;
  }
}

// One key is tested against up to four bases and a single match is enough. Box with HCell in
// fourth place is accepted, but with a zero in second place the HCell behind it is not looked at.
TEST(IsInherited, WalksTheRegistryChainOfBaseKeys) {
  // This key has no registry entry, yet it is inherited from itself: equality holds without a
  // lookup, while a climb to Cell needs an entry to start from.
  const u64 unregistered = CellClassKey("NotARegisteredClass");
  const u64 chainHPick = CellClassKey("ChainHPick");
  struct Case {
    const char* what;
    u64 key, b1, b2, b3, b4;
    bool expected;
  } cases[] = {
      {"registered key against itself", HCell::kShortKey, HCell::kShortKey, 0, 0, 0, true},
      {"unregistered key against itself", unregistered, unregistered, 0, 0, 0, true},
      {"any key against 0", Tag::kShortKey, 0, Cell::kShortKey, 0, 0, false},
      {"unregistered key against Cell", unregistered, Cell::kShortKey, 0, 0, 0, false},
      {"Tag against Cell, through BTag", Tag::kShortKey, Cell::kShortKey, 0, 0, 0, true},
      {"Cell against HCell", Cell::kShortKey, HCell::kShortKey, 0, 0, 0, false},
      {"derives from the second base only", Tag::kShortKey, HCell::kShortKey, BTag::kShortKey, 0, 0, true},
      {"derives from the fourth base only", Box::kShortKey, Tag::kShortKey, ExTag::kShortKey, BTag::kShortKey,
       HCell::kShortKey, true},
      {"a zero base ends the list", Box::kShortKey, Tag::kShortKey, 0, HCell::kShortKey, 0, false},
      {"ChainHPick against HCell, through HPick", chainHPick, HCell::kShortKey, 0, 0, 0, true},
      {"LegacyTag against BTag", LegacyTag::kShortKey, BTag::kShortKey, 0, 0, 0, true},
      {"Derived8 against Base5", Derived8::kShortKey, Base5::kShortKey, 0, 0, 0, true},
      {"Base5 against Derived8", Base5::kShortKey, Derived8::kShortKey, 0, 0, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Cell::IsInherited(c.key, c.b1, c.b2, c.b3, c.b4), c.expected) << c.what;
}

// Answers follow the registry as it is now: a class entered, or entered again with another
// base, changes what was answered before.
TEST(IsInherited, FollowsLaterRegistrations) {
  // The key is made from a name that no type here carries, so the first answer is false until the
  // entry below exists.
  const u64 late = CellClassKey("RegisteredLate");
  EXPECT_FALSE(Cell::IsInherited(late, HCell::kShortKey));
  // The unary plus turns the lambda into a plain function pointer, which works only while it
  // captures nothing. The null factory does not keep the entry from serving the inheritance test.
  ASSERT_TRUE(Cell::RegisterClass(late, nullptr, +[]() -> u64 { return HCell::kShortKey; }));
  EXPECT_TRUE(Cell::IsInherited(late, HCell::kShortKey));
  EXPECT_TRUE(Cell::IsInherited(late, Cell::kShortKey));
  // Entering the key again succeeds and replaces the base. The chain now runs through Tag to BTag,
  // so the earlier yes for HCell has to turn into a no. The test does not remove the entry
  // afterwards.
  ASSERT_TRUE(Cell::RegisterClass(late, nullptr, +[]() -> u64 { return Tag::kShortKey; }));
  EXPECT_FALSE(Cell::IsInherited(late, HCell::kShortKey));
  EXPECT_TRUE(Cell::IsInherited(late, BTag::kShortKey));
}

// CellIsA and CellCast answer what IsInherited answers on the cell's class key; the cast is
// the cell itself or null.
TEST(CellCast, FollowsIsInheritedOnTheClassKey) {
  Derived8 derived;
  Base5 base;
  Probe probe;
  const Tag& tag = *AddTag(probe, L"t", nullptr);
  EXPECT_TRUE(CellIsA<Base5>(derived));
  // The test takes a reference or a pointer. Only the pointer form can be handed null, and it then
  // answers false.
  EXPECT_TRUE(CellIsA<HCell>(&derived));
  EXPECT_FALSE(CellIsA<Derived8>(base));
  EXPECT_FALSE(CellIsA<HCell>(tag));
  EXPECT_TRUE(CellIsA<BTag>(tag));
  EXPECT_FALSE(CellIsA<HCell>(static_cast<const Cell*>(nullptr)));

  // Seen as a plain Cell, the object gives the compiler no hint of its class, so the result rests
  // on the key found at run time.
  Cell* asCell = &derived;
  EXPECT_EQ(CellCast<Base5>(asCell), static_cast<Base5*>(&derived));
  EXPECT_EQ(CellCast<Derived8>(static_cast<Cell&>(base)), nullptr);
  // A cast from a const cell gives a pointer to const, so constness is not lost on the way down.
  const Cell& constProbe = probe;
  const Probe* p = CellCast<Probe>(constProbe);
  EXPECT_EQ(p, &probe);
  EXPECT_EQ(CellCast<Box>(constProbe), nullptr);
  EXPECT_EQ(CellCast<Tag>(static_cast<Cell*>(nullptr)), nullptr);
}

// The key of the made cell may differ from the key asked for: HPick and PosHPick both come back as
// HCell. Callers should therefore read the class from the result and not assume the requested one.
TEST(CreateFromKey, MakesOnlyRegisteredCreatableClasses) {
  struct Case {
    const char* what;
    u64 key;
    u64 requiredBase;
    u64 madeKey;  // 0: nothing is made
  } cases[] = {
      {"HCell", HCell::kShortKey, 0, HCell::kShortKey},
      {"HPick loads as HCell", CellClassKey("HPick"), 0, HCell::kShortKey},
      {"PosHPick loads as HCell", CellClassKey("PosHPick"), HCell::kShortKey, HCell::kShortKey},
      {"the root class", Cell::kShortKey, 0, Cell::kShortKey},
      {"tags are never made from a key", Tag::kShortKey, 0, 0},
      {"LegacyTag neither", LegacyTag::kShortKey, 0, 0},
      {"an abstract class", Abstract::kShortKey, 0, 0},
      {"an unregistered key", CellClassKey("NotARegisteredClass"), 0, 0},
      {"a class outside the required base", HCell::kShortKey, BTag::kShortKey, 0},
      {"a class inside the required base", Probe::kShortKey, HCell::kShortKey, Probe::kShortKey},
  };
  for (const Case& c : cases) {
    // The factory returns a bare pointer, and the caller owns it. The unique_ptr also accepts the
    // null of a refused key.
    std::unique_ptr<Cell> made(Cell::CreateFromKey(c.key, c.requiredBase));
    if (c.madeKey == 0) {
      EXPECT_EQ(made, nullptr) << c.what;
    } else {
      // A null must stop the test here, as the next line dereferences the pointer.
      ASSERT_NE(made, nullptr) << c.what;
      EXPECT_EQ(made->ShortKey(), c.madeKey) << c.what;
    }
  }
}

TEST(Clone, CopiesRegisteredClassesOnly) {
  StdCell value;
  value.value = 42;
  value.array.Add(3);
  std::unique_ptr<Cell> copy(value.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ShortKey(), StdCell::kShortKey);
  // The copy is held as a Cell, yet the comparison notices the array content, so the operator of
  // the actual class is the one that runs.
  EXPECT_TRUE(copy->operator==(value));
  value.array.data[0] = 4;  // the copy is independent
  EXPECT_FALSE(copy->operator==(value));

  HCell owner;
  Tag tag(owner, new NumberCell(1), L"t");
  EXPECT_EQ(tag.Clone(), nullptr);  // registered with a factory that makes nothing
  Abstract abstract;
  EXPECT_EQ(abstract.Clone(), nullptr);
  Unlisted unlisted;
  EXPECT_EQ(unlisted.Clone(), nullptr);  // not registered at all
}

// Two objects of one class are equal without a look at content. Both orders are tried for the
// mixed pair because the left operand picks the operator.
TEST(CellRoot, DefaultEqualityComparesClassesOnly) {
  Cell a, b;
  PlainCell p, q;
  EXPECT_TRUE(a.operator==(b));
  EXPECT_TRUE(p.operator==(q));
  EXPECT_FALSE(a.operator==(p));
  EXPECT_FALSE(p.operator==(a));
}

TEST(CellRoot, DefaultsDoNothingAndReadNothing) {
  Cell cell;
  MemBlock block;
  MemBlockWriter writer(block);
  EXPECT_TRUE(cell.Export(writer, true));
  EXPECT_EQ(block.Size(), 0u);
  // Four bytes are put in the block so that Import has something it could take. All four must
  // remain, which shows that the root class reads nothing and still reports success.
  const u32 bytes = 0x01020304;
  writer.AddRaw(&bytes, sizeof(bytes));
  MemBlockReader reader(block);
  EXPECT_TRUE(cell.Import(reader, 5.5, nullptr));
  EXPECT_EQ(reader.RemainingBytes(), 4u);

  // The root class keeps no dirty state, so marking it has no effect that could be read back.
  cell.Dirty();
  EXPECT_FALSE(cell.IsDirty());
  EXPECT_FALSE(cell.IsThisSM());
  EXPECT_FALSE(cell.IsProcess(Cell::kShortKey));
  EXPECT_EQ(cell.Processing(Cell()).Get(), nullptr);
  EXPECT_EQ(cell.ThisSM(), nullptr);
  EXPECT_EQ(cell.ThisSLC(), nullptr);
  SSlave<Cell> watcher(&cell);  // a plain cell cannot be watched
  EXPECT_EQ(watcher.Get(), nullptr);
}

}  // namespace
