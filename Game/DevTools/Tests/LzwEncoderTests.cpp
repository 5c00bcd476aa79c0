// The LZW coder alone: index streams of every shape come back unchanged through giflib, in sub-blocks
// of at most 254 bytes, including streams long enough to fill the string table and clear it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Game/DevTools/LzwEncoder.h"
#include "Game/DevTools/Tests/GifTestSupport.h"

namespace devtoolstests
{
namespace
{
using Game::LzwEncoder;

std::vector<std::uint8_t> Indices(int count, const std::function<std::uint8_t(int)>& at)
{
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        indices[static_cast<std::size_t>(i)] = at(i);
    return indices;
}

std::uint32_t Scramble(std::uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

struct LzwCase
{
    const char* name;
    int width;
    int height;
    std::function<std::uint8_t(int)> at;
};

TEST(LzwEncoder, IndicesComeBackThroughGiflib)
{
    const LzwCase cases[] = {
        {"one pixel", 1, 1, [](int) { return std::uint8_t{7}; }},
        {"constant", 64, 64, [](int) { return std::uint8_t{255}; }},
        {"ramp", 256, 3, [](int i) { return static_cast<std::uint8_t>(i); }},
        {"four colours", 97, 53, [](int i) { return static_cast<std::uint8_t>(Scramble(i + 1) & 3); }},
        // Random bytes fill the 4096-code table many times over: clear codes and width resets.
        {"noise", 300, 300, [](int i) { return static_cast<std::uint8_t>(Scramble(i * 2654435761u + 1)); }},
        {"long runs", 512, 40, [](int i) { return static_cast<std::uint8_t>((i / 37) % 5); }},
    };
    for (const LzwCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> indices = Indices(c.width * c.height, c.at);
        std::vector<std::uint8_t> data;
        LzwEncoder(indices.data(), indices.size(), 8).Encode(data);
        const DecodedGif gif = DecodeGif(WrapImageData(c.width, c.height, data));
        ASSERT_TRUE(gif.ok) << gif.error;
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_EQ(gif.frames[0].indices, indices);
    }
}

TEST(LzwEncoder, WritesCodeSizeSubBlocksAndTerminator)
{
    const std::vector<std::uint8_t> indices =
        Indices(200 * 200, [](int i) { return static_cast<std::uint8_t>(Scramble(i + 9)); });
    std::vector<std::uint8_t> data = {0xAA}; // appended after what the caller has
    LzwEncoder(indices.data(), indices.size(), 8).Encode(data);
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ(data[0], 0xAA);
    EXPECT_EQ(data[1], 8);
    std::size_t at = 2;
    std::size_t blocks = 0;
    while (at < data.size() && data[at] != 0)
    {
        EXPECT_LE(data[at], 254);
        at += 1 + data[at];
        ++blocks;
    }
    EXPECT_GT(blocks, 1u);
    EXPECT_EQ(at, data.size() - 1) << "the terminator is the last byte";
}

TEST(LzwEncoder, SmallColourDepthsCodeAtTwoBits)
{
    const std::vector<std::uint8_t> indices =
        Indices(50, [](int i) { return static_cast<std::uint8_t>(i % 2); });
    for (const int depth : {0, 1, 2})
    {
        std::vector<std::uint8_t> data;
        LzwEncoder(indices.data(), indices.size(), depth).Encode(data);
        EXPECT_EQ(data[0], 2) << depth;
        const DecodedGif gif = DecodeGif(WrapImageData(10, 5, data));
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_EQ(gif.frames[0].indices, indices);
    }
}

TEST(LzwEncoder, EmptyInputWritesClearAndEndOnly)
{
    std::vector<std::uint8_t> data;
    LzwEncoder(nullptr, 10, 8).Encode(data);
    // Code size, one sub-block with the clear and end codes (2 × 9 bits = 3 bytes), terminator.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{8, 3, 0x00, 0x03, 0x02, 0}));
}
} // namespace
} // namespace devtoolstests
