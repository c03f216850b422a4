// InstallReport: what an installation tells about itself while it runs.
//
//   InstallReport              report lines, warnings, errors and the two flags; the batches and
//                              the configuration rewrites write only here (the processor
//                              implements it and keeps what was written)
//   Install_SysIOInfoCallback  turns every file or folder that a copy creates or a deletion
//                              removes into a "Creating:" or "Deleting:" report line
#pragma once

#include "k_Shared_Class/system/SysIO.h"

class InstallBatch;
class RunFolders;

class InstallReport {
public:
  // A line made of the prefix and, when `path` is not null, one blank and the path.
  virtual void AddReport(const wchar_t* prefix, const wchar_t* path) = 0;
  // The message text followed by the path ("Cannot read: " + path).
  virtual void AddError(const wchar_t* message, const wchar_t* path) = 0;
  virtual void AddWarning(const wchar_t* message, const wchar_t* path) = 0;
  // Running LightWave programs may hold files open.
  virtual void SetCloseHosts() = 0;
  // A menu must be installed by hand.
  virtual void SetMenuManual() = 0;
  // The crossed folders of the run under way, found before it changed anything; null when a
  // batch runs alone.
  virtual const RunFolders* Run() const { return nullptr; }
  // Whether the run under way has already taken the batch's entries out of its configuration
  // files, with those of the other batches that take entries out (InstallBatch::StageEntriesOut):
  // its Install then leaves those files.
  virtual bool EntriesOut(const InstallBatch& /*batch*/) const { return false; }

protected:
  ~InstallReport() = default;
};

class Install_SysIOInfoCallback : public SysIOInfoCallback {
public:
  InstallReport& report;

  explicit Install_SysIOInfoCallback(InstallReport& report) : report(report) {}
  void SetInfo(bool copy, const wchar_t* /*source*/, const wchar_t* destination) override {
    report.AddReport(copy ? L"Creating:" : L"Deleting:", destination);
  }
};
