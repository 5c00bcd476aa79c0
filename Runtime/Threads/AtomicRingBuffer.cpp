#include "Runtime/Threads/AtomicRingBuffer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cstring>

namespace
{
constexpr double kCommitPollSeconds = 0.000001;

size_t PaddedLength(size_t length)
{
    return (length + 3) & ~size_t(3);
}

// The data index of a free-running position.
size_t Wrap(const AtomicRingBuffer* buffer, uint64_t position)
{
    return static_cast<size_t>(position & (buffer->m_Size - 1));
}

size_t SlotOffset(const AtomicRingBuffer* buffer, const AtomicRingBufferSlot* slot)
{
    return static_cast<size_t>(reinterpret_cast<const uint8_t*>(slot) - buffer->m_Data);
}

uint32_t LengthAt(const AtomicRingBuffer* buffer, size_t offset)
{
    uint32_t length;
    memcpy(&length, buffer->m_Data + offset, sizeof(length));
    return length;
}

// The position after the message that starts at position.
uint64_t MessageEnd(const AtomicRingBuffer* buffer, uint64_t position)
{
    return position + kAtomicRingBufferLengthWordSize +
           PaddedLength(LengthAt(buffer, Wrap(buffer, position)));
}

// Copies count bytes into the ring at offset, continuing at the start after the end.
void CopyIn(AtomicRingBuffer* buffer, size_t offset, const uint8_t* source, size_t count)
{
    const size_t first = count < buffer->m_Size - offset ? count : buffer->m_Size - offset;
    memcpy(buffer->m_Data + offset, source, first);
    memcpy(buffer->m_Data, source + first, count - first);
}

void CopyOut(const AtomicRingBuffer* buffer, size_t offset, uint8_t* destination, size_t count)
{
    const size_t first = count < buffer->m_Size - offset ? count : buffer->m_Size - offset;
    memcpy(destination, buffer->m_Data + offset, first);
    memcpy(destination + first, buffer->m_Data, count - first);
}

// A slot is genuine when it lies on a word in the buffer between the commit and reserve
// positions; position receives its free-running position.
bool FindPendingPosition(const AtomicRingBuffer* buffer, const AtomicRingBufferSlot* slot, uint64_t& position)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(slot);
    if (slot == nullptr || bytes < buffer->m_Data || bytes >= buffer->m_End)
        return false;
    const size_t offset = SlotOffset(buffer, slot);
    if (offset % kAtomicRingBufferLengthWordSize != 0)
        return false;
    // Reserve first: for a genuine slot the later commit position is still at or before it, so
    // commit < reserve. Positions never repeat, so the slot is the one at commit + distance.
    const uint64_t reserve = buffer->m_ReserveOffset.load(std::memory_order_acquire);
    const uint64_t commit = buffer->m_CommitOffset.load(std::memory_order_acquire);
    if (commit >= reserve)
        return false;
    position = commit + Wrap(buffer, uint64_t(offset) - commit);
    return position < reserve;
}

bool IsPendingSlot(const AtomicRingBuffer* buffer, const AtomicRingBufferSlot* slot)
{
    uint64_t position = 0;
    return FindPendingPosition(buffer, slot, position);
}
} // namespace

AtomicRingBuffer* AtomicRingBufferCreate(size_t size)
{
    if (size < kAtomicRingBufferMinSize || size > kAtomicRingBufferMaxSize || (size & (size - 1)) != 0)
    {
        ErrorStringMsg("AtomicRingBuffer size %zu is not a power of two between %zu and %zu", size,
                       kAtomicRingBufferMinSize, kAtomicRingBufferMaxSize);
        return nullptr;
    }
    uint8_t* data = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemThread, size, kAtomicRingBufferAlignment));
    if (data == nullptr)
        return nullptr;
    AtomicRingBuffer* buffer = NEW_WITH_LABEL(AtomicRingBuffer, kMemThread)();
    if (buffer == nullptr)
    {
        FREE_WITH_LABEL(kMemThread, data);
        return nullptr;
    }
    memset(data, 0, size);
    buffer->m_Data = data;
    buffer->m_End = data + size;
    buffer->m_Size = size;
    return buffer;
}

void AtomicRingBufferDestroy(AtomicRingBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    FREE_WITH_LABEL(kMemThread, buffer->m_Data);
    DeleteWithLabel(buffer, kMemThread);
}

