#pragma once
// SerializeTraits<T>: how a field of type T is visited by every transfer kind (see TransferBase.h
// for the member API). Each specialisation gives
//
//   static const char* GetTypeString()   the type name stored in the type tree (a CommonString::k*
//                                         pointer for common names, so the check is an address test)
//   template <class TF> static void Transfer(T& data, TF& transfer)
//                                         the contents, through the kind's hooks
//   kIsBasicType         a fixed-size value read and written whole by TransferBasicData
//   kAllowBulkCopy       an array of T is stored exactly as it lies in memory (little-endian host,
//                        no padding, every bit pattern valid), so the streamed kinds copy it in bulk
//   kMightContainPPtr    false when the value can hold no reference (reference remapping skips it)
//   kMinStoredBytes      (optional) the fewest bytes one stored T takes; the streamed read checks an
//                        array's count against it (basic types: their size; others default to 1)
//
// The primary template serves classes and structs: T::GetTypeString() and data.Transfer(transfer).
// Type names of the basic types: bool, char, SInt8, UInt8, SInt16, UInt16, int (int32_t),
// unsigned int (uint32_t), SInt64, UInt64, float, double. Containers: "vector" for dynamic_array and
// std::vector (an "Array" node inside: "size" then the element as "data"), "string" for core::string
// (an "Array" of "char" with meta flag 0x1, then Align()), "pair" ("first", "second").
//
// Stateless; any thread.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

template <class T>
class PPtr;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "streamed data is stored little-endian as in memory");

template <class T>
struct SerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = true;

    static const char* GetTypeString() { return T::GetTypeString(); }

    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Fixed-size values of 1, 2, 4 or 8 bytes.
template <class T, bool BulkCopy>
struct SerializeTraitsBasic
{
    static constexpr bool kIsBasicType = true;
    static constexpr bool kAllowBulkCopy = BulkCopy;
    static constexpr bool kMightContainPPtr = false;

    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define DEFINE_BASIC_SERIALIZE_TRAITS(CppType, TypeString, BulkCopy)                                         \
    template <>                                                                                              \
    struct SerializeTraits<CppType> : SerializeTraitsBasic<CppType, BulkCopy>                                \
    {                                                                                                        \
        static const char* GetTypeString() { return TypeString; }                                            \
    };

// bool is not bulk-copied: a stored byte other than 0 or 1 must not become a bool as it is.
DEFINE_BASIC_SERIALIZE_TRAITS(bool, CommonString::kBool, false)
DEFINE_BASIC_SERIALIZE_TRAITS(char, CommonString::kChar, true)
DEFINE_BASIC_SERIALIZE_TRAITS(int8_t, CommonString::kSInt8, true)
DEFINE_BASIC_SERIALIZE_TRAITS(uint8_t, CommonString::kUInt8, true)
DEFINE_BASIC_SERIALIZE_TRAITS(int16_t, CommonString::kSInt16, true)
DEFINE_BASIC_SERIALIZE_TRAITS(uint16_t, CommonString::kUInt16, true)
DEFINE_BASIC_SERIALIZE_TRAITS(int32_t, CommonString::kInt, true)
DEFINE_BASIC_SERIALIZE_TRAITS(uint32_t, CommonString::kUnsignedInt, true)
DEFINE_BASIC_SERIALIZE_TRAITS(int64_t, CommonString::kSInt64, true)
DEFINE_BASIC_SERIALIZE_TRAITS(uint64_t, CommonString::kUInt64, true)
DEFINE_BASIC_SERIALIZE_TRAITS(long long, CommonString::kSInt64, true)
DEFINE_BASIC_SERIALIZE_TRAITS(unsigned long long, CommonString::kUInt64, true)
DEFINE_BASIC_SERIALIZE_TRAITS(float, CommonString::kFloat, true)
DEFINE_BASIC_SERIALIZE_TRAITS(double, CommonString::kDouble, true)

#undef DEFINE_BASIC_SERIALIZE_TRAITS

// Arrays: the field node ("vector") holds one "Array" node with "size" and "data".
template <class Container>
struct SerializeTraitsArray
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr =
        SerializeTraits<typename Container::value_type>::kMightContainPPtr;

    static const char* GetTypeString() { return CommonString::kVector; }

    template <class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

template <class T, size_t Align>
struct SerializeTraits<dynamic_array<T, Align>> : SerializeTraitsArray<dynamic_array<T, Align>>
{
};

template <class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>> : SerializeTraitsArray<std::vector<T, Allocator>>
{
    static_assert(!std::is_same_v<T, bool>,
                  "std::vector<bool> has no element storage; use dynamic_array<UInt8>");
};

// Strings: "string" holding an "Array" (meta flag 0x1) of "char", padded to 4 after the characters.
template <>
struct SerializeTraits<core::string>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = false;

    static const char* GetTypeString() { return CommonString::kString; }

    template <class TransferFunction>
    static void Transfer(core::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kMetaStringArray);
        transfer.Align();
    }
};

template <class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr =
        SerializeTraits<First>::kMightContainPPtr || SerializeTraits<Second>::kMightContainPPtr;

    static const char* GetTypeString() { return CommonString::kPair; }

    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, CommonString::kFirst);
        transfer.Transfer(data.second, CommonString::kSecond);
    }
};

// References: "PPtr<Class>" holding "m_FileID" ("int") and "m_PathID" ("SInt64"), each with meta
// flag 0x1, no alignment after. PPtr<T> itself is in Runtime/BaseClasses/PPtr.h.
template <class T>
struct SerializeTraits<PPtr<T>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = true;

    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }

    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

// The fewest stored bytes of one T, as array counts are checked against them.
template <class T>
constexpr size_t SerializeMinStoredBytes()
{
    if constexpr (SerializeTraits<T>::kIsBasicType)
        return sizeof(T);
    else if constexpr (requires { SerializeTraits<T>::kMinStoredBytes; })
        return SerializeTraits<T>::kMinStoredBytes;
    else
        return 1;
}
