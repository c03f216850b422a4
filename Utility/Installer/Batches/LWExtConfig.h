// The text rewrite of LightWave's extension configuration file.
//
// The file is a sequence of "{ ... }" blocks; a block that holds "vorna5.plugin" is an entry
// of the plug-in. The installer removes those blocks and, when installing, appends a
// template filled with the plug-in folder and module names. Text in, text out: the file work is
// LwInstallBatch::DoExtensionsInstall's. Both texts are UTF-8 bytes without zeros.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

// Removes every block of the plug-in: each "{" ... "}" that encloses the marker, wherever it
// stands. A block ends at its "}", the run of CR and LF bytes after it and one further "}"
// right behind that run. A marker outside every block (no "{" before it, or a "}" between
// that "{" and the marker) is left alone; a marker with no "}" after it ends the removal.
// A brace inside a quoted string ("..." on one line, such as a folder name; a backslash in it
// escapes the next byte) is text; a quotation mark without a partner on its line is text too.
// With `removed`, each block taken out is appended to it.
void LwExtRemovePluginBlocks(DynamicString<char>& text, Container<DynamicString<char>>* removed = nullptr);

// The modules that the plug-in's blocks name: the string after each "Module" that begins a
// line of such a block (blanks before and after it), its escapes undone, in the order of the
// text. A line whose string does not close names nothing.
void LwExtPluginModules(const DynamicString<char>& text, Container<DynamicString<char>>& modules);

// Whether the plug-in folder can stand in one of the file's strings: a string holds no line break.
bool LwExtCanName(const Path<wchar_t>& pluginFolder);

// Replaces, each at every occurrence and in this order: "%PATH%" by the plug-in folder and "/",
// escaped for the file's strings (every backslash doubled, a quotation mark after a
// backslash); "%VORNA%", "%VORNA_CUR%", "%VORNA_DIM%" by the module names; "%VORNA_VERSION%"
// by "5.5".
void LwExtFillTemplate(DynamicString<char>& text, const Path<wchar_t>& pluginFolder);

// The new text of an extension file: `text` without the plug-in's blocks and, when `entries`
// (the template) is given, with the template filled for `pluginFolder` appended. False, `out`
// untouched, when the template is given and the folder cannot be named (LwExtCanName).
bool LwExtRewriteText(const DynamicString<char>& text, const DynamicString<char>* entries,
                      const Path<wchar_t>& pluginFolder, DynamicString<char>& out);
