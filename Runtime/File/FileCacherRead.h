#pragma once
// FileCacherRead: a CacheReaderBase over one file, read in blocks of a size given at construction. Two
// block buffers are kept; locking a block that is not held reads it synchronously with a positioned
// read into the unlocked buffer used least recently, so that a reader stepping back into the block
// it just left (the type-checked read does, to skip a field) finds it still held. The file is opened once at
// construction and closed at destruction; its length is taken once at construction. A file that cannot be
// opened logs "Could not open file %s for read" and behaves as empty data of the recorded length (zero
// bytes).
//
// Owned by its creator (the serialized-file reader); one thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/CacheReaderBase.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/Utilities/CoreString.h"

class FileCacherRead final : public CacheReaderBase
{
public:
    static constexpr size_t kSlotCount = 2;

    FileCacherRead(MemLabelId label, const char* path, size_t blockSize);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void ReadUncached(void* dst, size_t position, size_t size) override;
    void LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return m_Path; }
    size_t GetLength() const override { return m_FileSize; }
    bool IsOpen() const { return m_File.IsOpen(); }

private:
    struct Slot
    {
        uint8_t* data = nullptr;
        size_t block = SIZE_MAX; // SIZE_MAX: empty
        size_t size = 0;         // valid bytes
        size_t locks = 0;        // readers holding the block
        uint64_t lastUse = 0;    // m_UseClock at the last lock; 0 for never
    };

    Slot* ChooseSlot(size_t block);
    void Fill(Slot& slot, size_t block);
    // Positioned read; bytes that cannot be read are zero-filled. Returns the bytes actually read.
    size_t ReadAt(void* dst, size_t position, size_t size);

    MemLabelId m_Label;
    size_t m_BlockSize;
    size_t m_FileSize;
    core::string m_Path;
    Slot m_Slots[kSlotCount];
    uint64_t m_UseClock = 0;
    FileAccessor m_File;
};
