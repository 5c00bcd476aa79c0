#pragma once

// Memory layout of managed objects on a 64-bit host. Every size and offset that code outside the
// runtime may depend on (the scripting bridge reads them from here) has exactly one definition in this
// file; the static_asserts beside the types keep the C++ declarations in step with it.

#include <cstddef>
#include <cstdint>

namespace scripting
{
// Object header: the class word, then the sync/flags word.
inline constexpr std::size_t kObjectHeaderSize = 16;
// The first instance field of a reference type lies right after the header.
inline constexpr std::size_t kFirstFieldOffset = kObjectHeaderSize;
// A boxed value's data starts right after the header; unboxing returns this address.
inline constexpr std::size_t kBoxedDataOffset = kObjectHeaderSize;

// Object references and IntPtr values are pointer sized.
inline constexpr std::size_t kReferenceSize = sizeof(void*);
inline constexpr std::size_t kIntPtrSize = sizeof(void*);

// Array header: object header plus the 64-bit element count; elements follow, packed.
inline constexpr std::size_t kArrayLengthOffset = kObjectHeaderSize;
inline constexpr std::size_t kArrayHeaderSize = 24;
inline constexpr int kMaxArrayRank = 3;
// Managed code indexes arrays with 32-bit integers.
inline constexpr std::size_t kMaxArrayLength = 0x7FFFFFFF;

// String: object header, 32-bit unit count, then the UTF-16 units (NUL terminated for convenience).
inline constexpr std::size_t kStringLengthOffset = kObjectHeaderSize;
inline constexpr std::size_t kStringCharsOffset = kObjectHeaderSize + sizeof(std::int32_t);
inline constexpr std::size_t kMaxStringLength = 0x3FFFFFFF;

// GC handle record kept by native owners of managed objects: int32 handle, int32 kind, target pointer.
inline constexpr std::size_t kGCHandleRecordHandleOffset = 0;
inline constexpr std::size_t kGCHandleRecordKindOffset = 4;
inline constexpr std::size_t kGCHandleRecordTargetOffset = 8;
inline constexpr std::size_t kGCHandleRecordSize = 16;
} // namespace scripting
