/*
 * Packs floats, unsigned integers and quaternions into byte arrays at fixed bit widths, and reads
 * them back. The packers empty the vector, have AllocateBits size and zero its bytes, then set the
 * item count and store codes through WriteBits. The unpackers first ask IsValid whether the bytes
 * hold the claimed items, then walk the same bit positions with ReadBits. The bits carry no
 * markers, so a change of order or width on one side must be made on the other too.
 */
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Writes the low `bits` bits of value at bit position `position`, least significant bit first. The
// bytes must be zero where they are written.
void WriteBits(uint8_t* bytes, uint64_t position, uint32_t value, uint32_t bits)
{
    uint64_t word = value;
    // Splits the value at byte boundaries. Writing 22 (binary 10110) in 5 bits at position 6 puts
    // the low bits 10 into bits 6 and 7 of byte 0, then the remaining 101 into bits 0 to 2 of byte
    // 1.
    while (bits > 0)
    {
        const uint32_t shift = uint32_t(position & 7u);
        const uint32_t take = std::min(8u - shift, bits);
        bytes[position >> 3] |= uint8_t((word & ((1u << take) - 1u)) << shift);
        word >>= take;
        position += take;
        bits -= take;
    }
}

uint32_t ReadBits(const uint8_t* bytes, uint64_t position, uint32_t bits)
{
    uint64_t value = 0;
    uint32_t done = 0;
    while (done < bits)
    {
        const uint32_t shift = uint32_t(position & 7u);
        const uint32_t take = std::min(8u - shift, bits - done);
        const uint64_t part = (uint64_t(bytes[position >> 3]) >> shift) & ((1u << take) - 1u);
        value |= part << done;
        position += take;
        done += take;
    }
    return uint32_t(value);
}

bool Fits(uint32_t count, uint32_t bitSize, size_t bytes)
{
    // Spare bytes are accepted. 3 items of 10 bits need (30 + 7) / 8 = 4 bytes.
    return bitSize <= kPackedBitVectorMaxBitSize && PackedBitVectorByteCount(count, bitSize) <= bytes;
}

// Resizes to the bytes of count x bitSize bits, zero-filled.
bool AllocateBits(dynamic_array<uint8_t>& data, uint32_t count, uint32_t bitSize)
{
    const uint64_t bytes = PackedBitVectorByteCount(count, bitSize);
    data.clear();
    if (bytes > SIZE_MAX || !data.resize_uninitialized(size_t(bytes)))
    {
        ErrorString("Packed bit vector: cannot allocate the packed bytes");
        data.clear();
        return false;
    }
    // WriteBits ORs into its bytes, so leftover ones here would corrupt the codes. No items or a
    // bit size of 0 leaves the array empty and skips the memset.
    if (!data.empty())
        std::memset(data.data(), 0, data.size());
    return true;
}

uint32_t MaxCode(uint32_t bitSize)
{
    // Shifting a 32-bit value by 32 is undefined, so full width gets its own case. 10 bits give
    // 1023 and 0 bits give 0.
    return bitSize >= 32 ? 0xFFFFFFFFu : (1u << bitSize) - 1u;
}

float LoadFloat(const uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void StoreFloat(uint8_t* at, float value)
{
    std::memcpy(at, &value, sizeof(value));
}

template <class T>
bool PackIntegers(PackedBitVectorInt& vector, const T* source, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, uint32_t(source[i]));
    // The width follows from the highest set bit of the largest value: 300 has 23 leading zeros,
    // so items take 9 bits.
    const uint32_t bitSize = largest == 0 ? 0u : 32u - uint32_t(std::countl_zero(largest));
    // Emptied before allocating, so a failure leaves a valid vector with no items.
    vector.m_NumItems = 0;
    vector.m_BitSize = 0;
    if (!AllocateBits(vector.m_Data, count, bitSize))
        return false;
    vector.m_NumItems = count;
    vector.m_BitSize = uint8_t(bitSize);
    for (uint32_t i = 0; i < count && bitSize != 0; ++i)
        WriteBits(vector.m_Data.data(), uint64_t(i) * bitSize, uint32_t(source[i]), bitSize);
    return true;
}

template <class T>
bool UnpackIntegers(const PackedBitVectorInt& vector, T* destination)
{
    if (!vector.IsValid())
    {
        ErrorString("Packed bit vector: the packed integers do not fit their bytes");
        return false;
    }
    const uint32_t bitSize = vector.m_BitSize;
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        destination[i] =
            T(bitSize == 0 ? 0u : ReadBits(vector.m_Data.data(), uint64_t(i) * bitSize, bitSize));
    return true;
}
} // namespace

bool PackedBitVectorFloat::IsValid() const
{
    return Fits(m_NumItems, m_BitSize, m_Data.size());
}

