// Units: the distance units, the printing of lengths, areas and volumes with a unit symbol, and
// the platform's length unit.
//
// Lengths are held in the platform's length unit in memory and in metres in stored data. On
// this platform, as on macOS, that unit is the metre: the conversions change nothing, and the
// system-services object's conversions (SysIO::PlatfToMeters, SysIO::MetersToPlatf) agree
// with them. The cells use these, as they sit below the system services.
//
// Printing replaces the string's content with sign, quotient, '[', symbol (and the power for
// areas and volumes), ']', for example "1.2345[km]" or "2.5000[m2]", formatted in the "C"
// locale with room for 64 characters; a longer text leaves the string empty.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumCells.h"

class Units {
public:
  // Size of the platform's length unit in metres.
  static constexpr double kPlatfUnitSize = 1.0;

  static void PlatfToMeters(double& v) {
    if constexpr (kPlatfUnitSize != 1.0) v *= kPlatfUnitSize;
  }
  static void MetersToPlatf(double& v) {
    if constexpr (kPlatfUnitSize != 1.0) v /= kPlatfUnitSize;
  }

  // Size in metres of units 2 to 12; 0 for the automatic choices and any other value.
  static double UnitSize(const ec_DistUnits& units);
  // Symbol of units 2 to 12; the empty text otherwise.
  static const wchar_t* UnitName(const ec_DistUnits& units);

  // A length in metres, an area in square metres, a volume in cubic metres. `digits` is the
  // number of decimals, -1 to choose it from the size of the quotient. The caller's units are
  // left as they are.
  static void PrintfDist(DynamicString<wchar_t>& out, double v, const ec_DistUnits& units, int digits);
  static void PrintfArea(DynamicString<wchar_t>& out, double v, const ec_DistUnits& units, int digits);
  static void PrintfVolume(DynamicString<wchar_t>& out, double v, const ec_DistUnits& units, int digits);

  // The printing of a quantity of power P (1, 2 or 3) of a length. An automatic choice (units 0
  // metric, 1 imperial) is written into `units`. A digit count other than -1 is taken within
  // 0 to 9.
  template <int P>
  static void Printf(DynamicString<wchar_t>& out, double v, ec_DistUnits& units, int digits);
};
