// Arg and the argument cells: one recognised command-line option each.
//
//   Arg                 base; Export writes the option back as command-line text; the parser
//   AdminServiceArg     "-admin_service" text number
//   CellListArg         "-cell_list"
//   DebugArg            "-debug"
//   DropArg             "-drop"
//   VornaVerArg         "-vorna_ver" text (blanks kept as "_")
//   PlatfArg            "-platf" text text text
//   WindowPosArg        "-window_pos" x y
//   PathArg             an existing file; ConfigPathArg (".vorna_cfg"), ScenePathArg (".vorna")
//
// Argument cells are made only by the parser from tokens; their registry factories make
// nothing. Text values are held decoded and written back escaped for the command line; an
// empty text value is written as "" so that the written line keeps its token count. Each
// option class recognises itself with FromTokens, which names the tokens it would consume.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

using ArgTokens = Container<DynamicString<wchar_t>>;

class Arg : public Cell {
  CELL_CLASS_KEYS(Arg, Cell)

public:
  using Cell::Export;
  ~Arg() override = default;

  // Replaces `out` by the option as command-line text.
  virtual void Export(DynamicString<wchar_t>& out) const = 0;

  // Turns the tokens into argument cells appended to `args`, consuming every token: each
  // pass tries every option class once, in a fixed order, on the token that is first at the
  // moment; a pass that takes nothing drops the first token (program path, unknown or
  // incomplete option).
  static void CreateArguments(Container<Arg>& args, ArgTokens& tokens);

  // Tries option class A on the first token; on success removes its tokens, appends the
  // cell and answers true.
  template <class A>
  static bool CreateArgument(Container<Arg>& args, ArgTokens& tokens) {
    if (tokens.count <= 0) return false;
    s32 used = 0;
    Arg* made = A::FromTokens(tokens, used);
    if (!made) return false;
    DeleteContInterval(tokens.items, tokens.count, 0, used - 1);
    args.Move(made);
    return true;
  }

  // The text of token `i`, never null.
  static const wchar_t* TokenText(const ArgTokens& tokens, s32 i);
  // Whether the first token is exactly `option` and at least `needed` tokens are there.
  static bool IsOption(const ArgTokens& tokens, const wchar_t* option, s32 needed);
  // `token` with its command-line escapes undone; the token unchanged when they are
  // malformed or would yield a zero unit.
  static DynamicString<wchar_t> Decoded(const wchar_t* token);
  // Appends `value` escaped for the command line ("" for an empty value).
  static void AddEncoded(DynamicString<wchar_t>& out, const DynamicString<wchar_t>& value);
};

class AdminServiceArg : public Arg {
  CELL_CLASS_KEYS(AdminServiceArg, Arg)

public:
  using Cell::Export;
  DynamicString<wchar_t> text;
  u32 number = 0;

  void Export(DynamicString<wchar_t>& out) const override;
  static Arg* FromTokens(const ArgTokens& tokens, s32& used);
};

// The options without values.
class CellListArg : public Arg {
  CELL_CLASS_KEYS(CellListArg, Arg)

public:
  using Cell::Export;
  void Export(DynamicString<wchar_t>& out) const override;
  static Arg* FromTokens(const ArgTokens& tokens, s32& used);
};

class DebugArg : public Arg {
  CELL_CLASS_KEYS(DebugArg, Arg)

public:
  using Cell::Export;
  void Export(DynamicString<wchar_t>& out) const override;
  static Arg* FromTokens(const ArgTokens& tokens, s32& used);
};

class DropArg : public Arg {
  CELL_CLASS_KEYS(DropArg, Arg)

public:
  using Cell::Export;
  void Export(DynamicString<wchar_t>& out) const override;
  static Arg* FromTokens(const ArgTokens& tokens, s32& used);
};

class VornaVerArg : public Arg {
  CELL_CLASS_KEYS(VornaVerArg, Arg)

public:
  using Cell::Export;
  DynamicString<wchar_t> version;  // every blank replaced by "_"

  void Export(DynamicString<wchar_t>& out) const override;
  static Arg* FromTokens(const ArgTokens& tokens, s32& used);
};

class PlatfArg : public Arg {
  CELL_CLASS_KEYS(PlatfArg, Arg)

public:
  using Cell::Export;
  DynamicString<wchar_t> texts[3];

  void Export(DynamicString<wchar_t>& out) const override;
  static Arg* FromTokens(const ArgTokens& tokens, s32& used);
};

class WindowPosArg : public Arg {
  CELL_CLASS_KEYS(WindowPosArg, Arg)

public:
  using Cell::Export;
  s32 x = 0;
  s32 y = 0;

  void Export(DynamicString<wchar_t>& out) const override;
  static Arg* FromTokens(const ArgTokens& tokens, s32& used);
};

class PathArg : public Arg {
  CELL_CLASS_KEYS(PathArg, Arg)

public:
  using Cell::Export;
  Path<wchar_t> path;

  // The path unchanged.
  void Export(DynamicString<wchar_t>& out) const override;
  // Whether `token` names an existing file, does not end in "/" or "\", has its last "."
  // after its last "/", and has the extension `extension` (ASCII letters in either case).
  static bool IsFileWithExtension(const wchar_t* token, const wchar_t* extension);
};

class ConfigPathArg : public PathArg {
  CELL_CLASS_KEYS(ConfigPathArg, PathArg)

public:
  static constexpr const wchar_t* kExtension = L"vorna_cfg";
  static Arg* FromTokens(const ArgTokens& tokens, s32& used);
};

class ScenePathArg : public PathArg {
  CELL_CLASS_KEYS(ScenePathArg, PathArg)

public:
  static constexpr const wchar_t* kExtension = L"vorna";
  static Arg* FromTokens(const ArgTokens& tokens, s32& used);
};