bool PackedBitVectorInt::IsValid() const
{
    return Fits(m_NumItems, m_BitSize, m_Data.size());
}

bool PackedBitVectorQuat::IsValid() const
{
    return Fits(m_NumItems, 32, m_Data.size());
}

// Reads the source twice: one pass finds the smallest and largest value, the second turns the
// floats into codes relative to them. The vector is reset first, so the early returns leave it
// empty.
bool PackFloats(PackedBitVectorFloat& vector, const void* source, uint32_t itemsPerChunk, size_t chunkStride,
                uint32_t chunkCount, int bitSize, bool adjustBitSize)
{
    vector.m_NumItems = 0;
    vector.m_Range = 0.0f;
    vector.m_Start = 0.0f;
    vector.m_BitSize = 0;
    vector.m_Data.clear();
    const uint64_t count = uint64_t(itemsPerChunk) * chunkCount;
    if (count > std::numeric_limits<uint32_t>::max())
    {
        ErrorString("Packed bit vector: too many floats to pack");
        return false;
    }
    if (count == 0)
        return true;
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (uint32_t c = 0; c < chunkCount; ++c)
    {
        for (uint32_t j = 0; j < itemsPerChunk; ++j)
        {
            // Argument order matters: a comparison with NaN is false, and std::min and std::max
            // then return their first argument, so a NaN never replaces the running extent.
            const float v = LoadFloat(bytes + c * chunkStride + size_t(j) * 4);
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    }
    // Only NaNs: nothing to measure a range on; every item decodes to 0.
    if (minimum > maximum)
        minimum = maximum = 0.0f;
    const float range = maximum - minimum;
    int bits = std::max(bitSize, 0);
    if (range > 0.0f && adjustBitSize)
    {
        // A wider range needs more codes to keep a similar step. With a bitSize of 10, a range of
        // 10 has a log2 of about 3.32 and adds 4 bits, giving 14; a range of 0.5 gives -1 and adds
        // none. The cap before the cast keeps an infinite result from being converted to int.
        const double grow = std::ceil(std::log2(double(range)));
        if (grow > 0.0)
            bits += int(std::min(grow, double(kPackedFloatMaxBitSize)));
    }
    bits = std::min(bits, kPackedFloatMaxBitSize);
    if (minimum == maximum)
        bits = 0;
    if (!AllocateBits(vector.m_Data, uint32_t(count), uint32_t(bits)))
        return false;
    vector.m_NumItems = uint32_t(count);
    vector.m_Range = range;
    vector.m_Start = minimum;
    vector.m_BitSize = uint8_t(bits);
    if (bits == 0)
        return true;

    // An infinite range leaves no steps to quantise into: everything packs as the start.
    const float scale = range > 0.0f && std::isfinite(range) ? 1.0f / range : 0.0f;
    const uint32_t maxCode = MaxCode(uint32_t(bits));
    uint64_t position = 0;
    for (uint32_t c = 0; c < chunkCount; ++c)
    {
        for (uint32_t j = 0; j < itemsPerChunk; ++j)
        {
            const float v = LoadFloat(bytes + c * chunkStride + size_t(j) * 4);
            float t = (v - minimum) * scale;
            t = t >= 0.0f ? std::min(t, 1.0f) : 0.0f; // NaN reads as 0
            // Adding 0.5 rounds to the nearest code: over a range of 10 in 8 bits, 4 above the
            // start gives 0.4 x 255 = 102. The outer clamp matters at 24 bits, where 16777215 +
            // 0.5 rounds up to 16777216 in float, one past the largest code.
            const uint32_t q = std::min(uint32_t(t * float(maxCode) + 0.5f), maxCode);
            WriteBits(vector.m_Data.data(), position, q, uint32_t(bits));
            position += uint32_t(bits);
        }
    }
    return true;
}

bool UnpackFloats(const PackedBitVectorFloat& vector, void* destination, uint32_t itemsPerChunk,
                  size_t chunkStride, uint32_t firstItem, int chunkCount)
{
    if (!vector.IsValid())
    {
        ErrorString("Packed bit vector: the packed floats do not fit their bytes");
        return false;
    }
    // Guards the two steps below: the subtraction would wrap for a first item past the end, and
    // the division needs a non-zero chunk size.
    if (firstItem > vector.m_NumItems || itemsPerChunk == 0)
    {
        ErrorString("Packed bit vector: the floats to unpack lie past the packed items");
        return false;
    }
    const uint64_t remaining = vector.m_NumItems - firstItem;
    // A negative chunkCount takes as many whole chunks as fit: 10 items left in chunks of 3 give 3
    // chunks, and the tenth item is not written.
    const uint64_t chunks = chunkCount < 0 ? remaining / itemsPerChunk : uint64_t(chunkCount);
    if (chunks * itemsPerChunk > remaining)
    {
        ErrorString("Packed bit vector: the floats to unpack lie past the packed items");
        return false;
    }
    const uint32_t bitSize = vector.m_BitSize;
    // MaxCode(0) is 0, so a bit size of 0 must skip the division; its codes are read as 0.
    const double step =
        bitSize == 0 ? double(vector.m_Range) : double(vector.m_Range) / double(MaxCode(bitSize));
    const double start = vector.m_Start;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = uint64_t(firstItem) * bitSize;
    for (uint64_t c = 0; c < chunks; ++c)
    {
        for (uint32_t j = 0; j < itemsPerChunk; ++j)
        {
            const uint32_t code = bitSize == 0 ? 0u : ReadBits(vector.m_Data.data(), position, bitSize);
            position += bitSize;
            StoreFloat(out + c * chunkStride + size_t(j) * 4, float(step * code + start));
        }
    }
    return true;
}

bool PackInts(PackedBitVectorInt& vector, const uint32_t* source, uint32_t count)
{
    return PackIntegers(vector, source, count);
}

bool PackInts(PackedBitVectorInt& vector, const uint16_t* source, uint32_t count)
{
    return PackIntegers(vector, source, count);
}

bool UnpackInts(const PackedBitVectorInt& vector, uint32_t* destination)
{
    return UnpackIntegers(vector, destination);
}

bool UnpackInts(const PackedBitVectorInt& vector, uint16_t* destination)
{
    return UnpackIntegers(vector, destination);
}

namespace
{
// Bits of the component at index c when the largest one is at index largest.
uint32_t QuatComponentBits(uint32_t c, uint32_t largest)
{
    // One component takes 9 bits so that header and components fill 32: 3 + 9 + 10 + 10. The index
    // wraps, so when component 3 is the largest, component 0 gets the 9 bits.
    return c == ((largest + 1u) & 3u) ? 9u : 10u;
}
} // namespace

// Leaves out the component with the largest magnitude, which UnpackQuats rebuilds from the unit
// length. The input must therefore be normalised; nothing here scales it.
bool PackQuats(PackedBitVectorQuat& vector, const float* source, uint32_t count)
{
    vector.m_NumItems = 0;
    if (!AllocateBits(vector.m_Data, count, 32))
        return false;
    vector.m_NumItems = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* q = source + size_t(i) * 4;
        uint32_t largest = 0;
        for (uint32_t c = 1; c < 4; ++c)
            if (std::fabs(q[c]) > std::fabs(q[largest]))
                largest = c;
        uint64_t position = uint64_t(i) * 32;
        // The square root in UnpackQuats yields no sign, so bit 2 carries it: component 3 at -0.9
        // gives 3 | 4 = 7.
        const uint32_t header = largest | (q[largest] < 0.0f ? 4u : 0u);
        WriteBits(vector.m_Data.data(), position, header, 3);
        position += 3;
        for (uint32_t c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const uint32_t bits = QuatComponentBits(c, largest);
            float t = (q[c] + 1.0f) * 0.5f;
            t = t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
            // The scaled value is truncated to a code: in 10 bits, a component of 0 becomes 0.5 x
            // 1023 = 511.5 and is stored as 511.
            WriteBits(vector.m_Data.data(), position, uint32_t(t * float(MaxCode(bits))), bits);
            position += bits;
        }
    }
    return true;
}

bool UnpackQuats(const PackedBitVectorQuat& vector, float* destination)
{
    if (!vector.IsValid())
    {
        ErrorString("Packed bit vector: the packed quaternions do not fit their bytes");
        return false;
    }
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
    {
        uint64_t position = uint64_t(i) * 32;
        const uint32_t header = ReadBits(vector.m_Data.data(), position, 3);
        position += 3;
        const uint32_t largest = header & 3u;
        float* q = destination + size_t(i) * 4;
        double squares = 0.0;
        // Must visit the components in the order and with the widths PackQuats used, since
        // position advances by the width of each one read.
        for (uint32_t c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const uint32_t bits = QuatComponentBits(c, largest);
            const uint32_t code = ReadBits(vector.m_Data.data(), position, bits);
            position += bits;
            const double value = double(code) / (double(MaxCode(bits)) * 0.5) - 1.0;
            q[c] = float(value);
            squares += value * value;
        }
        // A crafted item can store three components whose squares exceed 1: no real root, so 0.
        const double rest = 1.0 - squares;
        const float w = rest > 0.0 ? float(std::sqrt(rest)) : 0.0f;
        q[largest] = (header & 4u) != 0 ? -w : w;
    }
    return true;
}
