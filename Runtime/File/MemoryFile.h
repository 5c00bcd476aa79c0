#pragma once
// In-memory file contents and the open file over them. MemoryFileData is reference counted (one
// reference at construction; the last Release destroys it under its own label) and may be used
// from several threads: every data operation holds its mutex, and LockData keeps it held until
// UnlockData. Two kinds: SingleBlockMemoryFileData (one contiguous array, owned or borrowed) and
// MultiBlocksMemoryFileData (fixed-size blocks allocated on first write; a block never moves).
// Contents never exceed 2^32-1 bytes; storage they hand out that was never written reads as zero.
//
// MemoryFile is an IFile over contents, holding one reference until Close; its position is not
// guarded, so one MemoryFile is used by one thread at a time.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/Threads/Mutex.h"

inline constexpr uint64_t kMemoryFileMaxLength = UINT32_MAX;
inline constexpr uint32_t kMemoryFileBlockSize = 8192;

class MemoryFileData
{
public:
    explicit MemoryFileData(MemLabelId label) : m_Label(label), m_RefCount(1) {}
    virtual ~MemoryFileData() = default;
    MemoryFileData(const MemoryFileData&) = delete;
    MemoryFileData& operator=(const MemoryFileData&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the object when this was the last reference.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetLabel() const { return m_Label; }

    // The whole contents as one piece (null when empty); the mutex stays held until UnlockData.
    virtual bool LockData(void*& outData) = 0;
    virtual void UnlockData(void* data) = 0;
    // Bytes copied; 0 when the position is at or past the end.
    virtual uint64_t ReadData(uint64_t position, uint64_t size, void* destination) = 0;
    // Bytes stored (0 when the write would pass kMemoryFileMaxLength or the borrowed capacity).
    virtual uint64_t WriteData(uint64_t position, uint64_t size, const void* source) = 0;
    // False when the size passes kMemoryFileMaxLength or a borrowed buffer cannot be copied.
    virtual bool SetDataSize(uint64_t size) = 0;
    virtual uint64_t GetDataSize() = 0;
    // A new object of the same kind with a copy of the bytes (label File, one reference).
    virtual MemoryFileData* CloneData() = 0;

protected:
    MemLabelId m_Label;

private:
    std::atomic<int32_t> m_RefCount;
};

class SingleBlockMemoryFileData final : public MemoryFileData
{
public:
    // With a buffer and a size: refers to the caller's buffer (capacity = size), owning it (freed
    // under the label) when takeOwnership is set. With only a size: reserves that capacity.
    SingleBlockMemoryFileData(MemLabelId label, void* buffer, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool LockData(void*& outData) override;
    void UnlockData(void* data) override;
    uint64_t ReadData(uint64_t position, uint64_t size, void* destination) override;
    uint64_t WriteData(uint64_t position, uint64_t size, const void* source) override;
    bool SetDataSize(uint64_t size) override;
    uint64_t GetDataSize() override;
    MemoryFileData* CloneData() override;

    uint64_t GetCapacity();
    bool IsBorrowed();

private:
    // Grows owned storage (copying borrowed bytes into it) and zeroes the new part.
    bool Reserve(uint64_t capacity);

    Mutex m_Mutex;
    uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owned;
};

class MultiBlocksMemoryFileData final : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemLabelId label, uint32_t blockSize);
    ~MultiBlocksMemoryFileData() override;

    bool LockData(void*& outData) override;
    void UnlockData(void* data) override;
    uint64_t ReadData(uint64_t position, uint64_t size, void* destination) override;
    uint64_t WriteData(uint64_t position, uint64_t size, const void* source) override;
    bool SetDataSize(uint64_t size) override;
    uint64_t GetDataSize() override;
    MemoryFileData* CloneData() override;

    uint32_t GetBlockSize() const { return m_BlockSize; }
    // The block table: its length, and whether entry i holds an allocated block.
    size_t GetBlockCount();
    bool IsBlockAllocated(size_t index);

private:
    uint64_t ReadLocked(uint64_t position, uint64_t size, void* destination);
    bool ResizeTable(size_t count);

    Mutex m_Mutex;
    uint32_t m_BlockSize;
    uint8_t** m_Blocks;
    size_t m_BlockCount;
    size_t m_BlockCapacity;
    uint32_t m_Length;
};

class MemoryFile final : public IFile
{
public:
    // Takes a reference to the contents; without contents, makes new multi-block contents
    // (block size kMemoryFileBlockSize) holding the only reference.
    MemoryFile(MemLabelId label, MemoryFileData* contents, FileOpenMode mode);
    ~MemoryFile() override;

    bool IsOpen() override { return m_Contents != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& outRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t& outRead) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& outWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t& outWritten) override;
    bool Seek(int64_t offset, FileOrigin origin) override;
    int64_t Position() override { return static_cast<int64_t>(m_Position); }
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    bool IsInMemory() override { return true; }

    MemoryFileData* GetContents() { return m_Contents; }

private:
    bool CanRead() const { return m_Mode == FileOpenMode::kRead || m_Mode == FileOpenMode::kReadWrite; }

    MemoryFileData* m_Contents;
    FileOpenMode m_Mode;
    uint64_t m_Position;
};

// Wraps the caller's buffer in single-block contents, opens a MemoryFile on it with the mode and
// makes out an adapter entry over the file: the file is
// destroyed when the entry is closed; the buffer is freed then only with takeOwnership.
void CreateMemoryFileEntry(FileEntry& out, MemLabelId label, FileOpenMode mode, void* buffer, uint64_t size,
                           bool takeOwnership);
