#pragma once
// Test support for the media layer's movies: a written movie with part of its pictures spoiled.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The movie with the last `part` of its media data (the 'mdat' box) overwritten with 0xFF: its
// index and the pictures before stay whole, so it loads and its first pictures decode.
inline std::vector<uint8_t> WithSpoiledMediaData(std::vector<uint8_t> bytes, double part)
{
    for (size_t i = 4; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], "mdat", 4) == 0)
        {
            const size_t box = i - 4;
            const size_t size = (size_t(bytes[box]) << 24) | (size_t(bytes[box + 1]) << 16) |
                                (size_t(bytes[box + 2]) << 8) | size_t(bytes[box + 3]);
            EXPECT_LE(box + size, bytes.size());
            const size_t end = std::min(box + size, bytes.size());
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(end - size_t((size - 8) * part)),
                      bytes.begin() + static_cast<std::ptrdiff_t>(end), uint8_t(0xFF));
            return bytes;
        }
    ADD_FAILURE() << "no media data box";
    return bytes;
}
