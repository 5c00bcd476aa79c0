#pragma once

// What the generic collections (List.h, Dictionary.h, HashSet.h, StackQueue.h) share: element
// equality and hashing, the exceptions the collections raise, the enumerator interface, the versioned
// enumerator of the dense collections, storage allocation and the prime sizes of the hashed
// collections.
//
// Collections are managed objects: their storage is managed arrays, so everything they hold is seen
// by the collector. Like all managed code they raise managed exceptions (the Ra2DizExceptionWrapper) on
// misuse; invokers turn those into the exception returned to native callers. None is thread-safe: a
// collection is used by one attached thread at a time.
//
// Equality and hashing follow the element's kind: numbers, characters and enums by value (floating
// point NaN equals NaN, 0 equals -0), strings ordinally by UTF-16 unit, managed objects by reference
// unless their class records an instance "Equals(System.Object)" or "GetHashCode()" method, which is
// then called; plain structures byte by byte (they must have no padding).

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace scripting
{
struct KeyNotFoundException : SystemException
{
    SCRIPTING_OBJECT(KeyNotFoundException, SystemException)
};

// "System.Collections.IEnumerator": MoveNext(), get_Current(), Reset().
struct IEnumerator : Object
{
    SCRIPTING_OBJECT(IEnumerator, Object)
};

namespace collections
{
// Managed code counts elements with 32-bit integers; no collection grows past this.
inline constexpr std::int32_t kMaxCollectionCount = static_cast<std::int32_t>(kMaxArrayLength);
// Capacity of a list, stack or queue on its first growth from empty.
inline constexpr std::int32_t kDefaultCapacity = 4;
// A queue grows to twice its capacity, by at least this many elements.
inline constexpr std::int32_t kQueueMinimumGrow = 4;

inline constexpr const char* kCollectionModifiedMessage =
    "Collection was modified; enumeration operation may not execute.";
inline constexpr const char* kKeyNotFoundMessage = "The given key was not present in the dictionary.";
inline constexpr const char* kDuplicateKeyMessage = "An item with the same key has already been added.";
inline constexpr const char* kIndexOutOfRangeMessage =
    "Index was out of range. Must be non-negative and less than the size of the collection.";
inline constexpr const char* kNegativeCapacityMessage = "Non-negative number required.";
inline constexpr const char* kCapacityBelowCountMessage = "capacity was less than the current size.";
inline constexpr const char* kStackEmptyMessage = "Stack empty.";
inline constexpr const char* kQueueEmptyMessage = "Queue empty.";

[[noreturn]] void RaiseCollectionModified();
[[noreturn]] void RaiseKeyNotFound();
[[noreturn]] void RaiseDuplicateKey();
[[noreturn]] void RaiseArgumentOutOfRange(const char* paramName, const char* message);
[[noreturn]] void RaiseInvalidOperation(const char* message);

// A zeroed managed array of `length` elements of the class; raises OutOfMemoryException (or
// OverflowException for a length beyond kMaxCollectionCount) instead of returning null.
Array* NewStorage(ClassRecord* elementClass, std::size_t length);

// Smallest prime of the hashed collections' size sequence that is at least `minimum`.
std::int32_t HashPrimeAtLeast(std::int32_t minimum);
// The size a hashed collection of `oldSize` slots grows to (about twice, prime); raises
// OverflowException once no larger size is possible.
std::int32_t HashExpandedSize(std::int32_t oldSize);

std::int32_t HashString(const String* string);
bool StringsEqual(const String* a, const String* b);
// The class's "GetHashCode()" when it records one, else a hash of the reference (objects never move).
std::int32_t HashObject(Object* object);
// Same reference, or the first object's class's "Equals(System.Object)" when it records one.
bool ObjectsEqual(Object* a, Object* b);

inline std::int32_t HashBits64(std::uint64_t bits)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) ^
                                     static_cast<std::uint32_t>(bits >> 32));
}

std::int32_t HashBytes(const void* data, std::size_t size);

