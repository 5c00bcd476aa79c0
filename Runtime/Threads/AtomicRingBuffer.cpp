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

size_t Wrap(const AtomicRingBuffer* buffer, size_t offset)
{
    return offset & (buffer->m_Size - 1);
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

size_t MessageEnd(const AtomicRingBuffer* buffer, size_t offset)
{
    return Wrap(buffer, offset + kAtomicRingBufferLengthWordSize + PaddedLength(LengthAt(buffer, offset)));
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

// A slot is genuine when it lies on a word in the buffer between the commit and reserve offsets.
bool IsPendingSlot(const AtomicRingBuffer* buffer, const AtomicRingBufferSlot* slot)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(slot);
    if (slot == nullptr || bytes < buffer->m_Data || bytes >= buffer->m_End)
        return false;
    const size_t offset = SlotOffset(buffer, slot);
    if (offset % kAtomicRingBufferLengthWordSize != 0)
        return false;
    // Reserve first: for a genuine slot the later commit offset is still at or before it, and the
    // distance between the two stays below the size.
    const size_t reserve = buffer->m_ReserveOffset.load(std::memory_order_acquire);
    const size_t commit = buffer->m_CommitOffset.load(std::memory_order_acquire);
    return Wrap(buffer, offset - commit) < Wrap(buffer, reserve - commit);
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

AtomicRingBufferSlot* AtomicRingBufferTryReserve(AtomicRingBuffer* buffer, size_t payloadLength)
{
    // The reserve offset may never catch up with the read offset, so a message takes less than the size.
    const size_t needed = payloadLength <= buffer->m_Size
                              ? kAtomicRingBufferLengthWordSize + PaddedLength(payloadLength)
                              : buffer->m_Size;
    if (needed >= buffer->m_Size)
    {
        ErrorStringMsg("AtomicRingBuffer message of %zu bytes can never fit a buffer of %zu bytes",
                       payloadLength, buffer->m_Size);
        return nullptr;
    }
    size_t write = buffer->m_ReserveOffset.load(std::memory_order_acquire);
    for (;;)
    {
        const size_t read = buffer->m_ReadOffset.load(std::memory_order_acquire);
        size_t room = Wrap(buffer, read - write);
        if (room == 0)
            room = buffer->m_Size;
        if (needed >= room)
            return nullptr;
        if (buffer->m_ReserveOffset.compare_exchange_weak(write, Wrap(buffer, write + needed),
                                                          std::memory_order_acq_rel))
            break;
    }
    const uint32_t length = static_cast<uint32_t>(payloadLength);
    memcpy(buffer->m_Data + write, &length, sizeof(length));
    return reinterpret_cast<AtomicRingBufferSlot*>(buffer->m_Data + write);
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
bool TryCommitPending(AtomicRingBuffer* buffer, AtomicRingBufferSlot* slot)
{
    size_t expected = SlotOffset(buffer, slot);
    const size_t end = MessageEnd(buffer, expected);
    return buffer->m_CommitOffset.compare_exchange_strong(expected, end, std::memory_order_acq_rel);
}
} // namespace

bool AtomicRingBufferTryCommit(AtomicRingBuffer* buffer, AtomicRingBufferSlot* slot)
{
    if (!IsPendingSlot(buffer, slot))
    {
        ErrorString("AtomicRingBuffer commit of a slot that is not reserved in this buffer");
        return false;
    }
    return TryCommitPending(buffer, slot);
}

void AtomicRingBufferWriteAndCommit(AtomicRingBuffer* buffer, AtomicRingBufferSlot* slot, const void* payload,
                                    size_t offset, size_t count)
{
    if (!IsPendingSlot(buffer, slot))
    {
        ErrorString("AtomicRingBuffer commit of a slot that is not reserved in this buffer");
        return;
    }
    if (payload != nullptr && count > 0)
        AtomicRingBufferWrite(buffer, slot, payload, offset, count);
    while (!TryCommitPending(buffer, slot))
        ThreadSleep(kCommitPollSeconds);
}

bool AtomicRingBufferRead(AtomicRingBuffer* buffer, void* destination, size_t capacity, size_t* outLength)
{
    const size_t read = buffer->m_ReadOffset.load(std::memory_order_relaxed);
    if (read == buffer->m_CommitOffset.load(std::memory_order_acquire))
        return false;
    const size_t length = LengthAt(buffer, read);
    const size_t padded = PaddedLength(length);
    const bool fits = padded <= capacity && (destination != nullptr || padded == 0);
    if (fits)
        CopyOut(buffer, Wrap(buffer, read + kAtomicRingBufferLengthWordSize),
                static_cast<uint8_t*>(destination), padded);
    else
        ErrorStringMsg("AtomicRingBuffer message of %zu bytes dropped: the destination holds %zu", length,
                       capacity);
    buffer->m_ReadOffset.store(Wrap(buffer, read + kAtomicRingBufferLengthWordSize + padded),
                               std::memory_order_release);
    if (fits && outLength != nullptr)
        *outLength = length;
    return fits;
}
