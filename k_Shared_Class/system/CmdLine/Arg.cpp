/*
 * Turns command-line tokens into argument cells and cells back into text. CreateArguments offers
 * the front token to the option classes; a class's FromTokens either declines with null or returns
 * a new cell and the number of tokens it used, which CreateArgument then removes before handing
 * the cell to the container. Option values pass through Decoded on the way in and AddEncoded on
 * the way out, while numbers and paths bypass both.
 */
#include "k_Shared_Class/system/CmdLine/Arg.h"

#include "k_Shared_Class/system/SysIO.h"

namespace {

// Appends a decimal number formatted with `fmt`.
template <class N>
void AddNumber(DynamicString<wchar_t>& out, const wchar_t* fmt, N n) {
  // The longest result is a blank plus "-2147483648", 12 characters and a terminator, so 32 units
  // suffice.
  wchar_t buf[32];
  WSPrintf(buf, 32, fmt, n);
  out.AddString(buf);
}

}  // namespace

Cell* Arg::Create() { return nullptr; }
Cell* AdminServiceArg::Create() { return nullptr; }
Cell* CellListArg::Create() { return nullptr; }
Cell* DebugArg::Create() { return nullptr; }
Cell* DropArg::Create() { return nullptr; }
Cell* VornaVerArg::Create() { return nullptr; }
Cell* PlatfArg::Create() { return nullptr; }
Cell* WindowPosArg::Create() { return nullptr; }
Cell* PathArg::Create() { return nullptr; }
Cell* ConfigPathArg::Create() { return nullptr; }
Cell* ScenePathArg::Create() { return nullptr; }

// ---- parser ----

void Arg::CreateArguments(Container<Arg>& args, ArgTokens& tokens) {
  const s32 n = tokens.count;
  // Each pass removes at least one token, by a match or by the drop at its end, so the starting
  // count is enough passes. One pass may take several options: "-debug -drop" goes in a single
  // pass, while "-drop -debug" needs two because DebugArg is tried before DropArg.
  for (s32 pass = 0; pass < n && tokens.count > 0; ++pass) {
    const s32 before = tokens.count;
    CreateArgument<AdminServiceArg>(args, tokens);
    CreateArgument<CellListArg>(args, tokens);
    CreateArgument<DebugArg>(args, tokens);
    CreateArgument<DropArg>(args, tokens);
    CreateArgument<VornaVerArg>(args, tokens);
    CreateArgument<PlatfArg>(args, tokens);
    CreateArgument<WindowPosArg>(args, tokens);
    CreateArgument<ConfigPathArg>(args, tokens);
    CreateArgument<ScenePathArg>(args, tokens);
    // Only the front token goes, so what follows an incomplete option is still examined: in
    // "-platf -debug", "-platf" is dropped and the next pass recognises "-debug".
    if (tokens.count == before) tokens.Delete(0);
  }
}

const wchar_t* Arg::TokenText(const ArgTokens& tokens, s32 i) {
  const DynamicString<wchar_t>* t = i >= 0 && i < tokens.count ? tokens[i] : nullptr;
  return t ? t->TextOrEmpty() : L"";
}

bool Arg::IsOption(const ArgTokens& tokens, const wchar_t* option, s32 needed) {
  // The needed count includes the option itself. Values are not inspected, so a token that looks
  // like another option is still taken as a value.
  return tokens.count >= needed && std::wcscmp(TokenText(tokens, 0), option) == 0;
}

DynamicString<wchar_t> Arg::Decoded(const wchar_t* token) {
  DynamicString<wchar_t> text(token);
  // Decoding changes the string in place, so the untouched text is kept as the fallback.
  DynamicString<wchar_t> decoded(text);
  if (!decoded.DecodeCmdLine()) return text;
  for (s32 i = 0; i < decoded.Length(); ++i)
    if (decoded.data[i] == 0) return text;  // "_00" would cut the text short
  return decoded;
}

void Arg::AddEncoded(DynamicString<wchar_t>& out, const DynamicString<wchar_t>& value) {
  if (value.IsEmpty()) {
    out.AddString(L"\"\"");
    return;
  }
  DynamicString<wchar_t> encoded(value);
  encoded.EncodeCmdLine();
  out.AddString(encoded);
}

// ---- options ----

Arg* AdminServiceArg::FromTokens(const ArgTokens& tokens, s32& used) {
  if (!IsOption(tokens, L"-admin_service", 3)) return nullptr;
  AdminServiceArg* a = new AdminServiceArg();
  a->text = Decoded(TokenText(tokens, 1));
  // The number is parsed from the raw token; only the text value is decoded.
  a->number = DynamicString<wchar_t>(TokenText(tokens, 2)).GetUInt();
  used = 3;
  return a;
}

void AdminServiceArg::Export(DynamicString<wchar_t>& out) const {
  out.SetString(L"-admin_service ");
  AddEncoded(out, text);
  AddNumber(out, L" %u", number);
}

