/*
 * Serves byte ranges of an archive's decompressed data stream from the stored blocks of its file.
 * OpenArchive parses the layout and builds the offset tables that every later read looks up.
 * ReadData splits a range by block: uncompressed data and whole blocks go straight into the
 * caller's buffer, while parts of compressed blocks are copied from a shared list of cache
 * entries, filled at once or window by window. Block bytes come through ReadRaw, which fails
 * unless the file is open, so reads belong between AcquireFile and ReleaseFile. One lock guards
 * the file and its use count, another the entry list; ReleaseFile takes the file lock first, then
 * the cache lock, so no path may nest them the other way.
 */
#include "Runtime/File/ArchiveStorageReader.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Decompressor.h"

namespace
{
constexpr uint32_t kLzmaSizeFieldSize = 8;
// A thread waiting for another thread's fill sleeps in steps of this length, so it can notice the
// finished block up to about 10 ms late.
constexpr double kBusyPollSeconds = 0.010;
constexpr int32_t kNoBlock = -1;

// The archive file as the parser's input; reads go through the reader's file under its lock.
class FileInput final : public ArchiveInput
{
public:
    FileInput(FileAccessor& file, Mutex& lock, uint64_t size) : m_File(file), m_Lock(lock), m_Size(size) {}
    uint64_t GetSize() const override { return m_Size; }
    bool ReadAt(uint64_t position, size_t size, void* buffer, size_t& outRead) override
    {
        Mutex::AutoLock lock(m_Lock);
        uint64_t got = 0;
        outRead = 0;
        if (!FileAccessorReadAt(m_File, position, size, buffer, &got))
            return false;
        // Clamped so that the parser is never told of more bytes than its buffer was asked to
        // hold.
        outRead = static_cast<size_t>(std::min<uint64_t>(got, size));
        return true;
    }

private:
    FileAccessor& m_File;
    Mutex& m_Lock;
    uint64_t m_Size;
};
} // namespace

// One cached window of a block's decompressed bytes. data is owned unless the entry is the temporary
// one a whole-block read decodes into the caller's buffer through.
struct ArchiveStorageReader::CacheEntry
{
    explicit CacheEntry(MemLabelId label) : input(label) {}

    // kNoBlock marks an entry emptied by a failed fill; threads that waited on it compare this
    // field to find out.
    int32_t block = kNoBlock;
    // Offset of data[0] within the block's decompressed bytes. It stays 0 for a block decoded as a
    // whole and moves forward with each step of a streamed one.
    uint32_t windowStart = 0;
    uint32_t windowSize = 0;
    uint8_t* data = nullptr;
    size_t capacity = 0;
    bool ownsData = true;
    // Threads relying on the entry's contents. While it is above zero the entry is neither given
    // to another block nor destroyed when the file closes.
    std::atomic<int32_t> users{0};
    // For a block decoded as a whole, set only while it is being filled, after which many threads
    // may read it together. For a streamed block one thread holds it through its entire read,
    // because each decoding step replaces the window.
    std::atomic<bool> busy{false};
    uint32_t lruStamp = 0;
    void* streamState = nullptr;
    uint32_t streamType = 0;
    dynamic_array<uint8_t> input;
    size_t inputSize = 0;     // valid bytes in input
    size_t inputConsumed = 0; // of those, handed to the decoder
    // Counts over the entire block, unlike inputSize and inputConsumed, which describe just the
    // chunk now in input. It gives the place of the next chunk in the file.
    uint32_t inputRead = 0;   // compressed bytes of the block read so far

    // Claims the entry without waiting; false means another thread has it. The winner must clear
    // busy itself or the entry stays unusable.
    bool TryBusy()
    {
        bool expected = false;
        return busy.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
    }
};

ArchiveStorageReader* ArchiveStorageReader::Create(MemLabelId label)
{
    return NEW_WITH_LABEL(ArchiveStorageReader, label)(label);
}

ArchiveStorageReader::ArchiveStorageReader(MemLabelId label)
    : m_Label(label), m_RefCount(1), m_BlockStreamOffsets(label), m_BlockFileOffsets(label),
      m_MaxDecompressedBlockSize(0), m_WebDirectoryBytes(label), m_WebDirectoryFailed(false),
      m_DirectoryRead(false), m_CloseWhenUnused(true), m_DataOffset(0), m_OpenCount(0), m_MountPrefix(label),
      m_ArchiveFolder(label), m_SkipLzmaSizeField(false), m_Cache(label), m_LruClock(0), m_Decompressors(),
      m_DecompressorOverrides()
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    // Entries go before the decompressors, because ending an entry's stream hands its state back
    // to the decompressor of its type.
    for (CacheEntry* entry : m_Cache)
        DestroyEntry(entry);
    m_Cache.clear();
    for (IDecompressor*& decompressor : m_Decompressors)
    {
        DestroyDecompressor(decompressor, m_Label);
        decompressor = nullptr;
    }
    FileAccessorClose(m_File);
}

