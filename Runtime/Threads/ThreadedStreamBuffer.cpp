/*
 * Carries a byte stream from one writer to one reader through a buffer that is a fixed block, a
 * growing block or, in threaded mode, a ring between two threads. Each side keeps a private offset
 * plus a base that grows by the capacity at a wrap; their sum is its stream position. Reserving
 * takes an aligned range, and only when the known end is too near does a WaitFor method look at
 * the other side's position, spin and block. Publishing makes progress visible. No wrap marker is
 * stored, so the reader must repeat the writer's sizes and alignments in order.
 */
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <algorithm>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Semaphore.h"

namespace
{
// The alignment must be a nonzero power of two: 13 with 8 gives 20 & ~7 = 16, and 16 stays 16.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Alignment 0 passes CheckChunkParameters but would make AlignUp return 0 for every value, so 0 to
// 4 are replaced here.
size_t ChunkAlignment(size_t alignment)
{
    return alignment < 5 ? ThreadedStreamBuffer::kValueAlignment : alignment;
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The writer publishes after every draw, and the reader, once it has caught up, keeps reading the
// published position's line. A sequentially consistent store there waits until the line is back on
// the writer's core, on every publication. Only the reader's way to sleep needs that order (it
// raises its flag, then looks at the position once more; the writer stores the position, then looks
// at the flag). Where the process can make every one of its running threads execute a full barrier
// (the kernel's private expedited memory barrier), the reader does that between its flag and its
// last look, and the writer's publication is a plain release store: either the writer's store is
// visible to that last look, or the writer's look at the flag comes after the barrier and sees the
// flag. The answer is fixed on first use; without the barrier both sides keep the full order.
bool HasProcessBarrier()
{
#if defined(__linux__) && defined(__NR_membarrier)
    static const bool available = []
    {
        const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0 ||
            (commands & MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0)
            return false;
        // The kernel refuses the expedited barrier to a process that has not registered, so
        // registration goes first; the trial barrier then proves that it works before the writer
        // starts to rely on it.
        return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0 &&
               syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return available;
#else
    return false;
#endif
}

// A full barrier on every running thread of the process (only called when HasProcessBarrier()).
// A process forked from the one that registered may not be registered itself: it registers then.
bool ProcessBarrier()
{
#if defined(__linux__) && defined(__NR_membarrier)
    if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0)
        return true;
    return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0 &&
           syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
    return false;
#endif
}

// Takes a raised waiting flag down and signals the sleeper; only the side that wins the exchange
// signals, so one sleep gets one signal.
void WakeIfWaiting(std::atomic<uint32_t>& flag, Semaphore* semaphore)
{
    if (flag.load(std::memory_order_seq_cst) != 1)
        return;
    uint32_t expected = 1;
    if (flag.compare_exchange_strong(expected, 0, std::memory_order_seq_cst) && semaphore != nullptr)
        semaphore->Signal();
}
} // namespace

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label) : m_Label(label)
{
    ResetState();
}

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label, Mode mode, size_t capacity) : m_Label(label)
{
    ResetState();
    Initialize(mode, capacity);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label, const void* block, size_t size) : m_Label(label)
{
    // m_Buffer stays null, so the block is never freed here and must outlive the view; fixed mode
    // makes a read past size fail instead of wait.
    ResetState();
    m_MaxNonChunkedSize = kUnlimitedBlockSize;
    // The view only reads the block; the writer side has no buffer, so writes fail.
    m_Reader.buffer = static_cast<uint8_t*>(const_cast<void*>(block));
    m_Reader.end = size;
    m_Reader.capacity = size;
    m_WritePosition.value.store(size, std::memory_order_release);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    ReleaseResources();
}

void ThreadedStreamBuffer::ReleaseResources()
{
    if (m_Buffer != nullptr)
        FREE_WITH_LABEL(m_Label, m_Buffer);
    m_Buffer = nullptr;
    DeleteWithLabel(m_WriterSemaphore, kMemThread);
    DeleteWithLabel(m_ReaderSemaphore, kMemThread);
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
}

