// VectorArray<V, S>: a DynamicArray of vectors V with scalar type S. Holds values and grows
// exactly, like the array it is; it adds nothing to the array's behaviour.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"

template <class V, class S>
class VectorArray : public DynamicArray<V> {
public:
  using Scalar = S;
};
