#pragma once
// Resizes of the arrays curves and lines keep (keys, positions) with an explicit growth choice:
// below the needed size the capacity grows to that size when exact is set or the size is at least
// twice the capacity, else to twice the capacity. Capacity never shrinks; borrowed storage is
// copied into storage of the array's own. Keys added by KeyframeArrayResize are time 0, value 0,
// zero slopes, not weighted, weights 1/3. A copy of a key array (its copy constructor) takes the
// source's label and exactly its size as capacity (no storage when empty).
//
// Each returns false (logged) when the storage cannot be had, leaving the array unchanged.

#include <cstddef>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

template <class T, size_t Align>
bool DynamicArrayReserveForResize(dynamic_array<T, Align>& array, size_t count, bool exact)
{
    const size_t capacity = array.capacity();
    if (count <= capacity)
        return true;
    const bool toCount = exact || count / 2 >= capacity || 2 * capacity > kDynamicArrayMaxSize;
    return array.reserve(toCount ? count : 2 * capacity);
}

inline bool KeyframeArrayResize(dynamic_array<Keyframe>& array, size_t size, bool exact)
{
    return DynamicArrayReserveForResize(array, size, exact) && array.resize(size);
}
inline bool KeyframeArrayResizeUninitialized(dynamic_array<Keyframe>& array, size_t size, bool exact)
{
    return DynamicArrayReserveForResize(array, size, exact) && array.resize_uninitialized(size);
}
inline bool Vector3fArrayResizeUninitialized(dynamic_array<Vector3f>& array, size_t size, bool exact)
{
    return DynamicArrayReserveForResize(array, size, exact) && array.resize_uninitialized(size);
}
