#pragma once

// Managed arrays of rank 1 to 3. Elements are packed after the kArrayHeaderSize header; arrays whose
// elements hold no references are allocated pointer-free. Creation reports bad lengths as managed
// exceptions: through `exception` when it is given, otherwise by raising (for managed code).

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <cstdint>

namespace scripting
{
struct Exception;

// A rank-1 array of the element class; a negative length gives OverflowException.
Array* ArrayNew(ClassRecord* elementClass, std::intptr_t length, Exception** exception);
// An array of an array class of any rank; `lengths` holds one length per dimension.
Array* ArrayNewMulti(ClassRecord* arrayClass, const std::intptr_t* lengths, Exception** exception);

namespace detail
{
// As ArrayNew, for a caller that writes every element before the array is used or seen by anyone
// else: a large array of an element class without references comes uncleared (its elements hold a
// freed object's old bytes until written). Other arrays come cleared as from ArrayNew.
Array* ArrayNewForWriting(ClassRecord* elementClass, std::intptr_t length, Exception** exception);
} // namespace detail

// Total elements; 0 for null. Inline: every list and collection asks it on each add.
inline std::size_t ArrayLength(const Array* array)
{
    return array != nullptr ? array->m_Length : 0;
}
int ArrayRank(const Array* array);
std::size_t ArrayGetLength(const Array* array, int dimension); // 0 for a bad dimension
std::size_t ArrayElementSize(const Array* array);
// Address of element `index` (no bounds check): array + kArrayHeaderSize + index * element size.
void* ArrayElementAddress(Array* array, std::size_t index);
// As ArrayElementAddress, but an index past the end gives IndexOutOfRangeException.
void* ArrayElementAddressChecked(Array* array, std::size_t index, Exception** exception);
void ArraySetReference(Array* array, std::size_t index, Object* value);

// Shows `length` elements of a rank-1 array made with `capacity` elements: an array lent to managed
// code again and again (a buffer native code fills per call) shows only the part of it in use,
// without a new array per call. `capacity` is the length the array was made with; it is checked
// against the collector's size of the object, so a wrong one cannot reach past the array. Elements
// beyond a shorter length keep their values. False, with a logged error, for a null array, another
// rank, a capacity the object cannot hold or a length above the capacity.
bool ArraySetVisibleLength(Array* array, std::size_t length, std::size_t capacity);
Object* ArrayGetReference(Array* array, std::size_t index);

// The first element: right after the header, whatever the element size.
template <class T>
T* ArrayData(Array* array)
{
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(array) + kArrayHeaderSize);
}
} // namespace scripting
