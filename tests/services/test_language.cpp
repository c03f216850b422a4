// Localisation table: lookups by the English text and the shape of the built-in table.
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>

#include "k_Shared_Class/system/Language/LanguageTable.h"

namespace {

TEST(LanguageTable, LookupsReturnTheEnglishText) {
  LanguageTable* table = global_language_table.ObjDefer();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(global_language_table.ObjDefer(), table) << "one table per process";
  EXPECT_EQ(table->column, 0);

  struct Case {
    const wchar_t* key;
    bool inTable;
  };
  const Case cases[] = {
      {L"VORNA installation", true},
      {L"Back", true},
      {L"LightWave menu branches needs to be installed manullay.", true},
      {L"_English_", true},  // the header row is a row like the others
      {L"vorna installation", false},  // case matters
      {L"VORNA installation ", false},
      {L"Not a text of the installer", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    const wchar_t* got = table->Get(c.key);
    ASSERT_NE(got, nullptr) << c.key;
    EXPECT_STREQ(got, c.key);
    if (!c.inTable) {
      EXPECT_EQ(got, c.key) << "a missing key comes back as it was given";
    }
  }
  EXPECT_EQ(table->Get(nullptr), nullptr);
}

TEST(LanguageTable, BuiltInTableHasTheFixedShape) {
  const wchar_t* const header[kLanguageColumns] = {L"_English_", L"Japanese", L"German",  L"French",
                                                  L"Italian",   L"Korean",   L"Russian", L"Swedish",
                                                  L"Simplified chinese"};
  ASSERT_GT(kLanguageTableRowCount, 1);
  for (int c = 0; c < kLanguageColumns; ++c) EXPECT_STREQ(kLanguageTableRows[0][c], header[c]);

  LanguageTable table;
  ASSERT_EQ(table.rows.count, kLanguageTableRowCount);
  std::set<std::wstring> keys;
  bool hasTitle = false;
  for (int r = 0; r < kLanguageTableRowCount; ++r) {
    EXPECT_EQ(table.rows.data[r], &kLanguageTableRows[r]) << "rows in table order";
    const LanguageRow& row = kLanguageTableRows[r];
    for (int c = 0; c < kLanguageColumns; ++c) ASSERT_NE(row[c], nullptr) << r << "," << c;
    EXPECT_NE(row[0][0], 0) << "row " << r << " has no key";
    EXPECT_TRUE(keys.insert(row[0]).second) << "key of row " << r << " repeats an earlier one";
    for (int c = 5; c < kLanguageColumns && r > 0; ++c) EXPECT_STREQ(row[c], L"") << r << "," << c;
    if (std::wcscmp(row[0], L"VORNA installation") == 0) hasTitle = true;
  }
  EXPECT_TRUE(hasTitle);
}

}  // namespace
