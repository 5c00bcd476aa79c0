/*
 * Checks the values a particle system derives from its transform and modules: scales and matrices,
 * emitter velocity, bounds and render colours. Most tests build a system with the fixture's
 * MakeSystem, change its transform, parameters or modules, run one entry point such as
 * ParticleSystemRefreshTransforms, UpdateImmediate or UpdateBounds, and then read
 * ParticleSystemState. The state is stale until that call, so inputs are set first. Expected
 * numbers are worked out by hand from speed, lifetime, size and scale, and a changed default of
 * the system changes them too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
class ParticleTransformsTest : public ParticleSystemTestWorld
{
};

// The tolerance is absolute. A failure is reported at a line inside this helper, so `what` is what
// tells the calls of one test apart.
void ExpectVector(const Vector3f& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

// Measures the scale a matrix applies along one axis. The w component is left out because only the
// first three rows carry rotation and scale.
float ColumnLength(const Matrix4x4f& m, int column)
{
    const Vector4f c = m.GetColumn(column);
    return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
}

// A physics module whose only body moves at a fixed velocity, placed where the test says.
struct MovingBodyPhysics : IPhysics
{
    Vector3f velocity{0.0f, 0.0f, 0.0f};
    Vector3f position{0.0f, 0.0f, 0.0f};
    void SetCapsuleColliderHeight(Component&, float) override {}
    // Answers for every game object, so while this module is installed each refreshed system
    // counts as having a body.
    bool GetParticleEmitterRigidbody(GameObject&, Vector3f& v, Vector3f& p) override
    {
        v = velocity;
        p = position;
        return true;
    }
};
} // namespace

TEST_F(ParticleTransformsTest, ScalingModesUnderAParentScaledByTwo)
{
    // With a parent scale of 2 and an own scale of 1, mode 0 takes the 2 into particle scale and
    // matrix, mode 1 takes it nowhere, and mode 2 takes it into the shape scale alone.
    struct Case
    {
        int32_t mode;
        float particleScale;
        float shapeScale;
        float matrixScale;
    } cases[] = {{0, 2.0f, 1.0f, 2.0f}, {1, 1.0f, 1.0f, 1.0f}, {2, 1.0f, 2.0f, 1.0f}};
    for (const Case& c : cases)
    {
        Transform* parent = MakeTransform();
        parent->SetLocalScale(Vector3f(2, 2, 2));
        Transform* own = nullptr;
        ParticleSystem* system = MakeSystem(&own);
        ASSERT_TRUE(TransformSetParent(*own, parent, TransformSetParentMode::kLocalPositionStays));
        // Set after parenting, so it is a local position: x = 1 under a parent scaled by 2 lands
        // at x = 2 in the world.
        own->SetLocalPosition(Vector3f(1, 0, 0));
        system->GetParameters().scalingMode = c.mode;
        ParticleSystemRefreshTransforms(*system);
        const ParticleSystemState& s = system->GetState();
        ExpectVector(s.particleScale, c.particleScale, c.particleScale, c.particleScale, "particle scale");
        ExpectVector(s.shapeScale, c.shapeScale, c.shapeScale, c.shapeScale, "shape scale");
        EXPECT_NEAR(ColumnLength(s.localToWorld, 0), c.matrixScale, 1e-5f) << c.mode;
        // The parent's scale moves the world position in every mode.
        ExpectVector(s.localToWorld.GetPosition(), 2.0f, 0.0f, 0.0f, "position");
        ExpectVector(s.emitterPosition, 2.0f, 0.0f, 0.0f, "emitter position");
        // The world position of the emitter must map back to the local origin in each mode, which
        // ties worldToLocal to the localToWorld checked above.
        Vector3f back = s.worldToLocal.MultiplyPoint3(Vector3f(2, 0, 0));
        ExpectVector(back, 0.0f, 0.0f, 0.0f, "world to local");
    }
}

TEST_F(ParticleTransformsTest, CustomSpaceAtTheSystemsPlaceEmitsWithTheIdentity)
{
    Transform* own = nullptr;
    ParticleSystem* system = MakeSystem(&own);
    Quaternionf q;
    QuaternionFromEuler(q, Vector3f(0.3f, 0.2f, 0.1f), 4);
    own->SetLocalPosition(Vector3f(1, 2, 3));
    own->SetLocalRotation(q);
    Transform* custom = MakeTransform();
    custom->SetLocalPosition(Vector3f(1, 2, 3));
    custom->SetLocalRotation(q);
    ParticleSystemParameters& p = system->GetParameters();
    p.moveWithTransform = kParticleSimulationSpaceCustom;
    p.moveWithCustomTransform = custom;
    Transform* source = nullptr;
    // Both transforms have the same pose, so the returned source kind and pointer are what show
    // that the custom transform was picked and not the system's own.
    EXPECT_EQ(GetTransformSource(*system, &source, true), ParticleTransformSource::kCustomSpace);
    EXPECT_EQ(source, custom);
    ParticleSystemRefreshTransforms(*system);
    const ParticleSystemState& s = system->GetState();
    Matrix4x4f identity, customMatrix;
    Matrix4x4fSetIdentity(identity);
    // The emit matrix leads from the system's own space into the simulation space. With equal
    // poses the two transforms cancel out and the identity remains.
    EXPECT_TRUE(Matrix4x4fCompareApproximately(s.emitMatrix, identity, 1e-5f));
    TransformGetLocalToWorldMatrix(custom->GetAccess(), customMatrix);
    EXPECT_TRUE(Matrix4x4fCompareApproximately(s.localToWorld, customMatrix, 1e-6f));
}

TEST_F(ParticleTransformsTest, AVanishingRotationGivesTheIdentity)
{
    Transform* own = nullptr;
    ParticleSystem* system = MakeSystem(&own);
    // The setters normalise; a degenerate stored rotation can only come from the arrays themselves.
    const TransformAccess access = own->GetAccess();
    access.hierarchy->localValues[access.index].rotation = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    ParticleSystemRefreshTransforms(*system);
    const ParticleSystemState& s = system->GetState();
    // A quaternion of length zero cannot be normalised, so the refresh has to fall back to the
    // identity. The comparisons are exact because the fallback is a constant and not a computed
    // value.
    EXPECT_EQ(s.emitterRotation, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(s.rotationBlock.Get(row, column), row == column ? 1.0f : 0.0f);
}

TEST_F(ParticleTransformsTest, AWorldSpaceEmitterMovingSteadilyHasThatVelocity)
{
    Transform* own = nullptr;
    ParticleSystem* system = MakeSystem(&own);
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    system->GetModules().emission.enabled = false;
    system->Play(true);
    const float dt = 0.02f;
    for (int frame = 0; frame < 5; ++frame)
    {
        // Each frame moves the emitter by 3 × 0.02 = 0.06, and 0.06 / 0.02 gives back the speed of
        // 3. Frame 0 sits at the origin, so the velocity is read only after the last frame.
        own->SetLocalPosition(Vector3f(3.0f * dt * float(frame), 0.0f, 0.0f));
        UpdateImmediate(*system, dt, 0, 0, ParticleTestFrameTime(dt));
    }
    ExpectVector(system->GetState().emitterVelocity, 3.0f, 0.0f, 0.0f, "velocity");
}

TEST_F(ParticleTransformsTest, TheFrameUpdateWithoutWorkersKeepsTheEmitterVelocity)
{
    Transform* own = nullptr;
    ParticleSystem* system = MakeSystem(&own);
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceWorld;
    system->GetModules().emission.enabled = false;
    system->Play(true);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    const float dt = 0.02f;
    const ParticleFrameTime time = ParticleTestFrameTime(dt);
    for (int frame = 0; frame < 6; ++frame)
    {
        own->SetLocalPosition(Vector3f(0.0f, 0.0f, -2.0f * dt * float(frame)));
        ScheduleAll(manager, time, 1.0f);
        FinishSystems(manager, time);
        // The first two frames are left out of the check. From frame 2 on, each move of -0.04 over
        // 0.02 s has to read as -2.
        if (frame > 1)
            ExpectVector(system->GetState().emitterVelocity, 0.0f, 0.0f, -2.0f, "velocity");
    }
}

TEST_F(ParticleTransformsTest, ARigidBodySuppliesTheEmitterVelocityDespiteNoisyMotion)
{
    MovingBodyPhysics physics;
    physics.velocity = Vector3f(0.0f, 4.0f, 0.0f);
    // The module is installed before the system is made and lives on this test's stack, so the
    // test has to uninstall it before returning. The checks in between are EXPECTs, which do not
    // leave the test early.
    SetIPhysics(&physics);
    Transform* own = nullptr;
    ParticleSystem* system = MakeSystem(&own);
    system->GetModules().emission.enabled = false;
    system->Play(true);
    const float noise[5] = {0.0f, 0.013f, 0.002f, 0.031f, 0.017f};
    for (int frame = 0; frame < 5; ++frame)
    {
        // The emitter is fixed to the body, which jitters from frame to frame.
        const Vector3f at(0.0f, noise[frame], 0.0f);
        own->SetLocalPosition(at);
        physics.position = at;
        UpdateImmediate(*system, 0.02f, 0, 0, ParticleTestFrameTime(0.02f));
        // Position differences would give 0.013 / 0.02 = 0.65 in frame 1 and -0.55 in frame 2. A
        // steady 4 can therefore only come from the velocity the body reports.
        if (frame > 0)
            ExpectVector(system->GetState().emitterVelocity, 0.0f, 4.0f, 0.0f, "velocity");
    }
    EXPECT_TRUE(system->GetState().hasRigidbody);
    SetIPhysics(nullptr);
}

TEST_F(ParticleTransformsTest, AnEmptySystemHasATinyBoxAtItsEmitterOrTheOrigin)
{
    for (bool world : {true, false})
    {
        Transform* own = nullptr;
        ParticleSystem* system = MakeSystem(&own);
        own->SetLocalPosition(Vector3f(5, 6, 7));
        ParticleSystemParameters& p = system->GetParameters();
        p.moveWithTransform = world ? kParticleSimulationSpaceWorld : kParticleSimulationSpaceLocal;
        ParticleSystemState& s = system->GetState();
        // Sends UpdateBounds down the path that looks at stored particles. With the flag set, the
        // box would be predicted from start speed, lifetime and size, and would not be tiny for an
        // empty system.
        s.proceduralCapable = false;
        ParticleSystemRefreshTransforms(*system);
        UpdateBounds(*system, system->GetParticles(), s);
        // Bounds are kept in simulation space: a world space system has its empty box at the
        // emitter's world position, a local one at its own origin.
        const Vector3f centre = world ? Vector3f(5, 6, 7) : Vector3f(0, 0, 0);
        ExpectVector(s.boundsMin, centre.x - 0.00001f, centre.y - 0.00001f, centre.z - 0.00001f, "min");
        ExpectVector(s.boundsMax, centre.x + 0.00001f, centre.y + 0.00001f, centre.z + 0.00001f, "max");
    }
}

TEST_F(ParticleTransformsTest, ParticleBoundsHoldEveryParticleAndItsExtent)
{
    ParticleSystem* system = MakeSystem();
    // A point emitter: every particle starts where the system is.
    system->GetModules().shape.enabled = false;
    system->GetState().proceduralCapable = false;
    system->Emit(3);
    ParticleStorage& storage = system->GetParticles();
    const float x[3] = {-1.0f, 4.0f, 2.0f};
    // Overwrites the emitted positions so that neither the smallest nor the largest x is the last
    // entry. The box in x then runs from -1 - 0.71 to 4 + 0.71.
    for (size_t i = 0; i < 3; ++i)
        storage.position[0][i] = x[i];
    UpdateBounds(*system, storage, system->GetState());
    // Start size 1: the extent is 0.71 on every side.
    EXPECT_NEAR(system->GetState().boundsMin.x, -1.71f, 1e-5f);
    EXPECT_NEAR(system->GetState().boundsMax.x, 4.71f, 1e-5f);
    EXPECT_NEAR(system->GetState().boundsMax.y, 0.71f, 1e-5f);
}

TEST_F(ParticleTransformsTest, AFreshStartGivesAProceduralSystemItsBounds)
{
    ParticleSystem* system = MakeSystem();
    // A point emitter.
    system->GetModules().shape.enabled = false;
    system->Play(true);
    const ParticleSystemState& s = system->GetState();
    // Asserted and not set by hand: the default system has to qualify on its own, and the numbers
    // below hold only for predicted bounds.
    ASSERT_TRUE(s.proceduralCapable);
    // Speed 5 for 5 s along z before a single particle exists.
    EXPECT_NEAR(s.boundsMax.z, 25.71f, 1e-3f);
    EXPECT_NEAR(s.boundsMin.x, -0.71f, 1e-5f);
}

TEST_F(ParticleTransformsTest, ProceduralBoundsFollowSpeedLifetimeAndGravity)
{
    ParticleSystem* system = MakeSystem();
    system->GetModules().shape.enabled = false;
    MinMaxCurveInit(system->GetModules().initial.gravityModifier, kCurveModeConstant, 1.0f);
    ParticleSystemState& s = system->GetState();
    s.proceduralCapable = true;
    UpdateBounds(*system, system->GetParticles(), s);
    // Speed 5 for 5 s along z, a fall of 0.5 × 9.81 × 25, start size 1.
    const float fall = 0.5f * 9.81f * 25.0f;
    EXPECT_NEAR(s.boundsMax.z, 25.0f + 0.71f, 1e-3f);
    EXPECT_NEAR(s.boundsMin.z, -0.71f, 1e-4f);
    EXPECT_NEAR(s.boundsMin.y, -fall - 0.71f, 1e-3f);
    EXPECT_NEAR(s.boundsMax.y, 0.71f, 1e-4f);
}

TEST_F(ParticleTransformsTest, ProceduralBoundsTakeTheShapesExtentAndDirections)
{
    ParticleSystem* system = MakeSystem();
    // The default cone: radius 1, angle 25; speed 5 for 5 s.
    ParticleSystemState& s = system->GetState();
    s.proceduralCapable = true;
    UpdateBounds(*system, system->GetParticles(), s);
    // The widest particle starts on the rim at radius 1 and travels 25 units at 25 degrees: 1 + 25
    // × 0.4226 ≈ 11.57. Along z the full 25 still counts, since a particle may fly straight along
    // the axis, and nothing flies backwards.
    const float spread = 1.0f + 25.0f * std::sin(25.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(s.boundsMax.x, spread + 0.71f, 1e-3f);
    EXPECT_NEAR(s.boundsMin.y, -spread - 0.71f, 1e-3f);
    EXPECT_NEAR(s.boundsMax.z, 25.0f + 0.71f, 1e-3f);
    EXPECT_NEAR(s.boundsMin.z, -0.71f, 1e-4f);
}

TEST(ParticleRenderColors, LinearColoursUseTheSrgbCurve)
{
    const struct
    {
        uint8_t gamma;
        // 128 / 255 ≈ 0.502 maps to about 0.216, which is 55 of 255. The value 10 lies on the
        // straight part of the curve and gives about 0.77, so it shows that the result is rounded
        // and not cut off.
        uint8_t linear;
    } cases[] = {{0, 0}, {128, 55}, {255, 255}, {10, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ParticleGammaToLinear(c.gamma), c.linear) << int(c.gamma);

    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    ASSERT_TRUE(ParticleStorageResize(*storage, 2));
    storage->color[0] = ColorRGBA32(128, 128, 128, 128);
    storage->color[1] = ColorRGBA32(255, 0, 128, 7);
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
    ColorRGBA32 out[2];
    // The output array needs one entry per stored particle. The last argument switches the
    // conversion on; the second call passes false and has to return the stored 128.
    BuildRenderColors(*modules, *storage, out, nullptr, true);
    EXPECT_EQ(out[0].r, 55);
    EXPECT_EQ(out[0].a, 128) << "alpha stays";
    EXPECT_EQ(out[1].b, 55);
    BuildRenderColors(*modules, *storage, out, nullptr, false);
    EXPECT_EQ(out[0].r, 128);
    ParticleModuleSetDestroy(modules);
    ParticleStorageRelease(storage);
}

TEST_F(ParticleTransformsTest, TheTransformInterestIsRegisteredWithTheClass)
{
    // A mask of zero would mean that no transform change is of interest to particle systems.
    EXPECT_NE(GetTransformChangeMask(), 0u);
}
