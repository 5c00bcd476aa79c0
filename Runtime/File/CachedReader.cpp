/*
 * Serves reads of serialized data out of fixed-size backend blocks, with one block locked at a
 * time. InitAt locks the first block and End gives it back; between them Seek swaps blocks, and
 * Read and Skip go through it when the locked block runs out. A failed bounds check empties the
 * block, so later reads yield zeros. ReadCachedRange stands apart: it copies a range straight from
 * a backend, with no cursor or lasting failure state.
 */
#include "Runtime/File/CachedReader.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"

const void* CacheReaderBase::GetAddressOfMemory() const
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

// Locks each block the range touches in turn and copies its share. With 8-byte blocks, position 10
// and size 12, block 1 supplies bytes 10 to 15 and block 2 bytes 16 to 21. What cannot be read is
// zeroed in dst.
bool ReadCachedRange(CacheReaderBase& backend, void* dst, size_t position, size_t size)
{
    if (size == 0)
        return true;
    const size_t blockSize = backend.GetBlockSize();
    const size_t length = backend.GetLength();
    if (blockSize == 0 || size > length || position > length - size)
    {
        core::string path = backend.GetPath();
        ErrorStringMsg("Reading %zu bytes at position %zu of '%s' passes the end of its %zu bytes", size,
                       position, path.c_str(), length);
        std::memset(dst, 0, size);
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(dst);
    bool complete = true;
    const size_t end = position + size;
    for (size_t block = position / blockSize; block <= (end - 1) / blockSize; ++block)
    {
        const uint8_t* start = nullptr;
        const uint8_t* stop = nullptr;
        backend.LockBlock(block, &start, &stop);
        const size_t base = block * blockSize;
        const size_t from = std::max(position, base);
        const size_t to = std::min(end, base + blockSize);
        const size_t valid = (start != nullptr && stop > start) ? static_cast<size_t>(stop - start) : 0;
        const size_t have = std::min(to, base + valid);
        if (have > from)
            std::memcpy(out + (from - position), start + (from - base), have - from);
        if (have < to)
        {
            std::memset(out + (std::max(have, from) - position), 0, to - std::max(have, from));
            complete = false;
        }
        backend.UnlockBlock(block);
    }
    if (!complete)
    {
        core::string path = backend.GetPath();
        ErrorStringMsg("Could not read %zu bytes at position %zu of '%s'", size, position, path.c_str());
    }
    return complete;
}

void CachedReader::InitAt(CacheReaderBase* backend, size_t position, size_t size)
{
    m_Backend = backend;
    m_BlockSize = backend != nullptr ? backend->GetBlockSize() : 0;
    m_RangeStart = position;
    m_RangeEnd = size > SIZE_MAX - position ? SIZE_MAX : position + size;
    m_Cursor = m_BlockStart = m_End = nullptr;
    m_Block = kCachedReaderNoBlock;
    if (m_BlockSize == 0)
    {
        ErrorString("A cached reader was bound to a stream without blocks");
        m_Failed = true;
        return;
    }
    // Bound at the range's start: the block holding it is locked and the cursor placed in it, with the
    // checks Seek makes (the position within the backend, and within the bytes the block handed out).
    const size_t block = position / m_BlockSize;
    LockAt(block);
    // On failure the block stays locked and the reader stays bound, so End must still be called.
    if (!CheckBounds(position, 0))
        return;
    const size_t offset = position - block * m_BlockSize;
    if (offset > static_cast<size_t>(m_End - m_BlockStart))
    {
        Seek(position); // reports the short block as Seek does
        return;
    }
    m_Cursor = m_BlockStart + offset;
}

bool CachedReader::CheckBounds(size_t position, size_t size)
{
    if (m_Failed)
        return false;
    const size_t length = m_Backend->GetLength();
    // Neither test computes position + size, which could wrap. With length 100, 8 bytes at
    // position 96 fail since 96 > 92, while size 0 at position 100 passes, so the cursor may rest
    // on the end.
    const bool pastLength = size > length || position > length - size;
    const bool pastRange = size > m_RangeEnd || position > m_RangeEnd - size;
    const bool beforeRange = position < m_RangeStart;
    if (!pastLength && !pastRange && !beforeRange)
        return true;
    // One message per failure, however many of the limits the access breaks.
    core::string path = m_Backend->GetPath();
    ErrorStringMsg("The file '%s' is corrupted! Remove it and launch durez again!\n[Position out of bounds!]",
                   path.c_str());
    Fail();
    return false;
}

void CachedReader::Fail()
{
    m_Failed = true;
    // Collapse the block so that the inline helpers take the slow path, which delivers zeros.
    m_End = m_Cursor;
}

// Leaves the cursor at the block's start for the caller to place. The previous block must be
// unlocked first, as m_Block is overwritten.
void CachedReader::LockAt(size_t block)
{
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    m_Backend->LockBlock(block, &start, &end);
    if (start == nullptr || end < start)
        end = start;
    // Every block is clipped to the range, so the in-block fast paths never read past the range end.
    const size_t base = block * m_BlockSize;
    // With a range end of 100 and 64-byte blocks, block 1 starts at 64 and keeps 36 bytes; a block
    // past the range keeps none.
    const size_t limit = m_RangeEnd > base ? m_RangeEnd - base : 0;
    if (static_cast<size_t>(end - start) > limit)
        end = start + limit;
    m_Block = block;
    m_BlockStart = m_Cursor = start;
    // A reader that failed earlier gets an empty block, so rebinding does not revive the inline
    // copies.
    m_End = m_Failed ? start : end;
}

void CachedReader::Seek(size_t position)
{
    if (!IsBound() || !CheckBounds(position, 0))
        return;
    // Most seeks stay in the locked block: no division for them.
    const size_t base = m_Block * m_BlockSize;
    // A position before base wraps to a huge difference, so one comparison covers both sides. With
    // 64-byte blocks and block 2 locked, 130 gives 2 and stays, while 100 wraps and is divided to
    // block 1.
    const size_t block = position - base < m_BlockSize ? m_Block : position / m_BlockSize;
    if (block != m_Block)
    {
        m_Backend->UnlockBlock(m_Block);
        LockAt(block);
    }
    const size_t offset = position - block * m_BlockSize;
    if (offset > static_cast<size_t>(m_End - m_BlockStart))
    {
        // The backend handed out fewer bytes than its length promised.
        m_Cursor = m_End;
        core::string path = m_Backend->GetPath();
        ErrorStringMsg(
            "The file '%s' is corrupted! Remove it and launch durez again!\n[Position out of bounds!]",
            path.c_str());
        Fail();
        return;
    }
    m_Cursor = m_BlockStart + offset;
}

void CachedReader::Read(void* dst, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    if (!IsBound())
    {
        if (!m_Failed)
            ErrorString("A cached reader was read while it was not bound; it delivers zeros");
        m_Failed = true;
        ZeroFill(out, size);
        return;
    }
    size_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        ZeroFill(out, size);
        return;
    }
    while (size != 0)
    {
        if (m_Cursor == m_End)
        {
            // A cursor at the end of a full block has the position of the next block's first byte,
            // so seeking there locks that block.
            Seek(position);
            // Seek accepts offset 0 in an empty block, so the cursor can still be at the end;
            // without this test the loop would never finish.
            if (m_Failed || m_Cursor == m_End)
            {
                if (!m_Failed)
                    Fail();
                ZeroFill(out, size);
                return;
            }
        }
        const size_t n = std::min(size, static_cast<size_t>(m_End - m_Cursor));
        std::memcpy(out, m_Cursor, n);
        m_Cursor += n;
        out += n;
        position += n;
        size -= n;
    }
}

