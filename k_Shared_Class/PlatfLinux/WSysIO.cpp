/*
 * Turns message boxes, an OK/Cancel question and path choices into zenity command lines, or into
 * prompts on the console when DialogProgram finds no way to show a window. Alert and
 * MessageOkCancel build their own argument lists; the three path dialogs share FileDialog, which
 * passes both zenity's output and a typed line through TakeChosen. The program is looked up again
 * for each box, so no state is kept between calls. A dialog that cannot ask, or gets no usable
 * answer, returns false and leaves its result path as it was.
 */
#include "k_Shared_Class/PlatfLinux/WSysIO.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/Spawn.h"

SObject<WSysIO> sys;

namespace {

// With the terminator counted, a path of 1023 bytes is accepted and one of 1024 is refused.
constexpr s32 kMaxChosenPath = 1024;  // bytes of a chosen path, terminator included

const wchar_t* Safe(const wchar_t* p) { return p ? p : L""; }

// zenity's full path when it can be shown: it is on PATH and a display is set.
bool DialogProgram(DynamicString<char>& program) {
  const char* display = std::getenv("DISPLAY");
  return display && display[0] && Spawn::FindOnPath("zenity", program);
}

// "--name=" followed by the text as UTF-8, one argument whatever the text holds.
void AddOption(Spawn& s, const char* name, const wchar_t* text) {
  // Joining name and text keeps a text that starts with dashes from being read as an option: "--x"
  // arrives as "--text=--x".
  Utf8 u(Safe(text));
  DynamicString<char> arg(name);
  arg.AddString(u.text);
  s.Add(arg.data);
}

// Asked before each prompt, so that a run with piped or redirected input neither waits for an
// answer nor consumes that input.
bool InteractiveConsole() { return isatty(STDIN_FILENO) == 1; }

// One line of standard input without its line end; false at its end.
bool ReadConsoleLine(DynamicString<char>& line) {
  char buf[4096];
  if (!std::fgets(buf, sizeof buf, stdin)) return false;
  // Both "\n" and "\r\n" endings go. A bare Enter still returns true with an empty line, which the
  // callers take as a cancel.
  size_t n = std::strlen(buf);
  while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) --n;
  line.SetString(buf, static_cast<int>(n));
  return true;
}

void ConsoleBox(const wchar_t* message, const wchar_t* informative) {
  Utf8 m(Safe(message)), t(Safe(informative));
  std::fprintf(stderr, "%s\n%s\n", m.text, t.text);
  std::fflush(stderr);
}

// A box with one button "OK".
void Alert(const char* style, const wchar_t* kind, const wchar_t* message, const wchar_t* informative) {
  // Logged before anything is shown, so the text is kept even when zenity fails; its exit status
  // is ignored below.
  LogTimePrintf(LogPath(), L"%ls: %ls: %ls", kind, Safe(message), Safe(informative));
  DynamicString<char> zenity;
  if (!DialogProgram(zenity)) {
    ConsoleBox(message, informative);
    return;
  }
  Spawn s;
  s.Add(zenity.data);
  s.Add(style);
  // Without this zenity parses the text as markup, and a '<' or '&' in a message would spoil it.
  s.Add("--no-markup");
  AddOption(s, "--title=", message);
  AddOption(s, "--text=", informative);
  s.Add("--ok-label=OK");
  s.Run(zenity.data, nullptr);
}

// The values index kPrompts in FileDialog, so both must keep the same order.
enum DialogKind { Dialog_Open, Dialog_Save, Dialog_Folder };

// A path as the platform answered it, if it fits.
bool TakeChosen(const DynamicString<char>& chosen, Path<wchar_t>& result) {
  // Length is checked in UTF-8 bytes before the conversion; `result` is written only once every
  // check has passed.
  const s32 n = chosen.Length();
  if (n == 0 || n + 1 > kMaxChosenPath) return false;
  Utf32 w(chosen.data);
  if (w.text[0] == 0) return false;
  result.SetString(w.text);
  return true;
}

