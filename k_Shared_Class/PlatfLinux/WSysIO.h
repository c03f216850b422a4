// WSysIO: the system-services object of this platform.
//
// Message boxes and file dialogs are shown by zenity when it is on PATH and a display is set
// (started directly, its texts as plain text), else on the console: the text goes to standard
// error, and questions and file choices are read from standard input when that is a terminal
// (otherwise they answer Cancel). Every message-box text is also written to the log.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"
#include "k_Shared_Class/system/SysIO.h"

class WSysIO : public SysIO {
public:
  WSysIO() = default;
  ~WSysIO() override = default;

  // A box's message text is the window title, its informative text the body.
  void MessageInfo(const wchar_t* title, const wchar_t* text) override;
  void MessageWarning(const wchar_t* title, const wchar_t* text) override;
  void MessageError(const wchar_t* title, const wchar_t* text) override;
  // Message "VORNA"; body the caption, a line feed and the text.
  bool MessageOkCancel(const wchar_t* caption, const wchar_t* text) override;
  // The chosen path must fit 1024 bytes as UTF-8; the title is not shown.
  bool OpenFileDialog(Path<wchar_t>& result, const wchar_t* title, e_FileFilter filter) override;
  bool SaveFileDialog(Path<wchar_t>& result, const wchar_t* title, e_FileFilter filter) override;
  bool SelectFolderDialog(Path<wchar_t>& result, const wchar_t* title) override;

  // Lengths are metres here: the conversions change nothing.
  void PlatfToMeters(double&) override {}
  void PlatfToMeters(Vec3<double>&) override {}
  void MetersToPlatf(double&) override {}
  void MetersToPlatf(Vec3<double>&) override {}
  // The program is no loadable module: the path stays as it is.
  bool PathToCurrentDLLDir(Path<wchar_t>&) override { return false; }
  double SoftwareVersion() override { return 0.0; }
  double PlatfVersion() override { return 0.0; }
  DynamicString<wchar_t> PlatfFullName() override { return DynamicString<wchar_t>(L"VORNA"); }
  DynamicString<wchar_t> PlatfShortName() override { return DynamicString<wchar_t>(L"VORNA"); }

  // PathToUsersKorvimoPlatfVerDir + "/options.cfg".
  static bool PathToOptionsCfg(Path<wchar_t>& path, bool make);
};

// The one system-services object of the process; its first user creates it (ObjDefer).
extern SObject<WSysIO> sys;
