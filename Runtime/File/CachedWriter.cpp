/*
 * Copies outgoing bytes into the locked block and asks the backend for the next one as each fills.
 * Init comes first and End last, since End tells the backend the final size and detaches it. A
 * refused block empties the pointers and sets the failed flag, which stops later writes and seeks.
 */
#include "Runtime/File/CachedWriter.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"

void CachedWriter::Init(CacheWriterBase* backend)
{
    m_Backend = backend;
    m_Failed = false;
    m_Block = 0;
    m_Cursor = m_BlockStart = m_End = nullptr;
    m_BlockSize = backend != nullptr ? backend->GetBlockSize() : 0;
    if (m_BlockSize == 0)
    {
        ErrorString("A cached writer was bound to a stream without blocks");
        m_Failed = true;
        m_Backend = nullptr;
        return;
    }
    LockAt(0);
}

void CachedWriter::LockAt(size_t block)
{
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    m_Backend->LockBlock(block, &start, &end);
    m_Block = block;
    // Unlike the reader, a writer needs the full block; a shorter one counts as refused.
    if (start == nullptr || end < start || static_cast<size_t>(end - start) < m_BlockSize)
    {
        core::string path = m_Backend->GetPath();
        ErrorStringMsg("Could not get block %zu of '%s' for writing; the rest of the data is dropped", block,
                       path.c_str());
        m_Failed = true;
        start = end = nullptr;
    }
    else
        end = start + m_BlockSize;
    m_BlockStart = m_Cursor = start;
    m_End = end;
}

void CachedWriter::SeekBlock(size_t position)
{
    if (m_Failed)
        return;
    const size_t block = position / m_BlockSize;
    if (block != m_Block)
    {
        m_Backend->UnlockBlock(m_Block);
        LockAt(block);
        if (m_Failed)
            return;
    }
    m_Cursor = m_BlockStart + (position - block * m_BlockSize);
}

void CachedWriter::Write(const void* data, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (m_Backend == nullptr && size != 0 && !m_Failed)
    {
        ErrorString("A cached writer was written before it was bound; the data is dropped");
        m_Failed = true;
    }
    while (size != 0 && !m_Failed)
    {
        // n is at least 1 here, because a full block is never left current.
        const size_t n = std::min(size, static_cast<size_t>(m_End - m_Cursor));
        std::memcpy(m_Cursor, in, n);
        m_Cursor += n;
        in += n;
        size -= n;
        // A write that fills the block moves to the next one at once.
        if (m_Cursor == m_End)
            SeekBlock(GetPosition());
    }
}

void CachedWriter::Align()
{
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    // At position 10 this writes 2 zero bytes, at 12 none.
    Write(kZeros, (4 - GetPosition() % 4) % 4);
}

bool CachedWriter::End()
{
    if (m_Backend == nullptr)
        return false;
    // The cursor, not the furthest byte written, sets the final size, so after seeking back to
    // fill in earlier bytes it must return to the end first.
    const size_t position = GetPosition();
    m_Backend->UnlockBlock(m_Block);
    const bool finished = m_Backend->FinishWriting(position);
    m_Backend = nullptr;
    m_Cursor = m_BlockStart = m_End = nullptr;
    return finished && !m_Failed;
}
