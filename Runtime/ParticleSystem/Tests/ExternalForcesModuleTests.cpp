/*
 * Checks how wind sources act on particles, and the box-sampling functions that report the same
 * sources as a force for particle bounds and trees. The fixture registers sources with shared wind
 * state, builds systems of resting particles and runs one update by hand, so a particle's velocity
 * afterwards is what the wind added. The two paths differ for spherical sources: particles are
 * pulled in with a falloff, while a sampled box is blown outwards at full strength. Since
 * registration outlives a single test body, the teardown must unregister sources, or later tests
 * would sample them too. Expected vectors are worked out by hand from strength, time step and
 * rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Graphics/Renderers/SpeedTreeWind.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/ExternalForcesModule.h"

namespace
{
// Owns the wind sources a test registers, while their transforms and the particle systems come
// from the base test world. Tests add sources, build a system with MakeWindy, change its
// parameters or transform, then call Step and read velocities.
class ExternalForcesTest : public ParticleSystemTestWorld
{
protected:
    // Unregisters before the base teardown, because the sources point at transforms obtained from
    // the base world. The loop covers all four slots, so RemoveWindSource is also called for slots
    // the test did not use.
    void TearDown() override
    {
        for (ParticleWindSource& source : sources)
            RemoveWindSource(source);
        ParticleSystemTestWorld::TearDown();
    }

    // A registered wind source on its own transform at position, turned by rotation.
    ParticleWindSource& AddSource(int32_t kind, const Vector3f& position, float strength, float radius = 0.0f,
                                  const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        Transform* transform = MakeTransform();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        // There is no bounds check, so a test may call this at most four times. The returned
        // reference stays valid for the whole test because the array does not move.
        ParticleWindSource& source = sources[used++];
        source.transform = transform;
        source.kind = kind;
        source.mainStrength = strength;
        source.radius = radius;
        // Registered only once every field is set. Callers may still change the source or its
        // transform through the reference, as the scaling tests do.
        AddWindSource(source);
        return source;
    }

    // Particles at rest at the given positions; the bounds span them.
    ParticleSystem* MakeWindy(std::initializer_list<Vector3f> positions, Transform** transform = nullptr)
    {
        ParticleSystem* system = MakeSystem(transform);
        system->GetModules().externalForces.enabled = true;
        ParticleStorage& s = system->GetParticles();
        // An ASSERT macro cannot be used here because it returns without a value, and this
        // function returns a pointer. A failed resize is therefore reported but does not stop the
        // writes below.
        EXPECT_TRUE(ParticleStorageResize(s, positions.size()));
        size_t i = 0;
        // Inverted start values let the first particle set both corners. An empty position list
        // would leave the bounds inverted, so callers pass at least one position.
        Vector3f lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const Vector3f& p : positions)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                s.position[axis][i] = p[axis];
                // Starting from rest makes the velocity after one Step equal to the gain of that
                // step.
                s.velocity[axis][i] = 0.0f;
                lo[axis] = std::min(lo[axis], p[axis]);
                hi[axis] = std::max(hi[axis], p[axis]);
            }
            ++i;
        }
        // The bounds are stored by hand and are not recomputed by this helper afterwards, which
        // lets a test overwrite them to steer whether a source is considered at all.
        system->GetState().boundsMin = lo;
        system->GetState().boundsMax = hi;
        return system;
    }

    // Runs just the external forces part of an update. The transform refresh comes first so that a
    // rotation set after MakeWindy is picked up, and the prepare and fill calls work on the job
    // before the update reads it. Velocities accumulate over repeated calls, since nothing here
    // resets them.
    static void Step(ParticleSystem& system, float dt)
    {
        ParticleSystemRefreshTransforms(system);
        ParticleUpdateJob job;
        job.system = &system;
        job.parameters = &system.GetParameters();
        job.state = &system.GetState();
        ExternalForcesPrepare(job);
        ExternalForcesFillSources(job);
        // The update takes an array of four time steps; filling all of them alike gives the
        // particles one common dt.
        const float dts[4] = {dt, dt, dt, dt};
        ExternalForcesModuleUpdate(system.GetModules().externalForces, job, system.GetParticles(), 0,
                                   system.GetParticles().GetParticleCount(), dts);
    }

    // Gathers one particle's velocity from storage that keeps a separate array per axis.
    static Vector3f VelocityOf(const ParticleSystem& system, size_t i)
    {
        const ParticleStorage& s = system.GetParticles();
        return Vector3f(s.velocity[0][i], s.velocity[1][i], s.velocity[2][i]);
    }

    // A fixed array rather than a growing container, so that a source keeps the same address from
    // AddWindSource to RemoveWindSource.
    ParticleWindSource sources[4];
    int used = 0;
};

// Compares per component with an absolute tolerance of 1e-5. A NaN component fails too, because no
// comparison with NaN holds, so the degenerate cases can rely on this check.
void ExpectVector(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}
} // namespace

TEST_F(ExternalForcesTest, WithoutSourcesNothingChanges)
{
    ParticleSystem* system = MakeWindy({Vector3f(1, 2, 3)});
    Step(*system, 0.1f);
    ExpectVector(VelocityOf(*system, 0), Vector3f(0, 0, 0), "still");
}

TEST_F(ExternalForcesTest, ADirectionalSourcePushesEveryParticleAlike)
{
    // The position of 100 on x must not matter: a directional source pushes along its z axis, here
    // the world's +z, with no falloff.
    AddSource(kWindSourceDirectional, Vector3f(100, 0, 0), 2.0f);
    ParticleSystem* system = MakeWindy({Vector3f(0, 0, 0), Vector3f(50, 9, -3)});
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    system->GetModules().externalForces.multiplier = 0.5f;
    Step(*system, 0.1f);
    // Strength 2 times multiplier 0.5 times dt 0.1 gives 0.1 along z.
    ExpectVector(VelocityOf(*system, 0), Vector3f(0, 0, 0.1f), "first");
    ExpectVector(VelocityOf(*system, 1), Vector3f(0, 0, 0.1f), "second");
    // A multiplier of -1 reverses the push.
    system->GetModules().externalForces.multiplier = -1.0f;
    // This step adds 2 * -1 * 0.1 = -0.2 to the 0.1 already there, hence -0.1 and not -0.2.
    Step(*system, 0.1f);
    ExpectVector(VelocityOf(*system, 0), Vector3f(0, 0, -0.1f), "reversed");
}

TEST_F(ExternalForcesTest, ASphericalSourcePullsWithinItsRadius)
{
    AddSource(kWindSourceSpherical, Vector3f(0, 0, 0), 1.0f, 10.0f);
    // The bounds run from x = 0 to x = 12 and so overlap the sphere. The particle at 12 is thus
    // left alone by its own distance check, not by the bounds check tested further down.
    ParticleSystem* system = MakeWindy({Vector3f(5, 0, 0), Vector3f(12, 0, 0), Vector3f(0, 0, 0)});
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    Step(*system, 1.0f);
    // The pull weakens with the square of the distance: 1 - (5 / 10)^2 = 0.75, towards the centre
    // and so negative on x.
    ExpectVector(VelocityOf(*system, 0), Vector3f(-0.75f, 0, 0), "inside");
    ExpectVector(VelocityOf(*system, 1), Vector3f(0, 0, 0), "outside");
    // At the centre there is no direction to pull in; the result has to be zero rather than a NaN
    // from dividing by a zero distance.
    ExpectVector(VelocityOf(*system, 2), Vector3f(0, 0, 0), "at the centre");

    // Bounds the sphere does not reach: the source is skipped (the particle inside would gain).
    ParticleSystem* far = MakeWindy({Vector3f(5, 0, 0)});
    far->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    // Moves only the stored bounds, while the particle stays at x = 5, where it would otherwise
    // gain -0.75. Zero velocity therefore shows that the decision rests on the bounds.
    far->GetState().boundsMin = Vector3f(20, 20, 20);
    far->GetState().boundsMax = Vector3f(30, 30, 30);
    Step(*far, 1.0f);
    ExpectVector(VelocityOf(*far, 0), Vector3f(0, 0, 0), "skipped");
}

TEST_F(ExternalForcesTest, ALocalSystemGetsThePushInItsOwnFrame)
{
    AddSource(kWindSourceDirectional, Vector3f(0, 0, 0), 1.0f);
    Transform* transform = nullptr;
    ParticleSystem* system = MakeWindy({Vector3f(0, 0, 0)}, &transform);
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceLocal;
    // Turned 90 degrees about y: world +z is the system's -x.
    const float h = std::sqrt(0.5f);
    // Set after the system is built, so the result also depends on Step refreshing the transforms
    // before the force is brought into the local frame.
    transform->SetRotation(Quaternionf(0, h, 0, h));
    Step(*system, 1.0f);
    ExpectVector(VelocityOf(*system, 0), Vector3f(-1, 0, 0), "local");
}

// The pulse scales the main strength by 1 + magnitude * 0.333 * (cos(a) + cos(3a) + cos(0.05a)),
// where a is time * pi * frequency.
TEST(WindSourcePulse, StrengthFollowsThePulse)
{
    ParticleWindSource source;
    source.mainStrength = 2.0f;
    source.pulseFrequency = 0.5f;
    struct Case
    {
        float magnitude;
        float time;
        float expected;
    };
    const double a = 1.3 * 3.1415927 * 0.5;
    // Magnitude 0 leaves the strength at 2 whatever the time. At time 0 all three cosines are 1,
    // so the factor is 1 + 3 * 0.333 = 1.999. In the last case a is about 2.042, which gives
    // roughly 2.509.
    const Case cases[] = {
        {0.0f, 1.3f, 2.0f},
        {1.0f, 0.0f, 2.0f * 1.999f},
        {0.5f, 1.3f, float(2.0 * (1.0 + 0.5 * 0.333 * (std::cos(a) + std::cos(3 * a) + std::cos(0.05 * a))))},
    };
    for (const Case& c : cases)
    {
        source.pulseMagnitude = c.magnitude;
        EXPECT_NEAR(WindSourcePulsedStrength(source, c.time), c.expected, 1e-5f)
            << c.magnitude << " " << c.time;
    }
}

TEST(ExternalForcesProperties, NamesGetAndSet)
{
    ExternalForcesModule module;
    EXPECT_STREQ(ExternalForcesModulePropertyName(1), "ExternalForcesModule.multiplier");
    // Index 2 is past the last property: the name lookup answers null there, and the getter below
    // answers 0 for index 5.
    EXPECT_EQ(ExternalForcesModulePropertyName(2), nullptr);
    // The enabled flag is set through a float. A value as close to zero as 0.0005 counts as off,
    // while -1 counts as on and reads back as exactly 1, so the sign is not kept.
    ExternalForcesModulePropertySet(module, 0, 0.0005f);
    EXPECT_FALSE(module.enabled);
    ExternalForcesModulePropertySet(module, 0, -1.0f);
    EXPECT_EQ(ExternalForcesModulePropertyGet(module, 0), 1.0f);
    ExternalForcesModulePropertySet(module, 1, -7.5f);
    EXPECT_EQ(ExternalForcesModulePropertyGet(module, 1), -7.5f);
    EXPECT_EQ(ExternalForcesModulePropertyGet(module, 5), 0.0f);
}

// ---- the wind zones sampled for a box ----

TEST_F(ExternalForcesTest, WithoutZonesTheWindIsZeroInEitherMode)
{
    for (int32_t mode : {kWindSourceDirectional, kWindSourceSpherical})
        ExpectVector(WindManagerComputeWindForce(Vector3f(1, 2, 3), Vector3f(4, 5, 6), mode),
                     Vector3f(0, 0, 0), "no zones");
    // Holds only if the tests that ran earlier in the process unregistered their sources.
    EXPECT_TRUE(GetWindManager().GetWindZones().empty());
}

// A spherical zone of radius 10 at the origin: the box's nearest point decides whether it blows, the
// direction runs from the zone to the box's centre lifted by half its height, the strength is whole.
TEST_F(ExternalForcesTest, ASphericalZoneBlowsAtItsFullStrengthUpToItsRadius)
{
    AddSource(kWindSourceSpherical, Vector3f(0, 0, 0), 3.0f, 10.0f);
    const Vector3f none(0, 0, 0);
    // With zero extents the box is a point: its centre is also its nearest point and there is no
    // lift. At 9.9 the full 3 is returned with no falloff; at exactly 10 the zone is already out
    // of reach.
    ExpectVector(WindManagerComputeWindForce(Vector3f(9.9f, 0, 0), none, kWindSourceSpherical),
                 Vector3f(3, 0, 0), "9.9 units away");
    ExpectVector(WindManagerComputeWindForce(Vector3f(10, 0, 0), none, kWindSourceSpherical), none,
                 "10 units away");
    ExpectVector(WindManagerComputeWindForce(Vector3f(0, -10.5f, 0), none, kWindSourceSpherical), none,
                 "below");
    // A box whose near face is 9.9 units away, centred at 12 with half-height 1: lift 0.5.
    const Vector3f towards(12.0f, 0.5f, 0.0f);
    // The centre at 12 lies outside the radius, but 12 - 2.1 = 9.9 lies inside. The direction
    // still uses the centre, raised by 0.5 * extents.y, and is normalised before the strength of 3
    // is applied.
    const Vector3f expected = towards / std::sqrt(12.0f * 12.0f + 0.25f) * 3.0f;
    ExpectVector(WindManagerComputeWindForce(Vector3f(12, 0, 0), Vector3f(2.1f, 1, 1), kWindSourceSpherical),
                 expected, "a box reaching in");
    WindZoneSample sample;
    // The single-zone call returns strength and unit direction separately; their product is what
    // the summing call adds.
    ASSERT_TRUE(SampleWindZone(sources[0], Vector3f(12, 0, 0), Vector3f(2.1f, 1, 1), sample));
    EXPECT_FLOAT_EQ(sample.strength, 3.0f);
    EXPECT_NEAR(Magnitude(sample.direction), 1.0f, 1e-6f);
}

// Directional zones blow along their turned z axis, normalised whatever the scale; each mode sums only
// its own zones.
TEST_F(ExternalForcesTest, ModesAreKeptApartAndDirectionalZonesBlowAlongTheirAxis)
{
    const Quaternionf quarterAboutY(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    ParticleWindSource& turned =
        AddSource(kWindSourceDirectional, Vector3f(50, 50, 50), 2.0f, 0.0f, quarterAboutY);
    // If the scaled axis were used without normalising, this zone would give 6 instead of 2.
    turned.transform->SetLocalScale(Vector3f(3, 3, 3));
    AddSource(kWindSourceDirectional, Vector3f(0, 0, 0), 1.0f);
    AddSource(kWindSourceSpherical, Vector3f(0, 0, 0), 4.0f, 100.0f);
    const Vector3f centre(0, 0, 20), extents(0, 0, 0);
    // The quarter turn about y takes +z to +x, so the first zone gives (2, 0, 0) and the unturned
    // one (0, 0, 1). The spherical zone reaches this box as well but must stay out of this sum.
    ExpectVector(WindManagerComputeWindForce(centre, extents, kWindSourceDirectional), Vector3f(2, 0, 1),
                 "directional only");
    ExpectVector(WindManagerComputeWindForce(centre, extents, kWindSourceSpherical), Vector3f(0, 0, 4),
                 "spherical only");
    // A mode that matches no zone kind yields zero rather than falling back to one of the two.
    ExpectVector(WindManagerComputeWindForce(centre, extents, 7), Vector3f(0, 0, 0), "no such mode");
}

// What would normalise into NaN, or cannot be measured, adds nothing (and no NaN reaches the sum).
TEST_F(ExternalForcesTest, DegenerateZonesAndBoxesAddNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ParticleWindSource& flat = AddSource(kWindSourceDirectional, Vector3f(0, 0, 0), 5.0f);
    // Zero scale collapses the z axis to length 0, which cannot be normalised.
    flat.transform->SetLocalScale(Vector3f(0, 0, 0));
    AddSource(kWindSourceSpherical, Vector3f(1, 2, 3), 5.0f, 10.0f);
    AddSource(kWindSourceSpherical, Vector3f(0, 0, 0), 5.0f, 0.0f);
    ParticleWindSource& wild = AddSource(kWindSourceDirectional, Vector3f(0, 0, 0), nan);
    (void)wild;
    struct Case
    {
        const char* what;
        Vector3f centre;
        Vector3f extents;
        int32_t mode;
    };
    // Each box is run against all four zones, and the mode picks which of them count. The box
    // centred on the zone has extents.y = 0 on purpose: any height would lift the centre and give
    // a valid upward direction. The last box is also out of reach of the radius 10 zone, so
    // neither spherical zone may add to it.
    const Case cases[] = {
        {"a zero-scaled zone and a NaN strength", Vector3f(4, 4, 4), Vector3f(1, 1, 1),
         kWindSourceDirectional},
        {"a box centred on the zone (lift 0)", Vector3f(1, 2, 3), Vector3f(1, 0, 1), kWindSourceSpherical},
        {"NaN extents", Vector3f(1, 2, 4), Vector3f(nan, 1, 1), kWindSourceSpherical},
        {"an infinite centre", Vector3f(inf, 2, 3), Vector3f(1, 1, 1), kWindSourceSpherical},
        {"infinite extents", Vector3f(1, 2, 4), Vector3f(1, inf, 1), kWindSourceDirectional},
        {"radius 0", Vector3f(0, 0, -30), Vector3f(0, 0, 0), kWindSourceSpherical},
    };
    for (const Case& c : cases)
    {
        const Vector3f wind = WindManagerComputeWindForce(c.centre, c.extents, c.mode);
        // Checked apart from the comparison below so that a NaN or infinity is reported as such.
        EXPECT_TRUE(IsFinite(wind)) << c.what;
        ExpectVector(wind, Vector3f(0, 0, 0), c.what);
    }
    WindZoneSample sample;
    EXPECT_FALSE(SampleWindZone(flat, Vector3f(4, 4, 4), Vector3f(1, 1, 1), sample));
    EXPECT_FLOAT_EQ(sample.strength, 0.0f);
    // This source is neither registered nor given a transform, so sampling it has to report false
    // instead of reading a position or axis.
    ParticleWindSource detached;
    detached.mainStrength = 1.0f;
    EXPECT_FALSE(SampleWindZone(detached, Vector3f(0, 0, 0), Vector3f(0, 0, 0), sample));
}

// Two directional zones push a particle system's particles along the sum the manager gives for its
// bounds; the tree wind's answers are the manager's (the global one at the origin, a local one at its
// position with both modes).
TEST_F(ExternalForcesTest, ParticlesAndTreesFeelTheSumOfTheZones)
{
    const Quaternionf quarterAboutX(std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f));
    AddSource(kWindSourceDirectional, Vector3f(0, 0, 0), 2.0f);
    // A quarter turn about x takes +z to -y, so this zone contributes (0, -1.5, 0).
    AddSource(kWindSourceDirectional, Vector3f(5, 5, 5), 1.5f, 0.0f, quarterAboutX);
    ParticleSystem* system = MakeWindy({Vector3f(1, 0, 0), Vector3f(-3, 2, 8)});
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    const ParticleSystemState& state = system->GetState();
    // The corners (-3, 0, 0) and (1, 2, 8) become centre (-1, 1, 4) and half-size (2, 1, 4), the
    // form the sampling call expects.
    const Vector3f sum =
        WindManagerComputeWindForce((state.boundsMin + state.boundsMax) * 0.5f,
                                    (state.boundsMax - state.boundsMin) * 0.5f, kWindSourceDirectional);
    ExpectVector(sum, Vector3f(0, -1.5f, 2), "the zones' sum");
    Step(*system, 0.5f);
    // dt is 0.5, so the velocity gained is half the wind force, the same for both particles.
    ExpectVector(VelocityOf(*system, 0), sum * 0.5f, "first particle");
    ExpectVector(VelocityOf(*system, 1), sum * 0.5f, "second particle");

    // Added after Step, so the particle checks above see directional wind alone. At 10 units from
    // the origin with radius 5, it does not touch the global tree wind either.
    AddSource(kWindSourceSpherical, Vector3f(0, 0, 10), 4.0f, 5.0f);
    const SpeedTreeWindSource& trees = GetSpeedTreeWindZoneSource();
    // Both callbacks are called below, so a missing one must end the test here instead of crashing
    // it.
    ASSERT_NE(trees.globalWind, nullptr);
    ASSERT_NE(trees.localWind, nullptr);
    ExpectVector(trees.globalWind(), Vector3f(0, -1.5f, 2), "trees' global wind");
    SpeedTreeLocalWind near;
    near.position = Vector3f(0, 0, 12);
    // The tree is 2 units from the zone along +z, so the full 4 joins the directional 2 to make 6.
    // The far tree, 30 units away, keeps just the directional part.
    ExpectVector(trees.localWind(near), Vector3f(0, -1.5f, 6), "a tree near the spherical zone");
    SpeedTreeLocalWind far;
    far.position = Vector3f(0, 0, 40);
    ExpectVector(trees.localWind(far), Vector3f(0, -1.5f, 2), "a tree out of its reach");
}

// Many boxes at once give each box what it gets alone, in both modes.
TEST_F(ExternalForcesTest, ManyBoxesAtOnceGetWhatEachGetsAlone)
{
    const Quaternionf quarterAboutX(std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f));
    AddSource(kWindSourceDirectional, Vector3f(0, 0, 0), 2.0f, 0.0f, quarterAboutX);
    AddSource(kWindSourceSpherical, Vector3f(3, 0, 0), 1.5f, 6.0f);
    AddSource(kWindSourceSpherical, Vector3f(-4, 1, 2), 0.5f, 3.0f);
    AddSource(kWindSourceDirectional, Vector3f(0, 0, 0), 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Centres and extents pair up by index and must have equal length. The NaN centre sits between
    // ordinary boxes, so a bad box that disturbed the one after it would show.
    const std::vector<Vector3f> centres = {Vector3f(0, 0, 0), Vector3f(3, 0, 0),   Vector3f(-4, 1, 2.5f),
                                           Vector3f(8, 0, 0), Vector3f(nan, 0, 0), Vector3f(1, -2, 3)};
    const std::vector<Vector3f> extents = {Vector3f(1, 1, 1), Vector3f(0, 2, 0), Vector3f(0.5f, 0.5f, 0.5f),
                                           Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(3, 0, 3)};
    for (int32_t mode : {kWindSourceDirectional, kWindSourceSpherical})
    {
        // The output buffer is sized by the caller, one vector per box, before its pointer is
        // handed over.
        std::vector<Vector3f> together(centres.size());
        GetWindManager().ComputeWindForces(centres.data(), extents.data(), centres.size(), mode,
                                           together.data());
        for (size_t i = 0; i < centres.size(); ++i)
        {
            const Vector3f alone = WindManagerComputeWindForce(centres[i], extents[i], mode);
            // Exact equality is intended: the batch has to match the single call bit for bit in
            // value, not just closely. It also rules out NaN for the bad box, since NaN does not
            // equal itself.
            EXPECT_EQ(together[i].x, alone.x) << i;
            EXPECT_EQ(together[i].y, alone.y) << i;
            EXPECT_EQ(together[i].z, alone.z) << i;
        }
    }
    // The spherical zones reach the second box, and the first zone blows along -y.
    EXPECT_GT(WindManagerComputeWindForce(centres[1], extents[1], kWindSourceSpherical).y, 0.0f);
    ExpectVector(WindManagerComputeWindForce(centres[3], extents[3], kWindSourceDirectional),
                 Vector3f(0, -2, 1), "directional");
}
