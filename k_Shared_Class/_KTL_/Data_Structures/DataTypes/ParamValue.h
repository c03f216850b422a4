// ParamCell<T>: a number value cell that also carries a default, a mode, a step and an array
// of allowed values, for float, int32 and double.
//
//   value         the current value (the base value cell's field)
//   defaultValue  the default; in ratio mode the weight a layout gives the cell
//   mode          e_ParamCellMode: Fixed, Ratio, Step or List (any int32 as stored)
//   step          the grid step of step mode
//   allowed       modes Fixed to Step: the bounds, first element the lowest, last the highest
//                 allowed value; List: the allowed values in ascending order. OWNED values,
//                 grown exactly.
//
// Copying, value messages, comparing and Ini are the base value cell's and touch `value` only.
// The template answers its base value cell's keys; the registered classes FltParamCell,
// IntParamCell and DblParamCell add their own. A new cell is a ratio cell of 100 with the
// bounds [0, largest T]. Imported data with no bounds, or in step mode with a step that is not
// a positive finite number, is refused; an empty `allowed` set in code constrains nothing, and
// a step that is not positive and finite does no snapping.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

// Stored as an int32; values outside 0 to 3 behave like Fixed and Ratio.
enum class e_ParamCellMode : s32 { Fixed = 0, Ratio = 1, Step = 2, List = 3 };

namespace param_detail {
template <class T>
struct BaseCell;
template <>
struct BaseCell<float> {
  using type = FloatCell;
};
template <>
struct BaseCell<int> {
  using type = IntCell;
};
template <>
struct BaseCell<double> {
  using type = DblCell;
};
}  // namespace param_detail

template <class T>
class ParamCell : public param_detail::BaseCell<T>::type {
public:
  using Base = typename param_detail::BaseCell<T>::type;
  // The upper bound of a ratio cell.
  static constexpr T kLargest = std::numeric_limits<T>::max();

  T defaultValue{};
  e_ParamCellMode mode = e_ParamCellMode::Ratio;
  T step{};
  DynamicArray<T> allowed;

  ParamCell() { IniRatio(100); }
  ~ParamCell() override = default;

  // Ratio mode with weight `v`: value and default v, bounds [0, largest T], step 0.
  void IniRatio(const T& v) {
    this->value = v;
    defaultValue = v;
    allowed.ReAlloc(0);
    allowed.Add(T(0), 2);
    allowed.Add(kLargest, 2);
    mode = e_ParamCellMode::Ratio;
    step = T(0);
    this->value = Clamp(this->value);
    defaultValue = Clamp(defaultValue);
  }

  // Fixed mode at `v`: value and default v, bounds [v, v], step 0.
  void IniFixed(const T& v)
    requires std::is_same_v<T, float>
  {
    this->value = v;
    defaultValue = v;
    allowed.ReAlloc(0);
    allowed.Add(v, 2);
    allowed.Add(v, 2);
    mode = e_ParamCellMode::Fixed;
    step = T(0);
    this->value = Clamp(this->value);
    defaultValue = Clamp(defaultValue);
  }

  // Sets `value` from the request `p` according to the mode.
  void SetParam(const T& p)
    requires std::is_same_v<T, float>
  {
    if (mode == e_ParamCellMode::List) {
      SnapToList(p);
      return;
    }
    if (mode == e_ParamCellMode::Step && step > T(0) && std::isfinite(step) && std::isfinite(p)) {
      const T c = p + T(0.5) * step;
      const T q = c < T(0) ? (c - step) / step : c / step;
      // The magnitude of q truncated toward zero; kept in T, so requests beyond the 64-bit
      // range snap like the others.
      this->value = step * std::fabs(std::trunc(q));
    } else {
      this->value = p;
    }
    this->value = Clamp(this->value);
  }

  // `x` kept within the first and last element of `allowed`; a NaN passes unchanged.
  T Clamp(T x) const {
    if (allowed.count <= 0) return x;
    if (x > allowed.data[allowed.count - 1]) x = allowed.data[allowed.count - 1];
    if (allowed.data[0] > x) x = allowed.data[0];
    return x;
  }

  // defaultValue, mode, step, allowed (array form), value.
  bool Export(MemBlockWriter& writer, bool /*withLinks*/) const override {
    writer.AddRaw(&defaultValue, sizeof(T));
    writer.AddRaw(&mode, sizeof(mode));
    writer.AddRaw(&step, sizeof(T));
    ArrayExport(allowed, writer);
    return writer.AddRaw(&this->value, sizeof(T));
  }

  // The fields of Export, taken as stored and unclamped. False, and the cell unchanged, when
  // the data ends early, holds no bounds or values, or is in step mode with a step that is
  // not a positive finite number.
  bool Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) override {
    T readDefault{}, readStep{}, readValue{};
    s32 readMode = 0;
    DynamicArray<T> readAllowed;
    if (!reader.ReadNext(readDefault) || !reader.ReadNext(readMode) || !reader.ReadNext(readStep) ||
        !ArrayImport(readAllowed, reader) || !reader.ReadNext(readValue))
      return false;
    if (readAllowed.count <= 0) return false;
    if (readMode == static_cast<s32>(e_ParamCellMode::Step) && !(readStep > T(0) && IsFinite(readStep))) return false;
    defaultValue = readDefault;
    mode = static_cast<e_ParamCellMode>(readMode);
    step = readStep;
    allowed = std::move(readAllowed);
    this->value = readValue;
    return true;
  }

private:
  static bool IsFinite(T x) {
    if constexpr (std::is_floating_point_v<T>)
      return std::isfinite(x);
    else
      return true;
  }

  // The nearest allowed value, the earlier of two equally near; the search stops once the
  // distance grows, as the list is ascending. An empty list leaves the request as it is.
  void SnapToList(const T& p) {
    if (allowed.count <= 0) {
      this->value = p;
      return;
    }
    this->value = allowed.data[0];
    T best = std::fabs(p - allowed.data[0]);
    for (s32 i = 1; i < allowed.count; ++i) {
      const T d = std::fabs(p - allowed.data[i]);
      if (best > d) {
        this->value = allowed.data[i];
        best = d;
      } else if (d > best) {
        break;
      }
    }
  }
};
