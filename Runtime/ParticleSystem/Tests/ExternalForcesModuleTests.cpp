#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/ExternalForcesModule.h"

namespace
{
class ExternalForcesTest : public ParticleSystemTestWorld
{
protected:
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
        ParticleWindSource& source = sources[used++];
        source.transform = transform;
        source.kind = kind;
        source.mainStrength = strength;
        source.radius = radius;
        AddWindSource(source);
        return source;
    }

    // Particles at rest at the given positions; the bounds span them.
    ParticleSystem* MakeWindy(std::initializer_list<Vector3f> positions, Transform** transform = nullptr)
    {
        ParticleSystem* system = MakeSystem(transform);
        system->GetModules().externalForces.enabled = true;
        ParticleStorage& s = system->GetParticles();
        EXPECT_TRUE(ParticleStorageResize(s, positions.size()));
        size_t i = 0;
        Vector3f lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const Vector3f& p : positions)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                s.position[axis][i] = p[axis];
                s.velocity[axis][i] = 0.0f;
                lo[axis] = std::min(lo[axis], p[axis]);
                hi[axis] = std::max(hi[axis], p[axis]);
            }
            ++i;
        }
        system->GetState().boundsMin = lo;
        system->GetState().boundsMax = hi;
        return system;
    }

    static void Step(ParticleSystem& system, float dt)
    {
        ParticleSystemRefreshTransforms(system);
        ParticleUpdateJob job;
        job.system = &system;
        job.parameters = &system.GetParameters();
        job.state = &system.GetState();
        ExternalForcesPrepare(job);
        ExternalForcesFillSources(job);
        const float dts[4] = {dt, dt, dt, dt};
        ExternalForcesModuleUpdate(system.GetModules().externalForces, job, system.GetParticles(), 0,
                                   system.GetParticles().GetParticleCount(), dts);
    }

    static Vector3f VelocityOf(const ParticleSystem& system, size_t i)
    {
        const ParticleStorage& s = system.GetParticles();
        return Vector3f(s.velocity[0][i], s.velocity[1][i], s.velocity[2][i]);
    }

    ParticleWindSource sources[4];
    int used = 0;
};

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
    AddSource(kWindSourceDirectional, Vector3f(100, 0, 0), 2.0f);
    ParticleSystem* system = MakeWindy({Vector3f(0, 0, 0), Vector3f(50, 9, -3)});
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    system->GetModules().externalForces.multiplier = 0.5f;
    Step(*system, 0.1f);
    ExpectVector(VelocityOf(*system, 0), Vector3f(0, 0, 0.1f), "first");
    ExpectVector(VelocityOf(*system, 1), Vector3f(0, 0, 0.1f), "second");
    // A multiplier of -1 reverses the push.
    system->GetModules().externalForces.multiplier = -1.0f;
    Step(*system, 0.1f);
    ExpectVector(VelocityOf(*system, 0), Vector3f(0, 0, -0.1f), "reversed");
}

TEST_F(ExternalForcesTest, ASphericalSourcePullsWithinItsRadius)
{
    AddSource(kWindSourceSpherical, Vector3f(0, 0, 0), 1.0f, 10.0f);
    ParticleSystem* system = MakeWindy({Vector3f(5, 0, 0), Vector3f(12, 0, 0), Vector3f(0, 0, 0)});
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    Step(*system, 1.0f);
    ExpectVector(VelocityOf(*system, 0), Vector3f(-0.75f, 0, 0), "inside");
    ExpectVector(VelocityOf(*system, 1), Vector3f(0, 0, 0), "outside");
    ExpectVector(VelocityOf(*system, 2), Vector3f(0, 0, 0), "at the centre");

    // Bounds the sphere does not reach: the source is skipped (the particle inside would gain).
    ParticleSystem* far = MakeWindy({Vector3f(5, 0, 0)});
    far->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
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
    transform->SetRotation(Quaternionf(0, h, 0, h));
    Step(*system, 1.0f);
    ExpectVector(VelocityOf(*system, 0), Vector3f(-1, 0, 0), "local");
}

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
    EXPECT_EQ(ExternalForcesModulePropertyName(2), nullptr);
    ExternalForcesModulePropertySet(module, 0, 0.0005f);
    EXPECT_FALSE(module.enabled);
    ExternalForcesModulePropertySet(module, 0, -1.0f);
    EXPECT_EQ(ExternalForcesModulePropertyGet(module, 0), 1.0f);
    ExternalForcesModulePropertySet(module, 1, -7.5f);
    EXPECT_EQ(ExternalForcesModulePropertyGet(module, 1), -7.5f);
    EXPECT_EQ(ExternalForcesModulePropertyGet(module, 5), 0.0f);
}