// The part of ReadBulk that leaves the locked block.
void CachedReader::ReadBulkAcrossBlocks(void* dst, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    if (!IsBound() || !CheckBounds(GetPosition(), size))
    {
        m_Failed = true;
        ZeroFill(out, size);
        return;
    }
    size_t position = GetPosition();
    // Head, whole blocks, tail: with 64-byte blocks, 200 bytes from position 50 split into 14 up
    // to the boundary, 128 uncached from 64, and 58 from 192.
    if (position % m_BlockSize != 0)
    {
        const size_t n = std::min(size, m_BlockSize - position % m_BlockSize);
        Read(out, n);
        out += n;
        position += n;
        size -= n;
    }
    const size_t whole = size / m_BlockSize;
    if (whole != 0)
    {
        const size_t bytes = whole * m_BlockSize;
        m_Backend->ReadUncached(out, position, bytes);
        out += bytes;
        position += bytes;
        size -= bytes;
        // ReadUncached bypasses the cursor, so it is placed after the copied bytes for the tail
        // and for the caller.
        Seek(position);
    }
    if (size != 0)
        Read(out, size);
}

void CachedReader::Skip(size_t size)
{
    if (size <= static_cast<size_t>(m_End - m_Cursor))
    {
        m_Cursor += size;
        return;
    }
    if (!IsBound())
        return;
    const size_t position = GetPosition();
    Seek(size > SIZE_MAX - position ? SIZE_MAX : position + size);
}

void CachedReader::Align()
{
    // The outer remainder turns a pad of 4 into 0: position 13 needs 3, position 16 needs none.
    const size_t pad = (4 - GetPosition() % 4) % 4;
    Skip(pad);
}

size_t CachedReader::End()
{
    if (!IsBound())
        return m_RangeStart;
    const size_t position = GetPosition();
    // The result is unused; the call matters because it records a failure that IsFailed reports
    // afterwards.
    CheckBounds(position, 0);
    m_Backend->UnlockBlock(m_Block);
    m_Block = kCachedReaderNoBlock;
    m_Cursor = m_BlockStart = m_End = nullptr;
    return position;
}
