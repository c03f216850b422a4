// BatchCommit: the steps that put a batch's new state in place, each of which can be taken back.
//
// A batch stages everything first (new copies beside what they replace, new configuration texts
// in files of their own), then puts it in place only through steps that lose nothing: an
// exchange of two entries (the old one then has the staged name), a rename that never replaces,
// or, where a file system cannot exchange, a replacement whose old bytes are kept here. When a
// later step fails, Undo takes every step back, last first, and the host is as it was.
//
// RunCommit puts the changes that several batches of a run staged in place as one: all of them,
// written to disk, or none.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

class InstallReport;

class BatchCommit {
public:
  BatchCommit() = default;
  BatchCommit(const BatchCommit&) = delete;
  BatchCommit& operator=(const BatchCommit&) = delete;

  // `a` and `b` were exchanged.
  void Exchanged(const Path<wchar_t>& a, const Path<wchar_t>& b);
  // `from` was renamed to `to`, where nothing stood.
  void Renamed(const Path<wchar_t>& from, const Path<wchar_t>& to);
  // The file `target` was replaced; `original` were its bytes.
  void Replaced(const Path<wchar_t>& target, const DynamicString<char>& original);

  // Takes every step back, the last first. A step that cannot be taken back is the error
  // "Cannot restore: " with its path; the others are still taken back. False then.
  bool Undo(InstallReport& report);
  // Writes the folders whose entries the steps changed to disk, each once, so that the steps
  // outlast a power cut; false, with the error "Cannot write: " and the first folder that
  // failed, when one may not.
  bool Flush(InstallReport& report) const;
  s32 Count() const { return steps.count; }

private:
  enum e_Kind { kind_Exchanged, kind_Renamed, kind_Replaced };
  struct s_Step {
    e_Kind kind;
    Path<wchar_t> a, b;
    DynamicString<char> bytes;
  };
  Container<s_Step> steps;  // in the order taken

  // Flushes every folder once; the first failure is told to `report` when there is one.
  bool FlushFolders(InstallReport* report) const;
};

// A change that a batch staged, put in place together with those of other batches (RunCommit).
// What is still staged when it goes is removed, unless Keep was called.
class StagedChange {
public:
  virtual ~StagedChange() = default;
  // Puts it in place, each step noted in `commit`; false (an error added) when it cannot.
  virtual bool Place(InstallReport& report, BatchCommit& commit) = 0;
  // Once every change is in place and on disk: tells what was done, and what it replaced goes.
  virtual void Finish(InstallReport& report) = 0;
  // Its steps could not all be taken back: what is staged stays.
  virtual void Keep() = 0;
};

class RunCommit {
public:
  RunCommit() = default;
  RunCommit(const RunCommit&) = delete;
  RunCommit& operator=(const RunCommit&) = delete;

  // Takes the change (owned).
  void Add(StagedChange* change);
  // Puts every change in place in the order added and writes the steps to disk, then finishes
  // each. When a step fails, every step is taken back (false, an error added). Either way the
  // changes are gone after it.
  bool Commit(InstallReport& report);

private:
  Container<StagedChange> changes;
};
