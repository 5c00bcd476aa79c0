#pragma once
// AlignedGrowableBuffer: a byte buffer that writers append plain values into, each value at a
// position aligned to its own size (command buffers are built this way). The data is 64-byte
// aligned and owned by the buffer, allocated and freed under the buffer's label; the buffer grows
// by at least its growth step whenever an append would pass the capacity.
//
// Threads: none; one writer at a time, like any container.

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"

inline constexpr size_t kAlignedGrowableBufferAlignment = 64;

class AlignedGrowableBuffer
{
public:
    // Allocates capacity bytes under the label (none for capacity 0); the used size starts at 0.
    AlignedGrowableBuffer(MemLabelId label, size_t capacity, size_t growthStep);
    // Same label, capacity, used size and step; new data holding a copy of the used bytes.
    AlignedGrowableBuffer(const AlignedGrowableBuffer& other);
    AlignedGrowableBuffer& operator=(const AlignedGrowableBuffer&) = delete;
    ~AlignedGrowableBuffer();

    // Makes room for the bytes [alignedPosition, requiredEnd): the capacity grows by the growth step
    // or by requiredEnd - alignedPosition, whichever is larger, and at least up to requiredEnd.
    // Returns false (logged, buffer unchanged) when the size overflows or memory runs out.
    bool Grow(size_t alignedPosition, size_t requiredEnd);

    // Stores value at the used size rounded up to a multiple of sizeof(T), growing when needed, and
    // advances the used size past it. Returns false (logged, buffer unchanged) when it cannot grow.
    template <class T>
    bool Append(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values are stored");
        size_t position = 0;
        if (!Reserve(sizeof(T), position))
            return false;
        std::memcpy(m_Data + position, &value, sizeof(T));
        m_Size = position + sizeof(T);
        return true;
    }

    // Stores size bytes at the used size rounded up to alignment (a power of two), growing when
    // needed, and advances the used size past them. False (logged, buffer unchanged) when it cannot.
    bool AppendBytes(const void* bytes, size_t size, size_t alignment);
    // Forgets the stored bytes; the capacity stays.
    void Reset() { m_Size = 0; }
    // Drops the bytes from size on (nothing when size is not below the used size).
    void Truncate(size_t size)
    {
        if (size < m_Size)
            m_Size = size;
    }

    // Reads the value stored at position; the caller guarantees position + sizeof(T) <= GetSize().
    template <class T>
    T Read(size_t position) const
    {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values are stored");
        T value;
        std::memcpy(&value, m_Data + position, sizeof(T));
        return value;
    }

    MemLabelId GetLabel() const { return m_Label; }
    const unsigned char* GetData() const { return m_Data; }
    size_t GetCapacity() const { return m_Capacity; }
    size_t GetSize() const { return m_Size; }
    size_t GetGrowthStep() const { return m_GrowthStep; }

private:
    // Finds the aligned position for a value of valueSize bytes and grows the buffer to hold it.
    bool Reserve(size_t valueSize, size_t& position);

    MemLabelId m_Label;
    unsigned char* m_Data = nullptr;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
    size_t m_GrowthStep = 0;
};
