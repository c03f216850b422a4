// LanguageTable: lookup of user-visible texts by their English text in the table built into
// the program.
//
// The built-in table is a static array of rows of kLanguageColumns wide texts. Row 0 is the
// header ("_English_", "Japanese", "German", "French", "Italian", "Korean", "Russian",
// "Swedish", "Simplified chinese"); column 0 of every other row is the English text, which is
// also the key. An empty text means no translation. The object refers to the rows, it does not
// copy or own them; it is read-only once built.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

inline constexpr s32 kLanguageColumns = 9;

using LanguageRow = const wchar_t* const[kLanguageColumns];

// The built-in table and its number of rows (the header included).
extern const LanguageRow kLanguageTableRows[];
extern const s32 kLanguageTableRowCount;

class LanguageTable {
public:
  DynamicArray<const LanguageRow*> rows;  // every row of the built-in table, in table order
  int column = -1;  // the current language; -1 while the table is being built, then 0 (English)

  LanguageTable();

  // The text of the first row whose English text equals `text` exactly, in the current
  // language; `text` itself when no row has it or the row has no text in that language.
  const wchar_t* Get(const wchar_t* text) const;
};

// The process's table, made by its first user (ObjDefer).
extern SObject<LanguageTable> global_language_table;
