#pragma once
// The particle tests' checked read: a value written with the streamed writer, then read through a
// type tree built from the stored value's own layout, as player data is read.
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"

template <class Stored, class Target>
void CheckedRead(Stored& stored, Target& target)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(stored, bytes));
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(target, "Base");
}
