/*
 * Writing and reading keep separate positions in one block, so earlier bytes can be read back
 * between writes. Growth moves the bytes to a new block, so a pointer from GetData lasts only
 * until a write that grows.
 */
#include "Modules/Physics/Public/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

MemoryStream::MemoryStream(MemLabelId label) : ownsData(true), memoryLabel(label) {}

MemoryStream::MemoryStream(const void* bytes, uint32_t size, MemLabelId label)
    : ownsData(false), memoryLabel(label), writePosition(bytes != nullptr ? size : 0),
      capacity(bytes != nullptr ? size : 0), data(static_cast<uint8_t*>(const_cast<void*>(bytes)))
{
}

MemoryStream::~MemoryStream()
{
    if (ownsData && data != nullptr)
        FREE_WITH_LABEL(memoryLabel, data);
}

uint32_t MemoryStream::write(const void* source, uint32_t count)
{
    if (count == 0)
        return 0;
    // Added in 64 bits, since a 32-bit sum could wrap and pass the limit.
    if (!ownsData || source == nullptr || uint64_t(writePosition) + count > kMaxSize)
    {
        ErrorStringMsg("MemoryStream: a write of %u bytes is refused", count);
        return 0;
    }
    if (writePosition + count >= capacity)
    {
        // With capacity 4096 and 4000 bytes written, 96 more grow it to 8192, and 5000 more to
        // 4096 + 10000 = 14096.
        const uint32_t grown = capacity + (count <= kGrowStep ? kGrowStep : 2 * count);
        auto* block = static_cast<uint8_t*>(MALLOC_ALIGNED(memoryLabel, grown, 16));
        // The old block and position are still intact here, so a failed allocation loses nothing.
        if (block == nullptr)
            return 0;
        if (writePosition > 0)
            std::memcpy(block, data, writePosition);
        if (data != nullptr)
            FREE_WITH_LABEL(memoryLabel, data);
        data = block;
        capacity = grown;
    }
    std::memcpy(data + writePosition, source, count);
    writePosition += count;
    return count;
}

uint32_t MemoryStream::read(void* destination, uint32_t count)
{
    const uint32_t available = writePosition > readPosition ? writePosition - readPosition : 0;
    const uint32_t n = std::min(count, available);
    if (n > 0 && destination != nullptr)
    {
        std::memcpy(destination, data + readPosition, n);
        readPosition += n;
        return n;
    }
    return 0;
}
