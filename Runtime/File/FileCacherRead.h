#pragma once
// FileCacherRead: a CacheReaderBase over one file, handed out in blocks of a size given at construction.
// Two buffers are kept, each holding a run of consecutive blocks read with one request: run R holds
// blocks R x (blocks per run) onwards, and the run size is given at construction in bytes (whole blocks,
// at least one; by default kDefaultReadSize). A locked block points into its run's buffer, so nothing is
// copied between the read and the reader. Locking a block that no buffer holds reads its run
// synchronously into the unlocked buffer used least recently, so that a reader stepping back into the
// run it just left (the type-checked read does, to skip a field) finds it still held.
//
// With read-ahead on, a reader that locks a block while holding no other has the run after the block's
// run read on the read manager's thread into the other buffer, unless a buffer already holds it; locking
// a block of a run still in flight waits for its read.
//
// Blocks are read through the asynchronous read manager when it exists at construction (its open-file
// caches keep the file open; read-ahead runs on its thread). Without a manager the file is opened once at
// construction and read here, and read-ahead is off. The file's length is taken once at construction. A
// file that cannot be opened logs "Could not open file %s for read" and reads as empty data. A run that
// cannot be read in full is read again block by block: a block that cannot be read in full is handed
// out as zeros (never stale bytes), logs "Could not read block", and HasReadFailed() turns true.
//
// Owned by its creator (the serialized-file reader); one thread at a time (a run read in flight is the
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
    // Bytes one run holds by default (rounded down to whole blocks; at least one block).
    static constexpr size_t kDefaultReadSize = 128 * 1024;

    FileCacherRead(MemLabelId label, const char* path, size_t blockSize,
                   FileReadAhead readAhead = FileReadAhead::kOff, size_t readSize = kDefaultReadSize);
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
    // Whether a block of the file is held (in a buffer, or in a run read in flight); for tests and
    // diagnostics.
    bool HoldsBlock(size_t block) const;
    size_t GetBlocksPerRun() const { return m_RunBlocks; }

private:
    struct Slot
    {
        uint8_t* data = nullptr;
        size_t firstBlock = SIZE_MAX; // SIZE_MAX: empty
        size_t blockCount = 0;
        size_t size = 0;       // valid bytes from the first block on
        size_t locks = 0;      // readers holding a block of the run
        uint64_t lastUse = 0;  // m_UseClock at the last lock; 0 for never
        bool inFlight = false; // a read-ahead request of the run is queued or running
    };

    size_t BlockCount() const { return m_BlockCount; }
    size_t SlotIndex(const Slot& slot) const { return static_cast<size_t>(&slot - m_Slots); }
    Slot* SlotHolding(size_t block);
    const Slot* SlotHolding(size_t block) const;
    // Places run (the one holding firstBlock) in the slot: its blocks, size and request.
    void Assign(Slot& slot, size_t firstBlock);
    void Fill(Slot& slot, size_t block);
    // Waits for the slot's read in flight; a read that came up short is redone block by block.
    void Settle(Slot& slot);
    void FillBlockByBlock(Slot& slot);
    void ReadAhead(const Slot& locked);
    void Issue(ReadRequest& request, bool queued);

    MemLabelId m_Label;
    size_t m_BlockSize;
    size_t m_FileSize;
    size_t m_BlockCount = 0; // taken with the length, so that no lock divides
    size_t m_RunBlocks = 1;  // blocks per run
    core::string m_Path;
    FileReadAhead m_ReadAhead;
    bool m_UseManager;
    bool m_Found = false;
    bool m_ReadFailed = false;
    size_t m_PastEndLocks = 0; // locks of blocks at or past the end (empty blocks)
    Slot m_Slots[kSlotCount];
    // One per slot; the last serves ReadUncached.
    ReadRequest m_Requests[kSlotCount + 1];
    uint64_t m_UseClock = 0;
    FileAccessor m_File; // only without the read manager
};