void ArchiveStorageReader::Retain()
{
    // Relaxed order is enough here: the caller already holds a reference, so the object cannot go
    // away during the call.
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void ArchiveStorageReader::Release()
{
    // The acquire-release order makes everything other threads did before dropping their
    // references visible to the one that deletes the object.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, m_Label);
}

// An override is used but not owned: the destructor never destroys it, yet ends streams through
// it, so it must outlive the reader. The table is read without a lock, and a stream state must go
// back to the decompressor that made it, so set overrides before the first read.
void ArchiveStorageReader::SetDecompressor(uint32_t compressionType, IDecompressor* decompressor)
{
    if (compressionType <= kArchiveCompressionTypeCount)
        m_DecompressorOverrides[compressionType] = decompressor;
}

size_t ArchiveStorageReader::GetCacheEntryCount()
{
    Mutex::AutoLock lock(m_CacheLock);
    return m_Cache.size();
}

bool ArchiveStorageReader::IsFileOpen()
{
    Mutex::AutoLock lock(m_FileLock);
    return m_File.IsFileOpen();
}

// ---------------------------------------------------------------------------------------------------------
// Opening

ArchiveParseResult ArchiveStorageReader::OpenArchive(const FileEntry& archiveEntry, uint64_t startOffset,
                                                     bool closeWhenUnused)
{
    m_ArchiveEntry = archiveEntry;
    m_CloseWhenUnused = closeWhenUnused;
    // On success the use of the file taken here is kept; the failure path below gives it back
    // through ReleaseFile.
    if (!AcquireFile())
        return ArchiveParseResult::kInvalid;

    const uint64_t size = FileAccessorSize(m_File);
    // An unknown size counts as 0, and the check below then refuses any data offset above 0.
    FileInput input(m_File, m_FileLock, size == kFileSizeUnknown ? 0 : size);
    ArchiveParseResult result = ReadArchiveStorageLayout(input, startOffset, m_Layout);
    if (result == ArchiveParseResult::kSuccess)
    {
        // From here on the data position is absolute in the file, while the layout's own offset is
        // relative to startOffset.
        m_DataOffset = startOffset + m_Layout.dataOffset;
        if (m_DataOffset > input.GetSize())
            result = ArchiveParseResult::kTruncated;
    }
    if (result != ArchiveParseResult::kSuccess)
    {
        // A truncated archive is reported through the result alone, without a log message, since
        // its remaining bytes may simply not be there yet.
        if (result == ArchiveParseResult::kInvalid)
            ErrorStringMsg("Unable to read header from archive file: %s", m_ArchiveEntry.path);
        m_Layout.blocks.clear();
        m_Layout.nodes.clear();
        ReleaseFile();
        return result;
    }

    // The first block of the older web stream has an 8-byte size field inside its stored bytes. It
    // is taken off the block's size here and stepped over in ReadRaw, and the two must agree. The
    // bound of 9 leaves at least one byte: a stored size of 9 becomes 1. This must run before
    // ComputeOffsets, which sums the stored sizes.
    if (m_Layout.IsWebStream() && !m_Layout.blocks.empty() && m_Layout.blocks[0].compressedSize >= 9)
    {
        m_SkipLzmaSizeField = true;
        m_Layout.blocks[0].compressedSize -= kLzmaSizeFieldSize;
    }
    ComputeOffsets();
    // Published last, so that a thread that sees the flag with acquire order also sees the
    // finished layout.
    m_DirectoryRead.store(m_Layout.directoryRead, std::memory_order_release);
    return result;
}

// Builds running sums with one entry more than there are blocks, so that entry i is where block i
// starts and the last entry is the total. Blocks of 100, 0 and 150 decompressed bytes give 0, 100,
// 100, 250.
void ArchiveStorageReader::ComputeOffsets()
{
    const size_t count = m_Layout.blocks.size();
    m_BlockStreamOffsets.resize_uninitialized(count + 1);
    m_BlockFileOffsets.resize_uninitialized(count + 1);
    m_BlockStreamOffsets[0] = 0;
    m_BlockFileOffsets[0] = 0;
    // The estimate starts from at least 64 KB and divides the largest stored size of a
    // non-streamed block by the smallest stored-to-decompressed ratio of all blocks. With no
    // larger block and one that went from 400 to 100 bytes, the ratio is 0.25 and the result 65536
    // / 0.25 = 262144.
    uint32_t largest = 65536;
    float ratio = FLT_MAX;
    for (size_t i = 0; i < count; ++i)
    {
        const ArchiveStorageBlock& block = m_Layout.blocks[i];
        m_BlockStreamOffsets[i + 1] = m_BlockStreamOffsets[i] + block.uncompressedSize;
        m_BlockFileOffsets[i + 1] = m_BlockFileOffsets[i] + block.compressedSize;
        if (!block.IsStreamed())
            largest = std::max(largest, block.compressedSize);
        ratio = std::min(ratio, static_cast<float>(block.compressedSize) /
                                    static_cast<float>(block.uncompressedSize));
    }
    // The zero ratio and the quotient are tested first, because converting a float beyond the
    // uint32_t range to an integer is undefined.
    if (count == 0)
        m_MaxDecompressedBlockSize = 0;
    else if (ratio <= 0.0f || static_cast<double>(largest) / ratio >= double(UINT32_MAX))
        m_MaxDecompressedBlockSize = UINT32_MAX;
    else
        m_MaxDecompressedBlockSize = static_cast<uint32_t>(static_cast<float>(largest) / ratio);
}

bool ArchiveStorageReader::AcquireFile()
{
    Mutex::AutoLock lock(m_FileLock);
    // Opens on the first use, and also when earlier uses are counted but the file is not open.
    if (m_OpenCount++ == 0 || !m_File.IsFileOpen())
    {
        if (!FileAccessorOpen(m_File, m_ArchiveEntry, FileOpenMode::kRead, FileOpenFlags::kNone))
        {
            ErrorStringMsg("Unable to open archive file: %s", m_ArchiveEntry.path);
            return false;
        }
    }
    return true;
}

void ArchiveStorageReader::ReleaseFile()
{
    // With this setting off, uses are not counted down and the file stays open until the
    // destructor closes it.
    if (!m_CloseWhenUnused)
        return;
    Mutex::AutoLock lock(m_FileLock);
    // A call with no use outstanding is ignored, so the count cannot wrap below zero.
    if (m_OpenCount == 0 || --m_OpenCount != 0)
        return;
    FileAccessorClose(m_File);
    // No member holds the file, so no read is under way; entries still marked in use are left alone.
    Mutex::AutoLock cacheLock(m_CacheLock);
    // Compacts the list in place: with entries A in use, B idle and C in use, B is destroyed, C
    // moves to slot 1 and the list is cut to two.
    size_t kept = 0;
    for (CacheEntry* entry : m_Cache)
    {
        if (entry->users.load() == 0 && !entry->busy.load())
            DestroyEntry(entry);
        else
            m_Cache[kept++] = entry;
    }
    m_Cache.resize_uninitialized(kept);
    if (kept == 0)
        m_Cache.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Reading

IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    // Returns null for an unknown type and, unless overridden, for kCompressionNone; callers treat
    // null as a decode failure.
    if (type > kArchiveCompressionTypeCount)
        return nullptr;
    if (m_DecompressorOverrides[type] != nullptr)
        return m_DecompressorOverrides[type];
    // AssignEntry and ReleaseFile reach this point with the cache lock already held, through
    // BeginStream and EndStream, so the mutex must allow its owner to lock it again.
    Mutex::AutoLock lock(m_CacheLock);
    if (m_Decompressors[type] == nullptr && type != kCompressionNone)
        m_Decompressors[type] = CreateDecompressor(type, m_Label);
    return m_Decompressors[type];
}

bool ArchiveStorageReader::FindBlock(uint64_t offset, size_t& outBlock) const
{
    if (m_BlockStreamOffsets.size() < 2 || offset >= m_BlockStreamOffsets.back())
        return false;
    const uint64_t* first = m_BlockStreamOffsets.begin();
    // Finds the first block starting after offset and steps back one. With starts 0, 100, 100,
    // 250, offset 100 lands on block 2, not on the empty block 1, so the block found always holds
    // at least one byte at offset.
    const uint64_t* upper = std::upper_bound(first, m_BlockStreamOffsets.end(), offset);
    outBlock = static_cast<size_t>(upper - first) - 1;
    return true;
}

bool ArchiveStorageReader::ReadData(uint64_t offset, size_t size, void* buffer, size_t& outRead)
{
    outRead = 0;
    size_t block = 0;
    if (!FindBlock(offset, block))
        return false;
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    size_t delivered = 0;
    bool ok = true;
    // Running out of blocks ends the loop with ok unchanged, so a range reaching past the stream's
    // end succeeds with outRead below size.
    for (; delivered < size && block < m_Layout.blocks.size(); ++block)
    {
        const uint64_t blockStart = m_BlockStreamOffsets[block];
        // Only the first block can be entered in the middle. With blocks of 100 bytes, offset 50
        // and size 100 take bytes 50 to 99 of block 0, then 0 to 49 of block 1.
        const uint32_t inside = delivered == 0 ? static_cast<uint32_t>(offset - blockStart) : 0;
        const uint32_t blockSize = m_Layout.blocks[block].uncompressedSize;
        const size_t length = std::min<uint64_t>(size - delivered, blockSize - inside);
        size_t got = 0;
        // A block wanted in full skips the cache and is decoded right into the caller's buffer,
        // which saves a copy and leaves cached blocks alone.
        if (inside == 0 && length == blockSize)
            ok = ReadWholeBlock(block, destination + delivered, got);
        else
            ok = ReadFromBlock(block, inside, length, destination + delivered, got);
        delivered += got;
        // A block that delivers less than asked (the file ended, the stream stopped) fails the read:
        // the caller never gets a short result that looks complete.
        if (!ok || got != length)
        {
            ok = false;
            break;
        }
    }
    // Bytes delivered before a failure are fed too, as they are valid as far as they go.
    if (delivered > 0 && !IsDirectoryRead())
        FeedWebDirectory(offset, destination, delivered);
    outRead = delivered;
    return ok;
}

// Finds where a member's bytes lie unchanged in the file that holds the archive, so they can be
// read there directly. It fails unless every block the member touches is uncompressed.
bool ArchiveStorageReader::GetSourceRange(const ArchiveStorageNode& node, core::string& outPath,
                                          uint64_t& outOffset, uint64_t& outSize)
{
    FileEntry entry(m_ArchiveEntry);
    if (entry.handler == nullptr)
        return false;
    core::string containerPath;
    uint64_t containerOffset = 0;
    uint64_t containerSize = 0;
    if (!entry.handler->GetSourceRange(entry, containerPath, containerOffset, containerSize))
        return false;
    size_t first = 0;
    size_t last = 0;
    // The last byte decides the last block, hence size - 1; using the end offset would pull in the
    // following block, or fail at the end of the stream. An empty member is looked up by its start
    // alone.
    if (!FindBlock(node.offset, first) || !FindBlock(node.offset + (node.size > 0 ? node.size - 1 : 0), last))
        return false;
    for (size_t block = first; block <= last; ++block)
    {
        const ArchiveStorageBlock& info = m_Layout.blocks[block];
        // Equal sizes keep the bytes contiguous in the file across block borders, so one offset
        // and size describe the entire member.
        if (info.CompressionType() != kCompressionNone || info.compressedSize != info.uncompressedSize)
            return false;
    }
    outPath = containerPath;
    // Moves from stream to file offset by way of the first block: for a member at stream offset
    // 1000 in a block starting at stream 900 and file 300, the last three terms give 400.
    outOffset = m_DataOffset + containerOffset + node.offset + m_BlockFileOffsets[first] -
                m_BlockStreamOffsets[first];
    outSize = node.size;
    return true;
}

// Reads stored bytes at fileOffset, counted from the start of block 0. A short read at the end of
// the file returns true with a smaller outRead, so callers must compare the count.
bool ArchiveStorageReader::ReadRaw(uint64_t fileOffset, size_t size, void* buffer, size_t& outRead)
{
    Mutex::AutoLock lock(m_FileLock);
    outRead = 0;
    if (!m_File.IsFileOpen())
        return false;
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t position = m_DataOffset + fileOffset;
    if (m_SkipLzmaSizeField && fileOffset < kLzmaPropertiesSize)
    {
        // The 8-byte size field after the properties is never delivered.
        const size_t head = std::min<uint64_t>(size, kLzmaPropertiesSize - fileOffset);
        uint64_t got = 0;
        if (!FileAccessorReadAt(m_File, position, head, destination, &got))
            return false;
        outRead = static_cast<size_t>(got);
        // A short head must end the read here, or the bytes that follow would be placed after a
        // gap in the buffer. A request that fits inside the properties is finished too.
        if (got != head || head == size)
            return true;
        destination += head;
        size -= head;
        // The head ended exactly at the end of the properties, so the rest starts just past the
        // size field.
        position = m_DataOffset + kLzmaPropertiesSize + kLzmaSizeFieldSize;
    }
    else if (m_SkipLzmaSizeField)
    {
        position += kLzmaSizeFieldSize;
    }
    uint64_t got = 0;
    if (!FileAccessorReadAt(m_File, position, size, destination, &got))
        return false;
    outRead += static_cast<size_t>(std::min<uint64_t>(got, size));
    return true;
}

bool ArchiveStorageReader::ReadWholeBlock(size_t block, uint8_t* destination, size_t& outRead)
{
    outRead = 0;
    const ArchiveStorageBlock& info = m_Layout.blocks[block];
    if (info.CompressionType() == kCompressionNone)
        return ReadRaw(m_BlockFileOffsets[block], info.uncompressedSize, destination, outRead);

    // A temporary entry on the stack that never enters m_Cache, so no other thread can see it and
    // it needs no users or busy marks.
    CacheEntry entry(m_Label);
    entry.data = destination;
    entry.capacity = info.uncompressedSize;
    entry.ownsData = false;
    AssignEntry(&entry, block);
    const FillResult result = info.IsStreamed() ? DecompressStreamStep(&entry, info.uncompressedSize)
                                                : DecompressWholeBlock(&entry);
    if (result == FillResult::kSuccess)
        outRead = entry.windowSize;
    DestroyEntry(&entry);
    // A result that is not negative returns true even when outRead is still 0; ReadData notices
    // the missing bytes by comparing counts.
    return static_cast<int>(result) >= 0;
}

bool ArchiveStorageReader::ReadFromBlock(size_t block, uint32_t inside, size_t length, uint8_t* destination,
                                         size_t& outRead)
{
    outRead = 0;
    const ArchiveStorageBlock& info = m_Layout.blocks[block];
    if (info.CompressionType() == kCompressionNone)
        return ReadRaw(m_BlockFileOffsets[block] + inside, length, destination, outRead);

    FillResult result = FillResult::kSuccess;
    CacheEntry* entry = TakeCacheEntry(block, inside, result);
    if (entry == nullptr)
        return static_cast<int>(result) >= 0;
    size_t copied = 0;
    uint64_t at = inside;
    // Needs inside + length to stay within the block, as ReadData ensures. Past the block's end
    // each step would succeed with an empty window and the loop would not finish.
    while (copied < length)
    {
        if (at < entry->windowStart || at >= uint64_t(entry->windowStart) + entry->windowSize)
        {
            // A stream only moves forward, so a position before the window cannot be reached. One
            // after it is approached a window at a time, with the test repeated after each step.
            if (at < entry->windowStart ||
                DecompressStreamStep(entry, kArchiveStreamWindowSize) != FillResult::kSuccess)
                break;
            continue;
        }
        const size_t from = static_cast<size_t>(at - entry->windowStart);
        const size_t n = std::min<size_t>(length - copied, entry->windowSize - from);
        std::memcpy(destination + copied, entry->data + from, n);
        copied += n;
        at += n;
    }
    ReleaseCacheEntry(entry);
    outRead = copied;
    return true;
}

// Finds the entry holding the block at inside or assigns one to it. The lookup and the assignment
// run under one hold of the cache lock, so that two threads asking for the same block at once
// decompress it once.
ArchiveStorageReader::CacheEntry* ArchiveStorageReader::TakeCacheEntry(size_t block, uint32_t inside,
                                                                       FillResult& outResult)
{
    outResult = FillResult::kSuccess;
    for (;;)
    {
        // Locked by hand because AcquireCacheEntry unlocks partway through, before its slow fill.
        m_CacheLock.Lock();
        bool startOver = false;
        if (CacheEntry* found = FindCachedBlock(block, inside, startOver))
        {
            m_CacheLock.Unlock();
            return found;
        }
        if (!startOver)
            return AcquireCacheEntry(block, outResult);
        m_CacheLock.Unlock();
    }
}

// Called and returns with the cache lock held (a non-streamed entry still filling is waited for
// with the lock let go). startOver: the entry waited for was emptied by a failed fill.
ArchiveStorageReader::CacheEntry* ArchiveStorageReader::FindCachedBlock(size_t block, uint32_t inside,
                                                                        bool& startOver)
{
    const bool streamed = m_Layout.blocks[block].IsStreamed();
    startOver = false;
    for (CacheEntry* entry : m_Cache)
    {
        if (entry->block != static_cast<int32_t>(block))
            continue;
        if (!streamed)
        {
            // Counted as a user before the lock is let go, so that the entry cannot be reassigned
            // or destroyed during the wait. The list may change meanwhile, which is why both paths
            // below return instead of continuing the loop.
            entry->users.fetch_add(1);
            m_CacheLock.Unlock();
            while (entry->busy.load())
                ThreadSleep(kBusyPollSeconds);
            m_CacheLock.Lock();
            if (entry->block != static_cast<int32_t>(block) || entry->busy.load())
            {
                // Its fill failed (and it may be filling again).
                entry->users.fetch_sub(1);
                startOver = true;
                return nullptr;
            }
            entry->lruStamp = ++m_LruClock;
            return entry;
        }
        if (entry->TryBusy())
        {
            // The end is included so that a sequential reader can carry on: for a window at 100 of
            // size 50, positions 100 to 150 match, and 150 is the first byte of the next step.
            // Other positions leave this entry to its present reader's progress, and a new entry
            // decodes from the block's start.
            if (inside >= entry->windowStart &&
                uint64_t(inside) <= uint64_t(entry->windowStart) + entry->windowSize)
            {
                entry->users.fetch_add(1);
                entry->lruStamp = ++m_LruClock;
                return entry;
            }
            entry->busy.store(false);
        }
    }
    return nullptr;
}

// Called with the cache lock held; lets it go before the fill.
ArchiveStorageReader::CacheEntry* ArchiveStorageReader::AcquireCacheEntry(size_t block, FillResult& outResult)
{
    const bool streamed = m_Layout.blocks[block].IsStreamed();
    // The unused entry used longest ago, or a new one.
    CacheEntry* chosen = nullptr;
    for (CacheEntry* entry : m_Cache)
    {
        if (entry->users.load() != 0 || !entry->TryBusy())
            continue;
        // The best candidate so far stays claimed and the one it replaces is let go. Stamps 7, 3,
        // 5 claim 7, swap it for 3, and release 5 at once.
        if (chosen == nullptr || entry->lruStamp < chosen->lruStamp)
        {
            if (chosen != nullptr)
                chosen->busy.store(false);
            chosen = entry;
        }
        else
        {
            entry->busy.store(false);
        }
    }
    // A new entry is made only when all others are in use, so the list grows with the number of
    // simultaneous reads and not with the number of blocks.
    if (chosen == nullptr)
    {
        chosen = NEW_WITH_LABEL(CacheEntry, m_Label)(m_Label);
        chosen->busy.store(true);
        m_Cache.push_back(chosen);
    }
    // The block number is set while the lock is still held, so another thread asking for the same
    // non-streamed block finds this entry and waits instead of decoding it again.
    AssignEntry(chosen, block);
    chosen->lruStamp = ++m_LruClock;
    chosen->users.store(1);
    m_CacheLock.Unlock();

    outResult =
        streamed ? DecompressStreamStep(chosen, kArchiveStreamWindowSize) : DecompressWholeBlock(chosen);
    // A streamed block that stops early is still handed out, since its window may hold usable
    // bytes. It stays busy, as the caller goes on to step it, until ReleaseCacheEntry.
    if (outResult == FillResult::kSuccess || (streamed && outResult == FillResult::kNoProgress))
    {
        if (!streamed)
            chosen->busy.store(false);
        return chosen;
    }
    // A failed fill leaves no entry behind. Threads waiting on it see it emptied and start over; the
    // last of them to let go frees it.
    Mutex::AutoLock lock(m_CacheLock);
    // Emptied before busy is cleared; a waiter woken in the other order could take the failed
    // entry for a filled one.
    chosen->block = kNoBlock;
    if (chosen->users.fetch_sub(1) == 1)
    {
        m_Cache.erase(std::find(m_Cache.begin(), m_Cache.end(), chosen));
        DestroyEntry(chosen);
        return nullptr;
    }
    chosen->busy.store(false);
    return nullptr;
}

void ArchiveStorageReader::ReleaseCacheEntry(CacheEntry* entry)
{
    // Looked up before the use is given up, because afterwards another thread may assign the entry
    // to a different block.
    const bool streamed = m_Layout.blocks[static_cast<size_t>(entry->block)].IsStreamed();
    entry->users.fetch_sub(1);
    // Cleared last: while it is set, neither reuse nor the cleanup at file close takes the entry.
    if (streamed)
        entry->busy.store(false);
}

void ArchiveStorageReader::AssignEntry(CacheEntry* entry, size_t block)
{
    const ArchiveStorageBlock& info = m_Layout.blocks[block];
    const bool streamedCompressed = info.IsStreamed() && info.CompressionType() != kCompressionNone;
    // A decoder state is kept only for another streamed block of the same type.
    if (entry->streamState != nullptr && (!streamedCompressed || entry->streamType != info.CompressionType()))
        EndStream(entry);
    entry->block = static_cast<int32_t>(block);
    entry->windowStart = 0;
    entry->windowSize = 0;
    entry->inputSize = 0;
    entry->inputConsumed = 0;
    entry->inputRead = 0;
    // The other fields are reset first and the kept data buffer is left at its capacity, so reuse
    // seldom needs to allocate.
    if (streamedCompressed)
        BeginStream(entry, info);
}

// Creates the entry's decoder state for a streamed block, or resets the one it kept.
void ArchiveStorageReader::BeginStream(CacheEntry* entry, const ArchiveStorageBlock& info)
{
    IDecompressor* decompressor = GetDecompressor(info.CompressionType());
    entry->streamType = info.CompressionType();
    if (decompressor != nullptr && !decompressor->CreateStreamState(&entry->streamState))
        entry->streamState = nullptr;
    // The block's stated size bounds the decoder's history, whatever its header names.
    if (entry->streamState != nullptr)
        decompressor->LimitStreamOutput(entry->streamState, info.uncompressedSize);
}

void ArchiveStorageReader::EndStream(CacheEntry* entry)
{
    if (entry->streamState == nullptr)
        return;
    IDecompressor* decompressor = GetDecompressor(entry->streamType);
    if (decompressor != nullptr)
        decompressor->DestroyStreamState(entry->streamState);
    entry->streamState = nullptr;
}

// An entry that does not own its data lives on its caller's stack, so only its stream and input
// are released, never the object or the caller's buffer.
void ArchiveStorageReader::DestroyEntry(CacheEntry* entry)
{
    EndStream(entry);
    if (entry->ownsData)
    {
        FREE_WITH_LABEL(m_Label, entry->data);
        entry->data = nullptr;
        DeleteWithLabel(entry, m_Label);
    }
    else
    {
        entry->input.clear();
    }
}

bool ArchiveStorageReader::ResizeEntryData(CacheEntry* entry, size_t size)
{
    if (size <= entry->capacity)
        return true;
    // A borrowed buffer belongs to the caller and cannot be moved, so a block that does not fit
    // fails.
    if (!entry->ownsData)
        return false;
    void* grown = REALLOC_ALIGNED(m_Label, entry->data, size, 16);
    if (grown == nullptr)
        return false;
    entry->data = static_cast<uint8_t*>(grown);
    entry->capacity = size;
    return true;
}

ArchiveStorageReader::FillResult ArchiveStorageReader::DecompressWholeBlock(CacheEntry* entry)
{
    const size_t block = static_cast<size_t>(entry->block);
    const ArchiveStorageBlock& info = m_Layout.blocks[block];
    // Equal sizes mean the bytes were stored as they are, even if a compression type is set, so
    // they are read straight into data without a decoder.
    const bool stored =
        info.CompressionType() == kCompressionNone || info.compressedSize == info.uncompressedSize;
    IDecompressor* decompressor = stored ? nullptr : GetDecompressor(info.CompressionType());
    if (!stored && decompressor == nullptr)
        return FillResult::kDecodeFailed;
    if (!ResizeEntryData(entry, info.uncompressedSize))
        return FillResult::kDecodeFailed;
    entry->windowStart = 0;
    // The window stays empty until the fill is complete, so a failure on the way exposes no
    // partial bytes.
    entry->windowSize = 0;
    size_t got = 0;
    if (stored)
    {
        if (!ReadRaw(m_BlockFileOffsets[block], info.compressedSize, entry->data, got))
            return FillResult::kReadFailed;
        if (got != info.compressedSize)
            return FillResult::kNoProgress;
    }
    else
    {
        if (!entry->input.resize_uninitialized(info.compressedSize))
            return FillResult::kDecodeFailed;
        if (!ReadRaw(m_BlockFileOffsets[block], info.compressedSize, entry->input.data(), got))
            return FillResult::kReadFailed;
        if (got != info.compressedSize)
            return FillResult::kNoProgress;
        size_t sourceSize = info.compressedSize;
        size_t produced = info.uncompressedSize;
        // Output of any length other than the stated one counts as corrupt, since the stream
        // offsets of later blocks rest on it.
        if (!decompressor->DecompressMemory(entry->input.data(), &sourceSize, entry->data, &produced) ||
            produced != info.uncompressedSize)
            return FillResult::kDecodeFailed;
    }
    entry->windowSize = info.uncompressedSize;
    return FillResult::kSuccess;
}

// Moves the entry to the next window of its block and decodes it. For a block of 100 bytes and a
// window of 40, successive calls yield 0 to 39, 40 to 79 and 80 to 99.
ArchiveStorageReader::FillResult ArchiveStorageReader::DecompressStreamStep(CacheEntry* entry,
                                                                            uint32_t window)
{
    const size_t block = static_cast<size_t>(entry->block);
    const ArchiveStorageBlock& info = m_Layout.blocks[block];
    const bool stored = info.CompressionType() == kCompressionNone;
    IDecompressor* decompressor = stored ? nullptr : GetDecompressor(info.CompressionType());
    if (!stored && (decompressor == nullptr || entry->streamState == nullptr))
        return FillResult::kDecodeFailed;

    entry->windowStart += entry->windowSize;
    entry->windowSize = 0;
    const uint32_t windowSize = std::min(window, info.uncompressedSize - entry->windowStart);
    if (!ResizeEntryData(entry, windowSize))
        return FillResult::kDecodeFailed;
    // Input is read in chunks of limited size even when the window is the entire block, so a large
    // block's stored bytes are never all held in memory.
    const size_t chunk = std::min<size_t>(window, kArchiveStreamWindowSize);
    size_t produced = 0;
    FillResult result = FillResult::kSuccess;
    while (produced < windowSize)
    {
        // A window can fill before the chunk is used up; the rest stays in input for the next
        // step, and more is read only when none is left.
        if (entry->inputConsumed == entry->inputSize)
        {
            const size_t n = std::min<size_t>(chunk, info.compressedSize - entry->inputRead);
            if (n == 0)
            {
                result = FillResult::kNoProgress;
                break;
            }
            if (!entry->input.resize_uninitialized(std::max(entry->input.size(), n)))
                return FillResult::kDecodeFailed;
            size_t got = 0;
            if (!ReadRaw(m_BlockFileOffsets[block] + entry->inputRead, n, entry->input.data(), got))
                return FillResult::kReadFailed;
            if (got == 0)
            {
                result = FillResult::kNoProgress;
                break;
            }
            entry->inputRead += static_cast<uint32_t>(got);
            entry->inputSize = got;
            entry->inputConsumed = 0;
        }
        size_t consumed = entry->inputSize - entry->inputConsumed;
        size_t made = windowSize - produced;
        if (stored)
        {
            made = consumed = std::min(consumed, made);
            std::memcpy(entry->data + produced, entry->input.data() + entry->inputConsumed, made);
        }
        else
        {
            // The decoder is told to finish only when all stored bytes are read and this window
            // reaches the block's end; in any earlier window the output limit is just the window's
            // edge.
            const bool last = entry->inputRead == info.compressedSize &&
                              uint64_t(entry->windowStart) + windowSize == info.uncompressedSize;
            if (!decompressor->DecompressStream(
                    entry->streamState, entry->input.data() + entry->inputConsumed, &consumed,
                    entry->data + produced, &made, last ? kDecompressFinishEnd : kDecompressFinishAny))
                return FillResult::kDecodeFailed;
        }
        entry->inputConsumed += consumed;
        produced += made;
        // With neither input taken nor output made, another round would repeat the same call
        // forever.
        if (consumed == 0 && made == 0)
        {
            result = FillResult::kNoProgress;
            break;
        }
    }
    // Also set after an early stop, so the bytes produced up to then count as the window.
    entry->windowSize = static_cast<uint32_t>(produced);
    return result;
}

// The older "DurezWeb" stream starts with its directory: collect the stream's first bytes until it
// parses. Bytes that would leave a gap are ignored; a directory that cannot be parsed is given up.
void ArchiveStorageReader::FeedWebDirectory(uint64_t offset, const uint8_t* bytes, size_t size)
{
    Mutex::AutoLock lock(m_DirectoryLock);
    // Checked again under the lock, because another thread may have completed or given up the
    // directory since ReadData looked.
    if (IsDirectoryRead() || m_WebDirectoryFailed)
        return;
    const uint64_t have = m_WebDirectoryBytes.size();
    // With 100 bytes collected, a read at 120 would leave a gap and one covering 0 to 79 adds
    // nothing. A read of 100 bytes at 60 passes: its first 40 are skipped and 60 are appended,
    // making 160.
    if (offset > have || offset + size <= have)
        return;
    const size_t skip = static_cast<size_t>(have - offset);
    const size_t add = std::min(size - skip, kArchiveMaxWebDirectorySize - m_WebDirectoryBytes.size());
    m_WebDirectoryBytes.insert(m_WebDirectoryBytes.end(), bytes + skip, bytes + skip + add);
    // Parsed into a local list, so that an incomplete directory never reaches the shared layout.
    dynamic_array<ArchiveStorageNode> nodes(m_Label);
    const ArchiveParseResult result =
        ReadWebDirectory(m_WebDirectoryBytes.data(), m_WebDirectoryBytes.size(), GetStreamLength(), nodes);
    if (result == ArchiveParseResult::kSuccess)
    {
        m_Layout.nodes = std::move(nodes);
        m_WebDirectoryBytes.clear();
        // Set after the nodes are in place, so that a thread that sees true with acquire order
        // finds them complete.
        m_DirectoryRead.store(true, std::memory_order_release);
    }
    else if (result == ArchiveParseResult::kInvalid ||
             m_WebDirectoryBytes.size() >= std::min<uint64_t>(kArchiveMaxWebDirectorySize, GetStreamLength()))
    {
        ErrorStringMsg("Unable to read header from archive file: %s", m_ArchiveEntry.path);
        m_WebDirectoryFailed = true;
        m_WebDirectoryBytes.clear();
    }
}
