/*
 * Checks the colour arithmetic, gradient lookups and batch colour kernels of the particle system
 * in two ways: against small tables of expected bytes, and against scalar reference functions on
 * random input. The helpers build gradients, sample positions and particle data from a seeded
 * generator, so a test draws the same sequence of random numbers in each run. Kernel and reference
 * get the same input, and their output is compared byte for byte, without a tolerance. The batch
 * tests also check which entries of the colour array a kernel may write, since kernels work in
 * groups of four particles.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"

namespace
{
// Alpha gets the value too, so comparing two of these colours checks the arithmetic in all four
// channels at once.
ColorRGBA32 Gray(uint8_t v)
{
    return ColorRGBA32(v, v, v, v);
}

// Compares raw bytes, so a difference of one step in one channel fails. With n = 0 it returns
// true, which callers that expect a difference have to rule out first.
bool Same(const ColorRGBA32* a, const ColorRGBA32* b, size_t n)
{
    return std::memcmp(a, b, n * sizeof(ColorRGBA32)) == 0;
}

// A form of two keys at the given times.
OptimizedGradient TwoKeyForm(uint32_t first, uint32_t second, float t0, float t1)
{
    OptimizedGradient form{};
    form.count = 2;
    form.colors[0] = first;
    form.colors[1] = second;
    form.times[0] = t0;
    form.times[1] = t1;
    // The unused slots get time 1, so the times stay in ascending order across all four.
    form.times[2] = form.times[3] = 1.0f;
    // The inverse span is stored at the index of the key that ends the span. Keys at 0.25 and 1.0
    // give 1 / 0.75 = 1.333 in slot 1.
    form.inverseSpans[1] = 1.0f / (t1 - t0);
    return form;
}

// A gradient of random keys in the given key mode.
Gradient RandomGradient(XorshiftRandom& random, int32_t mode)
{
    Gradient g;
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    // The remainder is 0 to 6, so each count lies between 2 and 8 and fits the arrays of eight.
    // Colour and alpha keys get separate counts and times, so their positions seldom line up.
    const int nc = 2 + int(RandomStep(random) % 7), na = 2 + int(RandomStep(random) % 7);
    for (int i = 0; i < nc; ++i)
    {
        colors[i].color =
            ColorRGBAf(RandomFloat01(random), RandomFloat01(random), RandomFloat01(random), 1.0f);
        // Times are drawn without sorting, so GradientSetKeys receives the keys in arbitrary
        // order.
        colors[i].time = RandomFloat01(random);
    }
    for (int i = 0; i < na; ++i)
    {
        alphas[i].alpha = RandomFloat01(random);
        alphas[i].time = RandomFloat01(random);
    }
    GradientSetKeys(g, colors, nc, alphas, na);
    g.m_Mode = mode;
    return g;
}

// Parameters around [0, 1], a few outside it and exact key-like values.
float RandomParameter(XorshiftRandom& random)
{
    // Four of the sixteen kinds are special: exactly 0, exactly 1, a value down to -0.25 and a
    // value up to 1.25. The other twelve draw from the unit range, so the edges come up often
    // without crowding out ordinary values.
    const uint32_t kind = RandomStep(random) % 16;
    if (kind == 0)
        return 0.0f;
    if (kind == 1)
        return 1.0f;
    if (kind == 2)
        return -0.25f * RandomFloat01(random);
    if (kind == 3)
        return 1.0f + 0.25f * RandomFloat01(random);
    return RandomFloat01(random);
}
} // namespace

TEST(ColorKernels, ScalarFormulas)
{
    // Input is clamped to [0, 1], scaled by 255 and rounded with halves going up: 0.5 gives 127.5
    // and so 128, and 0.5 / 255 gives exactly one half and so 1. NaN has to become 0, and infinity
    // clamps to 255.
    const struct
    {
        float in;
        uint8_t out;
    } floats[] = {{1.2f, 255},
                  {-0.1f, 0},
                  {0.5f, 128},
                  {0.2f, 51},
                  {1.0f, 255},
                  {0.5f / 255.0f, 1},
                  {std::numeric_limits<float>::quiet_NaN(), 0},
                  {std::numeric_limits<float>::infinity(), 255}};
    for (const auto& c : floats)
        EXPECT_EQ(ColorFromFloat(c.in), c.out) << c.in;

    // The weight f counts in 256ths, so f = 255 does not quite reach b: 255 * 255 / 256 = 254.004
    // gives 254, and in the other direction 255 - 254.004 gives 1. With f = 0 the result is
    // exactly a.
    const struct
    {
        uint8_t a, b;
        int32_t f;
        uint8_t out;
    } blends[] = {
        {0, 255, 255, 254}, {255, 0, 255, 1}, {77, 200, 0, 77}, {0, 255, 128, 128}, {100, 100, 255, 100}};
    for (const auto& c : blends)
        EXPECT_EQ(Color32Blend(Gray(c.a), Gray(c.b), c.f), Gray(c.out))
            << int(c.a) << " " << int(c.b) << " " << c.f;

    // The exact column rounds c * g / 255, while the fast one fits c * (g + 1) / 256 cut to an
    // integer. For 10 and 250 that is 9.80, so 10, against 9.80 cut to 9. For 138 and 12 it is
    // 6.49, so 6, against 7.007 cut to 7, so the fast form can miss in both directions.
    const struct
    {
        uint8_t c, g, exact, fast;
    } mods[] = {{255, 255, 255, 255}, {128, 128, 64, 64}, {0, 200, 0, 0},
                {10, 250, 10, 9},     {1, 128, 1, 0},     {138, 12, 6, 7}};
    for (const auto& m : mods)
    {
        EXPECT_EQ(Color32Modulate(Gray(m.c), Gray(m.g)), Gray(m.exact)) << int(m.c) << " " << int(m.g);
        EXPECT_EQ(Color32ModulateFast(Gray(m.c), Gray(m.g)), Gray(m.fast)) << int(m.c) << " " << int(m.g);
    }
    // Modulate is c·g/255 rounded to nearest, and the fast form within one step of it, for every pair.
    for (int c = 0; c < 256; ++c)
        for (int g = 0; g < 256; ++g)
        {
            const int exact = Color32Modulate(Gray(uint8_t(c)), Gray(uint8_t(g))).r;
            const int fast = Color32ModulateFast(Gray(uint8_t(c)), Gray(uint8_t(g))).r;
            // Adding 127 before the division rounds to nearest. A tie cannot occur, because 255 is
            // odd.
            ASSERT_EQ(exact, (c * g + 127) / 255) << c << " " << g;
            ASSERT_LE(fast, exact + 1);
            ASSERT_GE(fast, exact - 1);
        }
    // The blend stays between its ends for f in 0..255.
    for (int a = 0; a < 256; a += 5)
        for (int b = 0; b < 256; b += 3)
            for (int f = 0; f < 256; f += 17)
            {
                // The steps 5, 3 and 17 all divide 255, so the loops include both 0 and 255 for a,
                // b and f. Pairs with a above b are covered too, where the difference is negative.
                const int v = Color32Blend(Gray(uint8_t(a)), Gray(uint8_t(b)), f).r;
                ASSERT_GE(v, std::min(a, b));
                ASSERT_LE(v, std::max(a, b));
            }
}

TEST(ColorKernels, KeySearchCases)
{
    const OptimizedGradient blackWhite = TwoKeyForm(0xFF000000u, 0xFFFFFFFFu, 0.0f, 1.0f);
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    ColorRGBA32 out[4], ref[4];
    OptimizedGradientEvaluateBlend4(blackWhite, half, out);
    // Halfway gives 127 here, though blending the same ends with f = 128 gives 128. A weight of
    // 127 fits: 255 * 127 / 256 = 126.5, rounded to 127. Alpha is 255 in both keys and stays
    // there.
    EXPECT_EQ(out[0], ColorRGBA32(127, 127, 127, 255));
    const float before[4] = {-1.0f, 0.0f, 1.0f, 2.0f};
    OptimizedGradientEvaluateBlend4(blackWhite, before, out);
    EXPECT_EQ(out[0], ColorRGBA32(0, 0, 0, 255)) << "before the first key: its colour";
    EXPECT_EQ(out[1], ColorRGBA32(0, 0, 0, 255));
    // At the last key the result is 254, the same shortfall as blending with f = 255.
    EXPECT_EQ(out[2], ColorRGBA32(254, 254, 254, 255));

    const uint32_t red = 0xFF0000FFu, blue = 0xFFFF0000u;
    const OptimizedGradient fixed = TwoKeyForm(red, blue, 0.25f, 1.0f);
    // In fixed mode a key's colour holds for times before that key. With keys at 0.25 and 1.0, 0.1
    // is still red, 0.25 and 0.5 are blue, and 1.0 keeps the last colour because no key follows.
    const float ts[4] = {0.1f, 0.5f, 1.0f, 0.25f};
    OptimizedGradientEvaluateFixed4(fixed, ts, out);
    EXPECT_EQ(ColorRGBA32ToWord(out[0]), red);
    EXPECT_EQ(ColorRGBA32ToWord(out[1]), blue);
    EXPECT_EQ(ColorRGBA32ToWord(out[2]), blue);
    EXPECT_EQ(ColorRGBA32ToWord(out[3]), blue) << "a key's own time holds the next colour";
    OptimizedGradientEvaluateFixed4Reference(fixed, ts, ref);
    EXPECT_TRUE(Same(out, ref, 4));
}

TEST(ColorKernels, MinMaxGradientModeCases)
{
    const float t[4] = {0.0f, 0.3f, 0.6f, 0.9f};
    ColorRGBA32 out[4];
    MinMaxGradient g;
    MinMaxGradientInit(g, kGradientModeColor);
    g.maxColor = StoredColorRGBAf(1.5f, 0.2f, -1.0f, 1.0f);
    // Positions and random values differ per lane, so equal results show that neither has an
    // influence in this mode.
    const float r0[4] = {0.0f, 0.5f, 0.9f, 0.1f};
    MinMaxGradientEvaluateColor32x4<false, false>(out, g, t, r0);
    // Out-of-range channels are clamped on conversion: 1.5 becomes 255, -1 becomes 0, and 0.2
    // becomes 51.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(out[lane], ColorRGBA32(255, 51, 0, 255)) << "mode 0: one colour in every lane";

    MinMaxGradientInit(g, kGradientModeRandomColors);
    g.minColor = StoredColorRGBAf(0, 0, 0, 0);
    g.maxColor = StoredColorRGBAf(1, 1, 1, 1);
    const float quarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    MinMaxGradientEvaluateColor32x4<false, false>(out, g, t, quarter);
    // A quarter of the way from 0 to 255 is 63.75, expected as 64. Alpha is blended like the other
    // channels.
    EXPECT_EQ(out[0], Gray(64));

    MinMaxGradientInit(g, kGradientModeRandomGradients);
    GradientColorKey keys[2];
    keys[0].color = ColorRGBAf(0, 0, 0, 1);
    keys[1].color = ColorRGBAf(0, 0, 0, 1);
    keys[1].time = 1.0f;
    // Only the min side is made black. The max side keeps the gradient it got from
    // MinMaxGradientInit, which the expected values below take to be opaque white.
    GradientSetColorKeys(*g.minGradient, keys, 2);
    const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    MinMaxGradientEvaluateColor32x4<false, false>(out, g, t, one);
    EXPECT_EQ(out[1], ColorRGBA32(254, 254, 254, 255)) << "f = 255 stops one short of the max side";
    MinMaxGradientEvaluateColor32x4<false, false>(out, g, t, zero);
    EXPECT_EQ(out[1], ColorRGBA32(0, 0, 0, 255)) << "r = 0 gives the min gradient exactly";
}

TEST(ColorKernels, FourLaneRandomMatchesParticleRandom01)
{
    XorshiftRandom random;
    RandomSeed(random, 99);
    for (int i = 0; i < 2500; ++i)
    {
        // Braces fix the order of the four draws from left to right, so lane 0 gets the first
        // seed.
        const uint32_t seeds[4] = {RandomStep(random), RandomStep(random), RandomStep(random),
                                   RandomStep(random)};
        const uint32_t stream = i % 2 == 0 ? kColorBySpeedRandomStream : kColorOverLifetimeRandomStream;
        float out[4];
        ParticleRandom01x4(seeds, stream, out);
        // Equality is exact, since a particle must get the same random value whether it is handled
        // alone or in a group of four.
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ(out[lane], ParticleRandom01(seeds[lane], stream));
    }
}

namespace
{
// Runs one instantiation of the templates against its references. The flags must agree with the
// modes of the gradients built below, because the evaluators take the mode from the template
// arguments. A failed ASSERT leaves only this function, so the caller goes on with the next
// combination.
template <bool kMinFixed, bool kMaxFixed>
void CheckMembers(XorshiftRandom& random)
{
    for (int i = 0; i < 10000; ++i)
    {
        MinMaxGradient g;
        // Starts in the mode with two gradients, since the next lines assign through both gradient
        // pointers.
        MinMaxGradientInit(g, kGradientModeRandomGradients);
        *g.minGradient = RandomGradient(random, kMinFixed ? kGradientModeFixed : kGradientModeBlend);
        *g.maxGradient = RandomGradient(random, kMaxFixed ? kGradientModeFixed : kGradientModeBlend);
        g.minColor = StoredColorRGBAf(RandomParameter(random), RandomParameter(random),
                                      RandomParameter(random), RandomParameter(random));
        // The factor 1.5 takes red as high as 1.875 and as low as -0.375, which exercises the
        // clamping.
        g.maxColor = StoredColorRGBAf(RandomParameter(random) * 1.5f, RandomParameter(random),
                                      RandomParameter(random), RandomParameter(random));
        // Every mode, and one past the last.
        MinMaxGradientSetMode(g, RandomStep(random) % 5);
        // Writes the state directly, past MinMaxGradientSetMode, to a value outside the 0 to 4
        // drawn above. Kernel and reference must agree on an unknown state as well.
        if (i % 97 == 0)
            g.minMaxState = 9;
        float t[4], r[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            t[lane] = RandomParameter(random);
            r[lane] = RandomFloat01(random);
        }
        ColorRGBA32 out[4], ref[4];
        MinMaxGradientEvaluateColor32x4<kMinFixed, kMaxFixed>(out, g, t, r);
        MinMaxGradientEvaluateColor32x4Reference<kMinFixed, kMaxFixed>(ref, g, t, r);
        ASSERT_TRUE(Same(out, ref, 4)) << "mode " << g.minMaxState << " case " << i;

        OptimizedGradient forms[2];
        // The max gradient goes into slot 0 and the min gradient into slot 1. Both are
        // dereferenced whatever mode was drawn, so MinMaxGradientSetMode must leave both pointers
        // valid.
        OptimizedGradientBuild(*g.maxGradient, forms[0]);
        OptimizedGradientBuild(*g.minGradient, forms[1]);
        OptimizedGradientPairEvaluate4<kMinFixed, kMaxFixed>(out, forms, t, r);
        OptimizedGradientPairEvaluate4Reference<kMinFixed, kMaxFixed>(ref, forms, t, r);
        ASSERT_TRUE(Same(out, ref, 4)) << "pair, case " << i;
        // The single searches run on these forms whatever mode the gradients were built with, so
        // each search also meets keys from the other mode.
        OptimizedGradientEvaluateBlend4(forms[0], t, out);
        OptimizedGradientEvaluateBlend4Reference(forms[0], t, ref);
        ASSERT_TRUE(Same(out, ref, 4)) << "blend search, case " << i;
        OptimizedGradientEvaluateFixed4(forms[1], t, out);
        OptimizedGradientEvaluateFixed4Reference(forms[1], t, ref);
        ASSERT_TRUE(Same(out, ref, 4)) << "fixed search, case " << i;
    }
}
} // namespace

TEST(ColorKernels, EveryMemberMatchesItsScalarReference)
{
    XorshiftRandom random;
    RandomSeed(random, 4242);
    // The generator is passed by reference and continues through the four calls, so changing their
    // order or number changes the cases that later ones see.
    CheckMembers<false, false>(random);
    CheckMembers<false, true>(random);
    CheckMembers<true, false>(random);
    CheckMembers<true, true>(random);
}

namespace
{
// Googletest makes a new fixture for each test, so each has its own storage, released when the
// fixture is destroyed.
struct KernelFixture : ::testing::Test
{
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    ~KernelFixture() override { ParticleStorageRelease(storage); }

    // Leaves the storage with count particles holding random data. The size is raised to the
    // capacity while filling and set back at the end, because a kernel handling 5 particles in
    // groups of four also reads entries 5 to 7.
    void Fill(size_t count, XorshiftRandom& random)
    {
        ParticleStorageResize(*storage, 0);
        // Passed in as the wanted number and read back below as the number granted.
        int32_t granted = int32_t(count);
        const size_t start = ReserveNewParticles(*storage, 100000, granted);
        // Every entry up to the capacity is defined, padding included.
        ParticleStorageResize(*storage, storage->GetCapacity());
        for (size_t i = 0; i < storage->GetCapacity(); ++i)
        {
            // Ages run from -5 to 105 percent, so some fall outside the gradient at either end.
            storage->agePercent[i] = 110.0f * RandomFloat01(random) - 5.0f;
            storage->randomSeed[i] = RandomStep(random);
            for (int c = 0; c < 3; ++c)
            {
                // Every eleventh entry, starting with entry 0, has both velocities at zero, so
                // zero speed occurs in each filled batch.
                storage->velocity[c][i] = i % 11 == 0 ? 0.0f : 8.0f * RandomFloat01(random) - 4.0f;
                storage->animatedVelocity[c][i] = i % 11 == 0 ? 0.0f : RandomFloat01(random) - 0.5f;
            }
        }
        ParticleStorageResize(*storage, start + size_t(granted));
        ParticleStorageResize(*storage, count);
    }
};

using Kernel = void (*)(const ParticleStorage&, ColorRGBA32*, const MinMaxGradient&, const OptimizedGradient*,
                        float, float);
} // namespace

TEST_F(KernelFixture, BatchKernelsMatchTheScalarReference)
{
    // Each row pairs a kernel with the parameter and strategy that make the reference compute the
    // same thing. A mismatch between the lambda and these two values would compare different
    // formulas.
    const struct
    {
        const char* name;
        ColorKernelParameter parameter;
        ColorKernelStrategy strategy;
        Kernel kernel;
    } kernels[] = {
        {"lifetime blend", ColorKernelParameter::kAge, ColorKernelStrategy::kGradientBlend,
         [](const ParticleStorage& s, ColorRGBA32* c, const MinMaxGradient&, const OptimizedGradient* f,
            float, float) { ColorOverLifetimeApplyGradientBlend(s, c, f); }},
        {"lifetime fixed", ColorKernelParameter::kAge, ColorKernelStrategy::kGradientFixed,
         [](const ParticleStorage& s, ColorRGBA32* c, const MinMaxGradient&, const OptimizedGradient* f,
            float, float) { ColorOverLifetimeApplyGradientFixed(s, c, f); }},
        {"lifetime two blend/fixed", ColorKernelParameter::kAge, ColorKernelStrategy::kTwoGradientsBlendFixed,
         [](const ParticleStorage& s, ColorRGBA32* c, const MinMaxGradient&, const OptimizedGradient* f,
            float, float) { ColorOverLifetimeApplyTwoGradients<false, true>(s, c, f); }},
        {"lifetime two fixed/fixed", ColorKernelParameter::kAge, ColorKernelStrategy::kTwoGradientsFixedFixed,
         [](const ParticleStorage& s, ColorRGBA32* c, const MinMaxGradient&, const OptimizedGradient* f,
            float, float) { ColorOverLifetimeApplyTwoGradients<true, true>(s, c, f); }},
        {"lifetime generic", ColorKernelParameter::kAge, ColorKernelStrategy::kMinMaxGradient,
         [](const ParticleStorage& s, ColorRGBA32* c, const MinMaxGradient& g, const OptimizedGradient*,
            float, float) { ColorOverLifetimeApplyMinMaxGradient(s, c, g); }},
        {"speed blend", ColorKernelParameter::kSpeed, ColorKernelStrategy::kGradientBlend,
         [](const ParticleStorage& s, ColorRGBA32* c, const MinMaxGradient&, const OptimizedGradient* f,
            float a, float b) { ColorBySpeedApplyGradientBlend(s, c, f, a, b); }},
        {"speed fixed", ColorKernelParameter::kSpeed, ColorKernelStrategy::kGradientFixed,
         [](const ParticleStorage& s, ColorRGBA32* c, const MinMaxGradient&, const OptimizedGradient* f,
            float a, float b) { ColorBySpeedApplyGradientFixed(s, c, f, a, b); }},
        {"speed two blend/blend", ColorKernelParameter::kSpeed, ColorKernelStrategy::kTwoGradientsBlendBlend,
         [](const ParticleStorage& s, ColorRGBA32* c, const MinMaxGradient&, const OptimizedGradient* f,
            float a, float b) { ColorBySpeedApplyTwoGradients<false, false>(s, c, f, a, b); }},
        {"speed two fixed/blend", ColorKernelParameter::kSpeed, ColorKernelStrategy::kTwoGradientsFixedBlend,
         [](const ParticleStorage& s, ColorRGBA32* c, const MinMaxGradient&, const OptimizedGradient* f,
            float a, float b) { ColorBySpeedApplyTwoGradients<true, false>(s, c, f, a, b); }},
        {"speed generic", ColorKernelParameter::kSpeed, ColorKernelStrategy::kMinMaxGradient,
         [](const ParticleStorage& s, ColorRGBA32* c, const MinMaxGradient& g, const OptimizedGradient*,
            float a, float b) { ColorBySpeedApplyMinMaxGradient(s, c, g, a, b); }},
    };
    XorshiftRandom random;
    RandomSeed(random, 7);
    for (const auto& k : kernels)
        for (size_t count : {size_t(0), size_t(1), size_t(5), size_t(64), size_t(301)})
        {
            SCOPED_TRACE(std::string(k.name) + " count " + std::to_string(count));
            Fill(count, random);
            MinMaxGradient g;
            MinMaxGradientInit(g, kGradientModeRandomGradients);
            // The gradients have to be in the modes that the strategy's name promises. For the
            // generic strategy both flags are false, so both gradients blend.
            const bool minFixed = k.strategy == ColorKernelStrategy::kTwoGradientsFixedBlend ||
                                  k.strategy == ColorKernelStrategy::kTwoGradientsFixedFixed;
            const bool maxFixed = k.strategy == ColorKernelStrategy::kGradientFixed ||
                                  k.strategy == ColorKernelStrategy::kTwoGradientsBlendFixed ||
                                  k.strategy == ColorKernelStrategy::kTwoGradientsFixedFixed;
            *g.minGradient = RandomGradient(random, minFixed ? kGradientModeFixed : kGradientModeBlend);
            *g.maxGradient = RandomGradient(random, maxFixed ? kGradientModeFixed : kGradientModeBlend);
            // Colours that are not white, so that every mode changes what it multiplies.
            g.minColor = StoredColorRGBAf(0.2f + 0.5f * RandomFloat01(random), 0.3f, 0.1f, 0.6f);
            g.maxColor = StoredColorRGBAf(0.9f, 0.2f + 0.5f * RandomFloat01(random), 0.4f, 0.8f);
            // Only the generic kernels take the mode from the gradient at run time, so only they
            // get a random one. The others keep the mode with two gradients.
            if (k.strategy == ColorKernelStrategy::kMinMaxGradient)
                MinMaxGradientSetMode(g, RandomStep(random) % 5);
            OptimizedGradient forms[2];
            // Must follow the gradient and mode changes above, since the forms are derived from g.
            MinMaxGradientPrepareKeys(g, forms);
            // Eight spare entries leave room for the last group and at least five entries after
            // it: for a count of 5 there are 13 entries, of which 8 may change.
            std::vector<ColorRGBA32> colors(count + 8), expected;
            for (ColorRGBA32& c : colors)
                c = ColorRGBA32FromWord(RandomStep(random));
            expected = colors;
            const std::vector<ColorRGBA32> original = colors;
            // Kernels change the colours in place, so kernel and reference start from equal
            // copies. The scale 0.4 and offset -0.1 put zero speed at -0.1, below the gradient,
            // and speeds above 2.75 past its end.
            k.kernel(*storage, colors.data(), g, forms, 0.4f, -0.1f);
            ColorKernelApplyReference(*storage, expected.data(), g, forms, k.parameter, k.strategy, 0.4f,
                                      -0.1f);
            ASSERT_TRUE(Same(colors.data(), expected.data(), colors.size()));
            // Groups of four: a count of 5 changes eight entries, nothing after them.
            const size_t touched = (count + 3) / 4 * 4;
            for (size_t i = touched; i < colors.size(); ++i)
                EXPECT_EQ(colors[i], original[i]) << i;
            // With a count of 0 nothing is touched, and comparing zero entries yields true, which
            // would fail the check below.
            if (count != 0)
            {
                EXPECT_FALSE(Same(colors.data(), original.data(), touched)) << "the kernel changed something";
            }
        }
}

TEST_F(KernelFixture, SpeedParameterIsTheClampedScaledSpeed)
{
    XorshiftRandom random;
    RandomSeed(random, 3);
    Fill(4, random);
    // The lengths are 5, 0, 3 and 0.5, chosen so that the expected parameters can be worked out by
    // hand.
    const float v[4][3] = {{3, 4, 0}, {0, 0, 0}, {1, 2, 2}, {0, 0, 0.5f}};
    for (int lane = 0; lane < 4; ++lane)
        for (int c = 0; c < 3; ++c)
        {
            storage->velocity[c][lane] = v[lane][c];
            // Clears the random values from Fill, so that the speed comes from velocity alone.
            storage->animatedVelocity[c][lane] = 0.0f;
        }
    float t[4];
    ColorBySpeedParameters4Reference(*storage, 0, 0.1f, 0.05f, t);
    // The parameter is speed * scale + offset: 5 * 0.1 + 0.05 = 0.55, 3 * 0.1 + 0.05 = 0.35 and
    // 0.5 * 0.1 + 0.05 = 0.1.
    EXPECT_FLOAT_EQ(t[0], 0.55f);
    EXPECT_EQ(t[1], 0.05f) << "no speed: the offset";
    EXPECT_FLOAT_EQ(t[2], 0.35f);
    EXPECT_FLOAT_EQ(t[3], 0.1f);
    // With scale 1 and no offset, the speed of 5 lies far above the range.
    ColorBySpeedParameters4Reference(*storage, 0, 1.0f, 0.0f, t);
    EXPECT_EQ(t[0], 1.0f) << "clamped to 1";
}

TEST_F(KernelFixture, ZeroParticlesLeaveColoursAlone)
{
    XorshiftRandom random;
    RandomSeed(random, 5);
    Fill(0, random);
    OptimizedGradient forms[2];
    Gradient g;
    // The blend kernel without a second gradient works from the first form, so only that one is
    // built.
    OptimizedGradientBuild(g, forms[0]);
    // One full group of four distinct colours; the checks below look at its first and last
    // entries.
    ColorRGBA32 colors[4] = {Gray(1), Gray(2), Gray(3), Gray(4)};
    ColorOverLifetimeApplyGradientBlend(*storage, colors, forms);
    EXPECT_EQ(colors[0], Gray(1));
    EXPECT_EQ(colors[3], Gray(4));
}
