/*
 * Checks the packing of floats, integers and quaternions into bit vectors, the decoding back, and
 * the stored byte form. Most tests pack a small array, compare the item count, bit size and raw
 * bytes with values worked out by hand, then unpack into a buffer and compare with the source.
 * Others fill the vector's fields by hand to reach states that packing would not produce, such as
 * too few bytes for the item count. Refused calls must return false and log a message, which a
 * LogCapture alive during the call counts.
 */
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/LogCapture.h"

namespace
{
// Copies into a std::vector so that gtest can compare the bytes with a literal list and print both
// sides on a mismatch.
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}

TEST(PackedBitVectorTest, FloatPackingTable)
{
    struct Case
    {
        // Names the row in the failure trace, since the rows share one loop.
        const char* what;
        std::vector<float> values;
        int bitSize;
        bool adjust;
        // The width actually kept, which differs from bitSize when the range is zero, when
        // adjustment adds bits, or when the cap of 24 applies.
        uint8_t storedBits;
        float range;
        float start;
        std::vector<uint8_t> bytes; // checked when not empty
        std::vector<float> decoded;
    };
    // A value is stored as the nearest step of (value - start) / range over the largest code. In 8
    // bits, 0.5 gives 127.5, stored as 128 (0x80), and 128 / 255 decodes to 0.50196. In 5 bits,
    // 0.25 over range 0.25 gives 31, which starts at bit 5: 31 << 5 is 0x3E0, so the bytes are E0
    // 03, low byte first. Equal values have range 0 and need no bits, because the start alone
    // restores them.
    const Case cases[] = {
        {"0, 0.5, 1 in 8 bits",
         {0.0f, 0.5f, 1.0f},
         8,
         false,
         8,
         1.0f,
         0.0f,
         {0x00, 0x80, 0xFF},
         {0.0f, 0.50196f, 1.0f}},
        {"equal values", {2.5f, 2.5f, 2.5f}, 8, true, 0, 0.0f, 2.5f, {}, {2.5f, 2.5f, 2.5f}},
        {"adjusted for range 10", {0.0f, 10.0f}, 8, true, 12, 10.0f, 0.0f, {}, {0.0f, 10.0f}},
        {"capped at 24", {-1.0f, 1.0f}, 30, false, 24, 2.0f, -1.0f, {}, {-1.0f, 1.0f}},
        {"adjustment capped at 24", {0.0f, 1000.0f}, 20, true, 24, 1000.0f, 0.0f, {}, {0.0f, 1000.0f}},
        {"range below 1 is not adjusted down",
         {0.0f, 0.25f},
         5,
         true,
         5,
         0.25f,
         0.0f,
         {0xE0, 0x03},
         {0.0f, 0.25f}},
        {"three bits straddle a byte",
         {0.0f, 1.0f, 0.0f, 1.0f},
         3,
         false,
         3,
         1.0f,
         0.0f,
         {0x38, 0x0E},
         {0.0f, 1.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PackedBitVectorFloat vector;
        // One float per chunk at a stride of 4 bytes, so the chunk count equals the number of
        // values.
        ASSERT_TRUE(
            PackFloats(vector, c.values.data(), 1, 4, uint32_t(c.values.size()), c.bitSize, c.adjust));
        EXPECT_EQ(vector.m_NumItems, c.values.size());
        EXPECT_EQ(vector.m_BitSize, c.storedBits);
        EXPECT_FLOAT_EQ(vector.m_Range, c.range);
        EXPECT_FLOAT_EQ(vector.m_Start, c.start);
        // The bits are rounded up to whole bytes: four items of 3 bits are 12 bits, and (12 + 7) /
        // 8 gives 2 bytes.
        EXPECT_EQ(vector.m_Data.size(), (c.values.size() * c.storedBits + 7) / 8);
        if (!c.bytes.empty())
        {
            EXPECT_EQ(Bytes(vector.m_Data), c.bytes);
        }
        EXPECT_TRUE(vector.IsValid());
        // The fill value matches no expected result, so an item that unpacking leaves unwritten
        // fails the comparison.
        std::vector<float> out(c.values.size(), -99.0f);
        // A chunk count of -1 asks for everything from the start item to the end.
        ASSERT_TRUE(UnpackFloats(vector, out.data(), 1, 4, 0, -1));
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.decoded[i], 1e-5f) << i;
    }
}

TEST(PackedBitVectorTest, FloatsTravelInStridedChunksAndFromAnItem)
{
    // Two floats of every 12-byte chunk, the third is skipped.
    const float source[] = {1.0f, 2.0f, 99.0f, 3.0f, 4.0f, 99.0f, 5.0f, 6.0f, 99.0f};
    PackedBitVectorFloat vector;
    ASSERT_TRUE(PackFloats(vector, source, 2, 12, 3, 16, false));
    // Three chunks of two floats. Had the skipped 99s been read, the range below would be 98 and
    // not 5.
    EXPECT_EQ(vector.m_NumItems, 6u);
    EXPECT_FLOAT_EQ(vector.m_Start, 1.0f);
    EXPECT_FLOAT_EQ(vector.m_Range, 5.0f);
    float out[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    ASSERT_TRUE(UnpackFloats(vector, out, 2, 12, 0, -1));
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(out[c * 3], source[c * 3], 1e-4f);
        EXPECT_NEAR(out[c * 3 + 1], source[c * 3 + 1], 1e-4f);
        EXPECT_EQ(out[c * 3 + 2], -1.0f) << "the gap between chunks is not written";
    }
    // From item 3, one chunk of two items: 4, 5.
    float two[2] = {};
    // The start position counts items, not chunks: index 3 is the second float of the second
    // chunk, and the output stride of 8 is independent of the 12 used when packing.
    ASSERT_TRUE(UnpackFloats(vector, two, 2, 8, 3, 1));
    EXPECT_NEAR(two[0], 4.0f, 1e-4f);
    EXPECT_NEAR(two[1], 5.0f, 1e-4f);
    // Past the items: refused, nothing written.
    LogCapture capture;
    two[0] = -7.0f;
    // Items 5 and 6 are asked for, but the last index is 5, so the whole call is refused and the
    // one available item is not written either. The next call starts at 7, which is refused even
    // with the open count of -1.
    EXPECT_FALSE(UnpackFloats(vector, two, 2, 8, 5, 1));
    EXPECT_FALSE(UnpackFloats(vector, two, 1, 4, 7, -1));
    EXPECT_EQ(two[0], -7.0f);
    EXPECT_EQ(capture.Count("lie past the packed items"), 2u);
}

TEST(PackedBitVectorTest, AnEmptyOrNaNRunPacksCleanly)
{
    PackedBitVectorFloat vector;
    // With no chunks the null source is acceptable, and the requested 16 bits are dropped to 0
    // because there is nothing to store.
    ASSERT_TRUE(PackFloats(vector, nullptr, 3, 12, 0, 16, true));
    EXPECT_EQ(vector.m_NumItems, 0u);
    EXPECT_EQ(vector.m_BitSize, 0u);
    EXPECT_EQ(vector.m_Range, 0.0f);
    EXPECT_EQ(vector.m_Start, 0.0f);
    EXPECT_TRUE(vector.m_Data.empty());

    // The NaN must stay out of the minimum and maximum: start is 1 and range 2, so 3 still decodes
    // to 3. The NaN itself takes code 0, which decodes to exactly the start.
    const float values[] = {NAN, 1.0f, 3.0f};
    ASSERT_TRUE(PackFloats(vector, values, 1, 4, 3, 8, false));
    float out[3] = {};
    ASSERT_TRUE(UnpackFloats(vector, out, 1, 4, 0, -1));
    EXPECT_EQ(out[0], 1.0f) << "NaN packs as the start";
    EXPECT_NEAR(out[2], 3.0f, 1e-5f);
}

TEST(PackedBitVectorTest, IntegerPackingTable)
{
    struct Case
    {
        std::vector<uint32_t> values;
        uint8_t bitSize;
        std::vector<uint8_t> bytes;
    };
    // The width is that of the largest value, and items follow one another from the lowest bit up.
    // For 5, 0, 3 it is 3 bits: 5 + (0 << 3) + (3 << 6) = 197, or 0xC5, and the ninth bit falls
    // into a second byte. A run of zeros keeps its count but has width 0 and no bytes.
    const Case cases[] = {
        {{5, 0, 3}, 3, {0xC5, 0x00}},
        {{0, 0}, 0, {}},
        {{1}, 1, {0x01}},
        {{0xFFFFFFFFu, 1}, 32, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}},
        {{0x1FF, 0x100}, 9, {0xFF, 0x01, 0x02}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        PackedBitVectorInt vector;
        ASSERT_TRUE(PackInts(vector, c.values.data(), uint32_t(c.values.size())));
        EXPECT_EQ(vector.m_NumItems, c.values.size());
        EXPECT_EQ(vector.m_BitSize, c.bitSize);
        EXPECT_EQ(Bytes(vector.m_Data), c.bytes);
        // Prefilled with 77 so that the zero-width row proves that unpacking writes its zeros and
        // does not skip the items.
        std::vector<uint32_t> out(c.values.size(), 77);
        ASSERT_TRUE(UnpackInts(vector, out.data()));
        EXPECT_EQ(out, c.values);
    }

    // The 16-bit twins: the same bits from and into 16-bit values; wide items keep their low 16 bits.
    const uint16_t narrow[] = {5, 0, 3};
    PackedBitVectorInt vector;
    ASSERT_TRUE(PackInts(vector, narrow, 3));
    EXPECT_EQ(Bytes(vector.m_Data), (std::vector<uint8_t>{0xC5, 0x00}));
    // 0x12345 needs 17 bits, so both items are stored 17 bits wide. The reader must advance by the
    // full width even though it keeps 16 bits, or the 7 would come out wrong.
    const uint32_t wide[] = {0x12345, 7};
    ASSERT_TRUE(PackInts(vector, wide, 2));
    uint16_t out[2] = {};
    ASSERT_TRUE(UnpackInts(vector, out));
    EXPECT_EQ(out[0], 0x2345u);
    EXPECT_EQ(out[1], 7u);
}

TEST(PackedBitVectorTest, QuaternionPacking)
{
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    PackedBitVectorQuat vector;
    ASSERT_TRUE(PackQuats(vector, identity, 1));
    ASSERT_EQ(vector.m_Data.size(), 4u);
    // Reassembles the four bytes lowest first, the order in which the fields are laid out.
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= uint32_t(vector.m_Data[i]) << (8 * i);
    // Bits 0 and 1 hold the index of the dropped largest component and bit 2 its sign, so 3 means
    // w with a plus sign.
    EXPECT_EQ(word & 7u, 3u) << "header: w is the largest, positive";
    // Components map from -1..1 onto the codes, so zero lies halfway between two of them: 255.5 in
    // 9 bits, stored as 255.
    EXPECT_EQ((word >> 3) & 0x1FFu, 255u) << "x in 9 bits";
    EXPECT_EQ((word >> 12) & 0x3FFu, 511u) << "y in 10 bits";
    EXPECT_EQ((word >> 22) & 0x3FFu, 511u) << "z in 10 bits";
    float out[4] = {};
    ASSERT_TRUE(UnpackQuats(vector, out));
    // Zero is therefore not restored exactly: 255 / 255.5 - 1 is -0.001957, and in 10 bits 511 /
    // 511.5 - 1 is -0.000978. The largest component is rebuilt as the square root of 1 minus the
    // three squares.
    EXPECT_NEAR(out[0], -0.001957f, 1e-6f);
    EXPECT_NEAR(out[1], -0.000978f, 1e-6f);
    EXPECT_NEAR(out[2], -0.000978f, 1e-6f);
    EXPECT_NEAR(out[3], 0.999997f, 1e-6f);

    // Each component in turn the largest, either sign; ties keep the first.
    const float rotations[][4] = {
        {0.8f, 0.2f, -0.4f, 0.4f},
        {0.1f, -0.9f, 0.3f, 0.3f},
        {0.5f, 0.5f, 0.5f, 0.5f},
        {-0.3f, 0.1f, -0.2f, -0.927f},
    };
    ASSERT_TRUE(PackQuats(vector, &rotations[0][0], 4));
    // Each quaternion takes four bytes and its header is in the first. Index 1 plus 4 for the
    // minus sign gives 5.
    EXPECT_EQ(vector.m_Data[4 * 1] & 7u, 5u) << "y, negative";
    EXPECT_EQ(vector.m_Data[4 * 2] & 7u, 0u) << "a tie keeps x";
    EXPECT_EQ(vector.m_Data[4 * 3] & 7u, 7u) << "w, negative";
    float decoded[16] = {};
    ASSERT_TRUE(UnpackQuats(vector, decoded));
    for (int q = 0; q < 4; ++q)
    {
        // Packing normalizes its input, and the last row is not quite of unit length, so the
        // expected values are divided by the length. The sign is compared too: a decoder returning
        // the negated quaternion, though the same rotation, would fail.
        const float length = std::sqrt(rotations[q][0] * rotations[q][0] + rotations[q][1] * rotations[q][1] +
                                       rotations[q][2] * rotations[q][2] + rotations[q][3] * rotations[q][3]);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(decoded[q * 4 + c], rotations[q][c] / length, 1e-2f) << q << " " << c;
    }
}

TEST(PackedBitVectorTest, ACraftedQuaternionDecodesWithoutNaN)
{
    // Header 0 (x largest), y, z, w all at their top code: the three squares sum to 3.
    PackedBitVectorQuat vector;
    vector.m_NumItems = 1;
    vector.m_Data.resize(4);
    const uint32_t word = 0u | (0x1FFu << 3) | (0x3FFu << 12) | (0x3FFu << 22);
    for (int i = 0; i < 4; ++i)
        vector.m_Data[i] = uint8_t(word >> (8 * i));
    float out[4] = {-5.0f, -5.0f, -5.0f, -5.0f};
    ASSERT_TRUE(UnpackQuats(vector, out));
    // One minus 3 is negative, so the square root must be guarded; the rebuilt component becomes
    // 0, while the stored ones decode to 1 without being rescaled.
    EXPECT_EQ(out[0], 0.0f);
    for (int c = 1; c < 4; ++c)
        EXPECT_FLOAT_EQ(out[c], 1.0f);
}

TEST(PackedBitVectorTest, VectorsThatDoNotFitAreRefused)
{
    struct Case
    {
        const char* what;
        uint32_t count;
        uint8_t bitSize;
        size_t bytes;
        bool valid;
    };
    // A vector fits when count times bit size is at most the bits in its bytes and the bit size is
    // at most 32. Rows 33 and 255 have enough bytes and fail on the width alone. 0x80000000 items
    // of 32 bits are 2^36 bits, which is 0 in 32-bit arithmetic and would seem to fit no bytes at
    // all.
    const Case cases[] = {
        {"exact", 3, 3, 2, true},
        {"spare bytes", 3, 3, 5, true},
        {"one byte short", 3, 3, 1, false},
        {"bit size 33", 1, 33, 5, false},
        {"bit size 255", 1, 255, 64, false},
        {"a count whose bits wrap 32 bits", 0x80000000u, 32, 0, false},
        {"bit size 0, any count", 0xFFFFFFFFu, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PackedBitVectorInt ints;
        ints.m_NumItems = c.count;
        ints.m_BitSize = c.bitSize;
        ints.m_Data.resize(c.bytes);
        EXPECT_EQ(ints.IsValid(), c.valid);
        PackedBitVectorFloat floats;
        floats.m_NumItems = c.count;
        floats.m_BitSize = c.bitSize;
        floats.m_Data.resize(c.bytes);
        EXPECT_EQ(floats.IsValid(), c.valid);
        // Valid rows are not unpacked: the last one claims 0xFFFFFFFF items, far more than the
        // small output holds.
        if (!c.valid)
        {
            LogCapture capture;
            uint32_t out[4] = {};
            EXPECT_FALSE(UnpackInts(ints, out));
            EXPECT_FALSE(UnpackFloats(floats, out, 1, 4, 0, 1));
            EXPECT_EQ(capture.Count("do not fit their bytes"), 2u);
        }
    }
    PackedBitVectorQuat quats;
    quats.m_NumItems = 2;
    // Quaternions have a fixed 32 bits per item, so two need 8 bytes and 7 is one short.
    quats.m_Data.resize(7);
    EXPECT_FALSE(quats.IsValid());
    float out[8] = {};
    LogCapture capture;
    EXPECT_FALSE(UnpackQuats(quats, out));
    EXPECT_EQ(capture.Count("do not fit their bytes"), 1u);
    quats.m_Data.resize(8);
    EXPECT_TRUE(quats.IsValid());
}

TEST(PackedBitVectorTest, StoredFormRoundTrips)
{
    const float values[] = {-2.0f, 0.0f, 6.0f};
    PackedBitVectorFloat floats;
    ASSERT_TRUE(PackFloats(floats, values, 1, 4, 3, 10, false));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(floats, bytes));
    // count, range, start, byte count, 4 bytes (30 bits), bit size, aligned to 4.
    ASSERT_EQ(bytes.size(), 4u + 4u + 4u + 4u + 4u + 4u);
    // Offset 20 follows four 4-byte fields and 4 data bytes.
    EXPECT_EQ(bytes[20], 10u);
    PackedBitVectorFloat read;
    ASSERT_TRUE(ReadValueFromMemory(read, bytes));
    EXPECT_EQ(read.m_NumItems, 3u);
    EXPECT_EQ(read.m_BitSize, 10u);
    EXPECT_EQ(read.m_Range, 8.0f);
    EXPECT_EQ(read.m_Start, -2.0f);
    EXPECT_EQ(Bytes(read.m_Data), Bytes(floats.m_Data));

    const uint32_t ints[] = {5, 0, 3};
    PackedBitVectorInt packed;
    ASSERT_TRUE(PackInts(packed, ints, 3));
    ASSERT_TRUE(WriteValueToMemory(packed, bytes));
    // count, byte count, 2 bytes + 2 of alignment, bit size + 3 of alignment.
    ASSERT_EQ(bytes.size(), 16u);
    // The data starts after two 4-byte counts. Unlike the float form, no range or start is stored,
    // so the bit size follows at offset 12.
    EXPECT_EQ(bytes[8], 0xC5u);
    EXPECT_EQ(bytes[12], 3u);
    PackedBitVectorInt readInts;
    ASSERT_TRUE(ReadValueFromMemory(readInts, bytes));
    uint32_t out[3] = {};
    ASSERT_TRUE(UnpackInts(readInts, out));
    EXPECT_EQ(out[0], 5u);
    EXPECT_EQ(out[2], 3u);
}
} // namespace
