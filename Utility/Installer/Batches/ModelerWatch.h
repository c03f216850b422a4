// ModelerWatch: the LightWave Modelers that the configuration check started, one record per
// menu file (LwInstallBatch::CheckAndFix).
//
// A menu file is told apart by where a text written at its name lands (FilePlace): every name
// that leads there, through links or mounts, is one file, with one Modeler and one
// placeholder; a missing file by its folder and name. Two hard links are two files: the
// check's first write gives the name it writes a file of its own.
//
// The installer owns one watch for as long as it runs, while the batch lists it finds come and
// go; the batches refer to it (InstallBatch::modelers). A check holds `lock` while it works on
// a file. Records stay until the watch goes; a Modeler still running then runs on unwatched.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"
#include "k_Shared_Class/system/FilePlace.h"
#include "k_Shared_Class/system/Spawn.h"
#include "k_Shared_Class/system/Thread/Mutex.h"

class ModelerWatch {
public:
  // What the check did for one menu file: the Modeler it started last, and the file's text
  // before and after its placeholder went in (both empty when it wrote none or took it out
  // again).
  class Launch {
  public:
    DynamicString<char> before, after;

    // Whether the Modeler started last for the file still runs.
    bool Runs() const { return program_.Running(); }
    // Starts `bundle` for the file, the Modeler started before having ended; false when it
    // cannot be started. `menu` is the name the file is checked under: the start, the
    // Modeler before it that ended without preparing the file, or the failed start is logged
    // with it.
    bool Start(const Path<wchar_t>& bundle, const Path<wchar_t>& menu);
    // The file is prepared: a Modeler started for it is no longer looked after.
    void Forget();
    // "LightWave Modeler <what> the menu file <menu>: <the Modeler started last>" in the log.
    void Log(const wchar_t* what, const Path<wchar_t>& menu) const { Log(what, menu, modeler_); }

  private:
    friend class ModelerWatch;
    static void Log(const wchar_t* what, const Path<wchar_t>& menu, const Path<wchar_t>& modeler);

    Path<wchar_t> name_;     // the name it was first checked under
    FilePlace place_;        // where a name of it led when last checked
    Path<wchar_t> modeler_;  // the bundle started last; empty before any start
    LaunchedProgram program_;
  };

  Mutex lock;

  ModelerWatch() = default;
  ModelerWatch(const ModelerWatch&) = delete;
  ModelerWatch& operator=(const ModelerWatch&) = delete;

  // The record of the file that `menu` names, made when there is none: the one checked under
  // that name before, or one whose file lies where `menu` leads now. With `lock` held.
  Launch& For(const Path<wchar_t>& menu);

private:
  Container<Launch> launches_;
};
