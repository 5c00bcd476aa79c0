#pragma once
// BlockMemoryCacheWriter: an in-memory stream written in fixed blocks of 256 bytes, so that one
// stream can carry object after object of a clone without ever moving what was written (each block
// stays where it was allocated, unlike a growing byte array). BlockMemoryCacheReader reads the same
// blocks back, up to the size the last write finished at.
//
// Ownership: the writer owns its blocks and the block-pointer array (both under its label); a
// reader borrows the writer's blocks and must not outlive it or a later write.
// Threads: one thread at a time, for one operation (cloning runs on the main thread).

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/CacheReaderBase.h"
#include "Runtime/File/CacheWriterBase.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr size_t kBlockMemoryStreamBlockSize = 256;
inline constexpr size_t kBlockMemoryStreamReservedBlocks = 256;
inline constexpr size_t kBlockMemoryStreamBlockAlignment = 16;

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Records the stream size and keeps exactly size / 256 + 1 blocks: later blocks are freed,
    // missing ones allocated. False (logged) when a block cannot be had.
    bool FinishWriting(size_t size) override;
    // Makes sure blocks 0 .. block exist; gives the block's start and end. A block that cannot be
    // had gives null start and end (logged) and is not counted as locked.
    void LockBlock(size_t block, uint8_t** outStart, uint8_t** outEnd) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return kBlockMemoryStreamBlockSize; }
    core::string GetPath() const override;

    // The size the last write finished at.
    size_t GetFileLength() const { return m_Size; }
    int32_t GetLockedBlockCount() const { return m_LockedBlocks; }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    // Block i, or null past the last block.
    const uint8_t* GetBlock(size_t index) const
    {
        return index < m_Blocks.size() ? m_Blocks[index] : nullptr;
    }

private:
    bool EnsureBlocks(size_t count);

    uint32_t m_Size = 0;
    int32_t m_LockedBlocks = 0;
    MemLabelId m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};

class BlockMemoryCacheReader : public CacheReaderBase
{
public:
    explicit BlockMemoryCacheReader(const BlockMemoryCacheWriter& writer) : m_Writer(writer) {}

    // Bytes past the stream's end are delivered as zeros (logged).
    void ReadUncached(void* dst, size_t position, size_t size) override;
    // A block at or past the end is empty (start == end == null).
    void LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return kBlockMemoryStreamBlockSize; }
    core::string GetPath() const override;
    size_t GetLength() const override { return m_Writer.GetFileLength(); }
    int32_t GetLockedBlockCount() const { return m_LockedBlocks; }

private:
    const BlockMemoryCacheWriter& m_Writer;
    int32_t m_LockedBlocks = 0;
};
