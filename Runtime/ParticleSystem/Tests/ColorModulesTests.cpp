/*
 * Runs the colour-over-lifetime and colour-by-speed modules on small particle storages and checks
 * the bytes they leave in a colour array. The helpers build a black-to-white gradient, on which a
 * red byte reads directly as a position, and a storage with chosen ages and speeds. Tests then
 * call the batch update, the single-particle evaluation or the combined render build, which change
 * colours that must already hold a start value. The widest test compares the batch update with a
 * reference kernel; others cover properties, stored ranges and the order of the two modules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"
#include "Runtime/ParticleSystem/modules/ColorModule.h"

namespace
{
// The modules multiply into the colour they are given, so a white start leaves the module's own
// colour as the result and an expected 127 can be read straight off the gradient.
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Black at 0 to white at 1, opaque.
void BlackToWhite(Gradient& g, int32_t keyMode = 0)
{
    GradientColorKey colors[2];
    colors[0].color = ColorRGBAf(0, 0, 0, 1);
    colors[0].time = 0.0f;
    colors[1].color = ColorRGBAf(1, 1, 1, 1);
    colors[1].time = 1.0f;
    GradientAlphaKey alphas[2];
    alphas[0].alpha = 1.0f;
    alphas[0].time = 0.0f;
    alphas[1].alpha = 1.0f;
    alphas[1].time = 1.0f;
    GradientSetKeys(g, colors, 2, alphas, 2);
    g.m_Mode = keyMode;
}

// The longer list sets the particle count and the shorter one is filled up with 0, so a test can
// pass {} for the input it does not care about. The caller owns the storage and ends with
// ParticleStorageRelease.
ParticleStorage* Particles(const std::vector<float>& ages, const std::vector<float>& speeds)
{
    ParticleStorage* s = ParticleStorageCreate(kMemParticles);
    const size_t n = std::max(ages.size(), speeds.size());
    EXPECT_TRUE(ParticleStorageResize(*s, n));
    for (size_t i = 0; i < n; ++i)
    {
        s->agePercent[i] = i < ages.size() ? ages[i] : 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            s->velocity[axis][i] = 0.0f;
            s->animatedVelocity[axis][i] = 0.0f;
        }
        // Split between velocity and animated velocity: the speed is of their sum.
        const float speed = i < speeds.size() ? speeds[i] : 0.0f;
        // The two parts are at right angles and 0.6² + 0.8² = 1, so the sum has the asked length:
        // speed 5 gives (3, 4, 0). Code that read velocity alone would see 3.
        s->velocity[0][i] = 0.6f * speed;
        s->animatedVelocity[1][i] = 0.8f * speed;
        s->randomSeed[i] = 1000u + uint32_t(i) * 77u;
        s->color[i] = kWhite;
    }
    return s;
}

// Takes just the particle count from the storage, not its colours. The count is rounded up to a
// multiple of four, 3 to 4 and 1003 to 1004, which leaves room for a kernel that writes whole
// groups of four.
std::vector<ColorRGBA32> Colors(const ParticleStorage& s)
{
    // Padded as the render path pads the kernels' array.
    std::vector<ColorRGBA32> c((s.GetParticleCount() + 3) & ~size_t(3), kWhite);
    return c;
}

TEST(ColorModule, HalfALifeOnABlackToWhiteBlendIs127)
{
    ColorModule m;
    BlackToWhite(MinMaxGradientEditMaxGradient(m.gradient));
    ParticleStorage* s = Particles({50.0f, 0.0f, 100.0f}, {});
    std::vector<ColorRGBA32> c = Colors(*s);
    // Ages are percentages: 50 becomes position 0.5, and 0.5 × 255 = 127.5 is expected as 127, not
    // 128.
    ColorModuleUpdate(m, *s, c.data());
    EXPECT_EQ(c[0].r, 127);
    EXPECT_EQ(c[0].g, 127);
    EXPECT_EQ(c[0].b, 127);
    EXPECT_EQ(c[0].a, 255);
    // A newborn takes the colour at 0.
    EXPECT_EQ(c[1].r, 0);
    EXPECT_EQ(c[2].r, 255);
    ParticleStorageRelease(s);
}

// Each row names the strategy that its mode and key modes should lead to. The module picks its
// strategy itself and the reference is told it, so a wrong pick shows up as differing colours.
TEST(ColorModule, EveryModeUsesTheKernelOfItsRule)
{
    XorshiftRandom random;
    RandomSeed(random, 5);
    // 250 groups of four and three left over, so the partial last group is compared as well.
    constexpr size_t kCount = 1003;
    std::vector<float> ages(kCount);
    // From -5 to about 105, so some ages lie outside 0 to 100 at both ends. The same list later
    // serves as speeds, where -5 turns into a vector of length 5.
    for (float& a : ages)
        a = RandomFloat01(random) * 110.0f - 5.0f;
    const struct
    {
        uint32_t mode;
        // Key modes of the low and the high gradient, 0 for blended and 1 for fixed keys, in the
        // same order as the two words in the strategy names: 0 and 1 is BlendFixed.
        int32_t minKeys, maxKeys;
        ColorKernelStrategy strategy;
    } cases[] = {
        {kGradientModeGradient, 0, 0, ColorKernelStrategy::kGradientBlend},
        {kGradientModeGradient, 0, 1, ColorKernelStrategy::kGradientFixed},
        {kGradientModeRandomGradients, 0, 0, ColorKernelStrategy::kTwoGradientsBlendBlend},
        {kGradientModeRandomGradients, 0, 1, ColorKernelStrategy::kTwoGradientsBlendFixed},
        {kGradientModeRandomGradients, 1, 0, ColorKernelStrategy::kTwoGradientsFixedBlend},
        {kGradientModeRandomGradients, 1, 1, ColorKernelStrategy::kTwoGradientsFixedFixed},
        {kGradientModeColor, 0, 0, ColorKernelStrategy::kMinMaxGradient},
        {kGradientModeRandomColors, 0, 0, ColorKernelStrategy::kMinMaxGradient},
        {kGradientModeRandomFromGradient, 0, 1, ColorKernelStrategy::kMinMaxGradient},
    };
    for (const auto& c : cases)
    {
        for (bool bySpeed : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " keys " << c.minKeys << c.maxKeys
                                            << (bySpeed ? " by speed" : " over lifetime"));
            MinMaxGradient g;
            MinMaxGradientInit(g, c.mode);
            g.minColor = StoredColorRGBAf{0.2f, 0.9f, 0.4f, 0.5f};
            g.maxColor = StoredColorRGBAf{1.0f, 0.1f, 0.7f, 1.0f};
            BlackToWhite(MinMaxGradientEditMaxGradient(g), c.maxKeys);
            Gradient& low = MinMaxGradientEditMinGradient(g);
            BlackToWhite(low, c.minKeys);
            // Without this the two gradients could be equal and swapping them would go unnoticed.
            // It has to follow BlackToWhite, which sets the first key to black.
            low.m_Keys[0] = StoredColorRGBAf{1.0f, 0.5f, 0.0f, 0.25f};
            ParticleStorage* s = Particles(ages, ages);
            // Over 1003 particles each channel runs through all 256 byte values, since 3 and 7 are
            // odd and the products wrap at 256.
            for (size_t i = 0; i < kCount; ++i)
                s->color[i] = ColorRGBA32(uint8_t(i), uint8_t(i * 3), uint8_t(255 - i % 256), uint8_t(i * 7));
            std::vector<ColorRGBA32> engine = Colors(*s), reference = Colors(*s);
            for (size_t i = 0; i < kCount; ++i)
                engine[i] = reference[i] = s->color[i];
            OptimizedGradient forms[2];
            MinMaxGradientPrepareKeys(g, forms);
            const Vector2f range(3.0f, 60.0f);
            float scale, offset;
            ColorBySpeedScaleOffset(range, scale, offset);
            if (bySpeed)
            {
                ColorBySpeedModule m;
                m.gradient = g;
                m.range = range;
                ColorBySpeedModuleUpdate(m, *s, engine.data());
            }
            else
            {
                ColorModule m;
                m.gradient = g;
                ColorModuleUpdate(m, *s, engine.data());
            }
            ColorKernelApplyReference(*s, reference.data(), g, forms,
                                      bySpeed ? ColorKernelParameter::kSpeed : ColorKernelParameter::kAge,
                                      c.strategy, scale, offset);
            // Colours must match bit for bit. Counting the differences gives one failure per case
            // instead of up to 1003.
            size_t differ = 0;
            for (size_t i = 0; i < kCount; ++i)
                differ += engine[i] == reference[i] ? 0u : 1u;
            EXPECT_EQ(differ, 0u);
            ParticleStorageRelease(s);
        }
    }
}

TEST(ColorModule, ModesOfRandomAndOfAgeIndependence)
{
    ColorModule m;
    MinMaxGradientInit(m.gradient, kGradientModeRandomColors);
    m.gradient.minColor = StoredColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f};
    ParticleStorage* s = Particles({10.0f, 10.0f, 10.0f, 10.0f}, {});
    std::vector<ColorRGBA32> first = Colors(*s);
    ColorModuleUpdate(m, *s, first.data());
    for (size_t i = 0; i < 4; ++i)
        s->agePercent[i] = 90.0f;
    std::vector<ColorRGBA32> later = Colors(*s);
    ColorModuleUpdate(m, *s, later.data());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(first[i], later[i]) << "a particle keeps its random blend";
    // Single pairs may coincide by chance, but all four must not be alike. This relies on the init
    // leaving a maximum colour other than the black minimum.
    EXPECT_FALSE(first[0] == first[1] && first[1] == first[2] && first[2] == first[3]);
    ParticleStorageRelease(s);

    // A random point of one gradient does not move with age.
    MinMaxGradientInit(m.gradient, kGradientModeRandomFromGradient);
    BlackToWhite(MinMaxGradientEditMaxGradient(m.gradient));
    s = Particles({0.0f, 0.0f}, {});
    std::vector<ColorRGBA32> young = Colors(*s);
    ColorModuleUpdate(m, *s, young.data());
    s->agePercent[0] = s->agePercent[1] = 99.0f;
    std::vector<ColorRGBA32> old = Colors(*s);
    ColorModuleUpdate(m, *s, old.data());
    EXPECT_EQ(young[0], old[0]);
    EXPECT_EQ(young[1], old[1]);
    ParticleStorageRelease(s);
}

// The position is (start - remaining) / start: 4 and 2 give 0.5, while 2 and 3 give -0.5, which
// clamps to 0. A start lifetime of 0 would divide by zero and is expected to count as position 0.
TEST(ColorModule, OneParticleFromItsRecord)
{
    ColorModule m;
    BlackToWhite(MinMaxGradientEditMaxGradient(m.gradient));
    const struct
    {
        const char* name;
        float start, remaining;
        uint8_t expected;
    } cases[] = {
        {"start lifetime 0 is position 0", 0.0f, 3.0f, 0},
        {"half", 4.0f, 2.0f, 127},
        {"more left than lived: a negative position, the first key", 2.0f, 3.0f, 0},
        {"end", 2.0f, 0.0f, 255},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleRecord p;
        p.startLifetime = c.start;
        p.remainingLifetime = c.remaining;
        ColorRGBA32 color = kWhite;
        ColorModuleEvaluateParticle(m, p, color);
        EXPECT_NEAR(color.r, c.expected, 1);
        EXPECT_EQ(color.a, 255);
    }
}

// Index 0 is the switch, 1 to 4 are the minimum colour's r, g, b, a and 5 to 8 the maximum's, so 7
// is maxColor.b. Index 9 is past the end: it has no name, and it still reads as 0 after a write.
TEST(ColorModule, PropertiesStoreColoursUnchecked)
{
    EXPECT_STREQ(ColorModulePropertyName(0), "ColorModule.enabled");
    EXPECT_STREQ(ColorModulePropertyName(3), "ColorModule.gradient.minColor.b");
    EXPECT_STREQ(ColorModulePropertyName(8), "ColorModule.gradient.maxColor.a");
    EXPECT_EQ(ColorModulePropertyName(9), nullptr);
    ColorModule m;
    ColorModulePropertySet(m, 3, 2.0f);
    EXPECT_EQ(m.gradient.minColor.b, 2.0f);
    EXPECT_EQ(ColorModulePropertyGet(m, 3), 2.0f);
    ColorModulePropertySet(m, 7, -1.0f);
    EXPECT_EQ(m.gradient.maxColor.b, -1.0f);
    // A float turns into the switch by its size, not its sign: 0.0005 counts as off and reads back
    // as 0, while -0.002 counts as on and reads back as 1.
    ColorModulePropertySet(m, 0, 0.0005f);
    EXPECT_EQ(ColorModulePropertyGet(m, 0), 0.0f);
    ColorModulePropertySet(m, 0, -0.002f);
    EXPECT_EQ(ColorModulePropertyGet(m, 0), 1.0f);
    ColorModulePropertySet(m, 9, 1.0f);
    EXPECT_EQ(ColorModulePropertyGet(m, 9), 0.0f);
}

TEST(ColorBySpeedModule, RangesMapSpeedsOntoTheGradient)
{
    // Equal ends have no width to divide by. For (2, 2) a scale of 2 and an offset of -4 fit the
    // rows: 2.25 gives 0.5 and 2.5 gives 1. For (0, 0) the position is 0 at both speeds listed.
    // Reversed ends run backwards: (5, 1) has scale -0.25 and offset 1.25, so speed 3 gives 0.5.
    const struct
    {
        float x, y, speed;
        float t;
    } cases[] = {
        {0, 1, 0.5f, 0.5f}, {2, 2, 2.25f, 0.5f}, {2, 2, 2.0f, 0.0f}, {2, 2, 1.0f, 0.0f},
        {2, 2, 2.5f, 1.0f}, {2, 2, 9.0f, 1.0f},  {0, 0, 0.0f, 0.0f}, {0, 0, 7.0f, 0.0f},
        {5, 1, 1.0f, 1.0f}, {5, 1, 5.0f, 0.0f},  {5, 1, 3.0f, 0.5f}, {0, 1, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "range (" << c.x << ", " << c.y << ") speed " << c.speed);
        float scale, offset;
        ColorBySpeedScaleOffset(Vector2f(c.x, c.y), scale, offset);
        const float t = std::min(std::max(c.speed * scale + offset, 0.0f), 1.0f);
        EXPECT_FLOAT_EQ(t, c.t);
        // Through the batch path: the mapped position on a black-to-white blend.
        ColorBySpeedModule m;
        m.range = Vector2f(c.x, c.y);
        BlackToWhite(MinMaxGradientEditMaxGradient(m.gradient));
        ParticleStorage* s = Particles({}, {c.speed});
        std::vector<ColorRGBA32> colors = Colors(*s);
        ColorBySpeedModuleUpdate(m, *s, colors.data());
        EXPECT_NEAR(colors[0].r, 255.0f * c.t, 1.0f);
        ParticleRecord p;
        p.velocity = Vector3f(0.6f * c.speed, 0.0f, 0.0f);
        p.animatedVelocity = Vector3f(0.0f, 0.8f * c.speed, 0.0f);
        ColorRGBA32 one = kWhite;
        ColorBySpeedModuleEvaluateParticle(m, p, one);
        EXPECT_NEAR(one.r, 255.0f * c.t, 1.0f);
        ParticleStorageRelease(s);
    }
}

TEST(ColorBySpeedModule, AColourModeKeepsOnlyItsChannels)
{
    ColorBySpeedModule m;
    MinMaxGradientInit(m.gradient, kGradientModeColor);
    m.gradient.maxColor = StoredColorRGBAf{1.0f, 0.0f, 0.0f, 1.0f};
    ParticleStorage* s = Particles({}, {0.0f, 3.0f, 100.0f});
    std::vector<ColorRGBA32> colors = Colors(*s);
    ColorBySpeedModuleUpdate(m, *s, colors.data());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(colors[i], ColorRGBA32(255, 0, 0, 255)) << i;
    ParticleStorageRelease(s);
}

// Writes the module's type string and field names without the module's own limits, so that a
// negative or NaN range can get into the stored bytes.
struct StoredColorBySpeed
{
    bool enabled = true;
    MinMaxGradient gradient{kMemParticles};
    Vector2f range{-3.0f, 4.0f};
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
    }
};

TEST(ColorBySpeedModule, StoredAndSetRangesStayAtZeroOrAbove)
{
    // Each end is limited by itself, so (6, -1) becomes the reversed range (6, 0). NaN compares
    // false with any number; a limit written as std::max(value, 0.0f) would let it through, and 0
    // is expected.
    const struct
    {
        Vector2f stored, read;
    } cases[] = {{Vector2f(-3.0f, 4.0f), Vector2f(0.0f, 4.0f)},
                 {Vector2f(6.0f, -1.0f), Vector2f(6.0f, 0.0f)},
                 {Vector2f(std::nanf(""), 2.0f), Vector2f(0.0f, 2.0f)}};
    for (const auto& c : cases)
    {
        StoredColorBySpeed stored;
        stored.range = c.stored;
        ColorBySpeedModule read;
        CheckedRead(stored, read);
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.range.x, c.read.x);
        EXPECT_EQ(read.range.y, c.read.y);
    }
    EXPECT_STREQ(ColorBySpeedModulePropertyName(9), "ColorBySpeedModule.range.x");
    EXPECT_STREQ(ColorBySpeedModulePropertyName(10), "ColorBySpeedModule.range.y");
    EXPECT_EQ(ColorBySpeedModulePropertyName(11), nullptr);
    ColorBySpeedModule m;
    ColorBySpeedModulePropertySet(m, 9, -1.0f);
    EXPECT_EQ(m.range.x, 0.0f);
    ColorBySpeedModulePropertySet(m, 10, 7.0f);
    EXPECT_EQ(ColorBySpeedModulePropertyGet(m, 10), 7.0f);
    ColorBySpeedModulePropertySet(m, 5, 3.0f);
    EXPECT_EQ(m.gradient.maxColor.r, 3.0f);
    ColorBySpeedModulePropertySet(m, 0, 0.0005f);
    EXPECT_FALSE(m.enabled);
    ColorBySpeedModulePropertySet(m, 0, -0.002f);
    EXPECT_TRUE(m.enabled);
}

TEST(ColorModules, RenderColoursApplyLifetimeThenSpeedOverAnUnpaddedArray)
{
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
    modules->color.enabled = true;
    BlackToWhite(MinMaxGradientEditMaxGradient(modules->color.gradient));
    modules->colorBySpeed.enabled = true;
    MinMaxGradientInit(modules->colorBySpeed.gradient, kGradientModeColor);
    modules->colorBySpeed.gradient.maxColor = StoredColorRGBAf{1.0f, 0.5f, 1.0f, 1.0f};
    // Five particles: the last group is partial and the array holds exactly five.
    ParticleStorage* s = Particles({50.0f, 100.0f, 0.0f, 100.0f, 100.0f}, {1, 1, 1, 1, 1});
    // Exactly five entries: a kernel writing whole groups of four straight into this array would
    // touch eight.
    std::vector<ColorRGBA32> colors(5);
    BuildRenderColors(*modules, *s, colors.data(), nullptr, false);
    std::vector<ColorRGBA32> expected(8, kWhite);
    ColorModuleUpdate(modules->color, *s, expected.data());
    ColorBySpeedModuleUpdate(modules->colorBySpeed, *s, expected.data());
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(colors[i], expected[i]) << i;
    // White over lifetime, then green at 0.5 (128 as a byte) by speed.
    EXPECT_EQ(colors[1].g, 128);
    EXPECT_EQ(colors[0].r, 127);
    ParticleStorageRelease(s);
    ParticleModuleSetDestroy(modules);
}
} // namespace
