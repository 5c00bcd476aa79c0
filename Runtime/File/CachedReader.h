#pragma once
// CachedReader: the cursor every binary serialization stream reads through. It works on one block of a
// CacheReaderBase at a time and is confined to a byte range [range start, range end) of that backend.
// An access that would leave the range or the backend's data logs that the file is corrupted and puts
// the reader into the failed state: from then on every read delivers zeros and seeks do not move, so a
// damaged file never leads to reading outside its data. The failed state is never cleared, not even by
// a later InitAt.
//
// The inline helpers copy small values straight from the locked block when it has room; everything
// else goes through the out-of-line operations. The reader does not own its backend; one thread at a
// time. Positions are absolute byte positions in the backend.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/File/CacheReaderBase.h"

class ResourceImage;

// Companion data of a serialized file (read whole into memory), handed to the streamed reads of its
// objects. Not owned by the reader.
inline constexpr size_t kResourceImageCount = 3;
struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};
};

inline constexpr size_t kCachedReaderNoBlock = SIZE_MAX;

class CachedReader
{
public:
    CachedReader() = default;
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Binds the reader to [position, position + size) of backend and places the cursor at position.
    // The previous block, if any, must have been released by End.
    void InitAt(CacheReaderBase* backend, size_t position, size_t size);
    // Moves the cursor to an absolute position inside the range.
    void Seek(size_t position);
    // Copies size bytes of any length (up to a block's worth crosses at most one boundary).
    void Read(void* dst, size_t size);
    // Copies any number of bytes; whole blocks go straight from the backend into dst.
    void ReadBulk(void* dst, size_t size)
    {
        if (size <= static_cast<size_t>(m_End - m_Cursor))
        {
            if (size != 0)
                std::memcpy(dst, m_Cursor, size);
            m_Cursor += size;
        }
        else
            ReadBulkAcrossBlocks(dst, size);
    }
    // Advances the cursor by size bytes without copying.
    void Skip(size_t size);
    // Rounds the absolute position up to the next multiple of 4.
    void Align();
    // Reads width bytes at an absolute position and leaves the cursor after them.
    void ReadAt(void* dst, size_t position, size_t width)
    {
        if (!TryReadInBlock(dst, position, width))
        {
            Seek(position);
            Read(dst, width);
        }
    }
    // ReadAt when the bytes lie in the locked block (which is clipped to the range) and not before the
    // range start; otherwise false, with nothing read and the cursor unchanged.
    bool TryReadInBlock(void* dst, size_t position, size_t width)
    {
        const size_t base = m_Block * m_BlockSize;
        const size_t valid = static_cast<size_t>(m_End - m_BlockStart);
        if (!IsBound() || m_Failed || position < m_RangeStart || position < base || position - base > valid ||
            width > valid - (position - base))
            return false;
        m_Cursor = m_BlockStart + (position - base);
        if (width != 0)
            std::memcpy(dst, m_Cursor, width);
        m_Cursor += width;
        return true;
    }
    void ReadU64At(uint64_t* out, size_t position) { ReadAt(out, position, sizeof(uint64_t)); }
    // Returns the absolute position and releases the locked block; the reader can be bound again.
    size_t End();

    // Small fixed-size values: an inline copy when the block has room.
    template <class T>
    void Read(T& value)
    {
        if (static_cast<size_t>(m_End - m_Cursor) >= sizeof(T))
        {
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            Read(static_cast<void*>(&value), sizeof(T));
    }

    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Cursor - m_BlockStart) + m_Block * m_BlockSize;
    }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes between the cursor and the range end (0 when failed).
    size_t GetBytesLeft() const
    {
        if (m_Failed || !IsBound())
            return 0;
        const size_t position = GetPosition();
        return m_RangeEnd > position ? m_RangeEnd - position : 0;
    }
    bool IsFailed() const { return m_Failed; }
    bool IsBound() const { return m_Block != kCachedReaderNoBlock; }
    CacheReaderBase* GetBackend() const { return m_Backend; }

    void SetResourceImages(const ResourceImageGroup& group) { m_ResourceImages = group; }
    const ResourceImageGroup& GetResourceImages() const { return m_ResourceImages; }

private:
    // False (and the corrupted-file error, once per reader life) when [position, position + size)
    // leaves the range or the data.
    bool CheckBounds(size_t position, size_t size);
    void ReadBulkAcrossBlocks(void* dst, size_t size);
    void Fail();
    void LockAt(size_t block);
    void ZeroFill(void* dst, size_t size)
    {
        if (size != 0)
            std::memset(dst, 0, size);
    }

    // Invariant while bound: m_BlockStart <= m_Cursor <= m_End.
    const uint8_t* m_Cursor = nullptr;
    const uint8_t* m_BlockStart = nullptr;
    const uint8_t* m_End = nullptr;
    CacheReaderBase* m_Backend = nullptr;
    size_t m_Block = kCachedReaderNoBlock;
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_Failed = false;
    ResourceImageGroup m_ResourceImages;
};