Arg* CellListArg::FromTokens(const ArgTokens& tokens, s32& used) {
  if (!IsOption(tokens, L"-cell_list", 1)) return nullptr;
  used = 1;
  return new CellListArg();
}

void CellListArg::Export(DynamicString<wchar_t>& out) const { out.SetString(L"-cell_list"); }

Arg* DebugArg::FromTokens(const ArgTokens& tokens, s32& used) {
  if (!IsOption(tokens, L"-debug", 1)) return nullptr;
  used = 1;
  return new DebugArg();
}

void DebugArg::Export(DynamicString<wchar_t>& out) const { out.SetString(L"-debug"); }

Arg* DropArg::FromTokens(const ArgTokens& tokens, s32& used) {
  if (!IsOption(tokens, L"-drop", 1)) return nullptr;
  used = 1;
  return new DropArg();
}

void DropArg::Export(DynamicString<wchar_t>& out) const { out.SetString(L"-drop"); }

Arg* VornaVerArg::FromTokens(const ArgTokens& tokens, s32& used) {
  if (!IsOption(tokens, L"-vorna_ver", 2)) return nullptr;
  VornaVerArg* a = new VornaVerArg();
  a->version = Decoded(TokenText(tokens, 1));
  // This runs after decoding, so blanks that were escaped on the command line are replaced too,
  // and Export cannot restore them.
  for (s32 i = 0; i < a->version.Length(); ++i)
    if (a->version.data[i] == L' ') a->version.data[i] = L'_';
  used = 2;
  return a;
}

void VornaVerArg::Export(DynamicString<wchar_t>& out) const {
  out.SetString(L"-vorna_ver ");
  AddEncoded(out, version);
}

Arg* PlatfArg::FromTokens(const ArgTokens& tokens, s32& used) {
  if (!IsOption(tokens, L"-platf", 4)) return nullptr;
  PlatfArg* a = new PlatfArg();
  // Token 0 is the option, so text i comes from token i + 1.
  for (s32 i = 0; i < 3; ++i) a->texts[i] = Decoded(TokenText(tokens, i + 1));
  used = 4;
  return a;
}

void PlatfArg::Export(DynamicString<wchar_t>& out) const {
  out.SetString(L"-platf");
  for (const DynamicString<wchar_t>& t : texts) {
    out.AddString(L" ");
    AddEncoded(out, t);
  }
}

Arg* WindowPosArg::FromTokens(const ArgTokens& tokens, s32& used) {
  if (!IsOption(tokens, L"-window_pos", 3)) return nullptr;
  WindowPosArg* a = new WindowPosArg();
  a->x = DynamicString<wchar_t>(TokenText(tokens, 1)).GetInt();
  a->y = DynamicString<wchar_t>(TokenText(tokens, 2)).GetInt();
  used = 3;
  return a;
}

void WindowPosArg::Export(DynamicString<wchar_t>& out) const {
  out.SetString(L"-window_pos");
  AddNumber(out, L" %i", x);
  AddNumber(out, L" %i", y);
}

// ---- paths ----

void PathArg::Export(DynamicString<wchar_t>& out) const { out.SetString(path); }

bool PathArg::IsFileWithExtension(const wchar_t* token, const wchar_t* extension) {
  const s32 n = static_cast<s32>(std::wcslen(token));
  if (n == 0 || token[n - 1] == L'/' || token[n - 1] == L'\\') return false;
  s32 dot = -1, slash = -1;
  for (s32 i = 0; i < n; ++i) {
    if (token[i] == L'.') dot = i;
    if (token[i] == L'/') slash = i;
  }
  // A dot before the last slash belongs to a directory: in "/a.vorna/file" the dot is at 2 and the
  // slash at 8, so the token is rejected.
  if (dot < 0 || dot < slash) return false;
  const wchar_t* ext = token + dot + 1;
  // Only the token's letters are lowered, so the extension passed in must be lower case. The
  // terminator is compared as well, which demands equal length.
  for (s32 i = 0;; ++i) {
    wchar_t c = ext[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != extension[i]) return false;
    if (c == 0) break;
  }
  // The file system is asked last, only for tokens whose extension already matches.
  return SysIO::IsFile(token);
}

Arg* ConfigPathArg::FromTokens(const ArgTokens& tokens, s32& used) {
  if (!IsFileWithExtension(TokenText(tokens, 0), kExtension)) return nullptr;
  ConfigPathArg* a = new ConfigPathArg();
  // The token is stored without decoding, matching PathArg::Export, which writes the path without
  // escaping.
  a->path = TokenText(tokens, 0);
  used = 1;
  return a;
}

Arg* ScenePathArg::FromTokens(const ArgTokens& tokens, s32& used) {
  // A ".vorna_cfg" file does not match here: after "vorna" the comparison meets "_" where the
  // extension ends.
  if (!IsFileWithExtension(TokenText(tokens, 0), kExtension)) return nullptr;
  ScenePathArg* a = new ScenePathArg();
  a->path = TokenText(tokens, 0);
  used = 1;
  return a;
}
