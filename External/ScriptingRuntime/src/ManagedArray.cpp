// Managed arrays: creation with length checks, addressing, multi-dimensional bounds.

#include "ObjectAllocation.h"
#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"

#include <gc/gc.h>

#include <limits>

namespace scripting
{
namespace
{
// Creates managed arrays and gives access to their elements, lengths and bounds. The creation
// functions resolve or check the array class and then share Allocate, which validates the lengths,
// computes the size and fills in the header. Elements follow the header in one block, and arrays
// of higher rank keep their per-dimension lengths behind the elements. Because BoundsOf finds
// these through m_Length, that field must be set first and must not change for such arrays.
// Failures in creation and checked access go through ReportException, whereas reference access and
// visible-length changes log and refuse.
bool ElementsHoldReferences(ClassRecord* elementClass)
{
    if (!ClassIsValueType(elementClass))
        return true;
    EnsureClassDescribed(elementClass);
    return elementClass->m_HasReferences;
}

// Works because the word size is a power of two: with 8-byte words, 21 becomes 24 and 24 stays 24.
std::size_t RoundUpToWord(std::size_t size)
{
    return (size + sizeof(std::size_t) - 1) & ~(sizeof(std::size_t) - 1);
}

// Per-dimension lengths of rank 2 and 3 arrays live right after the elements.
std::size_t* BoundsOf(const Array* array)
{
    ClassRecord* arrayClass = array->m_Class;
    // m_Length is the product of all dimensions, so this spans every element: a 2 by 3 array of
    // 4-byte elements has 6 * 4 = 24 bytes of data before the padding and bounds.
    const std::size_t dataSize = array->m_Length * arrayClass->m_ElementClass->m_ElementSize;
    auto* base = reinterpret_cast<unsigned char*>(const_cast<Array*>(array));
    return reinterpret_cast<std::size_t*>(base + RoundUpToWord(kArrayHeaderSize + dataSize));
}

// `forWriting`: the caller writes every element (detail::ArrayNewForWriting).
Array* Allocate(ClassRecord* arrayClass, const std::intptr_t* lengths, Exception** exception,
                bool forWriting = false)
{
    const int rank = arrayClass->m_Rank;
    const std::size_t elementSize = arrayClass->m_ElementClass->m_ElementSize;
    std::size_t total = 1;
    for (int d = 0; d < rank; ++d)
    {
        // A negative length is reported as an overflow, and must be caught before the cast below
        // turns it into a huge unsigned number.
        if (lengths[d] < 0)
            return ReportException(ExceptionNew(OverflowException::ManagedClass(), kOverflowMessage),
                                   exception);
        const auto length = static_cast<std::size_t>(lengths[d]);
        // Dividing the limit tests the product without computing it, so it cannot wrap. With a
        // limit of 100 and a total of 30, a length of 4 is refused because 30 exceeds 100 / 4 =
        // 25. The zero test avoids dividing by zero.
        if (length > kMaxArrayLength || (length != 0 && total > kMaxArrayLength / length))
            return ReportException(ExceptionNew(OutOfMemoryException::ManagedClass(),
                                                "Array dimensions exceeded supported range."),
                                   exception);
        total *= length;
    }
    // Half of the size range is kept back, so adding the header, padding and bounds to the element
    // bytes cannot wrap. Zero-sized elements skip the division.
    if (elementSize != 0 && total > (std::numeric_limits<std::size_t>::max() / 2) / elementSize)
        return ReportException(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr), exception);
    std::size_t size = kArrayHeaderSize + total * elementSize;
    if (rank > 1)
        size = RoundUpToWord(size) + static_cast<std::size_t>(rank) * sizeof(std::size_t);
    // The allocator is told whether the elements can hold references, which includes value types
    // with reference fields inside them.
    const bool pointerFree = !ElementsHoldReferences(arrayClass->m_ElementClass);
    // The for-writing path applies to rank-1 arrays without references; a request for any other
    // array quietly takes the ordinary allocation.
    auto* array = static_cast<Array*>(forWriting && pointerFree && rank == 1
                                          ? detail::AllocateObjectForWriting(arrayClass, size)
                                          : detail::AllocateObject(arrayClass, size, pointerFree));
    if (array == nullptr)
        return ReportException(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr), exception);
    // Must come before the loop below, since BoundsOf computes its address from m_Length.
    array->m_Length = total;
    if (rank > 1)
        for (int d = 0; d < rank; ++d)
            BoundsOf(array)[d] = static_cast<std::size_t>(lengths[d]);
    return array;
}
} // namespace

Array* ArrayNew(ClassRecord* elementClass, std::intptr_t length, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    ClassRecord* arrayClass = ArrayClassOf(elementClass, 1);
    // A null array class is reported as a null elementClass argument.
    if (arrayClass == nullptr)
        return ReportException(ExceptionNewArgumentNull("elementClass"), exception);
    return Allocate(arrayClass, &length, exception);
}

