#pragma once
// Cache streams over a byte array, so that the cached writer and reader (and every streamed transfer
// built on them) work on memory with the same 256-byte block logic as on files; and the in-memory uses
// of the streamed transfers: an object's binary form written into a byte array and read back, and the
// serialized state of one object copied into another of the same class.
//
// Ownership: the streams neither own nor free their array (the writer resizes it). Threads: a stream
// and its array are used by one thread for one call; the object functions run on the main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/File/CacheReaderBase.h"
#include "Runtime/File/CacheWriterBase.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;

inline constexpr size_t kMemoryCacheBlockSize = 256;
// The reader's window: the whole array is in memory, so a wide block only saves the cursor's trips
// between blocks.
inline constexpr size_t kMemoryCacheReadBlockSize = 64 * 1024;
inline constexpr char kMemoryStreamPath[] = "MemoryStream";
// Below this size the writer's array grows by doubling, from it on in kMemoryCacheLargeGrowStep steps.
inline constexpr size_t kMemoryCacheLargeSize = size_t(1) << 30;
inline constexpr size_t kMemoryCacheLargeGrowStep = size_t(1) << 28;

class MemoryCacheWriter : public CacheWriterBase
{
public:
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(data) {}

    // Sets the array's size to the final size and trims its storage to it. False (logged) when the
    // array cannot take that size.
    bool FinishWriting(size_t size) override;
    // Grows the array to hold block n (never shrinks it: blocks locked again keep their bytes). A block
    // that cannot be had gives null start and end (logged).
    void LockBlock(size_t block, uint8_t** outStart, uint8_t** outEnd) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return kMemoryCacheBlockSize; }
    core::string GetPath() const override { return core::string(kMemoryStreamPath); }
    int32_t GetLockedBlockCount() const { return m_LockCount; }

private:
    // The array size needed to hold block n, given the current size; 0 when it would overflow.
    size_t NeededSize(size_t block) const;
    bool GrowTo(size_t size);

    dynamic_array<uint8_t>& m_Data;
    int32_t m_LockCount = 0;
};

class MemoryCacheReader : public CacheReaderBase
{
public:
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(data) {}

    // Bytes past the array's end are delivered as zeros (logged).
    void ReadUncached(void* dst, size_t position, size_t size) override;
    // A block at or past the end is empty (start == end == null).
    void LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return kMemoryCacheReadBlockSize; }
    core::string GetPath() const override { return core::string(kMemoryStreamPath); }
    size_t GetLength() const override { return m_Data.size(); }
    const void* GetAddressOfMemory() const override { return m_Data.data(); }
    int32_t GetLockedBlockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>& m_Data;
    int32_t m_LockCount = 0;
};

class StreamedBinaryWrite;
class StreamedBinaryRead;

// The streamed write or read of one value, type-erased so the memory functions stay out of line.
using MemoryStreamWriteFunction = void (*)(void* value, StreamedBinaryWrite& transfer);
using MemoryStreamReadFunction = void (*)(void* value, StreamedBinaryRead& transfer);
// The cores of the functions below: the same checks and messages for objects and plain values.
bool WriteToMemory(void* value, MemoryStreamWriteFunction write, dynamic_array<uint8_t>& data,
                   uint32_t options);
bool ReadFromMemory(void* value, MemoryStreamReadFunction read, const dynamic_array<uint8_t>& data,
                    uint32_t options);

// A plain value with a Transfer template (a curve, a gradient, a struct) written and read the same way
// as objects are; include the streamed transfer headers where these are instantiated.
template <class T>
bool WriteValueToMemory(T& value, dynamic_array<uint8_t>& data, uint32_t options = 0)
{
    return WriteToMemory(
        &value, [](void* v, StreamedBinaryWrite& transfer) { static_cast<T*>(v)->Transfer(transfer); }, data,
        options);
}
template <class T>
bool ReadValueFromMemory(T& value, const dynamic_array<uint8_t>& data, uint32_t options = 0)
{
    return ReadFromMemory(
        &value, [](void* v, StreamedBinaryRead& transfer) { static_cast<T*>(v)->Transfer(transfer); }, data,
        options);
}

// Replaces the array's contents with the object's streamed binary form. False when the stream failed
// ("Error while writing serialized data." is logged; the array keeps what was written).
bool WriteObjectToMemory(Object& object, dynamic_array<uint8_t>& data, uint32_t options);
// Runs the object's streamed binary read over the array. False when the read went past the array's
// end ("Error while reading serialized data." is logged; the missing bytes read as zeros).
bool ReadObjectFromMemory(Object& object, const dynamic_array<uint8_t>& data, uint32_t options);
// Gives the destination the serialized state of the source (a component keeps its own game object),
// then checks its consistency and awakens it. Refused ("Source and Destination Types do not match",
// false, destination unchanged) when the classes or the per-object layouts differ.
bool CopySerializedState(Object& source, Object& destination);
