/*
 * Keeps binary serialization in a byte array: the writer backend grows the array block by block,
 * and the reader backend hands out ranges of an existing one. WriteToMemory and ReadFromMemory put
 * a binary transfer on top of these backends, and the object functions run VirtualTransfer through
 * them. CopySerializedState joins both directions, writing one object to a temporary array and
 * reading another from it.
 */
#include "Runtime/Serialize/MemoryCacheStreams.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// ---- MemoryCacheWriter ----

size_t MemoryCacheWriter::NeededSize(size_t block) const
{
    // Zero reports a size that cannot be represented; this test keeps the multiplication below
    // from wrapping.
    if (block >= SIZE_MAX / kMemoryCacheBlockSize - 1)
        return 0;
    const size_t blockEnd = (block + 1) * kMemoryCacheBlockSize;
    size_t needed = blockEnd;
    if (m_Data.size() >= kMemoryCacheLargeSize)
    {
        if (blockEnd > SIZE_MAX - kMemoryCacheLargeGrowStep)
            return 0;
        // Adds a step, then rounds down to a multiple of it, which needs the step to be a power of
        // two. With a step of 16, block ends 32 and 40 both give 48, so there is room beyond the
        // block even when its end is already a multiple.
        needed = (blockEnd + kMemoryCacheLargeGrowStep) & ~(kMemoryCacheLargeGrowStep - 1);
    }
    // Locking an earlier block again must not cut off what was written after it.
    return std::max(needed, m_Data.size());
}

bool MemoryCacheWriter::GrowTo(size_t size)
{
    if (size > kDynamicArrayMaxSize)
    {
        ErrorStringMsg("A memory stream cannot grow to %zu bytes", size);
        return false;
    }
    const size_t capacity = m_Data.capacity();
    if (capacity < size)
    {
        size_t grown = size;
        // Small arrays double, so capacity 100 asked for 120 bytes becomes 200 and repeated locks
        // seldom reallocate. Large ones reserve just the size asked for, which NeededSize has
        // already padded by a step.
        if (m_Data.size() < kMemoryCacheLargeSize)
            grown = std::min(std::max(size, capacity * 2), kDynamicArrayMaxSize);
        if (!m_Data.reserve(grown))
            return false;
    }
    return m_Data.resize(size);
}

// On failure both pointers stay null and the lock is not counted. A later lock that grows the
// array may move it, so pointers from an earlier lock are good only until then.
void MemoryCacheWriter::LockBlock(size_t block, uint8_t** outStart, uint8_t** outEnd)
{
    *outStart = *outEnd = nullptr;
    const size_t needed = NeededSize(block);
    if (needed == 0 || !GrowTo(needed))
        return;
    *outStart = m_Data.data() + block * kMemoryCacheBlockSize;
    *outEnd = *outStart + kMemoryCacheBlockSize;
    ++m_LockCount;
}

void MemoryCacheWriter::UnlockBlock(size_t)
{
    if (m_LockCount > 0)
        --m_LockCount;
}

bool MemoryCacheWriter::FinishWriting(size_t size)
{
    // Until this point the array is sized in whole blocks or steps; the resize drops the tail that
    // was never written.
    if (size > kDynamicArrayMaxSize || !m_Data.resize(size))
    {
        ErrorStringMsg("A memory stream cannot end at %zu bytes", size);
        return false;
    }
    if (m_Data.capacity() == size)
        return true;
    if (size == 0)
    {
        m_Data.clear();
        return true;
    }
    // Trim the storage to exactly the written bytes.
    dynamic_array<uint8_t> exact(m_Data.get_memory_label());
    if (!exact.assign(m_Data.begin(), m_Data.end()))
        return true; // the untrimmed array still holds the data
    // Both arrays use the same memory label; the larger buffer is released when exact goes out of
    // scope.
    m_Data.swap(exact);
    return true;
}

// ---- MemoryCacheReader ----

void MemoryCacheReader::ReadUncached(void* dst, size_t position, size_t size)
{
    const size_t length = m_Data.size();
    // Testing the position first keeps the subtraction from wrapping. With 10 bytes stored,
    // reading 5 at position 8 copies 2, zeroes 3 and logs the error, so dst is always filled.
    const size_t available = position < length ? std::min(size, length - position) : 0;
    if (available != 0)
        std::memcpy(dst, m_Data.data() + position, available);
    if (available < size)
    {
        std::memset(static_cast<uint8_t*>(dst) + available, 0, size - available);
        ErrorStringMsg("Read of %zu bytes at %zu passes the end of a %zu-byte memory stream", size, position,
                       length);
    }
}

