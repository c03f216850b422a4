/*
 * Formats a length, area or volume given in metres, square metres or cubic metres as a number with
 * its unit symbol. Printf resolves an automatic unit choice, divides by the unit's size raised to
 * the dimension P, picks the decimals and builds the format string. It writes the resolved unit
 * back into its argument; the PrintfDist, PrintfArea and PrintfVolume wrappers pass a local copy,
 * so their caller's choice stays automatic.
 */
#include "k_Shared_Class/Scene/Modules/Choice/Derived/GObj/Modules/Units.h"

#include <cmath>

namespace {

// kSizes and kNames are both indexed by the unit's value, so a new unit needs an entry at the same
// place in each.
constexpr s32 kUnitCount = 13;
// Size in metres and symbol of each value of ec_DistUnits; the automatic choices have none.
constexpr double kSizes[kUnitCount] = {0, 0, 1000000, 1000, 1, 0.1, 0.01, 0.001, 1e-6, 1e-9, 1609.344, 0.3048, 0.0254};
const wchar_t* const kNames[kUnitCount] = {L"",   L"",   L"Mm", L"km", L"m",  L"dm", L"cm",
                                           L"mm", L"um", L"nm", L"mi", L"ft", L"in"};

// Values 5 and 6 (dm, cm) are absent because the automatic choice never picks them: 0.05 m prints
// as "50.000[mm]".
enum : s32 {
  kAutoMetric = 0,
  kAutoImperial = 1,
  kMegametre = 2,
  kKilometre = 3,
  kMetre = 4,
  kMillimetre = 7,
  kMicrometre = 8,
  kNanometre = 9,
  kMile = 10,
  kFoot = 11,
  kInch = 12,
};

double SizeOf(s32 unit) { return unit >= 2 && unit < kUnitCount ? kSizes[unit] : 0.0; }

template <int P>
double Power(double s) {
  if constexpr (P == 1)
    return s;
  else if constexpr (P == 2)
    return s * s;
  else
    return s * s * s;
}

}  // namespace

double Units::UnitSize(const ec_DistUnits& units) { return SizeOf(units.value); }

const wchar_t* Units::UnitName(const ec_DistUnits& units) {
  return units.value >= 2 && units.value < kUnitCount ? kNames[units.value] : L"";
}

template <int P>
void Units::Printf(DynamicString<wchar_t>& out, double v, ec_DistUnits& units, int digits) {
  static_assert(P >= 1 && P <= 3);
  const wchar_t* sign = L"";
  double a = v;
  if (v < 0) {
    sign = L"-";
    a = -v;
  }

  // Limits are raised to P as well, so an area turns to square miles only from 1609.344 * 1609.344
  // square metres.
  if (units.value == kAutoImperial) {
    if (a >= Power<P>(SizeOf(kMile)))
      units.value = kMile;
    else if (a >= Power<P>(SizeOf(kFoot)))
      units.value = kFoot;
    else
      units.value = kInch;
  } else if (units.value == kAutoMetric) {
    // Largest first, and the first unit that fits wins: 1500 m gives km and "1.5000[km]". Zero and
    // anything below a micrometre stay in nanometres.
    static const s32 kOrder[] = {kMegametre, kKilometre, kMetre, kMillimetre, kMicrometre};
    units.value = kNanometre;
    for (s32 u : kOrder) {
      if (a >= Power<P>(SizeOf(u))) {
        units.value = u;
        break;
      }
    }
  }

  const double size = SizeOf(units.value);
  double q;
  if constexpr (P == 1)
    q = a / size;
  else if constexpr (P == 2)
    q = a / (size * size);
  else
    q = a / std::pow(size, 3);

  int d = digits;
  // -1 keeps about five significant digits: 1.5 gets four decimals, 123.4 gets two. Other values
  // are held to 0..9 because the format has room for a single digit.
  if (d == -1)
    d = q >= 10000 ? 0 : q >= 1000 ? 1 : q >= 100 ? 2 : q >= 10 ? 3 : 4;
  else if (d < 0)
    d = 0;
  else if (d > 9)
    d = 9;

  // The precision goes in place of the '#'; wide strings are %ls here.
  wchar_t format[16] = {};
  const wchar_t* pattern = P == 1 ? L"%ls%.#f[%ls]" : L"%ls%.#f[%ls%i]";
  // With d = 3 the length pattern becomes "%ls%.3f[%ls]". The 14 characters of the longer pattern
  // fit, and the zeroed array supplies the terminator.
  for (s32 i = 0; pattern[i] && i < 15; ++i) format[i] = pattern[i] == L'#' ? static_cast<wchar_t>(L'0' + d) : pattern[i];
  if constexpr (P == 1)
    out.Printf(64, format, sign, q, UnitName(units));
  else
    out.Printf(64, format, sign, q, UnitName(units), P);
}

// The template's body is visible only here, so other files can link to just these three
// dimensions.
template void Units::Printf<1>(DynamicString<wchar_t>&, double, ec_DistUnits&, int);
template void Units::Printf<2>(DynamicString<wchar_t>&, double, ec_DistUnits&, int);
template void Units::Printf<3>(DynamicString<wchar_t>&, double, ec_DistUnits&, int);

void Units::PrintfDist(DynamicString<wchar_t>& out, double v, const ec_DistUnits& units, int digits) {
  ec_DistUnits local(units.value);
  Printf<1>(out, v, local, digits);
}

void Units::PrintfArea(DynamicString<wchar_t>& out, double v, const ec_DistUnits& units, int digits) {
  ec_DistUnits local(units.value);
  Printf<2>(out, v, local, digits);
}

void Units::PrintfVolume(DynamicString<wchar_t>& out, double v, const ec_DistUnits& units, int digits) {
  ec_DistUnits local(units.value);
  Printf<3>(out, v, local, digits);
}
