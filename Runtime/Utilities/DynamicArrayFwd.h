#pragma once
// The declaration of dynamic_array (DynamicArray.h) for headers that only name it: parameters and
// results by reference or pointer. A unit that makes, reads or keeps an array includes
// DynamicArray.h itself.

#include <cstddef>

template <class T, size_t Align = alignof(T)>
class dynamic_array;
