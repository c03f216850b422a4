// SysIO's programs: starting a bundle, a program or a document, and the running program's path.
#include <sys/stat.h>
#include <unistd.h>

#include <cwchar>

#include "k_Shared_Class/PlatfLinux/BundlePlist.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/Spawn.h"
#include "k_Shared_Class/system/SysIO.h"

// ---- programs ----

bool SysIO::Execute(const Path<wchar_t>& bundle, const DynamicString<wchar_t>& arguments, bool /*wait*/,
                    LaunchedProgram* launched) {
  // Cleared before the first check, so a false return never leaves the details of an earlier
  // launch behind.
  if (launched) launched->Reset();
  Utf8 b8(bundle.TextOrEmpty());
  struct stat st;
  if (b8.text[0] == 0 || stat(b8.text, &st) != 0) return false;
  DynamicString<char> program;
  Spawn launch;
  if (S_ISDIR(st.st_mode)) {
    if (!BundleExecutablePath(b8.text, program)) return false;
  } else if (S_ISREG(st.st_mode) && access(b8.text, X_OK) == 0) {
    program.SetString(b8.text);
  } else {
    // A document: the default program opens it; a leading "-" must not read as an option.
    if (!Spawn::FindOnPath("xdg-open", program)) return false;
    launch.Add(program.data);
    // A file named "-a.txt" is passed as "./-a.txt", which names the same file.
    DynamicString<char> doc(b8.text[0] == '-' ? "./" : "");
    doc.AddString(b8.text);
    launch.Add(doc.data);
    return launch.StartDetached(program.data, launched);
  }
  launch.Add(program.data);
  const s32 n = arguments.Length();
  s32 i = 0;
  // Words are split at spaces alone and quotes have no special meaning: "-x  a b" gives "-x", "a"
  // and "b", the double space adding no empty word.
  while (i < n) {
    while (i < n && arguments.data[i] == L' ') ++i;
    s32 j = i;
    while (j < n && arguments.data[j] != L' ') ++j;
    if (j > i) {
      DynamicString<wchar_t> word;
      word.SetString(arguments.data + i, j - i);
      if (!launch.AddWide(word.data)) return false;
    }
    i = j;
  }
  return launch.StartDetached(program.data, launched);
}

// Going through Execute means that a folder is started as a bundle and an executable file is run;
// only other regular or special files reach the default program.
bool SysIO::OpenWithDefaultPrg(const DynamicString<wchar_t>& path) {
  return Execute(Path<wchar_t>(path), DynamicString<wchar_t>(), false);
}

// Gives the innermost enclosing ".app" folder, not the executable: /opt/My.app/bin/x yields
// /opt/My.app. Without one it returns false and leaves `path` untouched.
bool SysIO::PathToCurrentExe(Path<wchar_t>& path) {
  DynamicString<char> exe;
  // readlink cuts long text silently and adds no terminator, so a full buffer counts as cut: a
  // 300-byte path fills 256, then fits in 512.
  for (int size = 256; size <= (1 << 16); size *= 2) {
    exe.Alloc(0, size);
    const ssize_t n = readlink("/proc/self/exe", exe.data, static_cast<size_t>(size));
    if (n < 0) return false;
    if (n < size) {
      exe.data[n] = 0;
      exe.count = static_cast<s32>(n) + 1;
      break;
    }
    exe.count = 0;
  }
  if (exe.count <= 1) return false;
  Utf32 wide(exe.data);
  Path<wchar_t> p(wide.text);
  while (p.Length() > 0) {
    const s32 len = p.Length();
    s32 slash = len - 1;
    while (slash >= 0 && p.data[slash] != L'/') --slash;
    const wchar_t* last = p.data + slash + 1;
    const wchar_t* dot = std::wcsrchr(last, L'.');
    if (dot && std::wcscmp(dot + 1, L"app") == 0) {
      path = p;
      return true;
    }
    if (slash < 0) return false;
    // Drops the last name and the slashes before it: "/a//b" becomes "/a", then "/", then empty,
    // which ends the loop.
    s32 keep = slash;
    while (keep > 1 && p.data[keep - 1] == L'/') --keep;
    if (keep == 0 && len > 1) keep = 1;  // the root stays
    if (keep >= len) return false;
    p.SetString(p.data, keep);
  }
  return false;
}

bool ExecutePythonScript(const Path<wchar_t>&) { return false; }
