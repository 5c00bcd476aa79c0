/*
 * Exercises how a min/max gradient manages its two heap gradients across modes and how it is
 * stored. The cases drive it through init, mode switches and key preparation, then write it to
 * memory and read it back by a plain streamed read, a checked read, or both. Gradients are created
 * on demand and kept when the mode stops using them, so several cases first init with the
 * two-gradient mode and then switch down. Distinct key colours show which gradient ended up where.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{

// Places the first key at time 0 and the second at split, so a caller can recognise the gradient
// later from the channels of key 0.
void SetTwoColorKeys(Gradient& g, ColorRGBAf a, ColorRGBAf b, float split)
{
    GradientColorKey keys[2];
    keys[0].color = a;
    keys[0].time = 0.0f;
    keys[1].color = b;
    keys[1].time = split;
    GradientSetColorKeys(g, keys, 2);
}

// The version-1 layout: packed colours.
struct MinMaxGradientVersion1
{
    uint16_t minMaxState = 0;
    StoredColorRGBA32 minColor, maxColor;
    Gradient maxGradient, minGradient;
    // Same name as the current type, so data written from this struct presents itself as an older
    // MinMaxGradient rather than as a different type.
    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current layout reports version 2; the differing number is what marks these colours
        // as packed.
        transfer.SetVersion(1);
        transfer.Transfer(minMaxState, "minMaxState");
        // The state takes two bytes, so padding follows it before the colours. Field order and
        // alignment must stay as they are, since they define the old layout.
        transfer.Align();
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
    }
};
} // namespace

TEST(MinMaxGradient, InitCreatesOnlyTheGradientsOfTheMode)
{
    const struct
    {
        uint32_t mode;
        bool max, min;
        // The state expected after init. Modes above 4 are stored as 3, so 5 and 0xFFFF both end
        // up with two gradients.
        uint16_t stored;
    } cases[] = {
        {kGradientModeColor, false, false, 0},
        {kGradientModeGradient, true, false, 1},
        {kGradientModeRandomColors, false, false, 2},
        {kGradientModeRandomGradients, true, true, 3},
        {kGradientModeRandomFromGradient, true, false, 4},
        {5, true, true, 3},
        {0xFFFF, true, true, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // A fresh object for each case, because init does not drop gradients left from an earlier
        // mode.
        MinMaxGradient g;
        MinMaxGradientInit(g, c.mode);
        EXPECT_EQ(g.minMaxState, c.stored);
        EXPECT_EQ(g.maxGradient != nullptr, c.max);
        EXPECT_EQ(g.minGradient != nullptr, c.min);
        EXPECT_EQ(g.minColor.r, 1.0f);
        EXPECT_EQ(g.maxColor.a, 1.0f);
        if (g.maxGradient != nullptr)
        {
            EXPECT_TRUE(GradientEquals(*g.maxGradient, Gradient()));
        }
    }
}

TEST(MinMaxGradient, ModeChangesKeepGradients)
{
    // Baseline for the leak check. The inner scope ends before the second count, so the destructor
    // has already released both gradients by then.
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemParticles);
    {
        MinMaxGradient g;
        MinMaxGradientSetMode(g, kGradientModeRandomGradients);
        SetTwoColorKeys(*g.maxGradient, ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1), 1.0f);
        // Colour mode uses no gradient, yet the pointer and its keys must survive the switch.
        MinMaxGradientSetMode(g, kGradientModeColor);
        ASSERT_NE(g.maxGradient, nullptr);
        MinMaxGradientSetMode(g, kGradientModeGradient);
        EXPECT_EQ(g.maxGradient->m_Keys[0].r, 1.0f) << "switching back restores the keys";
        // Init resets existing gradients to defaults.
        MinMaxGradientInit(g, kGradientModeGradient);
        EXPECT_TRUE(GradientEquals(*g.maxGradient, Gradient()));
        // Left over from the two-gradient mode at the start: init resets the gradients but does
        // not free the one its mode leaves unused.
        EXPECT_NE(g.minGradient, nullptr);
    }
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before);
}

TEST(MinMaxGradient, PrepareKeysWritesOnlyTheModesForms)
{
    for (uint32_t mode = 0; mode <= 4; ++mode)
    {
        SCOPED_TRACE(mode);
        MinMaxGradient g;
        // Creates both gradients whatever mode is tested, so a wrongly written output would show
        // and both can be dereferenced below.
        MinMaxGradientInit(g, kGradientModeRandomGradients);
        SetTwoColorKeys(*g.maxGradient, ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), 1.0f);
        SetTwoColorKeys(*g.minGradient, ColorRGBAf(0, 0, 1, 1), ColorRGBAf(0, 1, 1, 1), 1.0f);
        MinMaxGradientSetMode(g, mode);
        OptimizedGradient out[2];
        // A recognisable fill makes any write to an output visible, even a partial one.
        std::memset(out, 0xAB, sizeof(out));
        OptimizedGradient untouched;
        std::memset(&untouched, 0xAB, sizeof(untouched));
        MinMaxGradientPrepareKeys(g, out);
        // Entries past the keys are left as they were by the build, in both.
        OptimizedGradient expectedMax = untouched, expectedMin = untouched;
        OptimizedGradientBuild(*g.maxGradient, expectedMax);
        OptimizedGradientBuild(*g.minGradient, expectedMin);
        // Modes 0 and 2 leave both outputs alone. In mode 4, for example, out[0] must match the
        // built max gradient while out[1] still holds 0xAB throughout.
        const bool max = mode == 1 || mode == 3 || mode == 4;
        EXPECT_EQ(std::memcmp(&out[0], max ? &expectedMax : &untouched, sizeof(OptimizedGradient)), 0);
        EXPECT_EQ(std::memcmp(&out[1], mode == 3 ? &expectedMin : &untouched, sizeof(OptimizedGradient)), 0);
    }
}

TEST(MinMaxGradient, TypeTreeLayout)
{
    MinMaxGradient g;
    TypeTree tree;
    // No init or mode switch comes first, and both gradients must still be listed: the layout does
    // not depend on which gradients exist.
    BuildTypeTreeOf(g, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "MinMaxGradient");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    const char* names[] = {"minMaxState", "minColor", "maxColor", "maxGradient", "minGradient"};
    const char* types[] = {"UInt16", "ColorRGBA", "ColorRGBA", "Gradient", "Gradient"};
    TypeTreeIterator child = root.FirstChild();
    for (int i = 0; i < 5; ++i, child = child.Next())
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.Name(), names[i]);
        EXPECT_STREQ(child.Type(), types[i]);
    }
    // Fails if a sixth field is added, which would change the stored layout.
    EXPECT_TRUE(child.IsNull());
    EXPECT_NE(root.FindChild("minMaxState").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    // Four 4-byte floats, where version 1 packs a colour into 32 bits.
    EXPECT_EQ(root.FindChild("minColor").GetNode().m_ByteSize, 16);
}

TEST(MinMaxGradient, RoundTripInEveryMode)
{
    for (uint32_t mode = 0; mode <= 4; ++mode)
    {
        SCOPED_TRACE(mode);
        MinMaxGradient written;
        MinMaxGradientInit(written, kGradientModeRandomGradients);
        SetTwoColorKeys(*written.maxGradient, ColorRGBAf(1, 0.5f, 0, 1), ColorRGBAf(0, 0, 1, 1), 0.75f);
        SetTwoColorKeys(*written.minGradient, ColorRGBAf(0.25f, 1, 0, 1), ColorRGBAf(1, 1, 1, 1), 1.0f);
        written.maxGradient->m_Mode = kGradientModeFixed;
        written.minColor = StoredColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
        // Values outside 0 to 1 must come back unclamped, which packed bytes could not hold.
        written.maxColor = StoredColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f);
        MinMaxGradientSetMode(written, mode);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteValueToMemory(written, bytes));
        MinMaxGradient streamed;
        ASSERT_TRUE(ReadValueFromMemory(streamed, bytes));
        // The written object holds both gradients in every mode, while in mode 0 the streamed one
        // holds none. Equality therefore has to ignore gradients the mode does not use.
        EXPECT_TRUE(MinMaxGradientEquals(written, streamed));
        MinMaxGradient checked;
        CheckedRead(written, checked);
        EXPECT_TRUE(MinMaxGradientEquals(written, checked));
        EXPECT_EQ(streamed.maxGradient != nullptr, MinMaxGradientUsesMax(uint16_t(mode)));
        EXPECT_EQ(streamed.minGradient != nullptr, mode == 3);
    }
}

TEST(MinMaxGradient, UnusedGradientsAreWrittenAsDefaults)
{
    MinMaxGradient written;
    MinMaxGradientInit(written, kGradientModeRandomGradients);
    SetTwoColorKeys(*written.maxGradient, ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1), 1.0f);
    SetTwoColorKeys(*written.minGradient, ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), 1.0f);
    MinMaxGradientSetMode(written, kGradientModeColor);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    // Its bytes can match only if unused gradients are written with default contents, since the
    // written object still carries custom keys in both.
    MinMaxGradient defaults;
    dynamic_array<uint8_t> expected(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(defaults, expected));
    EXPECT_EQ(bytes.size(), expected.size());
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
    EXPECT_EQ(written.maxGradient->m_Keys[0].r, 1.0f) << "the in-memory gradients survive";
    EXPECT_EQ(written.minGradient->m_Keys[0].g, 1.0f);
    // The gradient write alone is the gradient's own stored form.
    Gradient g;
    dynamic_array<uint8_t> viaHelper(kMemTempAlloc), direct(kMemTempAlloc);
    // The object reaches the callback as void*, so the cast must name the same type as the address
    // passed in.
    ASSERT_TRUE(WriteToMemory(
        &g, [](void* v, StreamedBinaryWrite& t) { GradientTransferWrite(*static_cast<Gradient*>(v), t); },
        viaHelper, 0));
    ASSERT_TRUE(WriteValueToMemory(g, direct));
    ASSERT_EQ(viaHelper.size(), direct.size());
    EXPECT_EQ(std::memcmp(viaHelper.data(), direct.data(), direct.size()), 0);
}

TEST(MinMaxGradient, StoredModeAboveFourReadsAsRandomGradients)
{
    MinMaxGradient written;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    const uint16_t bad = 77;
    // The state is the first field and two bytes wide, so this replaces the mode and nothing else.
    std::memcpy(bytes.data(), &bad, 2);
    MinMaxGradient read;
    ASSERT_TRUE(ReadValueFromMemory(read, bytes));
    // Reading limits the mode as init does, and creates both gradients to match the resulting mode
    // 3.
    EXPECT_EQ(read.minMaxState, kGradientModeRandomGradients);
    EXPECT_NE(read.maxGradient, nullptr);
    EXPECT_NE(read.minGradient, nullptr);
}

TEST(MinMaxGradient, VersionOneColoursArePackedBytes)
{
    MinMaxGradientVersion1 stored;
    stored.minMaxState = kGradientModeRandomColors;
    // Red sits in the lowest byte and alpha in the highest, giving r 255, g 64, b 128, a 255. Each
    // byte is divided by 255 on reading, so green becomes 64 / 255, about 0.25098.
    stored.minColor.rgba = 255u | (64u << 8) | (128u << 16) | (255u << 24);
    // Only blue is set: 51 / 255 is 0.2.
    stored.maxColor.rgba = 0u | (0u << 8) | (51u << 16) | (0u << 24);
    MinMaxGradient read;
    CheckedRead(stored, read);
    EXPECT_EQ(read.minMaxState, kGradientModeRandomColors);
    EXPECT_FLOAT_EQ(read.minColor.r, 1.0f);
    EXPECT_FLOAT_EQ(read.minColor.g, 64.0f / 255.0f);
    EXPECT_NEAR(read.minColor.g, 0.25098f, 1e-5f);
    EXPECT_NEAR(read.minColor.b, 0.50196f, 1e-5f);
    EXPECT_FLOAT_EQ(read.minColor.a, 1.0f);
    EXPECT_FLOAT_EQ(read.maxColor.b, 0.2f);
    // A stored alpha of zero must replace the 1.0 that init gives.
    EXPECT_EQ(read.maxColor.a, 0.0f);
}
