#pragma once
// ArchiveStorageReader reads one archive file (see ArchiveStorageFormat.h): it parses the header,
// block table and directory at open and then serves any byte range of the uncompressed data stream.
//
// Ownership: readers are reference counted (one reference after Create); every open member holds
// one, and the last Release destroys the reader under its label. The archive file is opened by
// AcquireFile and, with closeWhenUnused, closed (and the block cache emptied) by the ReleaseFile
// that drops the last user.
//
// Threads: any number of threads may call ReadData at once while the file is acquired. Decompressed
// blocks are kept in a cache shared by all threads: a block read in pieces is decompressed once into
// an entry that many readers then share; a read that covers a whole block decompresses straight into
// the caller's buffer and leaves no entry. Streamed blocks are decoded in windows of at most 64 KiB
// (one thread owns such an entry at a time, since its window moves). m_CacheLock guards the cache
// array and the assignment of entries to blocks and is never held while a block is read or
// decompressed; m_FileLock guards the file, its open count and every raw read.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/ArchiveStorageFormat.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class IDecompressor;

// Largest window a streamed block is decoded in, and largest chunk of its input read at once.
inline constexpr uint32_t kArchiveStreamWindowSize = 64 * 1024;

class ArchiveStorageReader
{
public:
    // A new reader with one reference; everything it allocates uses label.
    static ArchiveStorageReader* Create(MemLabelId label);
    void Retain();
    // Drops a reference; the last one destroys the reader.
    void Release();

    // Opens and parses the archive at startOffset of the entry's file. kInvalid also when the file
    // cannot be opened. On failure the file is released again. Call once, before any other use.
    ArchiveParseResult OpenArchive(const FileEntry& archiveEntry, uint64_t startOffset, bool closeWhenUnused);
    // Opens the file for one more user; false (error logged) when it cannot be opened. The user
    // still calls ReleaseFile.
    bool AcquireFile();
    void ReleaseFile();
    bool IsFileOpen();

    // Copies size bytes of the data stream at offset. False when the offset is at or past the stream's
    // end, or when a block cannot be read or decoded in full; outRead is what was delivered.
    bool ReadData(uint64_t offset, size_t size, void* buffer, size_t& outRead);

    // Where a member's bytes lie unchanged in a host file: only when every block it touches is stored
    // and the archive file's own handler can tell where its bytes are.
    bool GetSourceRange(const ArchiveStorageNode& node, core::string& outPath, uint64_t& outOffset,
                        uint64_t& outSize);

    const ArchiveStorageHeader& GetHeader() const { return m_Layout.header; }
    const dynamic_array<ArchiveStorageBlock>& GetBlocks() const { return m_Layout.blocks; }
    // Valid once IsDirectoryRead (an older "DurezWeb" stream yields its directory when read).
    const dynamic_array<ArchiveStorageNode>& GetNodes() const { return m_Layout.nodes; }
    bool IsDirectoryRead() const { return m_DirectoryRead.load(std::memory_order_acquire); }
    uint64_t GetStreamLength() const
    {
        return m_BlockStreamOffsets.empty() ? 0 : m_BlockStreamOffsets.back();
    }
    uint64_t GetDataOffset() const { return m_DataOffset; }
    uint32_t GetMaxDecompressedBlockSize() const { return m_MaxDecompressedBlockSize; }
    const FileEntry& GetArchiveEntry() const { return m_ArchiveEntry; }

    const core::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const char* prefix) { m_MountPrefix = prefix != nullptr ? prefix : ""; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    void SetArchiveFolder(const core::string& folder) { m_ArchiveFolder = folder; }

    // Uses a decompressor the caller owns for one compression type instead of the built-in one (lets
    // tests count decompressions). Set before reading; the caller keeps it alive as long as the reader.
    void SetDecompressor(uint32_t compressionType, IDecompressor* decompressor);
    // Entries the block cache holds (tests and diagnostics).
    size_t GetCacheEntryCount();

private:
    struct CacheEntry;
    enum class FillResult : int
    {
        kSuccess = 0,
        kNoProgress = 1,
        kDecodeFailed = -1,
        kReadFailed = -2,
    };

    template <class T>
    friend void DeleteWithLabel(T* object, MemLabelId label);

    explicit ArchiveStorageReader(MemLabelId label);
    ~ArchiveStorageReader();

    IDecompressor* GetDecompressor(uint32_t type);
    bool FindBlock(uint64_t offset, size_t& outBlock) const;
    bool ReadRaw(uint64_t fileOffset, size_t size, void* buffer, size_t& outRead);
    bool ReadWholeBlock(size_t block, uint8_t* destination, size_t& outRead);
    bool ReadFromBlock(size_t block, uint32_t inside, size_t length, uint8_t* destination, size_t& outRead);
    CacheEntry* TakeCacheEntry(size_t block, uint32_t inside, FillResult& outResult);
    CacheEntry* FindCachedBlock(size_t block, uint32_t inside, bool& startOver);
    CacheEntry* AcquireCacheEntry(size_t block, FillResult& outResult);
    void ReleaseCacheEntry(CacheEntry* entry);
    void AssignEntry(CacheEntry* entry, size_t block);
    void BeginStream(CacheEntry* entry, const ArchiveStorageBlock& info);
    // Gives a streamed block's decoder state back to its decompressor.
    void EndStream(CacheEntry* entry);
    void DestroyEntry(CacheEntry* entry);
    bool ResizeEntryData(CacheEntry* entry, size_t size);
    FillResult DecompressWholeBlock(CacheEntry* entry);
    FillResult DecompressStreamStep(CacheEntry* entry, uint32_t window);
    void FeedWebDirectory(uint64_t offset, const uint8_t* bytes, size_t size);
    void ComputeOffsets();

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
    ArchiveStorageLayout m_Layout;
    dynamic_array<uint64_t> m_BlockStreamOffsets;
    dynamic_array<uint64_t> m_BlockFileOffsets;
    uint32_t m_MaxDecompressedBlockSize;
    dynamic_array<uint8_t> m_WebDirectoryBytes;
    bool m_WebDirectoryFailed;
    Mutex m_DirectoryLock;
    std::atomic<bool> m_DirectoryRead;
    FileEntry m_ArchiveEntry;
    FileAccessor m_File;
    bool m_CloseWhenUnused;
    uint64_t m_DataOffset;
    uint32_t m_OpenCount;
    Mutex m_FileLock;
    core::string m_MountPrefix;
    core::string m_ArchiveFolder;
    bool m_SkipLzmaSizeField;
    dynamic_array<CacheEntry*> m_Cache;
    Mutex m_CacheLock;
    uint32_t m_LruClock;
    IDecompressor* m_Decompressors[kArchiveCompressionTypeCount + 1];
    IDecompressor* m_DecompressorOverrides[kArchiveCompressionTypeCount + 1];
};
