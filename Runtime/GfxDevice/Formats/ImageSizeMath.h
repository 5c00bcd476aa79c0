#pragma once
// Byte sizes of images, levels and chains in 64 bits. Products and sums saturate at
// kImageSizeOverflow instead of wrapping, so a size that cannot be represented stays too large for
// every later comparison and allocation. ImageAllocationSize is the one check every image buffer
// passes before it is allocated: it refuses a saturated size and any size beyond kMaxImageBytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

inline constexpr uint64_t kImageSizeOverflow = UINT64_MAX;
// Larger than any level, chain or cube the engine makes (16384 x 16384 x 16 bytes x 6 faces is
// 24 GiB), small enough that adding padding or offsets to an accepted size cannot wrap.
inline constexpr uint64_t kMaxImageBytes = uint64_t(1) << 40;

inline constexpr uint64_t CheckedSizeAdd(uint64_t a, uint64_t b)
{
    return a > kImageSizeOverflow - b ? kImageSizeOverflow : a + b;
}

inline constexpr uint64_t CheckedSizeMultiply(uint64_t a, uint64_t b)
{
    uint64_t result = 0;
    return __builtin_mul_overflow(a, b, &result) ? kImageSizeOverflow : result;
}

template <class... Rest>
inline constexpr uint64_t CheckedSizeProduct(uint64_t first, Rest... rest)
{
    uint64_t result = first;
    for (uint64_t factor : std::initializer_list<uint64_t>{uint64_t(rest)...})
        result = CheckedSizeMultiply(result, factor);
    return result;
}

// The index of the highest set bit of a positive value (floor of log2), 0 for 0 and 1: the number
// of mip levels below a side.
inline constexpr int HighestBit(int value)
{
    int bit = 0;
    for (unsigned v = unsigned(value) >> 1; v != 0; v >>= 1)
        ++bit;
    return bit;
}

// The mip levels between a size and a smaller one: each side rounded up to a power of two and taken
// as its exponent (0 gives -1); the larger difference of the two sides, at least 0. The level of a
// chain closest in size to a wanted level.
inline constexpr int MipLevelsBetween(int widthA, int heightA, int widthB, int heightB)
{
    auto exponent = [](int value)
    {
        if (value <= 0)
            return -1;
        int bit = 0;
        while (bit < 31 && (1 << bit) < value)
            ++bit;
        return bit;
    };
    const int levels = std::max(exponent(widthA) - exponent(widthB), exponent(heightA) - exponent(heightB));
    return levels > 0 ? levels : 0;
}

// True, with the size in `bytes`, when a buffer of `size` bytes may be allocated.
inline constexpr bool ImageAllocationSize(uint64_t size, size_t* bytes)
{
    if (size > kMaxImageBytes)
        return false;
    *bytes = size_t(size);
    return true;
}
