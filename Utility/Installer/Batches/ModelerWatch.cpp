/*
 * Remembers which Modeler was started last for each menu file, so that a repeated check meets the
 * same record: For finds or makes it, Start puts a new program in it, and Forget clears it.
 */
#include "Utility/Installer/Batches/ModelerWatch.h"

#include <cwchar>

#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/system/SysIO.h"

void ModelerWatch::Launch::Log(const wchar_t* what, const Path<wchar_t>& menu, const Path<wchar_t>& modeler) {
  LogTimePrintf(LogPath(), L"LightWave Modeler %ls the menu file %ls: %ls", what, menu.TextOrEmpty(),
                modeler.TextOrEmpty());
}

bool ModelerWatch::Launch::Start(const Path<wchar_t>& bundle, const Path<wchar_t>& menu) {
  // A name still here means that Forget has not run since the last start. It is cleared before
  // Execute, so that after a failed start the next call does not report the old Modeler again.
  if (modeler_.Length() > 0) Log(L"ended without preparing", menu);
  modeler_ = Path<wchar_t>();
  if (!SysIO::Execute(bundle, DynamicString<wchar_t>(L""), false, &program_)) {
    Log(L"cannot be started for", menu, bundle);
    return false;
  }
  modeler_ = bundle;
  Log(L"started for", menu);
  return true;
}

void ModelerWatch::Launch::Forget() {
  program_.Reset();
  modeler_ = Path<wchar_t>();
}

ModelerWatch::Launch& ModelerWatch::For(const Path<wchar_t>& menu) {
  FilePlace place;
  place.Of(menu.TextOrEmpty());
  // By where the name leads; by the name itself only while one of the two places is not found
  // (a folder that Modeler has yet to make, say).
  Launch* found = nullptr;
  for (Launch* l : launches_) {
    const bool named = std::wcscmp(l->name_.TextOrEmpty(), menu.TextOrEmpty()) == 0;
    if (l->place_ == place || (named && (place.Empty() || l->place_.Empty()))) {
      found = l;
      break;
    }
  }
  if (!found) {
    found = new Launch();
    found->name_ = menu;
    launches_.Move(found);
  }
  // A place that was not found does not overwrite a known one.
  if (!place.Empty()) found->place_ = place;
  return *found;
}
