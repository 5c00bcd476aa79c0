#pragma once
// AtomicRingBuffer: a bounded byte ring of variable-size messages for many writing threads and one
// reading thread (the input system's event stream). A message is a 32-bit length word followed by
// the payload padded to a multiple of 4 bytes, and may wrap around the end of the buffer.
// A writer reserves room (lock-free, by compare-and-swap on the reserve position), fills it and
// commits; commits publish in reservation order, so a committing writer waits for every earlier
// reservation to be committed. A reservation must therefore always be committed, promptly.
// The three positions run free as 64-bit byte counts and are wrapped only to index the data: a
// wrapped offset comes back to an old value every time the ring goes round, which would let a
// reserving compare-and-swap succeed on a stale offset and hand out overlapping room.
// A full buffer refuses the reservation; the caller drops or retries the message.
// Any thread may reserve, write and commit; only one thread may read at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kAtomicRingBufferMinSize = 8;
inline constexpr size_t kAtomicRingBufferMaxSize = size_t(1) << 31; // lengths fit the 32-bit word
inline constexpr size_t kAtomicRingBufferAlignment = 16;
inline constexpr size_t kAtomicRingBufferLengthWordSize = 4;

// A reserved message: points at its length word inside the buffer.
struct AtomicRingBufferSlot;

struct AtomicRingBuffer
{
    uint8_t* m_Data = nullptr;
    uint8_t* m_End = nullptr; // m_Data + m_Size
    size_t m_Size = 0;        // a power of two
    // Free-running positions (bytes written since creation); read <= commit <= reserve and
    // reserve - read < m_Size. Index the data with position & (m_Size - 1).
    alignas(64) std::atomic<uint64_t> m_ReadOffset{0};
    alignas(64) std::atomic<uint64_t> m_CommitOffset{0};
    alignas(64) std::atomic<uint64_t> m_ReserveOffset{0};
};

// size must be a power of two between kAtomicRingBufferMinSize and kAtomicRingBufferMaxSize;
// otherwise (or when memory runs out) logs an error and returns null.
AtomicRingBuffer* AtomicRingBufferCreate(size_t size);
void AtomicRingBufferDestroy(AtomicRingBuffer* buffer);

// Reserves a message of payloadLength bytes; null when the buffer has no room for it now (a
// message that can never fit is also reported as an error).
// outPosition, when given, receives the message's free-running position for the two calls below.
AtomicRingBufferSlot* AtomicRingBufferTryReserve(AtomicRingBuffer* buffer, size_t payloadLength,
                                                 uint64_t* outPosition = nullptr);
// The owner's own path for a message it has just reserved at position (as TryReserve gave it):
// copies count bytes (at most the reserved length) to the start of its payload, and publishes it
// when every earlier reservation is published (false, nothing changed, while one is pending).
// Neither checks the position: it must be one this thread reserved and has not yet published.
void AtomicRingBufferFillReserved(AtomicRingBuffer* buffer, uint64_t position, const void* payload, size_t count);
bool AtomicRingBufferTryPublishReserved(AtomicRingBuffer* buffer, uint64_t position);
// Copies count bytes of payload to the message at offset within its payload. Writes that would
// pass the reserved length, and slots that are not reserved in this buffer, are refused with an
// error (false).
bool AtomicRingBufferWrite(AtomicRingBuffer* buffer, AtomicRingBufferSlot* slot, const void* payload,
                           size_t offset, size_t count);
// Publishes the message when every earlier reservation is published; false (nothing changed)
// while an earlier one is still pending.
bool AtomicRingBufferTryCommit(AtomicRingBuffer* buffer, AtomicRingBufferSlot* slot);
// Writes (when payload is given and count is positive) and then waits, sleeping a microsecond
// between checks, until the message can be published, and publishes it. The message is published
// even when the write was refused, so that later writers are not held up forever.
void AtomicRingBufferWriteAndCommit(AtomicRingBuffer* buffer, AtomicRingBufferSlot* slot, const void* payload,
                                    size_t offset, size_t count);
// Copies the oldest published message's payload (its length rounded up to 4 bytes) into
// destination and frees it; true when a message was copied. outLength, when given, receives the
// unpadded payload length. A message that does not fit the capacity is dropped with an error.
bool AtomicRingBufferRead(AtomicRingBuffer* buffer, void* destination, size_t capacity,
                          size_t* outLength = nullptr);
