#include "Runtime/Utilities/PublishedHashes.h"

#include <absl/hash/internal/city.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The published algorithms' own test pattern: byte i is i + 128.
std::vector<uint8_t> PatternBytes(size_t count, size_t offset = 0)
{
    std::vector<uint8_t> bytes(count + offset);
    for (size_t i = 0; i < count; ++i)
        bytes[offset + i] = static_cast<uint8_t>(i + 128);
    return bytes;
}

const size_t kPathLengths[] = {0,  1,  3,  4,  7,   8,   15,  16,  17,  31,  32,
                               33, 63, 64, 65, 127, 128, 129, 191, 192, 193, 1000};
} // namespace

TEST(CityHash64, EmptyInputIsTheConstant)
{
    EXPECT_EQ(CityHash64(nullptr, 0), 0x9ae16a3b2f90404fULL);
    EXPECT_EQ(CityHash64("", 0), kCityHashEmpty);
}

// Every length path (0-16, 17-32, 33-64, the 64-byte loop) and the edges between them, against an
// independent implementation of the same version.
TEST(CityHash64, MatchesTheReferenceAtEveryPathAndEdge)
{
    std::vector<uint8_t> data(2048);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>((i * 131 + 7) ^ (i >> 3));
    for (size_t length = 0; length <= 300; ++length)
        ASSERT_EQ(CityHash64(data.data(), length),
                  absl::hash_internal::CityHash64(reinterpret_cast<const char*>(data.data()), length))
            << "length " << length;
    EXPECT_EQ(CityHash64(data.data(), data.size()),
              absl::hash_internal::CityHash64(reinterpret_cast<const char*>(data.data()), data.size()));
}

TEST(PublishedHashes, UnalignedInputHashesAsAligned)
{
    for (size_t length : kPathLengths)
    {
        const std::vector<uint8_t> aligned = PatternBytes(length);
        for (size_t offset = 1; offset < 8; ++offset)
        {
            const std::vector<uint8_t> shifted = PatternBytes(length, offset);
            EXPECT_EQ(CityHash64(shifted.data() + offset, length), CityHash64(aligned.data(), length))
                << "length " << length << " offset " << offset;
            uint64_t a1 = 5, a2 = 6, b1 = 5, b2 = 6;
            SpookyHashV2Hash128(aligned.data(), length, &a1, &a2);
            SpookyHashV2Hash128(shifted.data() + offset, length, &b1, &b2);
            EXPECT_EQ(a1, b1) << "length " << length << " offset " << offset;
            EXPECT_EQ(a2, b2) << "length " << length << " offset " << offset;
        }
    }
}

// The low 32 bits of the first word with both seeds 0, over the pattern bytes: the published
// algorithm's own test results for lengths 0 to 15.
TEST(SpookyHashV2Hash128, MatchesThePublishedShortResults)
{
    const uint32_t expected[] = {0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e,
                                 0x53fe88a1, 0xf9f1a233, 0xee193982, 0x54f86f29, 0xc8772d36, 0x9ed60886,
                                 0x5f23d1da, 0x1ed9f474, 0xf2ef0c89, 0x83ec01f9};
    const std::vector<uint8_t> bytes = PatternBytes(16);
    for (size_t length = 0; length < std::size(expected); ++length)
    {
        uint64_t seed1 = 0, seed2 = 0;
        SpookyHashV2Hash128(bytes.data(), length, &seed1, &seed2);
        EXPECT_EQ(static_cast<uint32_t>(seed1), expected[length]) << "length " << length;
    }
}

// Both words with two seeds, from the reference implementation, across the short path's 16- and
// 32-byte steps and the block path from 192 bytes (191 short, 192 and 193 blocks).
TEST(SpookyHashV2Hash128, MatchesTheReferenceAcrossBothPaths)
{
    struct Case
    {
        size_t length;
        uint64_t first;
        uint64_t second;
    };
    const Case cases[] = {
        {0, 0x9650bc819f542799ULL, 0xf0d126948b81e07fULL},
        {16, 0x493fa3bf667514eaULL, 0x476de1359b21b7bdULL},
        {17, 0xbf8fa18eef1ae3adULL, 0x46e995d3b61e99beULL},
        {32, 0xa4e3317139986223ULL, 0x382fcd7743162cffULL},
        {33, 0x4d1304b2bb9b8515ULL, 0x08124ef3a3925056ULL},
        {64, 0xe745dc02b6e204bbULL, 0x7d2e8e7c9f2e1343ULL},
        {65, 0x43265df7257d601eULL, 0x764ff592a57ca08eULL},
        {191, 0x00048f3f2814b6bcULL, 0x714bbb0e1a7162dcULL},
        {192, 0x1d58c9181e4d0353ULL, 0xf9be7682ec7143c3ULL},
        {193, 0x47074611f337eba5ULL, 0x9860594e96999119ULL},
        {500, 0x119baad09b6d064fULL, 0x751aee7c7f6ab72cULL},
    };
    const std::vector<uint8_t> bytes = PatternBytes(512);
    for (const Case& c : cases)
    {
        uint64_t seed1 = 0x0123456789abcdefULL, seed2 = 0xfedcba9876543210ULL;
        SpookyHashV2Hash128(bytes.data(), c.length, &seed1, &seed2);
        EXPECT_EQ(seed1, c.first) << "length " << c.length;
        EXPECT_EQ(seed2, c.second) << "length " << c.length;
    }
}
