#pragma once
// CachedWriter: the cursor every binary serialization stream writes through. It fills one block of a
// CacheWriterBase at a time; a write that ends exactly at a block end moves the writer to the next
// block at once. If the backend cannot provide a block, the writer logs an error, drops the rest of the
// data and End reports failure. The writer does not own its backend; one thread at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/File/CacheWriterBase.h"

class CachedWriter
{
public:
    CachedWriter() = default;
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Binds the writer and locks block 0.
    void Init(CacheWriterBase* backend);
    // Writes size bytes of any length at the cursor.
    void Write(const void* data, size_t size);
    void WriteBulk(const void* data, size_t size) { Write(data, size); }
    // Pads with zero bytes up to the next multiple of 4 of the absolute position.
    void Align();
    // Moves the cursor to an absolute position (locking the block that holds it).
    void SeekBlock(size_t position);
    // Releases the block and returns the backend's FinishWriting (final position) result; false when
    // data was dropped.
    bool End();

    template <class T>
    void Write(const T& value)
    {
        if (static_cast<size_t>(m_End - m_Cursor) > sizeof(T))
        {
            std::memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            Write(static_cast<const void*>(&value), sizeof(T));
    }

    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Cursor - m_BlockStart) + m_Block * m_BlockSize;
    }
    bool IsFailed() const { return m_Failed; }
    CacheWriterBase* GetBackend() const { return m_Backend; }

private:
    void LockAt(size_t block);

    // Invariant while bound: m_BlockStart <= m_Cursor <= m_End.
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_End = nullptr;
    size_t m_Block = 0;
    CacheWriterBase* m_Backend = nullptr;
    size_t m_BlockSize = 0;
    bool m_Failed = false;
};
