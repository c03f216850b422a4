// LightWave Modeler's menu configuration text: the rewrite of a whole menu and the steps it is
// made of, on the file's 8-bit UTF-8 text. Text in, text out: the file work is LwInstallBatch's.
//
// Contents:
//   LwMenuRewriteText         the rewrite of a menu text under a choice (LwMenuRewrite)
//   LwMenuShowsPluginEntries  whether a menu text holds the plug-in (LwInstallBatch::menuPresent)
//   LwMenu...                 the text steps, also used by the configuration check
//
// The file is a list of lines ended by LF, usually CR LF. A line break is found by its bytes
// 0x00 to 0x1F (control bytes); bytes from 0x80 on are ordinary text. "MenuEntry 1 " opens a
// sub-menu, "MenuEntry 0 ." closes the innermost one, one "MenuEntry 65537" line marks where
// the plug-in's branches go; lines holding "MENU_VORNA5_" and lines or sub-menus holding
// "Varo5" belong to the plug-in.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

// ---- the whole rewrite ----

// What the rewrite of a menu text gives: the new text, whether the file is to be written, the
// warnings to add (each followed by the menu file's path; each also leaves the menu to the
// user) and a branch refused.
class LwMenuRewrite {
public:
  DynamicString<char> text;
  bool write = false;
  DynamicArray<const wchar_t*> warnings;
  // The index of a branch that the removal would not take out again from any menu (or not
  // cleanly), or -1. Such a branch is refused and nothing is written.
  s32 invalidBranch = -1;
};

// The rewrite of the menu text `menu` under `choice` (choice_Install or choice_Remove; any
// other choice keeps the text unwritten): the plug-in's entries are removed whatever the marks
// and, when installing, the branch texts `branches` (as the branch files hold them, in
// ascending file order) are inserted at the one mark. Without exactly one mark nothing is
// inserted (a warning when installing) and the text is to be written only when entries were
// removed. Entries of the plug-in that the removal leaves in the menu are the warning
// "Unknow LW menu format: "; when they would keep the inserted branches from being taken out
// again, nothing is inserted either. No file is touched.
void LwMenuRewriteText(const DynamicString<char>& menu, s32 choice, const Container<DynamicString<char>>& branches,
                       LwMenuRewrite& out);

// ---- text steps ----

// Whether the text shows entries of the plug-in: "MENU_VORNA5_", or "Varo5" followed by a blank.
bool LwMenuShowsPluginEntries(const DynamicString<char>& text);
// Deletes every line holding "MENU_VORNA5_" and the sub-menus that become empty around it,
// in one pass over the text.
void LwMenuRemoveCommandLines(DynamicString<char>& text);
// Deletes every line holding "Varo5" that opens a sub-menu (with the whole sub-menu) or is no
// "MenuEntry " line; a sub-menu holding an entry of another kind stays. Passes over the text
// are repeated until one deletes nothing: applied to its own result it changes nothing.
void LwMenuRemoveBranches(DynamicString<char>& text);
// How often "MenuEntry 65537" occurs.
s32 LwMenuCountMarks(const DynamicString<char>& text);
// Where the branches go: after the line feed ending the line of the first mark, past any
// further control bytes. -1 without a mark; the text's length when nothing follows.
s32 LwMenuInsertPoint(const DynamicString<char>& text);
// Turns a branch file's text into the form inserted into the menu file.
void LwMenuPrepareBranch(DynamicString<char>& branch);
// Inserts the empty placeholder sub-menu "a" after the "MenuEntry 131072 1 _" line of a
// default-layout file (that line after "MenuEntry 131072 1 GraphEditor" and no "MenuEntry"
// after it). False, text unchanged, when the layout is not the default one.
bool LwMenuAddPlaceholder(DynamicString<char>& text);
// Whether `text` is what LwMenuAddPlaceholder makes of a default-layout file: the placeholder
// right after the "MenuEntry 131072 1 _" line, exactly as inserted, and no other "MenuEntry"
// after that line. `original` is then the text without it (a last line that had no line end
// keeps the one it got). Anything else, a sub-menu "a" with entries say, is not the placeholder.
bool LwMenuTakePlaceholderOut(const DynamicString<char>& text, DynamicString<char>& original);