AtomicRingBufferSlot* AtomicRingBufferTryReserve(AtomicRingBuffer* buffer, size_t payloadLength, uint64_t* outPosition)
{
    // The reserve position stays less than the size ahead of the read position, so a message takes
    // less than the size.
    const size_t needed = payloadLength <= buffer->m_Size
                              ? kAtomicRingBufferLengthWordSize + PaddedLength(payloadLength)
                              : buffer->m_Size;
    if (needed >= buffer->m_Size)
    {
        ErrorStringMsg("AtomicRingBuffer message of %zu bytes can never fit a buffer of %zu bytes",
                       payloadLength, buffer->m_Size);
        return nullptr;
    }
    // The read position only grows, so an older value of it only understates the room: it is read
    // again only when the room it gives is too small (the reader moves it after every message, and
    // reading it on every attempt would pull its line away from the reader each time).
    uint64_t write = buffer->m_ReserveOffset.load(std::memory_order_acquire);
    uint64_t read = buffer->m_ReadOffset.load(std::memory_order_acquire);
    for (;;)
    {
        if (read > write)
        {
            // The ring moved on since write was loaded; the compare-and-swap would fail anyway.
            write = buffer->m_ReserveOffset.load(std::memory_order_acquire);
            continue;
        }
        if (write - read + needed >= buffer->m_Size)
        {
            const uint64_t latest = buffer->m_ReadOffset.load(std::memory_order_acquire);
            if (latest == read)
                return nullptr;
            read = latest;
            continue;
        }
        if (buffer->m_ReserveOffset.compare_exchange_weak(write, write + needed, std::memory_order_acq_rel))
            break;
    }
    const uint32_t length = static_cast<uint32_t>(payloadLength);
    uint8_t* word = buffer->m_Data + Wrap(buffer, write);
    memcpy(word, &length, sizeof(length));
    if (outPosition != nullptr)
        *outPosition = write;
    return reinterpret_cast<AtomicRingBufferSlot*>(word);
}

void AtomicRingBufferFillReserved(AtomicRingBuffer* buffer, uint64_t position, const void* payload, size_t count)
{
    const size_t length = LengthAt(buffer, Wrap(buffer, position));
    if (payload != nullptr && count > 0)
        CopyIn(buffer, Wrap(buffer, position + kAtomicRingBufferLengthWordSize), static_cast<const uint8_t*>(payload),
               count < length ? count : length);
}

bool AtomicRingBufferTryPublishReserved(AtomicRingBuffer* buffer, uint64_t position)
{
    // Only the owner of the message at position moves the commit position on from it, so once it
    // stands there a plain store publishes; until then the check only reads the shared line.
    if (buffer->m_CommitOffset.load(std::memory_order_acquire) != position)
        return false;
    buffer->m_CommitOffset.store(MessageEnd(buffer, position), std::memory_order_release);
    return true;
}

bool AtomicRingBufferWrite(AtomicRingBuffer* buffer, AtomicRingBufferSlot* slot, const void* payload,
                           size_t offset, size_t count)
{
    if (!IsPendingSlot(buffer, slot))
    {
        ErrorString("AtomicRingBuffer write to a slot that is not reserved in this buffer");
        return false;
    }
    const size_t slotOffset = SlotOffset(buffer, slot);
    const size_t length = LengthAt(buffer, slotOffset);
    if (offset > length || count > length - offset)
    {
        ErrorStringMsg("AtomicRingBuffer write of %zu bytes at %zu passes the message length %zu", count,
                       offset, length);
        return false;
    }
    if (payload != nullptr && count > 0)
        CopyIn(buffer, Wrap(buffer, slotOffset + kAtomicRingBufferLengthWordSize + offset),
               static_cast<const uint8_t*>(payload), count);
    return true;
}

namespace
{
// Publishes the message at position when the commit position has reached it.
bool TryCommitAt(AtomicRingBuffer* buffer, uint64_t position)
{
    uint64_t expected = position;
    return buffer->m_CommitOffset.compare_exchange_strong(expected, MessageEnd(buffer, position),
                                                          std::memory_order_acq_rel);
}
} // namespace

bool AtomicRingBufferTryCommit(AtomicRingBuffer* buffer, AtomicRingBufferSlot* slot)
{
    uint64_t position = 0;
    if (!FindPendingPosition(buffer, slot, position))
    {
        ErrorString("AtomicRingBuffer commit of a slot that is not reserved in this buffer");
        return false;
    }
    return TryCommitAt(buffer, position);
}

void AtomicRingBufferWriteAndCommit(AtomicRingBuffer* buffer, AtomicRingBufferSlot* slot, const void* payload,
                                    size_t offset, size_t count)
{
    // The position stays valid until this thread publishes the message.
    uint64_t position = 0;
    if (!FindPendingPosition(buffer, slot, position))
    {
        ErrorString("AtomicRingBuffer commit of a slot that is not reserved in this buffer");
        return;
    }
    if (payload != nullptr && count > 0)
        AtomicRingBufferWrite(buffer, slot, payload, offset, count);
    while (!TryCommitAt(buffer, position))
        ThreadSleep(kCommitPollSeconds);
}

bool AtomicRingBufferRead(AtomicRingBuffer* buffer, void* destination, size_t capacity, size_t* outLength)
{
    const uint64_t read = buffer->m_ReadOffset.load(std::memory_order_relaxed);
    if (read == buffer->m_CommitOffset.load(std::memory_order_acquire))
        return false;
    const size_t length = LengthAt(buffer, Wrap(buffer, read));
    const size_t padded = PaddedLength(length);
    const bool fits = padded <= capacity && (destination != nullptr || padded == 0);
    if (fits)
        CopyOut(buffer, Wrap(buffer, read + kAtomicRingBufferLengthWordSize),
                static_cast<uint8_t*>(destination), padded);
    else
        ErrorStringMsg("AtomicRingBuffer message of %zu bytes dropped: the destination holds %zu", length,
                       capacity);
    buffer->m_ReadOffset.store(read + kAtomicRingBufferLengthWordSize + padded, std::memory_order_release);
    if (fits && outLength != nullptr)
        *outLength = length;
    return fits;
}