bool FileDialog(Path<wchar_t>& result, DialogKind kind, const DynamicString<wchar_t>& mask) {
  DynamicString<char> zenity, chosen;
  if (!DialogProgram(zenity)) {
    if (!InteractiveConsole()) return false;
    static const char* const kPrompts[] = {"Open file", "Save file", "Select folder"};
    Utf8 m(mask.TextOrEmpty());
    if (m.text[0])
      std::fprintf(stderr, "%s (*.%s), empty to cancel: ", kPrompts[kind], m.text);
    else
      std::fprintf(stderr, "%s, empty to cancel: ", kPrompts[kind]);
    std::fflush(stderr);
    return ReadConsoleLine(chosen) && TakeChosen(chosen, result);
  }
  Spawn s;
  s.Add(zenity.data);
  s.Add("--file-selection");
  if (kind == Dialog_Save) s.Add("--save");
  if (kind == Dialog_Folder) s.Add("--directory");
  // A mask of "txt" becomes "--file-filter=*.txt"; an empty mask adds no filter, so that all files
  // are listed.
  if (kind != Dialog_Folder && mask.Length() > 0) {
    DynamicString<wchar_t> filter(L"*.");
    filter.AddString(mask);
    AddOption(s, "--file-filter=", filter.data);
  }
  // Any nonzero result, such as the exit status of a closed or cancelled dialog, counts as no
  // choice.
  if (s.Run(zenity.data, &chosen) != 0) return false;
  s32 n = chosen.Length();
  // zenity ends its output with a line feed. Just one is cut, so a name that itself ends in a line
  // feed keeps it.
  if (n > 0 && chosen.data[n - 1] == '\n') chosen.SetString(chosen.data, n - 1);
  return TakeChosen(chosen, result);
}

}  // namespace

void WSysIO::MessageInfo(const wchar_t* title, const wchar_t* text) { Alert("--info", L"Info", title, text); }

void WSysIO::MessageWarning(const wchar_t* title, const wchar_t* text) { Alert("--warning", L"Warning", title, text); }

void WSysIO::MessageError(const wchar_t* title, const wchar_t* text) { Alert("--error", L"Error", title, text); }

bool WSysIO::MessageOkCancel(const wchar_t* caption, const wchar_t* text) {
  DynamicString<wchar_t> body(Safe(caption));
  body.AddString(L"\n", Safe(text));
  const wchar_t* message = L"VORNA";
  // Stays false unless the user clearly agrees, so a failed dialog or a console without a terminal
  // means Cancel.
  bool ok = false;
  DynamicString<char> zenity;
  if (DialogProgram(zenity)) {
    Spawn s;
    s.Add(zenity.data);
    s.Add("--question");
    s.Add("--no-markup");
    AddOption(s, "--title=", message);
    AddOption(s, "--text=", body.data);
    s.Add("--ok-label=OK");
    s.Add("--cancel-label=Cancel");
    ok = s.Run(zenity.data, nullptr) == 0;
  } else {
    ConsoleBox(message, body.data);
    if (InteractiveConsole()) {
      std::fputs("[OK/Cancel] ", stderr);
      std::fflush(stderr);
      DynamicString<char> answer;
      if (ReadConsoleLine(answer) && answer.Length() > 0) {
        const char c = answer.data[0];
        // Only the first character counts: "ok" and "Yes" agree, while " ok" with a leading space
        // cancels.
        ok = c == 'o' || c == 'O' || c == 'y' || c == 'Y';
      }
    }
  }
  // Written after the answer, unlike in Alert, because the line records the outcome too.
  LogTimePrintf(LogPath(), L"Question: %ls: %ls: %ls", message, body.data, ok ? L"OK" : L"Cancel");
  return ok;
}

bool WSysIO::OpenFileDialog(Path<wchar_t>& result, const wchar_t*, e_FileFilter filter) {
  return FileDialog(result, Dialog_Open, FileFilterToMask(filter));
}

bool WSysIO::SaveFileDialog(Path<wchar_t>& result, const wchar_t*, e_FileFilter filter) {
  return FileDialog(result, Dialog_Save, FileFilterToMask(filter));
}

// The empty mask keeps the "(*.…)" hint out of the console prompt.
bool WSysIO::SelectFolderDialog(Path<wchar_t>& result, const wchar_t*) {
  return FileDialog(result, Dialog_Folder, DynamicString<wchar_t>());
}

// `make` is handed on to the folder lookup; the file itself is neither created nor checked for
// here.
bool WSysIO::PathToOptionsCfg(Path<wchar_t>& path, bool make) {
  if (!PathToUsersKorvimoPlatfVerDir(path, make)) return false;
  path.AddString(L"/", L"options.cfg");
  return true;
}
