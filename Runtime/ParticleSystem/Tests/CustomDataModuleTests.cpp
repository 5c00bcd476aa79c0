/*
 * Runs the custom data module, which fills two streams of four floats per particle, and checks the
 * written arrays. Particles builds a storage with both streams switched on and pre-filled with a
 * marker, a test sets a stream to vector or colour mode, and an update call writes it. Where
 * randomness or curves are involved, expected values are worked out again in double precision from
 * the particle's age and seed, so the seed offsets are part of what is tested. The last tests
 * cover stored modes and counts, property indices and which streams the storage keeps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/CustomDataModule.h"

namespace
{
using namespace particle_reference;

// Lies outside everything that the curves and colours in these tests can give, so finding it after
// an update shows that the slot was not written.
constexpr float kUnwritten = -77.0f;

// Both streams are switched on because the loop below writes to both. The fixed seed 3 gives the
// same ages and seeds on each run, as long as the two draws per particle keep their order. The
// caller releases the storage.
ParticleStorage* Particles(size_t count)
{
    ParticleStorage* s = ParticleStorageCreate(kMemParticles);
    EnableCustomData(*s, 0);
    EnableCustomData(*s, 1);
    EXPECT_TRUE(ParticleStorageResize(*s, count));
    RefRandom r(3);
    for (size_t i = 0; i < count; ++i)
    {
        s->agePercent[i] = float(r.Next01() * 100.0);
        s->randomSeed[i] = r.Next();
        for (int stream = 0; stream < 2; ++stream)
            for (int c = 0; c < 4; ++c)
                s->customData[stream][c][i] = kUnwritten;
    }
    return s;
}

TEST(CustomDataModule, AVectorStreamWritesItsComponentsOnly)
{
    CustomDataModule m;
    m.mode[0] = kCustomDataModeVector;
    // Components 0 and 1 are in use, so 2 and 3 must keep the marker. Stream 1 is left in its
    // default mode, which is disabled.
    m.vectorComponentCount[0] = 2;
    MinMaxCurveInit(m.vectors[0][0], kCurveModeConstant, 3.0f);
    MinMaxCurveInit(m.vectors[0][1], kCurveModeConstant, 4.0f);
    ParticleStorage* s = Particles(6);
    CustomDataModuleUpdate(m, *s, 0, 6);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(s->customData[0][0][i], 3.0f);
        EXPECT_EQ(s->customData[0][1][i], 4.0f);
        EXPECT_EQ(s->customData[0][2][i], kUnwritten);
        EXPECT_EQ(s->customData[0][3][i], kUnwritten);
        EXPECT_EQ(s->customData[1][0][i], kUnwritten) << "a disabled stream is not written";
    }
    ParticleStorageRelease(s);
}

TEST(CustomDataModule, RandomValuesAreFixedPerParticleAndDifferPerStream)
{
    CustomDataModule m;
    for (int stream = 0; stream < 2; ++stream)
    {
        m.mode[stream] = kCustomDataModeVector;
        MinMaxCurveInit(m.vectors[stream][0], kCurveModeRandomConstants, 3.0f);
        m.vectors[stream][0].minScalar = 1.0f;
    }
    ParticleStorage* s = Particles(40);
    CustomDataModuleUpdate(m, *s, 0, 40);
    // A copy, since the second update writes over the same array. Setting the ages to 99 in
    // between shows that the value hangs on the seed and not on age.
    std::vector<float> first(s->customData[0][0].begin(), s->customData[0][0].begin() + 40);
    for (size_t i = 0; i < 40; ++i)
        s->agePercent[i] = 99.0f;
    CustomDataModuleUpdate(m, *s, 0, 40);
    for (size_t i = 0; i < 40; ++i)
    {
        const float v = s->customData[0][0][i];
        EXPECT_EQ(v, first[i]);
        EXPECT_GE(v, 1.0f);
        EXPECT_LE(v, 3.0f);
        // Stream 0 uses seed + 0x73A7F7BB, stream 1 seed + 0x73A7F7BB + 4.
        const double r0 = RefRandom(s->randomSeed[i] + 0x73A7F7BBu).Next01();
        // A stream has four components with a seed offset each, 4 × stream + component, so stream
        // 1 starts at 4. The draw maps to 1 + 2r between the constants 1 and 3.
        const double r1 = RefRandom(s->randomSeed[i] + 0x73A7F7BBu + 4u).Next01();
        EXPECT_NEAR(v, 1.0 + 2.0 * r0, 1e-6);
        EXPECT_NEAR(s->customData[1][0][i], 1.0 + 2.0 * r1, 1e-6);
    }
    ParticleStorageRelease(s);
}

TEST(CustomDataModule, VectorsInEveryCurveModeMatchTheDoublePrecisionReference)
{
    // Three keys fit the two-segment form, five do not.
    const LinearKeys highThree{{0.0, 0.5, 1.0}, {1.0, -0.5, 2.0}};
    const LinearKeys lowThree{{0.0, 0.3, 1.0}, {0.5, 1.5, -1.0}};
    const LinearKeys highFive{{0.0, 0.2, 0.4, 0.6, 1.0}, {0.0, 1.0, 0.5, -1.0, 0.25}};
    const LinearKeys lowFive{{0.0, 0.1, 0.5, 0.9, 1.0}, {1.0, -1.0, 0.0, 2.0, 0.5}};
    constexpr size_t kCount = 10000;
    // The flag picks the five-key curves, which do not fit the two-segment form and so go through
    // their keyframes. Constants have no keys, hence one row each.
    const struct
    {
        int mode;
        bool keyframes;
    } cases[] = {{kCurveModeConstant, false},     {kCurveModeRandomConstants, false},
                 {kCurveModeCurve, false},        {kCurveModeCurve, true},
                 {kCurveModeRandomCurves, false}, {kCurveModeRandomCurves, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.keyframes ? " keyframes" : ""));
        CustomDataModule m;
        m.mode[1] = kCustomDataModeVector;
        m.vectorComponentCount[1] = 4;
        const LinearKeys& maxKeys = c.keyframes ? highFive : highThree;
        const LinearKeys& minKeys = c.keyframes ? lowFive : lowThree;
        for (int comp = 0; comp < 4; ++comp)
        {
            MinMaxCurve& curve = m.vectors[1][comp];
            MinMaxCurveInit(curve, uint32_t(c.mode), 2.0f + float(comp));
            curve.minScalar = -1.0f;
            if (c.mode == kCurveModeCurve || c.mode == kCurveModeRandomCurves)
                SetLinearKeys(MinMaxCurveEditMaxCurve(curve), maxKeys);
            if (c.mode == kCurveModeRandomCurves)
                SetLinearKeys(MinMaxCurveEditMinCurve(curve), minKeys);
            // Has to come after the keys are set, so that the optimised form is built from them.
            // The assertion below makes sure that the case runs the form it is meant to test.
            MinMaxCurveUpdateOptimized(curve);
            if (c.mode == kCurveModeCurve || c.mode == kCurveModeRandomCurves)
            {
                ASSERT_EQ(curve.IsOptimized(), !c.keyframes);
            }
        }
        ParticleStorage* s = Particles(kCount);
        CustomDataModuleUpdate(m, *s, 0, kCount);
        double worst = 0.0;
        for (size_t i = 0; i < kCount; ++i)
        {
            const double t = double(s->agePercent[i]) * 0.01;
            for (int comp = 0; comp < 4; ++comp)
            {
                const double scalar = 2.0 + comp;
                const double r = RefRandom(s->randomSeed[i] + 0x73A7F7BBu + 4u + uint32_t(comp)).Next01();
                // For random curves both curves are read at the same t, blended by r and then
                // scaled. Component 0 with three keys at t = 0 and r = 0.5: 0.5 + (1 - 0.5) × 0.5
                // = 0.75, times 2 gives 1.5.
                double expected = scalar;
                if (c.mode == kCurveModeRandomConstants)
                    expected = -1.0 + (scalar + 1.0) * r;
                else if (c.mode == kCurveModeCurve)
                    expected = maxKeys.At(t) * scalar;
                else if (c.mode == kCurveModeRandomCurves)
                    expected = (minKeys.At(t) + (maxKeys.At(t) - minKeys.At(t)) * r) * scalar;
                // Relative to the component's reach (its curves stay within ±2 times the scalar).
                worst = std::max(worst, std::fabs(s->customData[1][comp][i] - expected) / (2.0 * scalar));
            }
        }
        // For component 0, whose reach is 4, this allows an error of 4e-5.
        EXPECT_LT(worst, 1e-5);
        ParticleStorageRelease(s);
    }
}

// The range is half open, so 8 to 12 writes particles 8, 9, 10 and 11 of a vector stream. A colour
// stream takes no notice of it and writes all 20, and as it stores floats, 2 and -1 stay as they
// are.
TEST(CustomDataModule, ARangeWritesVectorsThereAndColoursEverywhere)
{
    CustomDataModule m;
    m.mode[0] = kCustomDataModeVector;
    MinMaxCurveInit(m.vectors[0][0], kCurveModeConstant, 5.0f);
    m.mode[1] = kCustomDataModeColor;
    m.color[1].maxColor = StoredColorRGBAf{2.0f, -1.0f, 0.5f, 1.0f};
    ParticleStorage* s = Particles(20);
    CustomDataModuleUpdate(m, *s, 8, 12);
    for (size_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ(s->customData[0][0][i], i >= 8 && i < 12 ? 5.0f : kUnwritten) << i;
        // Unclamped colour for every particle.
        EXPECT_EQ(s->customData[1][0][i], 2.0f) << i;
        EXPECT_EQ(s->customData[1][1][i], -1.0f) << i;
        EXPECT_EQ(s->customData[1][2][i], 0.5f) << i;
        EXPECT_EQ(s->customData[1][3][i], 1.0f) << i;
    }
    ParticleStorageRelease(s);
}

void TwoKeys(Gradient& g, ColorRGBAf a, ColorRGBAf b, int32_t keyMode)
{
    GradientColorKey colors[2];
    colors[0].color = a;
    colors[0].time = 0.0f;
    colors[1].color = b;
    colors[1].time = 1.0f;
    GradientAlphaKey alphas[2];
    alphas[0].alpha = a.a;
    alphas[0].time = 0.0f;
    alphas[1].alpha = b.a;
    alphas[1].time = 1.0f;
    GradientSetKeys(g, colors, 2, alphas, 2);
    g.m_Mode = keyMode;
}

TEST(CustomDataModule, ColourModesInFloat)
{
    const ColorRGBAf a(0.0f, 0.2f, 0.4f, 1.0f), b(1.0f, 0.6f, 0.0f, 0.5f);
    const struct
    {
        const char* name;
        uint32_t mode;
        int32_t keyMode;
    } cases[] = {{"gradient, blend", kGradientModeGradient, 0},
                 {"gradient, fixed", kGradientModeGradient, 1},
                 {"random colours", kGradientModeRandomColors, 0},
                 {"random gradients", kGradientModeRandomGradients, 0},
                 {"random from gradient", kGradientModeRandomFromGradient, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CustomDataModule m;
        m.mode[0] = kCustomDataModeColor;
        MinMaxGradient& g = m.color[0];
        MinMaxGradientInit(g, c.mode);
        g.minColor = StoredColorRGBAf{a.r, a.g, a.b, a.a};
        g.maxColor = StoredColorRGBAf{b.r, b.g, b.b, b.a};
        TwoKeys(MinMaxGradientEditMaxGradient(g), a, b, c.keyMode);
        // Two equal keys make the low gradient b at any t, which reduces the expected blend of two
        // gradients to b + (along - b) × r.
        TwoKeys(MinMaxGradientEditMinGradient(g), b, b, c.keyMode);
        ParticleStorage* s = Particles(9);
        // An empty range still fills a colour stream for all nine particles.
        CustomDataModuleUpdate(m, *s, 0, 0);
        for (size_t i = 0; i < 9; ++i)
        {
            const double t = double(s->agePercent[i]) * 0.01;
            // The colour draw has its own offset, one below that of the first vector component.
            const double r = RefRandom(s->randomSeed[i] + 0x73A7F7BAu).Next01();
            const double ca[4] = {a.r, a.g, a.b, a.a}, cb[4] = {b.r, b.g, b.b, b.a};
            for (int ch = 0; ch < 4; ++ch)
            {
                double expected;
                const double along = ca[ch] + (cb[ch] - ca[ch]) * t;
                // With fixed keys a position takes the colour of the next key at or after it: t =
                // 0 gives a, and t = 0.3 already gives b.
                if (c.mode == kGradientModeGradient)
                    expected = c.keyMode == 0 ? along : (t <= 0.0 ? ca[ch] : cb[ch]);
                else if (c.mode == kGradientModeRandomColors)
                    expected = ca[ch] + (cb[ch] - ca[ch]) * r;
                else if (c.mode == kGradientModeRandomGradients)
                    expected = cb[ch] + (along - cb[ch]) * r;
                else
                    expected = ca[ch] + (cb[ch] - ca[ch]) * r;
                EXPECT_NEAR(s->customData[0][ch][i], expected, 2e-3) << i << " " << ch;
            }
        }
        ParticleStorageRelease(s);
    }
}

// Plain integers under the module's field names, so that modes and counts outside the valid range
// can be written.
struct StoredCustomData
{
    bool enabled = true;
    int32_t mode[2] = {7, 1};
    int32_t count[2] = {4, 0};
    static const char* GetTypeString() { return "CustomDataModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(mode[0], "mode0");
        transfer.Transfer(count[0], "vectorComponentCount0");
        transfer.Transfer(mode[1], "mode1");
        transfer.Transfer(count[1], "vectorComponentCount1");
    }
};

TEST(CustomDataModule, StoredModesAndCountsClamp)
{
    // Modes are held to 0 to 2 and counts to 1 to 4: 7 becomes 2, -1 becomes 0, a count of 0
    // becomes 1 and 9 becomes 4.
    const struct
    {
        int32_t mode0, mode1, count0, count1;
        int32_t readMode0, readMode1, readCount0, readCount1;
    } cases[] = {{7, 1, 4, 0, 2, 1, 4, 1}, {-1, 2, 9, 3, 0, 2, 4, 3}};
    for (const auto& c : cases)
    {
        StoredCustomData stored;
        stored.mode[0] = c.mode0;
        stored.mode[1] = c.mode1;
        stored.count[0] = c.count0;
        stored.count[1] = c.count1;
        CustomDataModule read;
        CheckedRead(stored, read);
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.mode[0], c.readMode0);
        EXPECT_EQ(read.mode[1], c.readMode1);
        EXPECT_EQ(read.vectorComponentCount[0], c.readCount0);
        EXPECT_EQ(read.vectorComponentCount[1], c.readCount1);
    }
    // The module's own stored form round-trips its curves with their flags.
    CustomDataModule written;
    written.mode[1] = kCustomDataModeVector;
    MinMaxCurveInit(written.vectors[1][2], kCurveModeCurve, 3.0f);
    CustomDataModule back;
    CheckedRead(written, back);
    EXPECT_EQ(back.mode[1], kCustomDataModeVector);
    EXPECT_TRUE(MinMaxCurveEquals(back.vectors[1][2], written.vectors[1][2]));
    EXPECT_TRUE(back.vectors[1][2].IsOptimized());
}

TEST(CustomDataModule, PropertyBindings)
{
    // Index 0 is the switch. Vectors follow at 1 + 8 × stream + 2 × component, scalar before
    // minScalar, so stream 1, component 3, minScalar is 1 + 8 + 6 + 1 = 16. Colours start at 17
    // with eight per stream, minimum before maximum, which puts color1.maxColor.r at 17 + 8 + 4 =
    // 29.
    const struct
    {
        int index;
        const char* name;
    } names[] = {{0, "CustomDataModule.enabled"},
                 {1, "CustomDataModule.vector0_0.scalar"},
                 {8, "CustomDataModule.vector0_3.minScalar"},
                 {16, "CustomDataModule.vector1_3.minScalar"},
                 {17, "CustomDataModule.color0.minColor.r"},
                 {24, "CustomDataModule.color0.maxColor.a"},
                 {32, "CustomDataModule.color1.maxColor.a"}};
    for (const auto& n : names)
        EXPECT_STREQ(CustomDataModulePropertyName(n.index), n.name);
    EXPECT_EQ(CustomDataModulePropertyName(33), nullptr);
    CustomDataModule m;
    MinMaxCurveInit(m.vectors[1][3], kCurveModeRandomCurves, 1.0f);
    CustomDataModulePropertySet(m, 16, 5.0f);
    EXPECT_EQ(m.vectors[1][3].minScalar, 5.0f);
    EXPECT_EQ(CustomDataModulePropertyGet(m, 16), 5.0f);
    // Changing a scalar leaves the keys alone, so the curve must stay in its optimised form.
    EXPECT_TRUE(m.vectors[1][3].IsOptimized());
    CustomDataModulePropertySet(m, 9, -2.0f);
    EXPECT_EQ(m.vectors[1][0].scalar, -2.0f);
    CustomDataModulePropertySet(m, 29, 3.0f);
    EXPECT_EQ(m.color[1].maxColor.r, 3.0f);
    CustomDataModulePropertySet(m, 0, 0.0005f);
    EXPECT_FALSE(m.enabled);
    CustomDataModulePropertySet(m, 0, -0.002f);
    EXPECT_TRUE(m.enabled);
}
TEST(CustomDataModule, TheStorageKeepsTheStreamsInUse)
{
    // A stream is kept when the module is enabled and the stream's mode is not disabled; the last
    // row has both modes set but the module off. The requests are default-constructed, so the
    // differences between rows come from the module set.
    const struct
    {
        bool enabled;
        int32_t mode0, mode1;
        bool uses0, uses1;
    } cases[] = {{true, kCustomDataModeDisabled, kCustomDataModeVector, false, true},
                 {true, kCustomDataModeColor, kCustomDataModeDisabled, true, false},
                 {false, kCustomDataModeColor, kCustomDataModeVector, false, false}};
    for (const auto& c : cases)
    {
        ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
        modules->customData.enabled = c.enabled;
        modules->customData.mode[0] = c.mode0;
        modules->customData.mode[1] = c.mode1;
        ParticleStorage* s = ParticleStorageCreate(kMemParticles);
        ParticleSystemUpdateOptionalArrays(*s, *modules, ParticleArrayRequests());
        EXPECT_EQ(s->usesCustomData[0], c.uses0);
        EXPECT_EQ(s->usesCustomData[1], c.uses1);
        ParticleStorageRelease(s);
        ParticleModuleSetDestroy(modules);
    }
}
} // namespace