// Same steps as ArrayNew, but the caller takes on the duty of writing every element before
// anything reads the array.
Array* detail::ArrayNewForWriting(ClassRecord* elementClass, std::intptr_t length, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    ClassRecord* arrayClass = ArrayClassOf(elementClass, 1);
    if (arrayClass == nullptr)
        return ReportException(ExceptionNewArgumentNull("elementClass"), exception);
    return Allocate(arrayClass, &length, exception, true);
}

// Takes the array class itself rather than the element class. The number of lengths is not passed,
// so the caller must supply one for each dimension of the class's rank.
Array* ArrayNewMulti(ClassRecord* arrayClass, const std::intptr_t* lengths, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (arrayClass == nullptr || arrayClass->m_Kind != ClassKind::kArray)
        return ReportException(ExceptionNewArgument("An array class is required.", "arrayClass"), exception);
    if (lengths == nullptr)
        return ReportException(ExceptionNewArgumentNull("lengths"), exception);
    return Allocate(arrayClass, lengths, exception);
}

int ArrayRank(const Array* array)
{
    return array != nullptr ? array->m_Class->m_Rank : 0;
}

std::size_t ArrayGetLength(const Array* array, int dimension)
{
    const int rank = ArrayRank(array);
    // ArrayRank gives 0 for a null array, so this test also covers null: every dimension is then
    // out of range and the answer is 0.
    if (dimension < 0 || dimension >= rank)
        return 0;
    // Rank-1 arrays store no bounds, so their length comes from the header field.
    return rank == 1 ? array->m_Length : BoundsOf(array)[dimension];
}

std::size_t ArrayElementSize(const Array* array)
{
    return array != nullptr ? array->m_Class->m_ElementClass->m_ElementSize : 0;
}

// Pure address arithmetic without a bounds check; the index must already be known to be valid.
void* ArrayElementAddress(Array* array, std::size_t index)
{
    return reinterpret_cast<unsigned char*>(array) + kArrayHeaderSize + index * ArrayElementSize(array);
}

void* ArrayElementAddressChecked(Array* array, std::size_t index, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (array == nullptr)
        return ReportException(ExceptionNew(NullReferenceException::ManagedClass(), nullptr), exception);
    // The index is unsigned, so a negative value converted by the caller becomes very large and is
    // refused here too. An index equal to the length is refused as well.
    if (index >= array->m_Length)
        return ReportException(ExceptionNew(IndexOutOfRangeException::ManagedClass(), nullptr), exception);
    return ArrayElementAddress(array, index);
}

namespace
{
// Tests the element class itself, so an array of structs that contain references does not qualify:
// its slots are not single object pointers.
bool HoldsReferences(const Array* array)
{
    if (array != nullptr && !ClassIsValueType(array->m_Class->m_ElementClass))
        return true;
    detail::Log(LogLevel::kError, "Reference access to an array that does not hold references");
    return false;
}
} // namespace

void ArraySetReference(Array* array, std::size_t index, Object* value)
{
    // A write to an unsuitable array is logged and dropped. The index is not checked, so keeping
    // it in range is up to the caller.
    if (HoldsReferences(array))
        *static_cast<Object**>(ArrayElementAddress(array, index)) = value;
}

Object* ArrayGetReference(Array* array, std::size_t index)
{
    return HoldsReferences(array) ? *static_cast<Object**>(ArrayElementAddress(array, index)) : nullptr;
}

// Changes the length that readers see without moving or clearing elements. Other ranks are refused
// because their bounds are located through m_Length and would be lost if it changed.
bool ArraySetVisibleLength(Array* array, std::size_t length, std::size_t capacity)
{
    if (array == nullptr || array->m_Class->m_Rank != 1)
    {
        detail::Log(LogLevel::kError, "The visible length of %s cannot be set (a rank-1 array is needed)",
                    array == nullptr ? "a null array" : "an array of another rank");
        return false;
    }
    // The collector knows the object's true extent: a capacity past it is refused.
    const std::size_t elementSize = ArrayElementSize(array);
    void* base = GC_base(array);
    // GC_base gives the start of the collector's block, or null for memory it does not own. Unless
    // that is the array itself the size counts as 0, which makes the fit test fail.
    const std::size_t objectBytes = base == array ? GC_size(array) : 0;
    // Dividing the room left after the header avoids an overflowing multiplication. With 40 bytes
    // left and 4-byte elements, capacity 10 fits and 11 does not.
    const bool fits = objectBytes >= kArrayHeaderSize &&
                      (elementSize == 0 || capacity <= (objectBytes - kArrayHeaderSize) / elementSize);
    if (!fits || length > capacity)
    {
        detail::Log(
            LogLevel::kError,
            "The visible length %zu of a %s array of capacity %zu is refused (the object holds %zu bytes)",
            length, array->m_Class->m_Name.c_str(), capacity, objectBytes);
        return false;
    }
    // Only the length is stored; the capacity serves this check alone and must be passed again on
    // the next call.
    array->m_Length = length;
    return true;
}
} // namespace scripting