template <class T>
ClassRecord* ElementClassOf()
{
    return detail::ClassOfValue<T>();
}

// Equality and hashing of one element kind; see the header comment.
template <class T>
struct EqualityComparer
{
    using U = std::remove_cv_t<T>;

    static bool Equals(const U& a, const U& b)
    {
        if constexpr (std::is_floating_point_v<U>)
            return a == b || (std::isnan(a) && std::isnan(b));
        else if constexpr (std::is_same_v<U, String*>)
            return StringsEqual(a, b);
        else if constexpr (detail::kIsObjectPointer<U>)
            return ObjectsEqual(a, b);
        else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U> || std::is_pointer_v<U>)
            return a == b;
        else
        {
            static_assert(std::has_unique_object_representations_v<U>,
                          "structures compared byte by byte must have no padding or floating point");
            return std::memcmp(&a, &b, sizeof(U)) == 0;
        }
    }

    static std::int32_t Hash(const U& value)
    {
        if constexpr (std::is_same_v<U, float>)
        {
            if (value == 0.0f)
                return 0;
            std::uint32_t bits;
            std::memcpy(&bits, &value, sizeof(bits));
            return static_cast<std::int32_t>(bits);
        }
        else if constexpr (std::is_same_v<U, double>)
        {
            if (value == 0.0)
                return 0;
            std::uint64_t bits;
            std::memcpy(&bits, &value, sizeof(bits));
            return HashBits64(bits);
        }
        else if constexpr (std::is_same_v<U, String*>)
            return HashString(value);
        else if constexpr (detail::kIsObjectPointer<U>)
            return HashObject(value);
        else if constexpr (std::is_pointer_v<U>)
            return HashBits64(reinterpret_cast<std::uintptr_t>(value));
        else if constexpr (std::is_enum_v<U>)
            return EqualityComparer<std::underlying_type_t<U>>::Hash(
                static_cast<std::underlying_type_t<U>>(value));
        else if constexpr (std::is_integral_v<U> && sizeof(U) == 8)
            return HashBits64(static_cast<std::uint64_t>(value));
        else if constexpr (std::is_integral_v<U>)
            return static_cast<std::int32_t>(value);
        else
        {
            static_assert(std::has_unique_object_representations_v<U>,
                          "structures hashed byte by byte must have no padding or floating point");
            return HashBytes(&value, sizeof(U));
        }
    }
};

// Keys that are references may not be null.
template <class K>
void RequireKey(const K& key)
{
    if constexpr (std::is_pointer_v<K>)
        if (key == nullptr)
            RaiseArgumentNull("key");
}

// Checked growth of a count: raises OverflowException past kMaxCollectionCount.
std::int32_t GrowCapacity(std::int32_t current, std::int32_t minimum);

// The enumerator of a collection whose elements form one dense run (List, Stack, Queue). `C` has
// public `m_Size` and `m_Version` fields and an `EnumeratedAt(n)` member that returns the nth element
// in enumeration order (0 <= n < m_Size). The enumerator keeps the version it started at and raises
// InvalidOperationException on the first MoveNext after the collection changed.
//
// The collections keep their own managed layouts (their size and version sit at different offsets),
// so the enumerator reads them by name rather than through a shared base. It is a native value, not a
// managed object: keep it on the stack, which the collector scans, never in native memory.
template <class C, class T>
struct VersionedEnumerator
{
    C* m_Collection;
    std::int32_t m_Taken;   // elements returned so far
    std::int32_t m_Version; // the collection's version when enumeration began
    T m_Current;

    static VersionedEnumerator Begin(C* collection)
    {
        return VersionedEnumerator{collection, 0, collection->m_Version, T{}};
    }

    bool MoveNext()
    {
        if (m_Version != m_Collection->m_Version)
            RaiseCollectionModified();
        if (m_Taken >= m_Collection->m_Size)
        {
            m_Current = T{};
            return false;
        }
        m_Current = m_Collection->EnumeratedAt(m_Taken++);
        return true;
    }
    T Current() const { return m_Current; }
};
} // namespace collections
} // namespace scripting
