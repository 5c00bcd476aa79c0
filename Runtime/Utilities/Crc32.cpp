/*
 * Builds the lookup table at compile time and folds data into a running CRC with one lookup per
 * byte. Starting value and final inversion are left to the caller, so each result can seed the
 * next piece.
 */
#include "Runtime/Utilities/Crc32.h"

#include <array>

namespace
{

constexpr uint32_t ReverseBits(uint32_t value, int bitCount)
{
    uint32_t result = 0;
    for (int i = 0; i < bitCount; ++i, value >>= 1)
        result = (result << 1) | (value & 1u);
    return result;
}

// Each entry computed MSB-first for the bit-reversed index, then reversed
// itself.
constexpr std::array<uint32_t, kCrc32TableSize> BuildCrc32Table()
{
    std::array<uint32_t, kCrc32TableSize> table{};
    for (uint32_t index = 0; index < kCrc32TableSize; ++index)
    {
        // Index 1 reverses to 0x80 and starts as 0x80000000; the first step shifts that bit out
        // and leaves 0x04C11DB7.
        uint32_t value = ReverseBits(index, 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ kCrc32Polynomial : value << 1;
        table[index] = ReverseBits(value, 32);
    }
    return table;
}

constexpr std::array<uint32_t, kCrc32TableSize> kCrc32Table = BuildCrc32Table();
static_assert(kCrc32Table[1] == 0x77073096u && kCrc32Table[255] == 0x2D02EF8Du, "reflected CRC-32 table");

} // namespace

const uint32_t* Crc32Table()
{
    return kCrc32Table.data();
}

// With length 0 the loop never reads data and crc comes back unchanged.
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
        crc = kCrc32Table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}
