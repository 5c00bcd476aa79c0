#pragma once
// ThreadedStreamBuffer: a byte stream from one writer thread to one reader thread (mode
// kModeThreaded), or a single-threaded stream over memory (kModeFixed: a fixed buffer or a read-only
// view of a caller's block; kModeGrowable: a buffer that grows as it is written).
//
// The threaded form is a ring with two positions that only grow (64-bit totals since creation).
// The writer publishes how far it has written, the reader how far it has read; a side that has to
// wait spins first and then sleeps on its own semaphore after raising its waiting flag, and the other
// side clears that flag with a compare-and-swap before it signals, so every sleep is matched by
// exactly one signal. A record never straddles the end of the ring: a range that would pass the end
// restarts at offset 0 on both sides, since both make the same sequence of requests.
//
// Ownership: the buffer owns the memory it allocates (64-byte aligned, under the label given at
// construction) and its two semaphores; a read-only view never owns or frees the caller's block.
// Threads: writer operations (Write*, WaitForWriteSpace, RewindWriter) on one thread, reader
// operations (Read*, WaitForReadData) on one other thread; Initialize, ResetState and destruction
// while neither side is active. Hooks run on the thread that waits.
// Failures (a request that can never be served, bad chunk parameters, growth that cannot be had)
// are logged and reported by a false / null return; nothing waits forever on a range that cannot
// become available.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryLabels.h"

class Semaphore;

class ThreadedStreamBuffer
{
public:
    enum Mode : uint32_t
    {
        kModeThreaded = 0,
        kModeFixed = 1,
        kModeGrowable = 2,
    };

    // A range of offsets within the buffer, [first, end).
    struct Range
    {
        size_t first;
        size_t end;
    };

    using WaitHook = void (*)(void* userData, bool aboutToBlock);
    using WorkHook = bool (*)(void* userData);
    using PollHook = void (*)(void* userData, ThreadedStreamBuffer& buffer);

    // Passes a waiting side makes before it blocks on its semaphore.
    static constexpr size_t kDefaultSpinCount = 10000;
    // Largest one-piece block outside the threaded mode (no limit).
    static constexpr size_t kUnlimitedBlockSize = SIZE_MAX;
    // Buffer alignment; chunk alignments up to this hold for memory addresses too.
    static constexpr size_t kBufferAlignment = 64;
    // Smallest capacity a growable buffer grows to.
    static constexpr size_t kMinGrowCapacity = 4096;
    // Values in the stream are aligned to and padded to this size.
    static constexpr size_t kValueAlignment = 4;
    static constexpr size_t kCacheLineSize = 64;

    explicit ThreadedStreamBuffer(MemLabelId label);
    ThreadedStreamBuffer(MemLabelId label, Mode mode, size_t capacity);
    // Read-only view over [block, block + size): the caller keeps ownership of the block.
    ThreadedStreamBuffer(MemLabelId label, const void* block, size_t size);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    // (Re)starts the stream empty in the given mode. False (logged) when the buffer cannot be had.
    bool Initialize(Mode mode, size_t capacity);
    // Back to the constructed state: releases the buffer and the semaphores, clears the hooks.
    virtual void ResetState();

    // Wakes the reader when it sleeps waiting for data; any thread.
    virtual void ThreadedStreamBufferWakeReader();
    // Wakes the writer when it sleeps waiting for space; any thread.
    void ThreadedStreamBufferWakeWriter();

    // Waits until range is readable (it may move to offset 0). False when it never can be.
    virtual bool WaitForReadData(Range& range);
    // Waits until range is writable (it may move to offset 0); grows a growable buffer instead.
    virtual bool WaitForWriteSpace(Range& range);

    // Moves a block of any size through the stream as a size word and chunks of at most chunkSize
    // bytes, each aligned to max(4, alignment) (a power of two). A null source writes the chunks
    // without filling them; a null destination skips them. wake: wake the other side at the end.
    bool WriteChunked(const void* source, size_t size, bool wake, size_t alignment, size_t chunkSize);
    bool ReadChunked(void* destination, size_t size, bool wake, size_t alignment, size_t chunkSize);

    // Writer side: reserves size bytes (padded to 4) and returns where to store them, null on
    // failure. WriteSubmitData publishes everything reserved so far and wakes a sleeping reader.
    // The common case (the range is known to be free) is inline; the rest waits out of line.
    void* GetWriteDataPointer(size_t size)
    {
        const size_t first = PadToValue(m_Writer.offset);
        if (size <= kInlineRequestLimit && first + PadToValue(size) <= m_Writer.end)
        {
            m_Writer.offset = first + PadToValue(size);
            return m_Writer.buffer + first;
        }
        return GetWriteDataPointerSlow(size);
    }
    void WriteSubmitData();
    template <class T>
    bool WriteValueType(const T& value)
    {
        void* target = GetWriteDataPointer(sizeof(T));
        if (target == nullptr)
            return false;
        std::memcpy(target, &value, sizeof(T));
        WriteSubmitData();
        return true;
    }

