#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/Tests/ParticleModelCurve.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/SizeModule.h"

namespace
{
using namespace particle_reference;

// A storage of `count` particles with sizes, random start sizes, ages and seeds; the size arrays
// hold a marker so untouched particles show.
struct SizeWorld
{
    SizeWorld(size_t count, bool threeD, uint32_t seed) : storage(ParticleStorageCreate(kMemParticles))
    {
        EnableSize(*storage);
        if (threeD)
            Enable3DSize(*storage);
        EXPECT_TRUE(ParticleStorageResize(*storage, count));
        RefRandom random(seed);
        const int axes = threeD ? 3 : 1;
        for (size_t i = 0; i < count; ++i)
        {
            for (int a = 0; a < axes; ++a)
            {
                storage->startSize[a][i] = float(0.25 + 2.0 * random.Next01());
                storage->size[a][i] = kMarker;
            }
            storage->agePercent[i] = float(100.0 * random.Next01());
            storage->randomSeed[i] = random.Next();
        }
    }
    ~SizeWorld() { ParticleStorageRelease(storage); }
    SizeWorld(const SizeWorld&) = delete;
    SizeWorld& operator=(const SizeWorld&) = delete;

    static constexpr float kMarker = -7.0f;
    ParticleStorage* storage;
};

// The size pass of one particle in double precision.
double ModelSize(const ModelCurve& c, double start, double age, uint32_t seed)
{
    RefRandom random(seed + kSizeModuleSeedOffset);
    const double v = ModelValue(c, age * 0.01, random.Next01());
    return start * std::max(0.0, v);
}

// Every form, with and without three-dimensional sizes and separate axes, over 10,000 particles of an
// unaligned range: each particle of the range equals the model, the particles around it keep their
// marker.
TEST(SizeModule, EveryFormAgainstTheDoubleModel)
{
    constexpr size_t kCount = 10008;
    constexpr size_t kFirst = 3, kEnd = 10003;
    uint32_t seed = 11;
    for (CurveForm form : kAllCurveForms)
        for (bool threeD : {false, true})
            for (bool separate : {false, true})
            {
                SizeWorld world(kCount, threeD, ++seed);
                RefRandom random(seed * 7919u);
                SizeModule module;
                module.enabled = true;
                module.separateAxes = separate;
                ModelCurve model[3];
                MinMaxCurve* curves[3] = {&module.curve, &module.y, &module.z};
                for (int a = 0; a < 3; ++a)
                {
                    model[a] = RandomModelCurve(random, form, a, -0.5, 2.0);
                    ApplyModelCurve(*curves[a], model[a]);
                }
                ASSERT_EQ(ChooseCurveForm(module.curve), form);
                module.Update(*world.storage, kFirst, kEnd);

                const ParticleStorage& s = *world.storage;
                const int axes = threeD ? 3 : 1;
                for (int a = 0; a < axes; ++a)
                {
                    const ModelCurve& c = model[separate ? a : 0];
                    for (size_t i = 0; i < kCount; ++i)
                    {
                        if (i < kFirst || i >= kEnd)
                        {
                            EXPECT_EQ(s.size[a][i], SizeWorld::kMarker) << "outside the range " << i;
                            continue;
                        }
                        const double want = ModelSize(c, s.startSize[a][i], s.agePercent[i], s.randomSeed[i]);
                        ExpectRelativelyClose(s.size[a][i], want, s.startSize[a][i], "size", i);
                    }
                }
            }
}

// The first seed whose first size draw has all 23 low bits set.
uint32_t SeedOfLargestDraw()
{
    for (uint32_t seed = 0; seed < (1u << 28); ++seed)
    {
        RefRandom random(seed + kSizeModuleSeedOffset);
        if ((random.Next() & 0x7FFFFFu) == 0x7FFFFFu)
            return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 0;
}

struct EdgeCase
{
    const char* name;
    uint16_t state;
    float scalar, minScalar;
    LinearKeys maxKeys, minKeys;
    bool optimized;
    float age;
    bool largestDraw;
    // size for a start size of 2
    double want;
};

TEST(SizeModule, EdgeCases)
{
    const LinearKeys rising{{0.0, 1.0}, {0.0, 1.0}};
    const LinearKeys falling{{0.0, 1.0}, {-0.5, -0.5}};
    const LinearKeys flatHalf{{0.0, 1.0}, {0.5, 0.5}};
    const EdgeCase cases[] = {
        {"constant -0.5 gives 0", kCurveModeConstant, -0.5f, 0.0f, {}, {}, true, 50.0f, false, 0.0},
        {"curve at -0.5 gives 0", kCurveModeCurve, 1.0f, 0.0f, falling, {}, true, 50.0f, false, 0.0},
        {"curve at -0.5 gives 0, keyframes",
         kCurveModeCurve,
         1.0f,
         0.0f,
         falling,
         {},
         false,
         50.0f,
         false,
         0.0},
        // Both curves scaled by the scalar: minScalar 100 changes nothing; r = 1 reaches the max curve.
        {"two curves ignore minScalar", kCurveModeRandomCurves, 2.0f, 100.0f, rising, flatHalf, true, 25.0f,
         true, 2.0 * 0.25 * 2.0},
        {"two curves ignore minScalar, keyframes", kCurveModeRandomCurves, 2.0f, 100.0f, rising, flatHalf,
         false, 25.0f, true, 2.0 * 0.25 * 2.0},
        {"largest draw reaches the scalar",
         kCurveModeRandomConstants,
         3.0f,
         1.0f,
         {},
         {},
         true,
         0.0f,
         true,
         6.0},
        {"default curve at birth", kCurveModeCurve, 1.0f, 1.0f, rising, {}, true, 0.0f, false, 0.0},
        {"default curve at death", kCurveModeCurve, 1.0f, 1.0f, rising, {}, true, 100.0f, false, 2.0},
    };
    const uint32_t largest = SeedOfLargestDraw();
    for (const EdgeCase& c : cases)
    {
        SizeWorld world(4, false, 1);
        SizeModule module;
        MinMaxCurveInit(module.curve, c.state, c.scalar);
        module.curve.minScalar = c.minScalar;
        if (c.state == kCurveModeCurve || c.state == kCurveModeRandomCurves)
        {
            SetLinearKeys(MinMaxCurveEditMaxCurve(module.curve), c.maxKeys);
            if (c.state == kCurveModeRandomCurves)
                SetLinearKeys(MinMaxCurveEditMinCurve(module.curve), c.minKeys);
        }
        const bool curves = c.state == kCurveModeCurve || c.state == kCurveModeRandomCurves;
        module.curve.SetOptimized(c.optimized && MinMaxCurveBuildOptimizedCurves(module.curve));
        if (curves)
        {
            ASSERT_EQ(module.curve.IsOptimized(), c.optimized) << c.name;
        }
        ParticleStorage& s = *world.storage;
        s.startSize[0][1] = 2.0f;
        s.agePercent[1] = c.age;
        if (c.largestDraw)
            s.randomSeed[1] = largest;
        module.Update(s, 1, 2);
        EXPECT_NEAR(s.size[0][1], c.want, 1e-6) << c.name;
        EXPECT_EQ(s.size[0][0], SizeWorld::kMarker) << c.name;
        EXPECT_EQ(s.size[0][2], SizeWorld::kMarker) << c.name;

        // The one-particle form gives the same factor at the same age.
        ParticleRecord record;
        record.randomSeed = s.randomSeed[1];
        record.startLifetime = 4.0f;
        record.remainingLifetime = 4.0f - 4.0f * c.age * 0.01f;
        float sizes[3] = {2.0f, 3.0f, 5.0f};
        module.EvaluateSingle(record, false, sizes);
        EXPECT_NEAR(sizes[0], c.want, 1e-6) << c.name << " (one particle)";
        EXPECT_EQ(sizes[1], 3.0f) << c.name << " y is left without the three-axes flag";
        EXPECT_EQ(sizes[2], 5.0f) << c.name;
    }
}

// Three axes of one particle: each axis multiplies its own size by its own curve (or by `curve`
// without separate axes); a start lifetime of 0 reads as age 0.
TEST(SizeModule, EvaluateSingleAxesAndLifetimes)
{
    struct Case
    {
        bool separate;
        float startLifetime, remaining;
        float want[3];
    };
    // curve: 0 → 1 over the lifetime, y constant 2, z constant 3.
    const Case cases[] = {
        {false, 2.0f, 0.5f, {0.75f * 1.0f, 0.75f * 10.0f, 0.75f * 100.0f}},
        {true, 2.0f, 0.5f, {0.75f * 1.0f, 2.0f * 10.0f, 3.0f * 100.0f}},
        {false, 0.0f, 0.5f, {0.0f, 0.0f, 0.0f}},
        {true, 0.0f, 5.0f, {0.0f, 20.0f, 300.0f}},
    };
    for (const Case& c : cases)
    {
        SizeModule module;
        module.separateAxes = c.separate;
        MinMaxCurveInit(module.y, kCurveModeConstant, 2.0f);
        MinMaxCurveInit(module.z, kCurveModeConstant, 3.0f);
        ParticleRecord record;
        record.startLifetime = c.startLifetime;
        record.remainingLifetime = c.remaining;
        float sizes[3] = {1.0f, 10.0f, 100.0f};
        module.EvaluateSingle(record, true, sizes);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(sizes[a], c.want[a], 1e-5)
                << "separate " << c.separate << " lifetime " << c.startLifetime << " axis " << a;
    }
}

// Random velocities and animated velocities for a by-speed pass; a few particles at rest.
void SetRandomVelocities(ParticleStorage& s, size_t count, RefRandom& random)
{
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
        {
            const bool rest = i % 97 == 0;
            s.velocity[c][i] = rest ? 0.0f : float(3.0 * random.Next01() - 1.5);
            s.animatedVelocity[c][i] = rest ? 0.0f : float(random.Next01() - 0.5);
        }
}

// Every form of the by-speed pass over 10,000 particles on top of sizes already written: each equals
// size × max(0, v(t)) with t from the exact speed.
TEST(SizeBySpeedModule, EveryFormAgainstTheDoubleModel)
{
    constexpr size_t kCount = 10008;
    constexpr size_t kFirst = 1, kEnd = 10002;
    uint32_t seed = 101;
    for (CurveForm form : kAllCurveForms)
        for (bool threeD : {false, true})
            for (bool separate : {false, true})
            {
                SizeWorld world(kCount, threeD, ++seed);
                ParticleStorage& s = *world.storage;
                RefRandom random(seed * 104729u);
                SetRandomVelocities(s, kCount, random);
                const int axes = threeD ? 3 : 1;
                for (int a = 0; a < axes; ++a)
                    for (size_t i = 0; i < kCount; ++i)
                        s.size[a][i] = 3.0f * s.startSize[a][i];
                SizeBySpeedModule module;
                module.enabled = true;
                module.separateAxes = separate;
                module.range = Vector2f(0.25f, 2.0f);
                ModelCurve model[3];
                MinMaxCurve* curves[3] = {&module.curve, &module.y, &module.z};
                for (int a = 0; a < 3; ++a)
                {
                    model[a] = RandomModelCurve(random, form, a, -0.5, 2.0);
                    ApplyModelCurve(*curves[a], model[a]);
                }
                ASSERT_EQ(ChooseCurveForm(module.curve), form);
                module.Update(s, kFirst, kEnd, true);
                for (int a = 0; a < axes; ++a)
                {
                    const ModelCurve& c = model[separate ? a : 0];
                    for (size_t i = 0; i < kCount; ++i)
                    {
                        const double before = 3.0 * double(s.startSize[a][i]);
                        if (i < kFirst || i >= kEnd)
                        {
                            EXPECT_EQ(s.size[a][i], float(before)) << "outside the range " << i;
                            continue;
                        }
                        const double t = ModelSpeedTime(ModelSpeed(s, i), 0.25, 2.0);
                        RefRandom draw(s.randomSeed[i] + kSizeBySpeedModuleSeedOffset);
                        const double want = before * std::max(0.0, ModelValue(c, t, draw.Next01()));
                        ExpectRelativelyClose(s.size[a][i], want, before, "size", i);
                    }
                }
            }
}

// The ranges and speeds of the by-speed curve time, on the default rising curve (value = time):
// (0, 1) the default, (2, 2) and (3, 3) where the span is zero, (0, 0), and (-3, 5), which every
// pass keeps as (0, 5). The pass (refined square root) and the one-particle form (exact) agree.
TEST(SizeBySpeedModule, RangesMapSpeedsToCurveTimes)
{
    struct Case
    {
        Vector2f range;
        float speed;
        double want; // the factor on a start size of 1
    };
    const Case cases[] = {
        {{0.0f, 1.0f}, 0.0f, 0.0},  {{0.0f, 1.0f}, 0.5f, 0.5},  {{0.0f, 1.0f}, 2.0f, 1.0},
        {{3.0f, 3.0f}, 3.0f, 0.0},  {{3.0f, 3.0f}, 3.34f, 1.0}, {{2.0f, 2.0f}, 2.0f, 0.0},
        {{2.0f, 2.0f}, 2.5f, 1.0},  {{0.0f, 0.0f}, 4.0f, 0.0},  {{0.0f, 5.0f}, 2.5f, 0.5},
        {{-3.0f, 5.0f}, 2.5f, 0.5},
    };
    for (const Case& c : cases)
    {
        SizeBySpeedModule module;
        module.enabled = true;
        module.range = c.range;
        if (c.range.x < 0.0f)
        {
            // What every transfer does right after "range".
            module.range.x = ClampParticleFloatMin(module.range.x, 0.0f);
            EXPECT_EQ(module.range.x, 0.0f);
        }
        SizeWorld world(4, false, 3);
        ParticleStorage& s = *world.storage;
        // The speed split over velocity and animated velocity along two axes: 0.6 and 0.8 of it.
        s.startSize[0][2] = 1.0f;
        s.velocity[0][2] = 0.6f * c.speed;
        s.animatedVelocity[1][2] = 0.8f * c.speed;
        module.Update(s, 2, 3, false);
        EXPECT_NEAR(s.size[0][2], c.want, 1e-5) << c.range.x << ", " << c.range.y << " at " << c.speed;
        EXPECT_EQ(s.size[0][1], SizeWorld::kMarker);
        EXPECT_EQ(s.size[0][3], SizeWorld::kMarker);

        ParticleRecord record;
        record.velocity = Vector3f(0.6f * c.speed, 0.0f, 0.0f);
        record.animatedVelocity = Vector3f(0.0f, 0.8f * c.speed, 0.0f);
        float sizes[3] = {1.0f, 7.0f, 9.0f};
        module.EvaluateSingle(record, false, sizes);
        EXPECT_NEAR(sizes[0], c.want, 1e-5) << c.range.x << ", " << c.range.y << " one particle";
        EXPECT_EQ(sizes[1], 7.0f) << "only x without the three-axes flag";
        EXPECT_EQ(sizes[2], 9.0f);
    }
}
} // namespace
