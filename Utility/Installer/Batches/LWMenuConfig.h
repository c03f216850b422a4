// LightWave Modeler's menu configuration file: the check before an installation and the
// rewrite during it.
//
// Contents:
//   LwMenuCheckAndFix         the configuration check of a menu transfer (fix codes)
//   LwMenuInstall             the rewrite of the menu file of a menu transfer
//   LwMenuShowsPluginEntries  whether a menu file holds the plug-in (LwInstallBatch::menuPresent)
//   LwMenu...                 the text steps both are made of, on the file as 8-bit UTF-8 text
//
// The file is a list of lines ended by LF, usually CR LF. A line break is found by its bytes
// 0x00 to 0x1F (control bytes); bytes from 0x80 on are ordinary text. "MenuEntry 1 " opens a
// sub-menu, "MenuEntry 0 ." closes the innermost one, one "MenuEntry 65537" line marks where
// the plug-in's branches go; lines holding "MENU_VORNA5_" and lines or sub-menus holding
// "Varo5" belong to the plug-in.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "Utility/Installer/Batches/InstallBatch.h"

class FileTransfer;
class InstallReport;
class LwInstallBatch;

// ---- the two operations of a menu transfer (type 3) ----

// The check of `transfer` for `batch`: fix_None unless the transfer is a menu transfer and the
// menu choice is install. An unreadable menu file launches the Modeler bundle (`auxPath`); a
// default-layout file without an insertion mark gets an empty placeholder sub-menu and Modeler
// is launched; a file with two marks, or of unknown layout, cannot be fixed.
e_InstallBatchFix LwMenuCheckAndFix(LwInstallBatch& batch, const FileTransfer& transfer);

// Removes the plug-in's entries from the menu file, whatever its marks, and, with the install
// choice, inserts the branch files ("*.cfg") of the transfer's `source` folder at the mark, in
// ascending order. The file is replaced whole, so a failed write leaves it as it was. False
// (an error added, the file untouched) when the menu file or a branch file cannot be read (a
// file holding a zero byte counts as unreadable), or when a branch would not come out again
// by the removal. Without exactly one mark nothing is inserted (a warning and `menuManual`
// when installing) and the file is written only when entries were removed; entries of the
// plug-in that the removal leaves are a warning with `menuManual`; so is a failed write.
bool LwMenuInstall(LwInstallBatch& batch, InstallReport& report, const FileTransfer& transfer);

// ---- text steps ----

// Whether the text shows entries of the plug-in: "MENU_VORNA5_", or "Varo5" followed by a blank.
bool LwMenuShowsPluginEntries(const DynamicString<char>& text);
// Deletes every line holding "MENU_VORNA5_" and the sub-menus that become empty around it.
// Both removals take one pass over the text.
void LwMenuRemoveCommandLines(DynamicString<char>& text);
// Deletes every line holding "Varo5" that opens a sub-menu (with the whole sub-menu) or is no
// "MenuEntry " line; a sub-menu holding an entry of another kind stays.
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
