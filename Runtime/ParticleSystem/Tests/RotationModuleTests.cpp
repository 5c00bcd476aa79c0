/*
 * Compares the two rotation modules with double-precision models that replay the same per-particle
 * random streams. RotationWorld supplies a storage with reproducible contents; a test gives the
 * same curve to a module and to its model, runs one pass and compares the arrays with the values
 * copied before it. The incremental passes add to the angular speed, while the procedural pass
 * adds an integrated angle to the rotation. In all of them the sign comes from a direction draw
 * against a threshold. Smaller tests pin thresholds, speed ranges and axis selection with plain
 * numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/Tests/ParticleModelCurve.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"
#include "Runtime/ParticleSystem/modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/RotationModule.h"

namespace
{
using namespace particle_reference;

// A storage of `count` particles with angular speeds, rotations, random velocities, ages, lifetimes
// and seeds.
struct RotationWorld
{
    // The optional arrays are enabled before the resize and the loops below fill them. Equal
    // arguments give equal contents, since the values come from a generator seeded here.
    RotationWorld(size_t count, bool threeD, uint32_t seed) : storage(ParticleStorageCreate(kMemParticles))
    {
        EnableRotationalSpeed(*storage);
        if (threeD)
            Enable3DRotation(*storage);
        EXPECT_TRUE(ParticleStorageResize(*storage, count));
        RefRandom random(seed);
        for (size_t i = 0; i < count; ++i)
        {
            // Without three-dimensional rotation just index 2, the z axis, is filled; the tests
            // use the same starting index when they read.
            for (int a = threeD ? 0 : 2; a < 3; ++a)
            {
                storage->rotationalSpeed[a][i] = float(random.Next01() - 0.5);
                storage->rotation[a][i] = float(4.0 * random.Next01() - 2.0);
            }
            for (int c = 0; c < 3; ++c)
            {
                // Particles 0, 89, 178 and so on stand still, so the by-speed pass also meets a
                // speed of exactly zero.
                const bool rest = i % 89 == 0;
                storage->velocity[c][i] = rest ? 0.0f : float(3.0 * random.Next01() - 1.5);
                storage->animatedVelocity[c][i] = rest ? 0.0f : float(random.Next01() - 0.5);
            }
            // Age is a percentage from 0 to 100. The next array holds the inverse of a lifetime
            // between 0.5 and 3.5 seconds.
            storage->agePercent[i] = float(100.0 * random.Next01());
            storage->invStartLifetime[i] = float(1.0 / (0.5 + 3.0 * random.Next01()));
            storage->randomSeed[i] = random.Next();
        }
    }
    ~RotationWorld() { ParticleStorageRelease(storage); }
    // The destructor releases the storage, so a copy would release it a second time.
    RotationWorld(const RotationWorld&) = delete;
    RotationWorld& operator=(const RotationWorld&) = delete;

    // The three axes' values of one array, copied.
    std::vector<double> Copy(ParticleFloatArray (&arrays)[3], int axis) const
    {
        // Float to double is exact, so an untouched element can later be compared with its copy by
        // plain equality.
        const size_t count = storage->GetParticleCount();
        return std::vector<double>(arrays[axis].data(), arrays[axis].data() + count);
    }

    ParticleStorage* storage;
};

// Replays the direction draw from the particle's seed. The comparison is strict: with a threshold
// of 0.3 a draw of 0.5 gives +1 and a draw of exactly 0.3 gives -1.
double ModelSign(uint32_t seed, double threshold)
{
    RefRandom direction(seed + kInitialModuleRotationDirectionStream);
    return direction.Next01() > threshold ? 1.0 : -1.0;
}

// ∫₀ᵗ of a model curve with random factor r.
double ModelIntegral(const ModelCurve& c, double t, double r)
{
    // Integrates over normalised age, not seconds. For random constants, scalar is the upper
    // value: with 1 and 3, r = 0.25 and t = 0.5 the result is (1 + 0.25 × 2) × 0.5 = 0.75. The
    // two-curve case integrates both curves and blends afterwards, which is valid because r is
    // fixed for a particle.
    double hi = 0.0, lo = 0.0, unused = 0.0;
    switch (c.state)
    {
        case kCurveModeConstant:
            return c.scalar * t;
        case kCurveModeRandomConstants:
            return (c.minScalar + r * (c.scalar - c.minScalar)) * t;
        case kCurveModeCurve:
            c.maxKeys.Integrals(t, hi, unused);
            return hi * c.scalar;
        default:
            c.maxKeys.Integrals(t, hi, unused);
            c.minKeys.Integrals(t, lo, unused);
            return (lo + r * (hi - lo)) * c.scalar;
    }
}

// Selects which of the two incremental passes a round of the test runs, with the label used in
// failure messages.
struct Pass
{
    bool bySpeed;
    const char* name;
};

// Both incremental passes in every form over 10,000 particles of an unaligned range, with and
// without three-dimensional rotation and separate axes: each angular speed gains sign × ω of the
// model; particles outside the range and the axes not turned keep theirs.
TEST(RotationModules, IncrementalPassesAgainstTheDoubleModel)
{
    constexpr size_t kCount = 10008;
    // Neither end is a multiple of four. Particles 0 and 1 and the seven from 10001 to 10007 lie
    // outside and show whether a pass writes beyond its range.
    constexpr size_t kFirst = 2, kEnd = 10001;
    constexpr float kThreshold = 0.3f;
    uint32_t seed = 5;
    for (const Pass pass : {Pass{false, "over lifetime"}, Pass{true, "by speed"}})
        for (CurveForm form : kAllCurveForms)
            for (bool threeD : {false, true})
                for (bool separate : {false, true})
                {
                    RotationWorld world(kCount, threeD, ++seed);
                    ParticleStorage& s = *world.storage;
                    RefRandom random(seed * 31u);
                    RotationModule lifetime;
                    RotationBySpeedModule speed;
                    // The random velocities give speeds below 0.5 and above 2.5 as well as between
                    // them, so both clamped ends of the range are reached.
                    speed.range = Vector2f(0.5f, 2.5f);
                    lifetime.separateAxes = speed.separateAxes = separate;
                    // The field named curve drives the z axis, so it takes index 2; x and y are
                    // the extra curves for separate axes.
                    MinMaxCurve* curves[3] = {pass.bySpeed ? &speed.x : &lifetime.x,
                                              pass.bySpeed ? &speed.y : &lifetime.y,
                                              pass.bySpeed ? &speed.curve : &lifetime.curve};
                    ModelCurve model[3];
                    for (int a = 0; a < 3; ++a)
                    {
                        // The module's curve and the model are set from the same random
                        // description, with values between -3 and 3.
                        model[a] = RandomModelCurve(random, form, 2 - a, -3.0, 3.0);
                        ApplyModelCurve(*curves[a], model[a]);
                    }
                    // Stops if the curve is classified as another form, since the round would then
                    // test a different code path from the one intended.
                    ASSERT_EQ(ChooseCurveForm(*curves[2]), form);
                    std::vector<double> before[3];
                    for (int a = threeD ? 0 : 2; a < 3; ++a)
                        before[a] = world.Copy(s.rotationalSpeed, a);
                    if (pass.bySpeed)
                        speed.Update(s, kFirst, kEnd, kThreshold);
                    else
                        lifetime.Update(s, kFirst, kEnd, kThreshold);

                    // Each module adds its own offset to the particle's seed, so the model must
                    // use the matching one to get the same random factor.
                    const uint32_t stream =
                        pass.bySpeed ? kRotationBySpeedModuleSeedOffset : kRotationModuleSeedOffset;
                    for (int a = threeD ? 0 : 2; a < 3; ++a)
                    {
                        // z turns in each combination; x and y need both separate axes and a
                        // storage with three-dimensional rotation.
                        const bool turned = a == 2 || (separate && threeD);
                        for (size_t i = 0; i < kCount; ++i)
                        {
                            const double got = s.rotationalSpeed[a][i];
                            if (!turned || i < kFirst || i >= kEnd)
                            {
                                EXPECT_EQ(got, before[a][i])
                                    << pass.name << " axis " << a << " particle " << i;
                                continue;
                            }
                            // The curve is read either at the speed mapped through the range or at
                            // the age as a fraction of 1.
                            const double t = pass.bySpeed ? ModelSpeedTime(ModelSpeed(s, i), 0.5, 2.5)
                                                          : s.agePercent[i] * 0.01;
                            // The factor is drawn for every curve form; the forms without
                            // randomness simply have no use for it.
                            RefRandom draw(s.randomSeed[i] + stream);
                            const double omega = ModelValue(model[a], t, draw.Next01());
                            const double want = before[a][i] + ModelSign(s.randomSeed[i], kThreshold) * omega;
                            ExpectRelativelyClose(got, want, 3.0, pass.name, i);
                        }
                    }
                }
}

// The direction thresholds: 1 turns every particle the other way; 0 keeps the curve's sign for
// every particle whose draw is above 0 (all of these).
TEST(RotationModules, DirectionThresholdsZeroAndOne)
{
    struct Case
    {
        float threshold;
        float wantSign;
    };
    const Case cases[] = {{0.0f, 1.0f}, {1.0f, -1.0f}};
    for (const Case& c : cases)
        for (bool bySpeed : {false, true})
        {
            RotationWorld world(64, false, 9);
            ParticleStorage& s = *world.storage;
            // Starting from zero makes the result exactly +2 or -2, so equality can be used.
            for (size_t i = 0; i < 64; ++i)
                s.rotationalSpeed[2][i] = 0.0f;
            RotationModule lifetime;
            RotationBySpeedModule speed;
            MinMaxCurveInit(lifetime.curve, kCurveModeConstant, 2.0f);
            MinMaxCurveInit(speed.curve, kCurveModeConstant, 2.0f);
            if (bySpeed)
                speed.Update(s, 0, 64, c.threshold);
            else
                lifetime.Update(s, 0, 64, c.threshold);
            for (size_t i = 0; i < 64; ++i)
            {
                // Guards the premise of the threshold-0 case: a draw of exactly 0 is not above 0
                // and would turn that particle the other way.
                ASSERT_GT(ParticleRandom01(s.randomSeed[i], kInitialModuleRotationDirectionStream), 0.0f);
                EXPECT_EQ(s.rotationalSpeed[2][i], 2.0f * c.wantSign)
                    << "threshold " << c.threshold << " by speed " << bySpeed << " particle " << i;
            }
        }
}

// The speed of velocity and animated velocity together picks the time of the default rising curve
// (0 to 1) through the range: below the lower end 0, above the upper end 1; an empty range (lo, lo)
// has the scale lo, so a speed up to lo reads 0 and one from lo + 1/lo up reads 1; (0, 0) reads 0.
TEST(RotationBySpeedModule, RangesMapSpeedsToCurveTimes)
{
    struct Case
    {
        Vector2f range;
        float speed;
        double want; // the angular speed added with a direction threshold of 0
    };
    // For 0.5..2.5 a speed of 1 gives (1 - 0.5) / 2 = 0.25. For the empty range 3..3 the scale is
    // 3 and the offset -9, so 3.34 gives 1.02, which is limited to 1.
    const Case cases[] = {
        {{0.0f, 1.0f}, 0.0f, 0.0},  {{0.0f, 1.0f}, 0.5f, 0.5},  {{0.0f, 1.0f}, 2.0f, 1.0},
        {{0.5f, 2.5f}, 0.25f, 0.0}, {{0.5f, 2.5f}, 1.0f, 0.25}, {{3.0f, 3.0f}, 3.0f, 0.0},
        {{3.0f, 3.0f}, 3.34f, 1.0}, {{2.0f, 2.0f}, 2.0f, 0.0},  {{2.0f, 2.0f}, 2.5f, 1.0},
        {{0.0f, 0.0f}, 4.0f, 0.0},  {{0.0f, 5.0f}, 2.5f, 0.5},
    };
    for (const Case& c : cases)
    {
        RotationWorld world(4, false, 6);
        ParticleStorage& s = *world.storage;
        RotationBySpeedModule module;
        module.enabled = true;
        module.range = c.range;
        MinMaxCurveInit(module.curve, kCurveModeCurve, 1.0f);
        // The speed split over velocity and animated velocity along two axes: 0.6 and 0.8 of it.
        for (int a = 0; a < 3; ++a)
            s.velocity[a][2] = s.animatedVelocity[a][2] = 0.0f;
        // The parts combine to the full speed because 0.6² + 0.8² = 1. A pass that ignored the
        // animated velocity would see 0.6 instead of 1 and read 0.05 instead of 0.25 from the
        // range 0.5..2.5.
        s.velocity[0][2] = 0.6f * c.speed;
        s.animatedVelocity[1][2] = 0.8f * c.speed;
        s.rotationalSpeed[2][2] = 0.0f;
        const float before1 = s.rotationalSpeed[2][1];
        const float before3 = s.rotationalSpeed[2][3];
        // Updates particle 2 alone; its neighbours 1 and 3 were saved above to show that the range
        // end is exclusive.
        module.Update(s, 2, 3, 0.0f);
        EXPECT_NEAR(s.rotationalSpeed[2][2], c.want, 1e-5)
            << c.range.x << ", " << c.range.y << " at " << c.speed;
        EXPECT_EQ(s.rotationalSpeed[2][1], before1) << "outside the range";
        EXPECT_EQ(s.rotationalSpeed[2][3], before3) << "outside the range";
    }
}

// Without separate axes only z turns, by `curve`; the angular speeds of x and y stay.
TEST(RotationModules, OnlyZWithoutSeparateAxes)
{
    RotationWorld world(8, true, 4);
    ParticleStorage& s = *world.storage;
    const std::vector<double> x = world.Copy(s.rotationalSpeed, 0);
    const std::vector<double> z = world.Copy(s.rotationalSpeed, 2);
    // separateAxes is left at its default, which this test relies on being false. The constant 5
    // on x would be plain to see if it leaked into the result.
    RotationModule module;
    MinMaxCurveInit(module.x, kCurveModeConstant, 5.0f);
    MinMaxCurveInit(module.curve, kCurveModeConstant, 1.0f);
    module.Update(s, 0, 8, 0.0f);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(s.rotationalSpeed[0][i], float(x[i]));
        EXPECT_FLOAT_EQ(s.rotationalSpeed[2][i], float(z[i] + 1.0));
    }
}

// The procedural pass in every form over 10,000 particles: each rotation gains sign × L × ∫₀ᵗ ω,
// with the same sign and random factor as the incremental pass.
TEST(RotationModule, ProceduralPassAgainstTheDoubleModel)
{
    constexpr size_t kCount = 10000;
    constexpr float kThreshold = 0.6f;
    uint32_t seed = 77;
    for (CurveForm form : kAllCurveForms)
        for (bool threeD : {false, true})
        {
            RotationWorld world(kCount, threeD, ++seed);
            ParticleStorage& s = *world.storage;
            RefRandom random(seed * 131u);
            RotationModule module;
            // Separate axes stay on for both storages. With z-only storage just the z curve has an
            // array to act on, so the loops below start at axis 2.
            module.enabled = true;
            module.separateAxes = true;
            MinMaxCurve* curves[3] = {&module.x, &module.y, &module.curve};
            ModelCurve model[3];
            for (int a = 0; a < 3; ++a)
            {
                model[a] = RandomModelCurve(random, form, 2 - a, -3.0, 3.0);
                ApplyModelCurve(*curves[a], model[a]);
            }
            std::vector<double> before[3];
            for (int a = threeD ? 0 : 2; a < 3; ++a)
                before[a] = world.Copy(s.rotation, a);
            // The procedural pass takes no range; it works on the whole storage.
            module.UpdateProcedural(s, kThreshold);
            for (int a = threeD ? 0 : 2; a < 3; ++a)
                for (size_t i = 0; i < kCount; ++i)
                {
                    // The integral runs over normalised age, so multiplying by the lifetime turns
                    // it into an angle. The tolerance scales with the lifetime too, because the
                    // curve values stay within ±3.
                    const double lifetime = 1.0 / double(s.invStartLifetime[i]);
                    RefRandom draw(s.randomSeed[i] + kRotationModuleSeedOffset);
                    const double angle = ModelIntegral(model[a], s.agePercent[i] * 0.01, draw.Next01());
                    const double want =
                        before[a][i] + ModelSign(s.randomSeed[i], kThreshold) * lifetime * angle;
                    ExpectRelativelyClose(s.rotation[a][i], want, 3.0 * lifetime, "procedural", i);
                }
        }
}

// A constant ω at half of a 2 s life has turned by ω × 1.
TEST(RotationModule, ProceduralConstantAtHalfOfTwoSeconds)
{
    RotationWorld world(4, false, 2);
    ParticleStorage& s = *world.storage;
    RotationModule module;
    // An inverse lifetime of 0.5 is 2 s and an age of 50 % is t = 0.5, so the turn is 1.5 × 0.5 ×
    // 2 = 1.5.
    MinMaxCurveInit(module.curve, kCurveModeConstant, 1.5f);
    for (size_t i = 0; i < 4; ++i)
    {
        s.rotation[2][i] = 0.25f;
        s.agePercent[i] = 50.0f;
        s.invStartLifetime[i] = 0.5f;
    }
    module.UpdateProcedural(s, 0.0f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(s.rotation[2][i], 0.25f + 1.5f) << i;
    // The second pass starts from 1.75, not from the original 0.25: it adds to what is stored, so
    // -1.5 brings the rotation back.
    module.UpdateProcedural(s, 1.0f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(s.rotation[2][i], 0.25f) << "turned back with threshold 1, particle " << i;
}
} // namespace
