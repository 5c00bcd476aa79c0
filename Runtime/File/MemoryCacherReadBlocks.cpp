/*
 * Serves reads from blocks already in memory, handing out pointers into them without copying.
 */
#include "Runtime/File/MemoryCacherReadBlocks.h"

#include <algorithm>

void MemoryCacherReadBlocks::ReadUncached(void* dst, size_t position, size_t size)
{
    ReadCachedRange(*this, dst, position, size);
}

void MemoryCacherReadBlocks::LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd)
{
    *outStart = *outEnd = nullptr;
    // The zero-length test must precede the subtraction, which would wrap. With length 10 and
    // block size 4, the last block is 9 / 4 = 2 and holds 2 bytes.
    if (m_Blocks == nullptr || m_BlockSize == 0 || m_Length == 0 || block > (m_Length - 1) / m_BlockSize)
        return;
    *outStart = m_Blocks[block];
    *outEnd = *outStart + std::min(m_BlockSize, m_Length - block * m_BlockSize);
}

core::string MemoryCacherReadBlocks::GetPath() const
{
    return core::string("none");
}

const void* MemoryCacherReadBlocks::GetAddressOfMemory() const
{
    return (m_Blocks != nullptr && m_Length != 0) ? m_Blocks[0] : nullptr;
}
