/*
 * Reads and writes lengths as text lines in metres, converting to or from the platform's unit in
 * memory.
 */
#include "k_Shared_Class/system/BFile.h"

#include "k_Shared_Class/PlatfLinux/WSysIO.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

bool BFile::ReadDBLuni(double& v) {
  if (!file) return false;
  double d = 0;
  // Parsing goes into a local, so a failed read leaves v untouched.
  if (WFScanf(file, L"%lf\n", &d) != 1) return false;
  sys.ObjDefer()->MetersToPlatf(d);
  v = d;
  return true;
}

bool BFile::ReadVEC3Duni(Vec3<double>& v) {
  if (!file) return false;
  Vec3<double> r;
  if (WFScanf(file, L"%lf %lf %lf\n", &r.x, &r.y, &r.z) != 3) return false;
  sys.ObjDefer()->MetersToPlatf(r);
  v = r;
  return true;
}

bool BFile::WriteDBLuni(double v) {
  if (!file) return false;
  sys.ObjDefer()->PlatfToMeters(v);
  return WFPrintf(file, L"%lf\n", v) > 0;
}

bool BFile::WriteVEC3Duni(const Vec3<double>& v) {
  if (!file) return false;
  // The conversion works in place, so it needs a copy of the constant argument.
  Vec3<double> m = v;
  sys.ObjDefer()->PlatfToMeters(m);
  return WFPrintf(file, L"%lf %lf %lf\n", m.x, m.y, m.z) > 0;
}
