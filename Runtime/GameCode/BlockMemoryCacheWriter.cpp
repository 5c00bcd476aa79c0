/*
 * Holds a byte stream in separately allocated fixed-size blocks and reads it back. The writer side
 * adds blocks through EnsureBlocks as they are locked, and FinishWriting trims or extends them to
 * fit the final size. The reader borrows those blocks and takes its length from the writer, so it
 * delivers data only up to the size that FinishWriting recorded.
 */
#include "Runtime/GameCode/BlockMemoryCacheWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"

namespace
{
// The stream size is stored in 32 bits, so no stream holds more blocks than this.
constexpr size_t kMaxBlocks = (size_t(UINT32_MAX) / kBlockMemoryStreamBlockSize) + 1;
} // namespace

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label) : m_Label(label), m_Blocks(label)
{
    // Room for 256 block pointers, so a stream of up to 64 KiB does not grow the pointer array;
    // the blocks themselves are allocated on demand.
    m_Blocks.reserve(kBlockMemoryStreamReservedBlocks);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        FREE_WITH_LABEL(m_Label, block);
    m_Blocks.clear();
}

core::string BlockMemoryCacheWriter::GetPath() const
{
    return core::string(kMemoryStreamPath);
}

bool BlockMemoryCacheWriter::EnsureBlocks(size_t count)
{
    if (count > kMaxBlocks)
    {
        ErrorStringMsg("A block memory stream cannot hold %zu blocks", count);
        return false;
    }
    // Capacity at least doubles on growth and is secured before a block is allocated. Blocks
    // obtained before a later failure stay in the array, and the destructor frees them.
    if (m_Blocks.capacity() < count && !m_Blocks.reserve(std::max(count, m_Blocks.capacity() * 2)))
        return false;
    while (m_Blocks.size() < count)
    {
        void* block = MALLOC_ALIGNED(m_Label, kBlockMemoryStreamBlockSize, kBlockMemoryStreamBlockAlignment);
        if (block == nullptr)
        {
            ErrorString("A block memory stream could not allocate a block");
            return false;
        }
        m_Blocks.push_back(static_cast<uint8_t*>(block));
    }
    return true;
}

bool BlockMemoryCacheWriter::FinishWriting(size_t size)
{
    if (size > UINT32_MAX)
    {
        ErrorStringMsg("A block memory stream cannot end at %zu bytes", size);
        return false;
    }
    // Size 0 keeps 1 block, 255 keeps 1, 256 keeps 2 and 600 keeps 3.
    const size_t keep = size / kBlockMemoryStreamBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        FREE_WITH_LABEL(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    if (!EnsureBlocks(keep))
        return false;
    m_Size = static_cast<uint32_t>(size);
    return true;
}

void BlockMemoryCacheWriter::LockBlock(size_t block, uint8_t** outStart, uint8_t** outEnd)
{
    *outStart = *outEnd = nullptr;
    // An index out of range is passed on as kMaxBlocks + 1, which EnsureBlocks logs and refuses;
    // block + 1 could wrap to 0 for the largest index.
    if (!EnsureBlocks(block < kMaxBlocks ? block + 1 : kMaxBlocks + 1))
        return;
    *outStart = m_Blocks[block];
    *outEnd = *outStart + kBlockMemoryStreamBlockSize;
    ++m_LockedBlocks;
}

void BlockMemoryCacheWriter::UnlockBlock(size_t)
{
    if (m_LockedBlocks > 0)
        --m_LockedBlocks;
}

// ---- BlockMemoryCacheReader ----

core::string BlockMemoryCacheReader::GetPath() const
{
    return core::string(kMemoryStreamPath);
}

void BlockMemoryCacheReader::ReadUncached(void* dst, size_t position, size_t size)
{
    const size_t length = GetLength();
    uint8_t* out = static_cast<uint8_t*>(dst);
    size_t done = 0;
    while (done < size && position + done < length)
    {
        const size_t at = position + done;
        const size_t offset = at % kBlockMemoryStreamBlockSize;
        // A chunk ends at the request's end, the block's end or the stream's end, whichever is
        // nearest. Reading 20 bytes at 250 from a 300-byte stream copies 6 from block 0, then 14
        // from block 1.
        const size_t chunk = std::min({size - done, kBlockMemoryStreamBlockSize - offset, length - at});
        const uint8_t* block = m_Writer.GetBlock(at / kBlockMemoryStreamBlockSize);
        if (block == nullptr)
            break;
        std::memcpy(out + done, block + offset, chunk);
        done += chunk;
    }
    if (done < size)
    {
        std::memset(out + done, 0, size - done);
        ErrorStringMsg("Read of %zu bytes at %zu passes the end of a %zu-byte memory stream", size, position,
                       length);
    }
}

void BlockMemoryCacheReader::LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd)
{
    *outStart = *outEnd = nullptr;
    const size_t length = GetLength();
    const uint8_t* data = m_Writer.GetBlock(block);
    // The first bound keeps the multiplication from overflowing, the second rejects an empty tail.
    // At length 600, block 2 has 88 bytes; at length 512, block 2 exists but is given as empty.
    if (data != nullptr && block < length / kBlockMemoryStreamBlockSize + 1 &&
        block * kBlockMemoryStreamBlockSize < length)
    {
        *outStart = data;
        *outEnd = data + std::min(length - block * kBlockMemoryStreamBlockSize, kBlockMemoryStreamBlockSize);
    }
    // An empty block counts as locked too, unlike in the writer, so each lock here is paired with
    // an unlock.
    ++m_LockedBlocks;
}

void BlockMemoryCacheReader::UnlockBlock(size_t)
{
    if (m_LockedBlocks > 0)
        --m_LockedBlocks;
}
