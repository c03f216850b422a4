// RegisterAllCells: the registry's entries, factories and base keys.
#include <gtest/gtest.h>

#include <memory>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/RegisterAllCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"

namespace {

TEST(RegisterAllCells, EntersEveryClassWithItsFactoryAndBase) {
  Cell::s_cell_table.ResizeAndRehash(64);
  ASSERT_TRUE(RegisterAllCells());
  // `name` gives the key under which a class is registered, and `createdKey` is what an instance
  // from its factory reports. They differ for the pick classes, whose instances answer HCell's
  // key.
  struct Case {
    const char* name;
    bool creates;
    u64 createdKey;
    u64 base;
  } cases[] = {
      {"BTag", false, 0, Cell::kShortKey},
      {"Cell", true, Cell::kShortKey, 0},
      {"ChainHPick", true, HCell::kShortKey, CellClassKey("HPick")},
      {"ExTag", false, 0, BTag::kShortKey},
      {"HCell", true, HCell::kShortKey, Cell::kShortKey},
      {"HPick", true, HCell::kShortKey, HCell::kShortKey},
      {"LegacyTag", false, 0, Tag::kShortKey},
      {"PosHPick", true, HCell::kShortKey, CellClassKey("HPick")},
      {"StdCell", true, CellClassKey("StdCell"), Cell::kShortKey},
      {"Tag", false, 0, BTag::kShortKey},
  };
  // The count must match exactly, so a class newly entered by RegisterAllCells needs a row in this
  // table.
  EXPECT_EQ(Cell::s_cell_table.entries, static_cast<s32>(std::size(cases)));
  for (const Case& c : cases) {
    const auto* entry = Cell::s_cell_table.FindP(HashKeySimple(CellClassKey(c.name)));
    ASSERT_NE(entry, nullptr) << c.name;
    // Even classes that cannot be made have a factory to call; it returns null. Callers can
    // therefore invoke Create without testing the pointer first.
    ASSERT_NE(entry->second.Create, nullptr) << c.name;
    ASSERT_NE(entry->second.BaseShortKeyStat, nullptr) << c.name;
    EXPECT_EQ(entry->second.BaseShortKeyStat(), c.base) << c.name;
    std::unique_ptr<Cell> made(entry->second.Create());
    EXPECT_EQ(made != nullptr, c.creates) << c.name;
    if (made) {
      EXPECT_EQ(made->ShortKey(), c.createdKey) << c.name;
    }
  }
  EXPECT_EQ(Cell::s_cell_table.FindP(HashKeySimple(CellClassKey("NotAClass"))), nullptr);

  // A second call replaces every entry by an equal one.
  ASSERT_TRUE(RegisterAllCells());
  EXPECT_EQ(Cell::s_cell_table.entries, static_cast<s32>(std::size(cases)));
}

TEST(RegisterAllCells, PickClassesDeriveFromHCell) {
  RegisterAllCells();
  // The registered bases lead from ChainHPick over HPick to HCell. IsInherited follows them
  // towards the root, so the reverse question answers false.
  const u64 chain = CellClassKey("ChainHPick");
  EXPECT_TRUE(Cell::IsInherited(chain, HCell::kShortKey));
  EXPECT_TRUE(Cell::IsInherited(chain, CellClassKey("HPick")));
  EXPECT_FALSE(Cell::IsInherited(CellClassKey("HPick"), chain));
  // Needs three steps: LegacyTag to Tag, Tag to BTag, BTag to Cell.
  EXPECT_TRUE(Cell::IsInherited(LegacyTag::kShortKey, Cell::kShortKey));
  std::unique_ptr<Cell> made(Cell::CreateFromKey(chain));
  ASSERT_NE(made, nullptr);
  // The made cell reports HCell's key and not the requested one, so the class it was created from
  // cannot be recovered through ShortKey.
  EXPECT_EQ(made->ShortKey(), HCell::kShortKey);
}

}  // namespace
