/*
 * Gradients are built from loose key arrays, and the resulting slots, evaluated colours, optimised
 * table and stored bytes are then compared with worked values. A key slot holds colour and alpha
 * together, while colour times and alpha times are kept apart, so several tests check that
 * changing one side leaves the other alone. The storage tests write a gradient to memory, patch
 * bytes at known offsets and read it back to reach the corrections made on read. The last test
 * reads a colour through a type tree whose layout differs from the one in memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/LogCapture.h"

namespace
{
// The alpha of 0.25 differs from the 1.0 of a new gradient, so a colour setter that copied the
// whole colour into a slot would show up in the alpha checks.
GradientColorKey ColorKey(float r, float g, float b, float time)
{
    GradientColorKey k;
    k.color = ColorRGBAf(r, g, b, 0.25f);
    k.time = time;
    return k;
}

// A failed write is recorded without stopping the caller, so a test that indexes into the bytes
// must first assert their size.
dynamic_array<uint8_t> WriteStreamed(Gradient& g)
{
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(WriteValueToMemory(g, bytes));
    return bytes;
}

// Reads over whatever g already holds; the storage test reuses one gradient for several reads, so
// its earlier values are still there when the next read starts.
void ReadStreamed(const dynamic_array<uint8_t>& bytes, Gradient& g)
{
    EXPECT_TRUE(ReadValueFromMemory(g, bytes));
}

// Offset of m_NumColorKeys in the stored form: 8 colours, 16 times, the mode.
constexpr size_t kStoredColorCountOffset = 8 * 16 + 16 * 2 + 4;

// Red goes in the lowest byte: Pack(255, 128, 0, 0) is 0x000080FF. Each channel must lie in 0 to
// 255, or it spills into the next one. The casts come before the shifts so that 255 << 24 does not
// overflow a signed int.
uint32_t Pack(int r, int g, int b, int a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
} // namespace

TEST(Gradient, NewGradientIsTwoWhiteKeys)
{
    Gradient g;
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    // Slots past the key count start as zero, not white.
    EXPECT_EQ(g.m_Keys[2].r, 0.0f);
    // The times cover a key, the space between keys, the last key and a point beyond it.
    const float times[4] = {0.0f, 0.3f, 1.0f, 2.0f};
    uint32_t out[4];
    GradientEvaluate4(g, times, out);
    for (uint32_t c : out)
        EXPECT_EQ(c, 0xFFFFFFFFu);
}

TEST(Gradient, OneColorKeyBecomesTwoOfTheSameColour)
{
    Gradient g;
    // The key's own time of 0.3 is dropped: the colour is spread over both ends, at 0 and 65535.
    const GradientColorKey red = ColorKey(1, 0, 0, 0.3f);
    GradientSetColorKeys(g, &red, 1);
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_ColorTimes[0], 0);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(g.m_Keys[i].r, 1.0f);
        EXPECT_EQ(g.m_Keys[i].g, 0.0f);
        EXPECT_EQ(g.m_Keys[i].a, 1.0f) << "alpha is not touched by colour keys";
    }
    // No keys at all keep slot 0's colour.
    GradientSetColorKeys(g, nullptr, 0);
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_Keys[1].r, 1.0f);
}

TEST(Gradient, NineKeysKeepTheFirstEight)
{
    GradientColorKey keys[9];
    for (int i = 0; i < 9; ++i)
        keys[i] = ColorKey(i / 10.0f, 0, 0, i / 9.0f);
    // Colours and times both rise with the index, so slot 7 must hold 0.7 at 7/9. Had the ninth
    // key pushed out the eighth, it would hold 0.8 at 1.
    Gradient g;
    GradientSetColorKeys(g, keys, 9);
    EXPECT_EQ(g.m_NumColorKeys, 8);
    EXPECT_FLOAT_EQ(g.m_Keys[7].r, 0.7f);
    EXPECT_EQ(g.m_ColorTimes[7], GradientQuantizeTime(7 / 9.0f));
    GradientAlphaKey alphas[12];
    for (int i = 0; i < 12; ++i)
        alphas[i] = GradientAlphaKey{float(i), i / 12.0f};
    GradientSetAlphaKeys(g, alphas, 12);
    EXPECT_EQ(g.m_NumAlphaKeys, 8);
    // A negative count acts like an empty list and still leaves two keys, which keeps the minimum
    // that evaluation can interpolate between.
    GradientSetAlphaKeys(g, alphas, -3);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
}

TEST(Gradient, TimeQuantisation)
{
    // Times are clamped to 0..1 and scaled by 65535 with rounding: 0.5 gives 32767.5, stored as
    // 32768. NaN becomes 0, so no input yields an undefined conversion to an integer.
    const std::pair<float, uint16_t> cases[] = {{1.5f, 65535},
                                                {-1.0f, 0},
                                                {0.5f, 32768},
                                                {0.0f, 0},
                                                {1.0f, 65535},
                                                {std::numeric_limits<float>::quiet_NaN(), 0},
                                                {std::numeric_limits<float>::infinity(), 65535}};
    for (const auto& c : cases)
        EXPECT_EQ(GradientQuantizeTime(c.first), c.second) << c.first;
}

TEST(Gradient, SortingColourKeysKeepsAlphaInPlace)
{
    Gradient g;
    const GradientAlphaKey alphas[] = {{0.1f, 0.0f}, {0.9f, 1.0f}};
    // Alpha goes in first, so that a colour sort which moved whole slots would swap 0.1 and 0.9
    // and fail the last two checks.
    GradientSetAlphaKeys(g, alphas, 2);
    const GradientColorKey keys[] = {ColorKey(1, 0, 0, 0.8f), ColorKey(0, 1, 0, 0.2f)};
    GradientSetColorKeys(g, keys, 2);
    EXPECT_EQ(g.m_ColorTimes[0], GradientQuantizeTime(0.2f));
    EXPECT_EQ(g.m_ColorTimes[1], GradientQuantizeTime(0.8f));
    EXPECT_EQ(g.m_Keys[0].g, 1.0f);
    EXPECT_EQ(g.m_Keys[1].r, 1.0f);
    EXPECT_FLOAT_EQ(g.m_Keys[0].a, 0.1f);
    EXPECT_FLOAT_EQ(g.m_Keys[1].a, 0.9f);
    // Equal times keep their order (stable).
    const GradientColorKey ties[] = {ColorKey(0.5f, 0, 0, 0.9f), ColorKey(0.1f, 0, 0, 0.4f),
                                     ColorKey(0.2f, 0, 0, 0.4f)};
    // The two keys at 0.4 come out as 0.1 then 0.2, the order they were given in, and the key at
    // 0.9 moves from first to last.
    GradientSetColorKeys(g, ties, 3);
    EXPECT_FLOAT_EQ(g.m_Keys[0].r, 0.1f);
    EXPECT_FLOAT_EQ(g.m_Keys[1].r, 0.2f);
    EXPECT_FLOAT_EQ(g.m_Keys[2].r, 0.5f);
}

TEST(Gradient, BlendAndFixedEvaluation)
{
    Gradient g;
    const GradientColorKey keys[] = {ColorKey(0, 0, 0, 0.0f), ColorKey(1, 0.5f, 0, 1.0f)};
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    GradientSetKeys(g, keys, 2, alphas, 2);
    const float times[4] = {0.0f, 0.5f, 1.0f, -2.0f};
    // Four values per channel: reds at 0 to 3, greens at 4 to 7, blues at 8 to 11 and alphas at 12
    // to 15, each group in the order of the times.
    float soa[16];
    GradientEvaluateBlend4(soa, g, times);
    // A tolerance is needed because the key times are 16-bit: the middle of the range falls
    // between 32767 and 32768. Green runs from 0 to 0.5, hence 0.25 halfway.
    EXPECT_NEAR(soa[1], 0.5f, 1e-4f);
    EXPECT_NEAR(soa[4 + 1], 0.25f, 1e-4f);
    EXPECT_NEAR(soa[12 + 1], 0.5f, 1e-4f);
    EXPECT_EQ(soa[2], 1.0f);
    // The time of -2 is held at the first key rather than extrapolated.
    EXPECT_EQ(soa[3], 0.0f);
    uint32_t packed[4];
    GradientEvaluate4(g, times, packed);
    EXPECT_EQ(packed[0], Pack(0, 0, 0, 255));
    // Channels are rounded when packed: 0.5 * 255 = 127.5 becomes 128. Alpha has reached 0 at time
    // 1.
    EXPECT_EQ(packed[2], Pack(255, 128, 0, 0));

    g.m_Mode = kGradientModeFixed;
    const float fixedTimes[4] = {0.0f, 0.5f, 1.0f, 0.99f};
    GradientEvaluateFixed4(soa, g, fixedTimes);
    // Exactly on the first key the fixed mode gives that key's own colour; the step to the next
    // key comes only after it.
    EXPECT_EQ(soa[0], 0.0f);
    EXPECT_EQ(soa[1], 1.0f) << "inside the segment a fixed gradient takes the key that ends it";
    EXPECT_EQ(soa[2], 1.0f);
}

TEST(Gradient, OptimisedGradientOfTwoAndTwoKeys)
{
    Gradient g;
    OptimizedGradient o;
    OptimizedGradientBuild(g, o);
    // Colour and alpha keys share the times 0 and 1, which merge into two entries; a closing entry
    // at 1 makes the third.
    EXPECT_EQ(o.count, 3);
    const float expected[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(o.times[i], expected[i]) << i;
    EXPECT_EQ(o.colors[0], 0xFFFFFFFFu);
    // Entry i belongs to the span from time i - 1 to time i: 1 / (1 - 0) here, while the closing
    // span from 1 to 1 is stored as 0 instead of dividing by zero.
    EXPECT_EQ(o.inverseSpans[1], 1.0f);
    EXPECT_EQ(o.inverseSpans[2], 0.0f) << "a zero span has no inverse";

    // Sixteen distinct times overwrite the last with 1.
    GradientColorKey keys[8];
    GradientAlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        // Colour times 0.01, 0.11, ... interleave with alpha times 0.05, 0.15, ..., so nothing
        // merges and the table is full. The closing 1 then has to replace the last time, about
        // 0.75, instead of being added.
        keys[i] = ColorKey(0, 0, 0, 0.01f + i * 0.1f);
        alphas[i] = GradientAlphaKey{1.0f, 0.05f + i * 0.1f};
    }
    GradientSetKeys(g, keys, 8, alphas, 8);
    OptimizedGradientBuild(g, o);
    EXPECT_EQ(o.count, 16);
    EXPECT_EQ(o.times[15], 1.0f);
    for (int i = 1; i < 16; ++i)
        EXPECT_LE(o.times[i - 1], o.times[i]);
}

TEST(Gradient, StoredFormAndCorrectionsOnRead)
{
    Gradient g;
    const GradientColorKey keys[] = {ColorKey(1, 0, 0, 0.0f), ColorKey(0, 0, 1, 0.5f),
                                     ColorKey(0, 1, 0, 1.0f)};
    GradientSetColorKeys(g, keys, 3);
    g.m_Mode = kGradientModeFixed;
    dynamic_array<uint8_t> bytes = WriteStreamed(g);
    // 8 colours of 16 bytes, 16 times of 2, a 4-byte mode and two count bytes make 166, padded to
    // 168. The byte patches below rely on this layout.
    ASSERT_EQ(bytes.size(), 168u);
    EXPECT_EQ(bytes[kStoredColorCountOffset], 3);

    Gradient read;
    ReadStreamed(bytes, read);
    EXPECT_EQ(read.m_NumColorKeys, 3);
    EXPECT_EQ(read.m_Mode, kGradientModeFixed);
    EXPECT_EQ(read.m_Keys[1].b, 1.0f);

    // No alpha keys stored: two keys after the read.
    bytes[kStoredColorCountOffset + 1] = 0;
    // The alpha count is the byte right after the colour count. A stored zero is repaired to the
    // two-key minimum, with the second time at the end of the range.
    ReadStreamed(bytes, read);
    EXPECT_EQ(read.m_NumAlphaKeys, 2);
    EXPECT_EQ(read.m_AlphaTimes[1], 65535);

    // A count above eight is clamped and logged, and evaluation stays within the keys.
    bytes[kStoredColorCountOffset] = 200;
    // The capture has to exist before the read that logs the message.
    LogCapture capture;
    ReadStreamed(bytes, read);
    // The count is a single byte, so a stored value can reach 255 while there are only eight
    // slots; without the clamp, evaluation would index past them.
    EXPECT_EQ(read.m_NumColorKeys, 8);
    EXPECT_TRUE(capture.Contains("at most 8"));
    const float times[4] = {0.1f, 0.6f, 0.9f, 1.0f};
    uint32_t out[4];
    GradientEvaluate4(read, times, out);
    OptimizedGradient o;
    OptimizedGradientBuild(read, o);
    EXPECT_LE(o.count, 16);
}

TEST(Gradient, TypeTreeLayout)
{
    Gradient g;
    TypeTree tree;
    BuildTypeTreeOf(g, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "Gradient");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    TypeTreeIterator key7 = root.FindChild("key7");
    // An assert, because the checks that follow read the node this iterator points to.
    ASSERT_FALSE(key7.IsNull());
    EXPECT_STREQ(key7.Type(), "ColorRGBA");
    EXPECT_EQ(key7.GetNode().m_ByteSize, 16);
    EXPECT_STREQ(key7.FirstChild().Name(), "r");
    EXPECT_STREQ(root.FindChild("atime3").Type(), "UInt16");
    EXPECT_STREQ(root.FindChild("m_Mode").Type(), "int");
    TypeTreeIterator last = root.FindChild("m_NumAlphaKeys");
    EXPECT_STREQ(last.Type(), "UInt8");
    // Alignment after the last field accounts for the two padding bytes that bring the stored form
    // to 168.
    EXPECT_NE(last.GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_EQ(last.GetNode().m_MetaFlag & 0x1u, 0x1u);
    EXPECT_TRUE(last.Next().IsNull());
}

namespace
{
// A colour stored without alpha and with its fields in another order.
struct ColorWithoutAlpha
{
    // Three different values, so that a read by position would put 0.25 into red and be noticed.
    float b = 0.25f, r = 0.75f, g = 0.5f;
    static const char* GetTypeString() { return "ColorRGBA"; }
    // The call order fixes the stored order: b at byte 0, r at 4 and g at 8, twelve bytes in
    // total.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(b, "b");
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
    }
};
} // namespace

TEST(Gradient, CheckedReadOfAColourFindsFieldsByName)
{
    ColorWithoutAlpha stored;
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteValueToMemory(stored, bytes));
    // The tree describes the stored layout, not that of the colour being filled; the reader
    // matches the two by field name.
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    // Alpha starts at a value found nowhere in the stored data, so it can only survive by being
    // left untouched.
    StoredColorRGBAf color(0, 0, 0, 0.125f);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    // The reader gets the address of the backend and works from the tree, so both must stay alive
    // until the transfer is done.
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(color, "Base");
    EXPECT_EQ(color.r, 0.75f);
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(color.b, 0.25f);
    EXPECT_EQ(color.a, 0.125f) << "a missing field keeps its value";
}
