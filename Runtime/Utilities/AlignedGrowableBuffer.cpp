/*
 * Stores appended values in one aligned block that grows on demand. An append rounds the used size
 * up to its alignment, checks the sums for overflow and calls Grow only when the end passes the
 * capacity. The used size moves last, so a failed append leaves the contents unchanged.
 */
#include "Runtime/Utilities/AlignedGrowableBuffer.h"

#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
unsigned char* AllocateBufferData(MemLabelId label, size_t size)
{
    if (size == 0)
        return nullptr;
    return static_cast<unsigned char*>(MALLOC_ALIGNED(label, size, kAlignedGrowableBufferAlignment));
}
} // namespace

AlignedGrowableBuffer::AlignedGrowableBuffer(MemLabelId label, size_t capacity, size_t growthStep)
    : m_Label(label), m_Data(AllocateBufferData(label, capacity)), m_GrowthStep(growthStep)
{
    // A failed allocation is logged by the allocator; the buffer then starts empty and grows later.
    m_Capacity = m_Data != nullptr ? capacity : 0;
}

AlignedGrowableBuffer::AlignedGrowableBuffer(const AlignedGrowableBuffer& other)
    : m_Label(other.m_Label), m_Data(AllocateBufferData(other.m_Label, other.m_Capacity)),
      m_GrowthStep(other.m_GrowthStep)
{
    // Capacity and used size keep their initial zeros here, so a copy without a block is empty.
    if (m_Data == nullptr)
        return;
    m_Capacity = other.m_Capacity;
    m_Size = other.m_Size;
    if (m_Size != 0)
        std::memcpy(m_Data, other.m_Data, m_Size);
}

AlignedGrowableBuffer::~AlignedGrowableBuffer()
{
    if (m_Data != nullptr)
        FREE_WITH_LABEL(m_Label, m_Data);
}

bool AlignedGrowableBuffer::Grow(size_t alignedPosition, size_t requiredEnd)
{
    const size_t needed = requiredEnd > alignedPosition ? requiredEnd - alignedPosition : 0;
    // With capacity 100, step 2 and the range 104 to 112, needed is 8 and the sum 108, which the
    // check below lifts to 112.
    const size_t increase = needed > m_GrowthStep ? needed : m_GrowthStep;
    if (increase > SIZE_MAX - m_Capacity)
    {
        ErrorStringMsg("AlignedGrowableBuffer cannot grow by %zu bytes beyond %zu", increase, m_Capacity);
        return false;
    }
    size_t newCapacity = m_Capacity + increase;
    // The aligned position may lie past the old capacity, so the step alone can fall short.
    if (newCapacity < requiredEnd)
        newCapacity = requiredEnd;
    // The result is held apart until it is known to be valid, so on failure the members still
    // describe the old block.
    void* newData = REALLOC_ALIGNED(m_Label, m_Data, newCapacity, kAlignedGrowableBufferAlignment);
    if (newData == nullptr)
        return false;
    m_Data = static_cast<unsigned char*>(newData);
    m_Capacity = newCapacity;
    return true;
}

bool AlignedGrowableBuffer::Reserve(size_t valueSize, size_t& position)
{
    // For 13 used bytes and an 8-byte value the remainder is 5 and the padding 3, giving position
    // 16 and end 24.
    const size_t remainder = m_Size % valueSize;
    const size_t padding = remainder == 0 ? 0 : valueSize - remainder;
    // Padding is tested first, so the second subtraction cannot wrap.
    if (padding > SIZE_MAX - m_Size || valueSize > SIZE_MAX - m_Size - padding)
    {
        ErrorStringMsg("AlignedGrowableBuffer cannot hold %zu more bytes beyond %zu", valueSize, m_Size);
        return false;
    }
    position = m_Size + padding;
    const size_t end = position + valueSize;
    return end <= m_Capacity || Grow(position, end);
}

bool AlignedGrowableBuffer::AppendBytes(const void* bytes, size_t size, size_t alignment)
{
    // A power of two shares no bit with the number below it: 16 & 15 is 0, but 12 & 11 is 8.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
    {
        ErrorStringMsg("AlignedGrowableBuffer cannot align to %zu bytes", alignment);
        return false;
    }
    // The outer modulo turns a full step into 0 when the size is already aligned.
    const size_t padding = (alignment - m_Size % alignment) % alignment;
    if (padding > SIZE_MAX - m_Size || size > SIZE_MAX - m_Size - padding)
    {
        ErrorStringMsg("AlignedGrowableBuffer cannot hold %zu more bytes beyond %zu", size, m_Size);
        return false;
    }
    const size_t position = m_Size + padding;
    const size_t end = position + size;
    if (end > m_Capacity && !Grow(position, end))
        return false;
    if (size != 0)
        std::memcpy(m_Data + position, bytes, size);
    // Even an empty append moves the used size up to the aligned position.
    m_Size = end;
    return true;
}
