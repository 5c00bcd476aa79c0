#pragma once
// FileCacherRead: a CacheReaderBase over one file, read in blocks of a size given at construction. Two
// block buffers are kept; locking a block that is not held reads it synchronously into the unlocked buffer
// used least recently, so that a reader stepping back into the block it just left (the type-checked read
// does, to skip a field) finds it still held. With read-ahead on, locking block N also queues a read of
// block N + 1 into the other buffer when that one is free, so a reader going forward finds it read or in
// flight.
//
// Blocks are read through the asynchronous read manager when it exists at construction (its open-file
// caches keep the file open; read-ahead runs on its thread). Without a manager the file is opened once at
// construction and read here, and read-ahead is off. The file's length is taken once at construction. A
// file that cannot be opened logs "Could not open file %s for read" and reads as empty data; a block that
// cannot be read in full is handed out as zeros (never stale bytes) and HasReadFailed() turns true.
//
// Owned by its creator (the serialized-file reader); one thread at a time (a read-ahead in flight is the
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
    // Whether a block is held (read, or queued by a read-ahead); for tests and diagnostics.
    bool HoldsBlock(size_t block) const;

private:
    struct Slot
    {
        uint8_t* data = nullptr;
        size_t block = SIZE_MAX; // SIZE_MAX: empty
        size_t size = 0;         // valid bytes
        size_t locks = 0;        // readers holding the block
        uint64_t lastUse = 0;    // m_UseClock at the last lock; 0 for never
        bool checked = true;     // the fill's result has been looked at
    };

    Slot* ChooseSlot(size_t block);
    void Fill(size_t slotIndex, size_t block, bool queued);
    // Waits for the slot's fill and zero-fills it when the read failed.
    void Settle(size_t slotIndex);
    void ReadAhead(size_t lockedSlot, size_t block);
    void Issue(ReadRequest& request, bool queued);

    MemLabelId m_Label;
    size_t m_BlockSize;
    size_t m_FileSize;
    core::string m_Path;
    FileReadAhead m_ReadAhead;
    bool m_UseManager;
    bool m_Found = false;
    bool m_ReadFailed = false;
    Slot m_Slots[kSlotCount];
    // Requests 0 and 1 fill slots 0 and 1; the last serves ReadUncached.
    ReadRequest m_Requests[kSlotCount + 1];
    uint64_t m_UseClock = 0;
    FileAccessor m_File; // only without the read manager
};