    // Reader side: waits for size bytes (padded to 4) and returns them, null on failure.
    // ReadReleaseData publishes everything consumed so far and wakes a sleeping writer.
    const void* GetReadDataPointer(size_t size)
    {
        const size_t first = PadToValue(m_Reader.offset);
        if (size <= kInlineRequestLimit && first + PadToValue(size) <= m_Reader.end)
        {
            m_Reader.offset = first + PadToValue(size);
            return m_Reader.buffer + first;
        }
        return GetReadDataPointerSlow(size);
    }
    void ReadReleaseData();
    template <class T>
    bool ReadValueType(T& value)
    {
        const void* source = GetReadDataPointer(sizeof(T));
        if (source == nullptr)
            return false;
        std::memcpy(&value, source, sizeof(T));
        ReadReleaseData();
        return true;
    }

    // Growable reuse: the next write starts at offset 0 again.
    void RewindWriter();
    // Bytes written so far in the growable mode; the capacity otherwise.
    size_t GetUsedSize() const;
    const uint8_t* GetReadBuffer() const { return m_Reader.buffer; }

    Mode GetMode() const { return m_Mode; }
    size_t GetCapacity() const { return m_Writer.capacity; }
    size_t GetMaxNonChunkedSize() const { return m_MaxNonChunkedSize; }
    uint64_t GetPublishedReadPosition() const { return m_ReadPosition.value.load(std::memory_order_acquire); }
    uint64_t GetPublishedWritePosition() const
    {
        return m_WritePosition.value.load(std::memory_order_acquire);
    }

    // Hooks, null for none; set them while neither side is waiting.
    void SetReaderWaitHook(WaitHook hook, void* userData);
    void SetWriterWaitHook(WaitHook hook, void* userData);
    void SetReaderWorkHook(WorkHook hook, void* userData);
    void SetReaderPollHook(PollHook hook, void* userData);
    // Passes before a waiting side blocks (kDefaultSpinCount unless changed).
    void SetSpinCount(size_t spinCount) { m_SpinCount = spinCount; }

protected:
    // For diagnostics: the semaphores exist only in the threaded mode.
    Semaphore* GetReaderSemaphore() const { return m_ReaderSemaphore; }
    Semaphore* GetWriterSemaphore() const { return m_WriterSemaphore; }

private:
    // Requests up to this size take the inline path when their range is already available.
    static constexpr size_t kInlineRequestLimit = size_t(1) << 30;
    static constexpr size_t PadToValue(size_t value) { return (value + kValueAlignment - 1) & ~(kValueAlignment - 1); }
    void* GetWriteDataPointerSlow(size_t size);
    const void* GetReadDataPointerSlow(size_t size);

    struct alignas(kCacheLineSize) PublishedPosition
    {
        std::atomic<uint64_t> value{0};
    };
    // One side's view of the buffer; otherWaiting is the flag the other side raises before it sleeps.
    struct alignas(kCacheLineSize) SideBlock
    {
        uint8_t* buffer = nullptr;
        size_t offset = 0;
        size_t end = 0;
        size_t capacity = 0;
        uint64_t base = 0;
        std::atomic<uint32_t> otherWaiting{0};
    };
    template <class Function>
    struct HookSlot
    {
        Function function = nullptr;
        void* userData = nullptr;
    };

    void ReleaseResources();
    void ClearSides();
    bool GrowBuffer(size_t end);
    size_t ComputeReadableEnd(uint64_t writePosition) const;
    size_t ComputeWritableEnd(uint64_t readPosition) const;
    void WrapReader();
    void BlockReader(uint64_t lastSeenWritePosition);
    void BlockWriter(uint64_t lastSeenReadPosition);
    bool ReaderSpinOnce(size_t& passes);
    void CallPollHook();
    static void CallWaitHook(const HookSlot<WaitHook>& slot, bool aboutToBlock);
    bool ReserveWrite(size_t alignment, size_t size, Range& range);
    bool ReserveRead(size_t alignment, size_t size, Range& range);
    void PublishWritePosition();
    void PublishReadPosition();
    bool CheckChunkParameters(size_t size, size_t alignment, size_t chunkSize) const;

    Mode m_Mode = kModeFixed;
    size_t m_MaxNonChunkedSize = 0;
    uint8_t* m_Buffer = nullptr; // owned; null for a read-only view
    MemLabelId m_Label;
    Semaphore* m_WriterSemaphore = nullptr;
    Semaphore* m_ReaderSemaphore = nullptr;
    size_t m_SpinCount = kDefaultSpinCount;
    PublishedPosition m_ReadPosition;  // written by the reader only
    PublishedPosition m_WritePosition; // written by the writer only
    SideBlock m_Reader;                // otherWaiting: the writer sleeps
    SideBlock m_Writer;                // otherWaiting: the reader sleeps
    HookSlot<WaitHook> m_ReaderWaitHook;
    HookSlot<WaitHook> m_WriterWaitHook;
    HookSlot<WorkHook> m_ReaderWorkHook;
    HookSlot<PollHook> m_ReaderPollHook;
};