void MemoryCacheReader::LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd)
{
    *outStart = *outEnd = nullptr;
    const size_t length = m_Data.size();
    // The first test bounds the block so that the product cannot overflow; the second rejects a
    // block that starts exactly at the end. The last block may be short, its end being the end of
    // the data.
    if (block < length / kMemoryCacheReadBlockSize + 1 && block * kMemoryCacheReadBlockSize < length)
    {
        const size_t begin = block * kMemoryCacheReadBlockSize;
        *outStart = m_Data.data() + begin;
        *outEnd = *outStart + std::min(length - begin, kMemoryCacheReadBlockSize);
    }
    // Counted even when the block lies past the end and the pointers are null, unlike in the
    // writer.
    ++m_LockCount;
}

void MemoryCacheReader::UnlockBlock(size_t)
{
    if (m_LockCount > 0)
        --m_LockCount;
}

// ---- Objects ----

bool WriteToMemory(void* value, MemoryStreamWriteFunction write, dynamic_array<uint8_t>& data,
                   uint32_t options)
{
    data.clear();
    MemoryCacheWriter backend(data);
    StreamedBinaryWrite writer(options);
    writer.GetCachedWriter().Init(&backend);
    write(value, writer);
    // The position is taken before End closes the stream, then compared with the final array size.
    // On failure data may hold a partial result.
    const size_t position = writer.GetCachedWriter().GetPosition();
    const bool completed = writer.GetCachedWriter().End();
    if (!completed || position != data.size())
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }
    return true;
}

bool ReadFromMemory(void* value, MemoryStreamReadFunction read, const dynamic_array<uint8_t>& data,
                    uint32_t options)
{
    MemoryCacheReader backend(data);
    StreamedBinaryRead reader(options);
    reader.GetCachedReader().InitAt(&backend, 0, data.size());
    read(value, reader);
    const size_t position = reader.GetCachedReader().End();
    // A read that ran out of bytes stops the cursor at the end, so failure counts as passing it.
    if (position > data.size() || reader.GetCachedReader().IsFailed())
    {
        ErrorString("Error while reading serialized data.");
        return false;
    }
    return true;
}

bool WriteObjectToMemory(Object& object, dynamic_array<uint8_t>& data, uint32_t options)
{
    return WriteToMemory(
        &object,
        [](void* o, StreamedBinaryWrite& transfer) { static_cast<Object*>(o)->VirtualTransfer(transfer); },
        data, options);
}

bool ReadObjectFromMemory(Object& object, const dynamic_array<uint8_t>& data, uint32_t options)
{
    return ReadFromMemory(
        &object,
        [](void* o, StreamedBinaryRead& transfer) { static_cast<Object*>(o)->VirtualTransfer(transfer); },
        data, options);
}

namespace
{
bool HaveSameLayout(Object& source, Object& destination)
{
    if (source.GetRuntimeType() != destination.GetRuntimeType())
        return false;
    // For types without a per-object layout the equal type is enough; otherwise both trees are
    // built with the options used for the copy and compared.
    if (!source.HasPerObjectLayout())
        return true;
    TypeTree sourceTree(kMemTempAlloc);
    TypeTree destinationTree(kMemTempAlloc);
    BuildObjectTypeTree(source, sourceTree, kTransferCopyState);
    BuildObjectTypeTree(destination, destinationTree, kTransferCopyState);
    return CompareTypeTrees(TypeTreeRoot(sourceTree), TypeTreeRoot(destinationTree));
}
} // namespace

bool CopySerializedState(Object& source, Object& destination)
{
    // The destination reads the bytes with its own transfer, so a layout mismatch must be caught
    // before anything is written.
    if (!HaveSameLayout(source, destination))
    {
        ErrorString("Source and Destination Types do not match");
        return false;
    }
    dynamic_array<uint8_t> state(kMemTempAlloc);
    // A source that could not be written whole is not read into the destination.
    if (!WriteObjectToMemory(source, state, kTransferCopyState))
        return false;
    // A failed read may already have changed some fields, so the destination is checked and
    // awakened in either case, and the failure is returned afterwards.
    const bool read = ReadObjectFromMemory(destination, state, kTransferCopyState);
    destination.CheckConsistency();
    destination.AwakeFromLoad(kAwakeFromCode);
    return read;
}