void ThreadedStreamBuffer::ClearSides()
{
    m_ReadPosition.value.store(0, std::memory_order_relaxed);
    m_WritePosition.value.store(0, std::memory_order_relaxed);
    for (SideBlock* side : {&m_Reader, &m_Writer})
    {
        side->buffer = nullptr;
        side->offset = side->end = side->capacity = 0;
        side->base = 0;
        side->otherWaiting.store(0, std::memory_order_relaxed);
    }
}

void ThreadedStreamBuffer::ResetState()
{
    ReleaseResources();
    ClearSides();
    m_Mode = kModeFixed;
    m_MaxNonChunkedSize = 0;
    m_ReaderWaitHook = {};
    m_WriterWaitHook = {};
    m_ReaderWorkHook = {};
    m_ReaderPollHook = {};
}

bool ThreadedStreamBuffer::Initialize(Mode mode, size_t capacity)
{
    if (mode > kModeGrowable)
    {
        ErrorStringMsg("ThreadedStreamBuffer: unknown mode %u", static_cast<unsigned>(mode));
        return false;
    }
    // Hooks are not cleared here, unlike in ResetState, so those installed earlier survive a new
    // Initialize.
    ReleaseResources();
    ClearSides();
    m_Mode = mode;
    m_MaxNonChunkedSize = mode == kModeThreaded ? capacity / 2 : kUnlimitedBlockSize;
    // Zero capacity is accepted: a growable buffer allocates on its first write, while the other
    // modes reject any write that is not empty.
    if (capacity != 0)
    {
        m_Buffer = static_cast<uint8_t*>(AllocateWithLabel(
            capacity, kBufferAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (m_Buffer == nullptr)
        {
            ErrorStringMsg("ThreadedStreamBuffer: could not allocate %zu bytes", capacity);
            m_MaxNonChunkedSize = 0;
            return false;
        }
        m_Reader.buffer = m_Writer.buffer = m_Buffer;
        m_Reader.capacity = m_Writer.capacity = m_Writer.end = capacity;
    }
    if (mode == kModeThreaded)
    {
        m_WriterSemaphore = NEW_WITH_LABEL(Semaphore, kMemThread)();
        m_ReaderSemaphore = NEW_WITH_LABEL(Semaphore, kMemThread)();
    }
    return true;
}

void ThreadedStreamBuffer::ThreadedStreamBufferWakeReader()
{
    // The flag sits in the block of the side that checks it: m_Writer.otherWaiting is raised by a
    // sleeping reader, m_Reader.otherWaiting by a sleeping writer.
    WakeIfWaiting(m_Writer.otherWaiting, m_ReaderSemaphore);
}

void ThreadedStreamBuffer::ThreadedStreamBufferWakeWriter()
{
    WakeIfWaiting(m_Reader.otherWaiting, m_WriterSemaphore);
}

// Turns a stream position into an offset within the reader's current lap. With capacity 128 and
// base 256, written 300 gives 44, written 400 is capped at 128, and written 250 gives 0 because
// the reader has wrapped ahead of the published data.
size_t ThreadedStreamBuffer::ComputeReadableEnd(uint64_t written) const
{
    if (written <= m_Reader.base)
        return 0;
    return static_cast<size_t>(std::min<uint64_t>(written - m_Reader.base, m_Reader.capacity));
}

size_t ThreadedStreamBuffer::ComputeWritableEnd(uint64_t read) const
{
    // The writer may run at most one capacity ahead of the released position. With capacity 128
    // and base 128, read 40 gives limit 168 and end 40; read 0 gives limit 128 and end 0, so the
    // new lap has to wait.
    const uint64_t limit = m_Writer.capacity + read;
    if (limit <= m_Writer.base)
        return 0;
    return static_cast<size_t>(std::min<uint64_t>(limit - m_Writer.base, m_Writer.capacity));
}

void ThreadedStreamBuffer::CallPollHook()
{
    if (m_ReaderPollHook.function != nullptr)
        m_ReaderPollHook.function(m_ReaderPollHook.userData, *this);
}

void ThreadedStreamBuffer::CallWaitHook(const HookSlot<WaitHook>& slot, bool aboutToBlock)
{
    if (slot.function != nullptr)
        slot.function(slot.userData, aboutToBlock);
}

bool ThreadedStreamBuffer::WaitForReadData(Range& range)
{
    // A range larger than the buffer could never be filled, so waiting for it would never end.
    if (range.first > range.end || range.end - range.first > m_Reader.capacity)
    {
        ErrorStringMsg("ThreadedStreamBuffer: read of %zu bytes cannot fit a buffer of %zu bytes",
                       range.end - range.first, m_Reader.capacity);
        return false;
    }
    if (range.end > m_Reader.capacity)
    {
        if (m_Mode != kModeThreaded)
        {
            ErrorStringMsg("ThreadedStreamBuffer: read past the end of the stream (%zu of %zu bytes)",
                           range.end, m_Reader.capacity);
            return false;
        }
        WrapReader();
        range.end -= range.first;
        range.first = 0;
    }
    // The cached end may simply be old, so one fresh look can finish without spinning. BlockReader
    // later compares lastSeen to catch data that arrived in between.
    uint64_t lastSeen = m_WritePosition.value.load(std::memory_order_seq_cst);
    m_Reader.end = ComputeReadableEnd(lastSeen);
    if (m_Reader.end >= range.end)
        return true;
    if (m_Mode != kModeThreaded)
    {
        // No other thread can ever add data here.
        ErrorStringMsg("ThreadedStreamBuffer: read past the written data (%zu of %zu bytes)", range.end,
                       m_Reader.end);
        return false;
    }
    size_t passes = 0;
    while (m_Reader.end < range.end)
    {
        if (ReaderSpinOnce(passes))
        {
            BlockReader(lastSeen);
            passes = 0;
        }
        lastSeen = m_WritePosition.value.load(std::memory_order_seq_cst);
        m_Reader.end = ComputeReadableEnd(lastSeen);
    }
    return true;
}

// Restarts the reader at offset 0. When it holds nothing unreleased, the skipped tail is given back at
// once: a writer waiting to place a record larger than what preceded the tail needs that space, and
// would otherwise wait for a release the reader can only make after reading that very record.
void ThreadedStreamBuffer::WrapReader()
{
    const bool allReleased =
        m_ReadPosition.value.load(std::memory_order_relaxed) == m_Reader.base + m_Reader.offset;
    m_Reader.offset = 0;
    m_Reader.base += m_Reader.capacity;
    // Publishing now would also hand back bytes the caller has read but not released, which the
    // writer could then overwrite.
    if (!allReleased)
        return;
    PublishReadPosition();
    ThreadedStreamBufferWakeWriter();
}

// One pass of the reader's wait; true when it is time to block.
bool ThreadedStreamBuffer::ReaderSpinOnce(size_t& passes)
{
    CallPollHook();
    if (m_ReaderWorkHook.function != nullptr)
    {
        // True from the work hook restarts the count, so the reader does not block while the hook
        // keeps reporting work.
        if (m_ReaderWorkHook.function(m_ReaderWorkHook.userData))
        {
            passes = 0;
            return false;
        }
        ThreadSleep(0);
    }
    else
        CpuRelax();
    return ++passes >= m_SpinCount;
}

void ThreadedStreamBuffer::BlockReader(uint64_t lastSeenWritePosition)
{
    std::atomic<uint32_t>& flag = m_Writer.otherWaiting;
    // The flag must go up before the last look at the position. The other way round, a publication
    // between the two would find no flag, send no signal and leave the reader asleep with data
    // waiting.
    flag.store(1, std::memory_order_seq_cst);
    if (HasProcessBarrier() && !ProcessBarrier())
        ErrorStringMsg("ThreadedStreamBuffer: the process memory barrier failed");
    if (m_WritePosition.value.load(std::memory_order_seq_cst) != lastSeenWritePosition)
    {
        // Data arrived meanwhile: take the flag back ourselves and keep the count balanced.
        uint32_t expected = 1;
        // Winning the exchange means no writer will signal, so the reader signals itself and the
        // wait below returns at once. Losing means the writer's signal is on its way. Either way
        // one signal meets one wait.
        if (flag.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
            m_ReaderSemaphore->Signal();
    }
    ThreadedStreamBufferWakeWriter();
    CallWaitHook(m_ReaderWaitHook, true);
    CallPollHook();
    m_ReaderSemaphore->WaitForSignal();
    CallPollHook();
    CallWaitHook(m_ReaderWaitHook, false);
}

bool ThreadedStreamBuffer::GrowBuffer(size_t end)
{
    // Doubling keeps repeated small writes from copying the data each time. With capacity 1000 and
    // end 1500 the result is 2000, or kMinGrowCapacity if that is larger; the cap avoids overflow.
    const size_t doubled = m_Writer.capacity > SIZE_MAX / 2 ? SIZE_MAX : m_Writer.capacity * 2;
    const size_t capacity = std::max({end, kMinGrowCapacity, doubled});
    uint8_t* buffer = static_cast<uint8_t*>(AllocateWithLabel(
        capacity, kBufferAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (buffer == nullptr)
    {
        ErrorStringMsg("ThreadedStreamBuffer: could not grow to %zu bytes", capacity);
        return false;
    }
    if (m_Buffer != nullptr)
    {
        std::memcpy(buffer, m_Buffer, m_Writer.capacity);
        FREE_WITH_LABEL(m_Label, m_Buffer);
    }
    m_Buffer = buffer;
    // Both sides move to the new block, so pointers handed out before the growth no longer point
    // into the buffer.
    m_Reader.buffer = m_Writer.buffer = buffer;
    m_Reader.capacity = m_Writer.capacity = m_Writer.end = capacity;
    return true;
}

bool ThreadedStreamBuffer::WaitForWriteSpace(Range& range)
{
    if (range.first > range.end)
    {
        ErrorStringMsg("ThreadedStreamBuffer: bad write range %zu..%zu", range.first, range.end);
        return false;
    }
    if (m_Mode == kModeGrowable)
        return range.end <= m_Writer.capacity || GrowBuffer(range.end);
    if (range.end - range.first > m_Writer.capacity)
    {
        ErrorStringMsg("ThreadedStreamBuffer: write of %zu bytes cannot fit a buffer of %zu bytes",
                       range.end - range.first, m_Writer.capacity);
        return false;
    }
    if (m_Mode != kModeThreaded)
    {
        if (range.end <= m_Writer.capacity && m_Writer.buffer != nullptr)
            return true;
        ErrorStringMsg("ThreadedStreamBuffer: write past the end of a fixed buffer (%zu of %zu bytes)",
                       range.end, m_Writer.capacity);
        return false;
    }
    if (range.end > m_Writer.capacity)
    {
        // A record is kept in one piece: with capacity 128, a range 120..136 becomes 0..16 and
        // base grows by 128. The 8 tail bytes are skipped and count as used until the reader
        // passes them.
        m_Writer.offset = 0;
        m_Writer.base += m_Writer.capacity;
        range.end -= range.first;
        range.first = 0;
    }
    // Spin, then block; after each wake-up spin again before the next block.
    for (;;)
    {
        uint64_t lastSeen = 0;
        // The pass == 0 test guarantees one look even when m_SpinCount is 0, so lastSeen holds a
        // real position when BlockWriter compares it.
        for (size_t pass = 0; pass == 0 || pass < m_SpinCount; ++pass)
        {
            lastSeen = m_ReadPosition.value.load(std::memory_order_seq_cst);
            m_Writer.end = ComputeWritableEnd(lastSeen);
            if (m_Writer.end >= range.end)
                return true;
            CpuRelax();
        }
        BlockWriter(lastSeen);
    }
}

// Mirrors BlockReader and publishes nothing: data not yet submitted stays hidden while the writer
// sleeps, so it must be submitted before a wait that only reading it can end.
void ThreadedStreamBuffer::BlockWriter(uint64_t lastSeenReadPosition)
{
    std::atomic<uint32_t>& flag = m_Reader.otherWaiting;
    flag.store(1, std::memory_order_seq_cst);
    // No process barrier is needed on this side, because PublishReadPosition stores with full
    // sequential order before the reader looks at the flag.
    if (m_ReadPosition.value.load(std::memory_order_seq_cst) != lastSeenReadPosition)
    {
        uint32_t expected = 1;
        if (flag.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
            m_WriterSemaphore->Signal();
    }
    ThreadedStreamBufferWakeReader();
    CallWaitHook(m_WriterWaitHook, true);
    m_WriterSemaphore->WaitForSignal();
    CallWaitHook(m_WriterWaitHook, false);
}

void ThreadedStreamBuffer::PublishWritePosition()
{
    const uint64_t position = m_Writer.base + m_Writer.offset;
    if (HasProcessBarrier())
    {
        // The sleeping reader's barrier orders this store before the flag's look that follows.
        m_WritePosition.value.store(position, std::memory_order_release);
        // Emits no instruction; it keeps the compiler from moving the flag's load above the store,
        // while the reader's barrier deals with the processor's reordering.
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    else
        m_WritePosition.value.store(position, std::memory_order_seq_cst);
}

void ThreadedStreamBuffer::PublishReadPosition()
{
    m_ReadPosition.value.store(m_Reader.base + m_Reader.offset, std::memory_order_seq_cst);
}

bool ThreadedStreamBuffer::ReserveWrite(size_t alignment, size_t size, Range& range)
{
    // Start and length are both rounded up: offset 4 with alignment 16 and size 20 gives 16..48.
    // While that lies within the known end, no shared position is touched. The new offset stays
    // private until it is published.
    range.first = AlignUp(m_Writer.offset, alignment);
    range.end = range.first + AlignUp(size, alignment);
    if (range.end > m_Writer.end && !WaitForWriteSpace(range))
        return false;
    m_Writer.offset = range.end;
    return true;
}

bool ThreadedStreamBuffer::ReserveRead(size_t alignment, size_t size, Range& range)
{
    range.first = AlignUp(m_Reader.offset, alignment);
    range.end = range.first + AlignUp(size, alignment);
    if (range.end > m_Reader.end && !WaitForReadData(range))
        return false;
    m_Reader.offset = range.end;
    return true;
}

void* ThreadedStreamBuffer::GetWriteDataPointerSlow(size_t size)
{
    Range range;
    if (size > SIZE_MAX / 2 || !ReserveWrite(kValueAlignment, size, range))
        return nullptr;
    return m_Writer.buffer + range.first;
}

void ThreadedStreamBuffer::WriteSubmitData()
{
    // Publish first, then look at the flag: the reverse could miss a reader that goes to sleep
    // between the two steps.
    PublishWritePosition();
    ThreadedStreamBufferWakeReader();
}

const void* ThreadedStreamBuffer::GetReadDataPointerSlow(size_t size)
{
    Range range;
    if (size > SIZE_MAX / 2 || !ReserveRead(kValueAlignment, size, range))
        return nullptr;
    // In threaded mode the pointer is good until ReadReleaseData, after which the writer may
    // overwrite the bytes.
    return m_Reader.buffer + range.first;
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    PublishReadPosition();
    ThreadedStreamBufferWakeWriter();
}

bool ThreadedStreamBuffer::CheckChunkParameters(size_t size, size_t alignment, size_t chunkSize) const
{
    // A zero chunkSize would make the copy loops run forever. Alignment is capped because offsets
    // are aligned relative to the buffer start, which is itself only requested at
    // kBufferAlignment.
    if (chunkSize == 0 || (alignment & (alignment - 1)) != 0 || alignment > kBufferAlignment)
    {
        ErrorStringMsg("ThreadedStreamBuffer: bad chunk parameters (chunk %zu bytes, alignment %zu)",
                       chunkSize, alignment);
        return false;
    }
    if (size > UINT32_MAX)
    {
        ErrorStringMsg("ThreadedStreamBuffer: chunked block of %zu bytes is larger than its size word allows",
                       size);
        return false;
    }
    return true;
}

// Writes a size word, then the data in chunks submitted one by one, so a block larger than the
// ring can pass while the reader drains it. Size 1000 with chunkSize 400 goes out as 400, 400 and
// 200. If a reservation fails midway, chunks already submitted stay in the stream.
bool ThreadedStreamBuffer::WriteChunked(const void* source, size_t size, bool wake, size_t alignment,
                                        size_t chunkSize)
{
    if (!CheckChunkParameters(size, alignment, chunkSize))
        return false;
    const size_t chunkAlignment = ChunkAlignment(alignment);
    const uint32_t sizeWord = static_cast<uint32_t>(size);
    Range range;
    if (!ReserveWrite(kValueAlignment, sizeof(sizeWord), range))
        return false;
    std::memcpy(m_Writer.buffer + range.first, &sizeWord, sizeof(sizeWord));
    const uint8_t* from = static_cast<const uint8_t*>(source);
    for (size_t done = 0; done < size;)
    {
        const size_t length = std::min(chunkSize, size - done);
        if (!ReserveWrite(chunkAlignment, length, range))
            return false;
        if (from != nullptr)
            std::memcpy(m_Writer.buffer + range.first, from + done, length);
        done += length;
        WriteSubmitData();
    }
    // For size 0 the loop never runs, and this is what publishes the size word.
    PublishWritePosition();
    if (wake || m_Writer.otherWaiting.load(std::memory_order_seq_cst) == 1)
        ThreadedStreamBufferWakeReader();
    return true;
}

// Steps over the size word and takes the count from the caller, who must pass the same size,
// alignment and chunkSize as WriteChunked. Each chunk is released once copied, so the writer can
// refill the space during a long block.
bool ThreadedStreamBuffer::ReadChunked(void* destination, size_t size, bool wake, size_t alignment,
                                       size_t chunkSize)
{
    if (!CheckChunkParameters(size, alignment, chunkSize))
        return false;
    const size_t chunkAlignment = ChunkAlignment(alignment);
    Range range;
    if (!ReserveRead(kValueAlignment, sizeof(uint32_t), range))
        return false;
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (size_t done = 0; done < size;)
    {
        const size_t length = std::min(chunkSize, size - done);
        if (!ReserveRead(chunkAlignment, length, range))
            return false;
        // A null destination skips the block while still releasing its space.
        if (to != nullptr)
            std::memcpy(to + done, m_Reader.buffer + range.first, length);
        done += length;
        ReadReleaseData();
    }
    PublishReadPosition();
    if (wake || m_Reader.otherWaiting.load(std::memory_order_seq_cst) == 1)
        ThreadedStreamBufferWakeWriter();
    return true;
}

void ThreadedStreamBuffer::RewindWriter()
{
    // The base is left alone, as it stays 0 in the modes that do not wrap, and the reader's offset
    // is not moved back either.
    m_Writer.offset = 0;
    m_WritePosition.value.store(0, std::memory_order_seq_cst);
}

size_t ThreadedStreamBuffer::GetUsedSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.offset : m_Writer.capacity;
}

void ThreadedStreamBuffer::SetReaderWaitHook(WaitHook hook, void* userData)
{
    m_ReaderWaitHook = {hook, userData};
}

void ThreadedStreamBuffer::SetWriterWaitHook(WaitHook hook, void* userData)
{
    m_WriterWaitHook = {hook, userData};
}

void ThreadedStreamBuffer::SetReaderWorkHook(WorkHook hook, void* userData)
{
    m_ReaderWorkHook = {hook, userData};
}

// The poll hook runs on every spin pass and on both sides of the semaphore wait, but not when the
// data is already there.
void ThreadedStreamBuffer::SetReaderPollHook(PollHook hook, void* userData)
{
    m_ReaderPollHook = {hook, userData};
}
