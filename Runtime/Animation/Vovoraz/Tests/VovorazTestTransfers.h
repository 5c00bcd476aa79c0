#pragma once
// Test helpers of the animation constants: streamed writes and reads of a plain record through memory with
// an allocator as the transfer's user data, and the checked read of bytes against a stored type tree.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace vovoraz_test
{
template <class T>
dynamic_array<uint8_t> WriteStreamed(T& value)
{
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(WriteValueToMemory(value, bytes));
    return bytes;
}

// False when the read ran past the bytes (a refused count reads the rest as zeros and ends there).
template <class T>
bool ReadStreamed(const dynamic_array<uint8_t>& bytes, T& value,
                  vovoraz::memory::RuntimeBaseAllocator* allocator)
{
    MemoryCacheReader backend(bytes);
    StreamedBinaryRead reader;
    reader.SetUserData(allocator);
    reader.GetCachedReader().InitAt(&backend, 0, bytes.size());
    value.Transfer(reader);
    const size_t position = reader.GetCachedReader().End();
    return position == bytes.size() && !reader.GetCachedReader().IsFailed();
}

// Reads bytes written for the stored tree into value with the checked read; false when the reader failed.
template <class T>
bool ReadChecked(const TypeTree& stored, const dynamic_array<uint8_t>& bytes, T& value,
                 vovoraz::memory::RuntimeBaseAllocator* allocator)
{
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.SetUserData(allocator);
    reader.Init(TypeTreeRoot(stored), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(value, "Base");
    return !reader.IsFailed();
}

inline int32_t Int32At(const dynamic_array<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}
inline int64_t Int64At(const dynamic_array<uint8_t>& bytes, size_t at)
{
    int64_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}
inline float FloatAt(const dynamic_array<uint8_t>& bytes, size_t at)
{
    float value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}
} // namespace vovoraz_test
