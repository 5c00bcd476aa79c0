#pragma once
// FileCacherRead: a CacheReaderBase over one file, read in blocks of a size given at construction. Two
// block buffers are kept; locking a block that is not held reads it synchronously into the unlocked buffer
// used least recently, so that a reader stepping back into the block it just left (the type-checked read
// does, to skip a field) finds it still held.
//
// With read-ahead on, a reader going forward one block at a time has the blocks after the one it locks
// read on the read manager's thread: a span of kReadAheadSpanSize bytes at once into one of two span
// buffers, and the span after it as soon as the reader enters a span, so the thread stays ahead with one
// request per span rather than per block. Locking a block a span holds copies it from there (waiting for
// the span's read when it is still in flight). While the reader holds another block locked it is not
// streaming, and nothing is read ahead.
//
// Blocks are read through the asynchronous read manager when it exists at construction (its open-file
// caches keep the file open; read-ahead runs on its thread). Without a manager the file is opened once at
// construction and read here, and read-ahead is off. The file's length is taken once at construction. A
// file that cannot be opened logs "Could not open file %s for read" and reads as empty data; a block that
// cannot be read in full is handed out as zeros (never stale bytes) and HasReadFailed() turns true.
//
// Owned by its creator (the serialized-file reader); one thread at a time (a span read in flight is the
// read manager's, and every use of its buffer waits for it).

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/CacheReaderBase.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/Utilities/CoreString.h"

enum class FileReadAhead : uint8_t
{
    kOff = 0,
    kOn = 1,
};

class FileCacherRead final : public CacheReaderBase
{
public:
    static constexpr size_t kSlotCount = 2;
    static constexpr size_t kSpanCount = 2;
    // Bytes one read-ahead request reads (whole blocks; at least one).
    static constexpr size_t kReadAheadSpanSize = 256 * 1024;

    FileCacherRead(MemLabelId label, const char* path, size_t blockSize,
                   FileReadAhead readAhead = FileReadAhead::kOff);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void ReadUncached(void* dst, size_t position, size_t size) override;
    void LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return m_Path; }
    size_t GetLength() const override { return m_FileSize; }
    // Whether the file could be opened (or, through the read manager, was found) at construction.
    bool IsOpen() const { return m_Found; }
    bool IsReadAheadOn() const { return m_ReadAhead == FileReadAhead::kOn; }
    // True once any block or uncached read delivered fewer bytes than asked.
    bool HasReadFailed() const { return m_ReadFailed; }
    // Whether a block is held (in a block buffer, or in a span read or queued); for tests and diagnostics.
    bool HoldsBlock(size_t block) const;

private:
    struct Slot
    {
        uint8_t* data = nullptr;
        size_t block = SIZE_MAX; // SIZE_MAX: empty
        size_t size = 0;         // valid bytes
        size_t locks = 0;        // readers holding the block
        uint64_t lastUse = 0;    // m_UseClock at the last lock; 0 for never
    };
    // Blocks firstBlock .. firstBlock + blockCount - 1, read (or queued) by one read-ahead request.
    struct Span
    {
        uint8_t* data = nullptr;
        size_t firstBlock = SIZE_MAX; // SIZE_MAX: empty
        size_t blockCount = 0;
    };

    size_t BlockCount() const { return (m_FileSize + m_BlockSize - 1) / m_BlockSize; }
    Slot* ChooseSlot(size_t block);
    void Fill(Slot& slot, size_t block);
    // Copies the block out of a span holding it; false when none does or the span's read failed.
    bool CopyFromSpan(Slot& slot, size_t block);
    Span* SpanHolding(size_t block);
    const Span* SpanHolding(size_t block) const;
    void ReadAhead(const Slot& locked, size_t block);
    void QueueSpan(size_t spanIndex, size_t firstBlock);
    bool IsSpanInFlight(size_t spanIndex) const;
    void Issue(ReadRequest& request, bool queued);

    MemLabelId m_Label;
    size_t m_BlockSize;
    size_t m_FileSize;
    size_t m_SpanBlocks = 1; // blocks per span
    core::string m_Path;
    FileReadAhead m_ReadAhead;
    bool m_UseManager;
    bool m_Found = false;
    bool m_ReadFailed = false;
    Slot m_Slots[kSlotCount];
    Span m_Spans[kSpanCount];
    // One per span; the last serves the synchronous reads (block fills and ReadUncached).
    ReadRequest m_Requests[kSpanCount + 1];
    uint64_t m_UseClock = 0;
    FileAccessor m_File; // only without the read manager
};
