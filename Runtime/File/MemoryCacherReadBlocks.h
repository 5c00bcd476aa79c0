#pragma once
// MemoryCacherReadBlocks: a CacheReaderBase over blocks that already lie in memory (for example the
// blocks a block writer produced). Block b is blocks[b]; every block is blockSize bytes except the last,
// which ends at length. It owns nothing: the block array and the blocks must outlive it. One thread at
// a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/File/CacheReaderBase.h"

class MemoryCacherReadBlocks final : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(const uint8_t* const* blocks, size_t length, size_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }

    void ReadUncached(void* dst, size_t position, size_t size) override;
    void LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd) override;
    void UnlockBlock(size_t) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override;
    size_t GetLength() const override { return m_Length; }
    const void* GetAddressOfMemory() const override;

private:
    const uint8_t* const* m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};
