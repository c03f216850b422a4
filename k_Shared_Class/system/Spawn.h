// Spawn: starts a program with an argument vector through posix_spawn, never through a
// command interpreter, so no text of an argument can change what is run.
//
// The child gets default signal dispositions and an empty signal mask, and no descriptor of
// the process other than the standard three (every descriptor of the system is opened with
// close-on-exec).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

// A program started detached, watched until it ends. Empty until a start fills it; a new
// start forgets the program watched before. Not copyable.
class LaunchedProgram {
public:
  LaunchedProgram() = default;
  ~LaunchedProgram();
  LaunchedProgram(const LaunchedProgram&) = delete;
  LaunchedProgram& operator=(const LaunchedProgram&) = delete;

  // Whether the program is still running: false once it has ended (also while it waits to be
  // reaped) and for an empty watch.
  bool Running() const;
  // Forgets the program; it runs on unwatched.
  void Reset();

  struct s_State;  // shared with the thread that reaps the program

private:
  friend class Spawn;
  s_State* state_ = nullptr;
};

class Spawn {
public:
  // The argument vector, argv[0] first; each word UTF-8 and owned here.
  Container<DynamicString<char>> args;

  void Add(const char* word);
  // The word converted to UTF-8; false (nothing added) when it has no UTF-8 form.
  bool AddWide(const wchar_t* word);

  // Starts `program` (a path, not searched on PATH) in a session of its own and returns at
  // once; the child is reaped in the background when it ends. With `watch`, the child is
  // watched there (an empty watch when it could not be started).
  bool StartDetached(const char* program, LaunchedProgram* watch = nullptr) const;
  // Starts `program` and waits for it. The exit status, or -1 when it could not be started or
  // ended by a signal. With `out`, its standard output is collected there (up to 1 MiB).
  int Run(const char* program, DynamicString<char>* out) const;

  // The full path of the executable file `name` on PATH; empty entries of PATH are skipped.
  static bool FindOnPath(const char* name, DynamicString<char>& full);
};
