/*
 * Runs the orbital velocity kernels and checks what they add to the animated velocity. A fixture
 * holds the curves, storage, matrices and time steps of one call in a neutral state; a test
 * changes some of them, runs an instance and reads the velocities back. The early tests use turns
 * and pushes that can be worked out by hand. Later ones compare all 125 combinations of forms with
 * a double-precision model, detect which inputs an instance reads, and check that dispatch reaches
 * the right instance. Kernels accumulate, so repeated runs need zeroed velocities.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/Tests/ParticleModelCurve.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/VelocityKernels.h"

namespace
{
using namespace particle_reference;

uint32_t Bits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

constexpr CurveForm kForms[] = {CurveForm::Constant, CurveForm::TwoConstants, CurveForm::TwoPolyCurves,
                                CurveForm::PolyCurve, CurveForm::KeyframeCurves};
const char* FormName(CurveForm form)
{
    // Indexed by the integer value of the form, so the order has to follow the enum. The rows and
    // columns of the grids further down rely on the same order.
    static const char* const names[] = {"Constant", "TwoConstants", "TwoPolyCurves", "PolyCurve",
                                        "KeyframeCurves"};
    return names[int(form)];
}

// The order carries meaning. Code below reaches an axis as kOrbitalX + a or kOffsetX + a, and
// finds the group of a role by comparing it with kOffsetX and kRadial. kRoleCount must stay last,
// as it sizes the curve arrays.
enum Role
{
    kOrbitalX,
    kOrbitalY,
    kOrbitalZ,
    kOffsetX,
    kOffsetY,
    kOffsetZ,
    kRadial,
    kRoleCount,
};

// Seven curves, a storage, the two matrices and the step: one kernel call's arguments.
struct KernelWorld
{
    explicit KernelWorld(size_t count) : storage(ParticleStorageCreate(kMemParticles))
    {
        EXPECT_TRUE(ParticleStorageResize(*storage, count));
        // Runs to the capacity and not to count, because a kernel works on whole blocks of four
        // and can touch particles past the requested end.
        for (size_t i = 0; i < storage->GetCapacity(); ++i)
        {
            for (int c = 0; c < 3; ++c)
            {
                storage->position[c].data()[i] = 0.0f;
                storage->animatedVelocity[c].data()[i] = 0.0f;
            }
            storage->agePercent.data()[i] = 0.0f;
            storage->randomSeed.data()[i] = uint32_t(i);
        }
        // Zero constants, identity matrices and a step of 1 make a kernel add nothing, so whatever
        // a test measures comes from the inputs it sets itself.
        for (MinMaxCurve& curve : curves)
            MinMaxCurveInit(curve, kCurveModeConstant, 0.0f);
        Matrix4x4fSetIdentity(orbitToSimulation);
        Matrix4x4fSetIdentity(simulationToOrbit);
        for (float& step : timeStep)
            step = 1.0f;
    }
    // The fixture owns the storage and releases it here. Copying is deleted because two copies
    // would release the same storage.
    ~KernelWorld() { ParticleStorageRelease(storage); }
    KernelWorld(const KernelWorld&) = delete;
    KernelWorld& operator=(const KernelWorld&) = delete;

    void SetPosition(size_t i, float x, float y, float z)
    {
        storage->position[0][i] = x;
        storage->position[1][i] = y;
        storage->position[2][i] = z;
    }
    // The first call switches the multiplier array on and fills it with 1, so particles that are
    // never set keep their plain motion. After that the kernel takes its modifier path for the
    // whole storage, and there is no way back to the unmodified state.
    void SetSpeedModifier(size_t i, float m)
    {
        if (!storage->usesSpeedMultiplier)
        {
            EnableSpeedMultiplier(*storage);
            for (size_t k = 0; k < storage->GetCapacity(); ++k)
                storage->speedMultiplier.data()[k] = 1.0f;
        }
        storage->speedMultiplier[i] = m;
    }
    float Velocity(int c, size_t i) const { return storage->animatedVelocity[c].data()[i]; }

    // The kernel adds to animatedVelocity and does not overwrite it. Running twice on the same
    // world gives the sum unless the velocities are cleared in between.
    void Run(OrbitalVelocityKernelFunction kernel, uint32_t from, uint32_t to)
    {
        kernel(curves[kOrbitalX], curves[kOrbitalY], curves[kOrbitalZ], curves[kOffsetX], curves[kOffsetY],
               curves[kOffsetZ], curves[kRadial], *storage, from, to, orbitToSimulation, simulationToOrbit,
               timeStep);
    }
    // Only the orbital form is chosen here. The offset and radial forms are left to
    // DispatchOrbitalVelocity, which receives just their curves.
    void Dispatch(uint32_t from, uint32_t to)
    {
        const CurveForm orbital =
            ChooseCurveTripleForm(curves[kOrbitalX], curves[kOrbitalY], curves[kOrbitalZ]);
        DispatchOrbitalVelocity(orbital, curves[kOrbitalX], curves[kOrbitalY], curves[kOrbitalZ],
                                curves[kOffsetX], curves[kOffsetY], curves[kOffsetZ], curves[kRadial],
                                *storage, from, to, orbitToSimulation, simulationToOrbit, timeStep);
    }

    ParticleStorage* storage;
    // One entry for each role, indexed by Role, so a new role needs an entry here too.
    MinMaxCurve curves[kRoleCount] = {MinMaxCurve(kMemParticles), MinMaxCurve(kMemParticles),
                                      MinMaxCurve(kMemParticles), MinMaxCurve(kMemParticles),
                                      MinMaxCurve(kMemParticles), MinMaxCurve(kMemParticles),
                                      MinMaxCurve(kMemParticles)};
    Matrix4x4f orbitToSimulation;
    Matrix4x4f simulationToOrbit;
    // One step for each lane, not for each particle: in a run from 0, particle i uses timeStep[i %
    // 4]. Tests that want a uniform step have to set all four.
    alignas(16) float timeStep[4];
};

OrbitalVelocityKernelFunction ConstantKernel()
{
    return GetOrbitalVelocityKernel(CurveForm::Constant, CurveForm::Constant, CurveForm::Constant);
}

// Reads the stored velocity, which equals the added one only where the particle started at zero.
// The comparison is by bits, so an expected 0.0f rejects -0.0f as well as a small rounding
// residue.
void ExpectAdded(const KernelWorld& world, size_t i, float x, float y, float z)
{
    EXPECT_EQ(Bits(world.Velocity(0, i)), Bits(x)) << "particle " << i << " x " << world.Velocity(0, i);
    EXPECT_EQ(Bits(world.Velocity(1, i)), Bits(y)) << "particle " << i << " y " << world.Velocity(1, i);
    EXPECT_EQ(Bits(world.Velocity(2, i)), Bits(z)) << "particle " << i << " z " << world.Velocity(2, i);
}

// The float nearest to a quarter turn is slightly too large, and its true cosine is about -4.4e-8.
// Some expected zeros below hold only if the kernel's cosine of it is exactly 0.
constexpr float kHalfPi = 1.5707964f;

// With no radial speed (1, 0, 0) turns to (0, 1, 0), a displacement of (-1, 1, 0). With radial
// speed 1 the turned point is pushed out to (0, 2, 0), so the displacement is (-1, 2, 0): the push
// follows the radius after the turn. The step of 1 makes displacement and velocity equal.
TEST(OrbitalVelocityKernel, QuarterTurnAboutZAddsExactly)
{
    for (float radial : {0.0f, 1.0f})
    {
        KernelWorld world(4);
        world.curves[kOrbitalZ].scalar = kHalfPi;
        world.curves[kRadial].scalar = radial;
        world.SetPosition(0, 1.0f, 0.0f, 0.0f);
        world.Run(ConstantKernel(), 0, 1);
        ExpectAdded(world, 0, -1.0f, radial == 0.0f ? 1.0f : 2.0f, 0.0f);
    }
}

// z turns first, then x: (1, 0, 0) goes to +y, then to +z.
TEST(OrbitalVelocityKernel, TurnsAboutZThenXThenY)
{
    KernelWorld world(4);
    // If x turned first it would leave (1, 0, 0) where it is, and the z turn would then give (0,
    // 1, 0), a displacement of (-1, 1, 0). The expected (-1, 0, 1) therefore tells the two orders
    // apart.
    world.curves[kOrbitalX].scalar = kHalfPi;
    world.curves[kOrbitalZ].scalar = kHalfPi;
    world.SetPosition(0, 1.0f, 0.0f, 0.0f);
    world.Run(ConstantKernel(), 0, 1);
    ExpectAdded(world, 0, -1.0f, 0.0f, 1.0f);

    KernelWorld aboutY(4);
    // Fixes the sense of the y turn: +z goes to +x, so the displacement is (1, 0, 0) - (0, 0, 1).
    aboutY.curves[kOrbitalY].scalar = kHalfPi;
    aboutY.SetPosition(0, 0.0f, 0.0f, 1.0f);
    aboutY.Run(ConstantKernel(), 0, 1);
    ExpectAdded(aboutY, 0, 1.0f, 0.0f, -1.0f);
}

TEST(OrbitalVelocityKernel, RadialPushAlongTheRadius)
{
    KernelWorld world(4);
    world.curves[kRadial].scalar = 2.0f;
    for (float& step : world.timeStep)
        step = 0.5f;
    // The radius is 5, so the direction is (0.6, 0.8, 0). Speed 2 over a step of 0.5 moves the
    // particle by 1, and dividing (0.6, 0.8, 0) by the step gives (1.2, 1.6, 0).
    world.SetPosition(0, 3.0f, 4.0f, 0.0f);
    world.Run(ConstantKernel(), 0, 1);
    EXPECT_NEAR(world.Velocity(0, 0), 1.2, 1e-6);
    EXPECT_NEAR(world.Velocity(1, 0), 1.6, 1e-6);
    EXPECT_EQ(Bits(world.Velocity(2, 0)), 0u);
}

TEST(OrbitalVelocityKernel, NothingAtRestOrAtTheCentre)
{
    KernelWorld still(4);
    still.SetPosition(0, 2.0f, -3.0f, 5.0f);
    still.Run(ConstantKernel(), 0, 1);
    ExpectAdded(still, 0, 0.0f, 0.0f, 0.0f);

    KernelWorld centre(4);
    centre.curves[kOrbitalZ].scalar = kHalfPi;
    // Moves the centre to (1, 0, 0). Particle 0 sits on it and cannot be turned; particle 1 is (1,
    // 0, 0) away from it and moves like a particle at that position around the origin.
    centre.curves[kOffsetX].scalar = 1.0f;
    centre.SetPosition(0, 1.0f, 0.0f, 0.0f);
    centre.SetPosition(1, 2.0f, 0.0f, 0.0f);
    centre.Run(ConstantKernel(), 0, 2);
    ExpectAdded(centre, 0, 0.0f, 0.0f, 0.0f);
    ExpectAdded(centre, 1, -1.0f, 1.0f, 0.0f);

    // Radial speed at the centre: no direction, nothing added.
    KernelWorld pushed(4);
    pushed.curves[kRadial].scalar = 5.0f;
    // Puts the centre on the particle, so its radius is zero. Normalizing that would divide by
    // zero, and the result has to be zero instead of NaN.
    pushed.curves[kOffsetY].scalar = 2.0f;
    pushed.SetPosition(0, 0.0f, 2.0f, 0.0f);
    pushed.Run(ConstantKernel(), 0, 1);
    ExpectAdded(pushed, 0, 0.0f, 0.0f, 0.0f);
}

TEST(OrbitalVelocityKernel, SpeedModifierScalesAndDivides)
{
    struct Case
    {
        float modifier;
        bool addsNothing;
    };
    // The velocity is divided by the modifier, so 0 and a value as small as 1.0e-10 must add
    // nothing rather than overflow. A negative modifier is valid and turns and pushes the other
    // way before the division.
    const Case cases[] = {{0.0f, true}, {1.0e-10f, true}, {-2.0f, false}, {2.0f, false}};
    for (const Case& c : cases)
    {
        KernelWorld world(4);
        world.curves[kOrbitalZ].scalar = 1000.0f;
        world.curves[kRadial].scalar = 300.0f;
        for (float& step : world.timeStep)
            step = 0.001f;
        world.SetPosition(0, 1.0f, 0.0f, 0.0f);
        world.SetSpeedModifier(0, c.modifier);
        world.Run(ConstantKernel(), 0, 1);
        if (c.addsNothing)
        {
            ExpectAdded(world, 0, 0.0f, 0.0f, 0.0f);
            continue;
        }
        // Angle ω·m·dt about z, push ρ·m·dt, the displacement divided by m and by dt.
        const double m = c.modifier, dt = 0.001;
        // For m = 2 the angle is 2 radians and the reach 1.6, so x is (1.6 * cos 2 - 1) / 2 /
        // 0.001, about -833, and y is about 727.
        const double angle = 1000.0 * m * dt;
        const double reach = 1.0 + 300.0 * m * dt;
        const double x = (reach * std::cos(angle) - 1.0) / m / dt;
        const double y = reach * std::sin(angle) / m / dt;
        // A relative tolerance plus a small absolute one, since the results are in the hundreds
        // while the displacement behind them was divided by 0.001.
        EXPECT_NEAR(world.Velocity(0, 0), x, 2e-3 * std::fabs(x) + 1e-2) << c.modifier;
        EXPECT_NEAR(world.Velocity(1, 0), y, 2e-3 * std::fabs(y) + 1e-2) << c.modifier;
    }
}

// The translation of orbitToSimulation never reaches the result; that of simulationToOrbit moves the
// position relative to the centre.
TEST(OrbitalVelocityKernel, MatricesOfAWorldSimulation)
{
    KernelWorld plain(4), moved(4), shifted(4);
    for (KernelWorld* world : {&plain, &moved, &shifted})
    {
        world->curves[kOrbitalZ].scalar = kHalfPi;
        world->SetPosition(0, 1.0f, 0.0f, 0.0f);
    }
    // A translation must not matter here, because the matrix is applied to a displacement, which
    // is a difference of two points.
    moved.orbitToSimulation.Get(0, 3) = 50.0f;
    moved.orbitToSimulation.Get(1, 3) = -7.0f;
    // This matrix is applied to the position itself, so its translation counts: the particle is
    // seen at (2, 0, 0).
    shifted.simulationToOrbit.Get(0, 3) = 1.0f;
    plain.Run(ConstantKernel(), 0, 1);
    moved.Run(ConstantKernel(), 0, 1);
    shifted.Run(ConstantKernel(), 0, 1);
    ExpectAdded(moved, 0, plain.Velocity(0, 0), plain.Velocity(1, 0), plain.Velocity(2, 0));
    // (2, 0, 0) turned a quarter: (−2, 2, 0).
    ExpectAdded(shifted, 0, -2.0f, 2.0f, 0.0f);

    // A scaled rotation back into simulation space: the direction part of the matrix only.
    KernelWorld scaled(4);
    scaled.curves[kOrbitalZ].scalar = kHalfPi;
    scaled.SetPosition(0, 1.0f, 0.0f, 0.0f);
    scaled.orbitToSimulation.Get(0, 0) = 0.0f;
    scaled.orbitToSimulation.Get(1, 1) = 0.0f;
    // The turn gives the displacement (-1, 1, 0) in orbit space. This matrix maps it to x' = -2 *
    // 1 and y' = 2 * -1, which is the expected (-2, -2, 0).
    scaled.orbitToSimulation.Get(0, 1) = -2.0f; // x' = −2y, y' = 2x
    scaled.orbitToSimulation.Get(1, 0) = 2.0f;
    scaled.Run(ConstantKernel(), 0, 1);
    ExpectAdded(scaled, 0, -2.0f, -2.0f, 0.0f);
}

TEST(OrbitalVelocityKernel, RangesCoverWholeBlocks)
{
    struct Case
    {
        uint32_t from, to;
        std::vector<size_t> written;
    };
    // Blocks start at from, not at a multiple of four, and the last one is completed: 5 to 7
    // writes 5 through 8. A caller therefore needs storage up to the rounded-up end. An empty or
    // reversed range writes nothing.
    const Case cases[] = {
        {5, 7, {5, 6, 7, 8}}, {0, 8, {0, 1, 2, 3, 4, 5, 6, 7}}, {0, 5, {0, 1, 2, 3, 4, 5, 6, 7}}, {3, 3, {}},
        {9, 2, {}},
    };
    for (const Case& c : cases)
    {
        KernelWorld world(40);
        world.curves[kOrbitalZ].scalar = kHalfPi;
        // Every checked particle would get x velocity -1 if it were processed, so a nonzero value
        // marks exactly the particles that were written.
        for (size_t i = 0; i < 16; ++i)
            world.SetPosition(i, 1.0f, 0.0f, 0.0f);
        world.Run(ConstantKernel(), c.from, c.to);
        for (size_t i = 0; i < 16; ++i)
        {
            const bool expected = std::find(c.written.begin(), c.written.end(), i) != c.written.end();
            EXPECT_EQ(world.Velocity(0, i) != 0.0f, expected) << c.from << "-" << c.to << " particle " << i;
        }
    }
}

// A lane with a zero step adds nothing; the other lanes keep their bits.
TEST(OrbitalVelocityKernel, ZeroStepLaneAddsNothing)
{
    KernelWorld zero(4), full(4);
    // Lane 1 is the only one where the two worlds will differ: it keeps step 0 in one and gets 0.3
    // in the other.
    const float steps[4] = {0.5f, 0.0f, 0.25f, 0.1f};
    for (KernelWorld* world : {&zero, &full})
    {
        world->curves[kOrbitalZ].scalar = 2.0f;
        world->curves[kRadial].scalar = 1.0f;
        for (size_t i = 0; i < 4; ++i)
        {
            world->SetPosition(i, 1.0f + float(i), 0.5f, -1.0f);
            // A nonzero start value shows that the zero-step lane leaves the old velocity in
            // place: 3 must remain, neither cleared nor turned into NaN by the division by the
            // step.
            world->storage->animatedVelocity[0][i] = 3.0f;
            world->timeStep[i] = steps[i];
        }
    }
    full.timeStep[1] = 0.3f;
    zero.Run(ConstantKernel(), 0, 4);
    full.Run(ConstantKernel(), 0, 4);
    ExpectAdded(zero, 1, 3.0f, 0.0f, 0.0f);
    for (size_t i : {size_t(0), size_t(2), size_t(3)})
        ExpectAdded(zero, i, full.Velocity(0, i), full.Velocity(1, i), full.Velocity(2, i));
}

// A NaN position spoils only its own lane, and the NaN stored is the default NaN.
TEST(OrbitalVelocityKernel, NaNInputGivesTheDefaultNaNInItsLaneOnly)
{
    KernelWorld world(4);
    world.curves[kOrbitalZ].scalar = kHalfPi;
    for (size_t i = 0; i < 4; ++i)
        world.SetPosition(i, 1.0f, 0.0f, 0.0f);
    // A quiet NaN with the sign and a payload bit set, so passing the input NaN through unchanged
    // would not give the expected bits. It is copied as bytes into the y position of particle 2.
    uint32_t negativeNaN = 0xffc00001u;
    std::memcpy(&world.storage->position[1][2], &negativeNaN, sizeof negativeNaN);
    world.Run(ConstantKernel(), 0, 4);
    for (size_t i : {size_t(0), size_t(1), size_t(3)})
        ExpectAdded(world, i, -1.0f, 1.0f, 0.0f);
    // All three components are expected to be NaN although only y was: a zero matrix element times
    // NaN is still NaN, so the matrix products spread it. The check uses bits because NaN never
    // equals itself.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Bits(world.Velocity(c, 2)), kLaneDefaultNaNBits) << c;
}

// ---- Every instance against a double-precision model --------------------------------------------

struct Vec
{
    double x, y, z;
};

// The kernel's steps for one particle in double precision.
Vec ModelParticle(const ModelCurve (&c)[kRoleCount], const Matrix4x4f& toSimulation,
                  const Matrix4x4f& toOrbit, Vec p, double age, uint32_t seed, double dt, bool useModifier,
                  double m)
{
    // The age is a percentage, and curves are read on a 0 to 1 scale: an age of 50 gives t = 0.5.
    const double t = age * 0.01;
    // One generator for each stream, so the draws of one group never shift those of another. The
    // seeds add modulo 2^32.
    RefRandom orbitalRandom(seed + kRandomStreamOrbital), offsetRandom(seed + kRandomStreamOffset),
        radialRandom(seed + kRandomStreamRadial);
    double omega[3], centre[3];
    // Next01 is called for each axis even if its curve takes no factor. This keeps draws tied to
    // the axis: z uses the third draw whatever x and y are.
    for (int a = 0; a < 3; ++a)
        omega[a] = ModelValue(c[kOrbitalX + a], t, orbitalRandom.Next01());
    for (int a = 0; a < 3; ++a)
        centre[a] = ModelValue(c[kOffsetX + a], t, offsetRandom.Next01());
    double rho = ModelValue(c[kRadial], t, radialRandom.Next01());
    // The modifier scales the turning and radial speeds but not the centre, which is a position.
    if (useModifier)
    {
        for (double& w : omega)
            w *= m;
        rho *= m;
    }
    const double sx = std::sin(omega[0] * dt), cx = std::cos(omega[0] * dt);
    const double sy = std::sin(omega[1] * dt), cy = std::cos(omega[1] * dt);
    const double sz = std::sin(omega[2] * dt), cz = std::cos(omega[2] * dt);
    double r[3];
    // Takes the position into orbit space with the full matrix, translation included, and measures
    // it from the centre.
    for (int row = 0; row < 3; ++row)
        r[row] = toOrbit.Get(row, 0) * p.x + toOrbit.Get(row, 1) * p.y + toOrbit.Get(row, 2) * p.z +
                 toOrbit.Get(row, 3) - centre[row];
    // Rz, then Rx, then Ry.
    const double z1[3] = {cz * r[0] - sz * r[1], sz * r[0] + cz * r[1], r[2]};
    const double x1[3] = {z1[0], cx * z1[1] - sx * z1[2], sx * z1[1] + cx * z1[2]};
    const double q[3] = {cy * x1[0] + sy * x1[2], x1[1], -sy * x1[0] + cy * x1[2]};
    const double length = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    // length is the squared radius. Multiplying q by scale gives a vector rho * dt long in the
    // direction of q; at the centre there is no direction, so the push is dropped instead of
    // dividing by zero.
    const double scale = length > 1e-30 ? rho * dt / std::sqrt(length) : 0.0;
    // The displacement from the starting offset r to the turned and pushed point. Subtracting r,
    // and not the position, makes the centre cancel out.
    const double d[3] = {q[0] * scale + q[0] - r[0], q[1] * scale + q[1] - r[1], q[2] * scale + q[2] - r[2]};
    double w[3];
    // Uses the three direction columns only, as a displacement has no place in space.
    for (int row = 0; row < 3; ++row)
        w[row] = toSimulation.Get(row, 0) * d[0] + toSimulation.Get(row, 1) * d[1] +
                 toSimulation.Get(row, 2) * d[2];
    // Dividing by m does not undo the scaling above. With a quarter turn per step and m = 2, (1,
    // 0, 0) makes a half turn to (-1, 0, 0); the displacement (-2, 0, 0) halves to (-1, 0, 0),
    // whereas without a modifier it is (-1, 1, 0).
    if (useModifier)
        for (double& component : w)
            component = std::fabs(m) > 1e-9 ? component / m : 0.0;
    // Turns the displacement into a velocity, so dt must not be zero in the model; the zero step
    // has its own test.
    return {w[0] / dt, w[1] / dt, w[2] / dt};
}

void SetRotationScale(Matrix4x4f& m, double angle, double scale, float tx, float ty, float tz)
{
    // Provides the elements that are not written below: (0, 2) stays 0 and the last row stays 0,
    // 0, 0, 1.
    Matrix4x4fSetIdentity(m);
    // The tilt uses 0.6 and 0.8 as cosine and sine, and 0.36 + 0.64 = 1, so each row of the 3 x 3
    // part has length scale.
    const float c = float(std::cos(angle) * scale), s = float(std::sin(angle) * scale);
    // About the axis (0, 0, 1) then tilted: a rotation in the x–z plane as well.
    m.Get(0, 0) = c;
    m.Get(0, 1) = -s;
    m.Get(1, 0) = s * 0.6f;
    m.Get(1, 1) = c * 0.6f;
    m.Get(1, 2) = float(-0.8 * scale);
    m.Get(2, 0) = s * 0.8f;
    m.Get(2, 1) = c * 0.8f;
    m.Get(2, 2) = float(0.6 * scale);
    m.Get(0, 3) = tx;
    m.Get(1, 3) = ty;
    m.Get(2, 3) = tz;
}

constexpr size_t kModelParticles = 10000;

TEST(OrbitalVelocityKernel, EveryInstanceMatchesTheDoubleModel)
{
    RefRandom random(2027u);
    // index is read as a three-digit number in base 5, one digit for each group of curves. For
    // example 38 is 1, 2, 3: orbital form 1, offset form 2 and radial form 3.
    for (int index = 0; index < 125; ++index)
    {
        const CurveForm forms[3] = {CurveForm(index / 25), CurveForm(index / 5 % 5), CurveForm(index % 5)};
        KernelWorld world(kModelParticles);
        ModelCurve model[kRoleCount];
        // All worlds draw from the same generator, so an extra draw anywhere in this loop changes
        // the data of everything after it.
        for (int role = 0; role < kRoleCount; ++role)
        {
            const int group = role < kOffsetX ? 0 : role < kRadial ? 1 : 2;
            const double lo = group == 0 ? -3.0 : group == 1 ? -1.0 : -2.0;
            model[role] = RandomModelCurve(random, forms[group], group == 2 ? 1 : role % 3, lo, -lo);
            ApplyModelCurve(world.curves[role], model[role]);
        }
        // Alternates between the plain and the modifier path. The modifiers lie between 0.5 and 2,
        // well away from the range where the result is forced to zero.
        const bool useModifier = index % 2 == 1;
        SetRotationScale(world.simulationToOrbit, 0.3 + index * 0.01, 1.25, 0.5f, -0.25f, 1.0f);
        // The two matrices are not inverses of each other, so a kernel that assumed so would fail.
        // The large translation here would show up as an error, since the model ignores it.
        SetRotationScale(world.orbitToSimulation, -0.7, 0.8, 9.0f, 9.0f, 9.0f);
        for (float& step : world.timeStep)
            step = 0.2f;
        for (size_t i = 0; i < kModelParticles; ++i)
        {
            world.SetPosition(i, float(2.0 * random.Next01() - 1.0), float(2.0 * random.Next01() - 1.0),
                              float(2.0 * random.Next01() - 1.0));
            world.storage->agePercent[i] = float(100.0 * random.Next01());
            world.storage->randomSeed[i] = random.Next();
            if (useModifier)
                world.SetSpeedModifier(i, float(0.5 + 1.5 * random.Next01()));
        }
        world.Run(GetOrbitalVelocityKernel(forms[0], forms[1], forms[2]), 0, uint32_t(kModelParticles));

        double worst = 0.0;
        for (size_t i = 0; i < kModelParticles; ++i)
        {
            // Inputs are read back from the storage, so the model starts from the same rounded
            // floats as the kernel and the difference measures the kernel's arithmetic alone.
            const Vec p{world.storage->position[0][i], world.storage->position[1][i],
                        world.storage->position[2][i]};
            const Vec expected =
                ModelParticle(model, world.orbitToSimulation, world.simulationToOrbit, p,
                              world.storage->agePercent[i], world.storage->randomSeed[i], 0.2, useModifier,
                              useModifier ? world.storage->speedMultiplier[i] : 1.0);
            // The length of the expected velocity sets the error scale: errors are relative above
            // 1 and absolute below it. An error of 5e-5 on a velocity of length 10 counts as 5e-6,
            // and a velocity near zero does not blow up the ratio.
            const double size =
                std::sqrt(expected.x * expected.x + expected.y * expected.y + expected.z * expected.z);
            const double got[3] = {world.Velocity(0, i), world.Velocity(1, i), world.Velocity(2, i)};
            const double want[3] = {expected.x, expected.y, expected.z};
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::fabs(got[c] - want[c]) / std::max(size, 1.0));
        }
        EXPECT_LT(worst, 1e-5) << FormName(forms[0]) << " / " << FormName(forms[1]) << " / "
                               << FormName(forms[2]);
    }
}

// ---- Which instances read seeds and call the keyframe evaluator ----------------------------------

// Cells of the grids for the orbital forms PolyCurve and KeyframeCurves: rows are the offset form,
// columns the radial form; O, F, R the streams whose seeds matter, Kn the keyframe curves evaluated.
const char* const kPolyCurveGrid[5][5] = {
    {"-", "R", "R", "-", "R,K1"},
    {"F", "F,R", "F,R", "F", "F,R,K1"},
    {"F", "F,R", "F,R", "F", "F,R,K1"},
    {"-", "R", "R", "-", "R,K1"},
    {"F,K3", "F,R,K3", "F,R,K3", "F,K3", "F,R,K4"},
};
// Each cell adds O and three keyframe curves to its counterpart above. The last one evaluates 3
// orbital, 3 offset and 1 radial curves, hence K7, against K4 without the orbital group.
const char* const kKeyframeGrid[5][5] = {
    {"O,K3", "O,R,K3", "O,R,K3", "O,K3", "O,R,K4"},
    {"O,F,K3", "O,F,R,K3", "O,F,R,K3", "O,F,K3", "O,F,R,K4"},
    {"O,F,K3", "O,F,R,K3", "O,F,R,K3", "O,F,K3", "O,F,R,K4"},
    {"O,K3", "O,R,K3", "O,R,K3", "O,K3", "O,R,K4"},
    {"O,F,K6", "O,F,R,K6", "O,F,R,K6", "O,F,K6", "O,F,R,K7"},
};

// The other orbital forms: Constant adds nothing to the PolyCurve grid, TwoConstants and
// TwoPolyCurves add O.
std::string ExpectedCell(int orbital, int offset, int radial)
{
    if (CurveForm(orbital) == CurveForm::KeyframeCurves)
        return kKeyframeGrid[offset][radial];
    // A std::string, so that the comparison with "-" looks at characters and not at pointers. The
    // dash means an empty list and is replaced rather than extended: "-" becomes "O", while "F,K3"
    // becomes "O,F,K3".
    const std::string cell = kPolyCurveGrid[offset][radial];
    if (CurveForm(orbital) == CurveForm::TwoConstants || CurveForm(orbital) == CurveForm::TwoPolyCurves)
        return cell == "-" ? std::string("O") : "O," + cell;
    return cell;
}

// Runs the instance once with the given seeds after invalidating every keyframe cache; returns the
// velocities and counts the keyframe curves whose cache the evaluator filled.
std::vector<float> RunCounting(KernelWorld& world, OrbitalVelocityKernelFunction kernel, uint32_t seedBase,
                               int& evaluatedCurves)
{
    // Clears the velocities because the kernel adds to them; otherwise a second run would differ
    // from the first even with equal seeds. The seeds are spread so that all eight particles get
    // different ones.
    for (size_t i = 0; i < 8; ++i)
    {
        world.storage->randomSeed[i] = seedBase + uint32_t(i) * 7919u;
        for (int c = 0; c < 3; ++c)
            world.storage->animatedVelocity[c][i] = 0.0f;
    }
    for (MinMaxCurve& curve : world.curves)
        for (MinMaxCurveBlock* block : {curve.maxCurve, curve.minCurve})
            if (block != nullptr)
                block->curve.InvalidateCaches();
    world.Run(kernel, 0, 8);
    evaluatedCurves = 0;
    // An invalidated cache has no finite time, so a finite one means the curve was evaluated
    // during this run. Only the max record is looked at, which counts a pair of curves once.
    for (MinMaxCurve& curve : world.curves)
        if (curve.maxCurve != nullptr && std::isfinite(curve.maxCurve->curve.segmentCache.time))
            ++evaluatedCurves;
    std::vector<float> velocities;
    for (size_t i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c)
            velocities.push_back(world.Velocity(c, i));
    return velocities;
}

TEST(OrbitalVelocityKernel, InstancesReadSeedsAndCallTheEvaluatorAsTheGridsSay)
{
    RefRandom random(7u);
    for (int index = 0; index < 125; ++index)
    {
        const int orbital = index / 25, offset = index / 5 % 5, radial = index % 5;
        const CurveForm forms[3] = {CurveForm(orbital), CurveForm(offset), CurveForm(radial)};
        KernelWorld world(8);
        for (int role = 0; role < kRoleCount; ++role)
        {
            const int group = role < kOffsetX ? 0 : role < kRadial ? 1 : 2;
            // Keyframe groups: every curve of two curves, so each one blends by its factor.
            ModelCurve c = RandomModelCurve(random, forms[group], 1, 0.5, 2.0);
            ApplyModelCurve(world.curves[role], c);
        }
        for (size_t i = 0; i < 8; ++i)
        {
            // Keeps every particle away from the centre, where neither turn nor push would have an
            // effect and a change of factor could not be seen.
            world.SetPosition(i, 1.0f + 0.1f * float(i), -0.5f, 0.25f);
            world.storage->agePercent[i] = 10.0f * float(i);
        }
        const OrbitalVelocityKernelFunction kernel = GetOrbitalVelocityKernel(forms[0], forms[1], forms[2]);
        int evaluated = 0, evaluatedAgain = 0;
        const std::vector<float> first = RunCounting(world, kernel, 1u, evaluated);

        // One group's seeds matter when changing only that stream's factors changes the result:
        // the seeds change, and the other streams are compared group by group through the value.
        std::string cell;
        // Joins the parts with commas in the order they are added. The calls below go O, F, R and
        // then K, which is the order used in the grids.
        auto add = [&cell](const std::string& part) { cell += cell.empty() ? part : "," + part; };
        // Only the seeds change between the two runs, so any difference in velocity comes from a
        // random factor.
        const std::vector<float> reseeded = RunCounting(world, kernel, 1000u, evaluatedAgain);
        const bool seedsMatter = first != reseeded;
        const bool blends[3] = {forms[0] == CurveForm::TwoConstants || forms[0] == CurveForm::TwoPolyCurves ||
                                    forms[0] == CurveForm::KeyframeCurves,
                                forms[1] == CurveForm::TwoConstants || forms[1] == CurveForm::TwoPolyCurves ||
                                    forms[1] == CurveForm::KeyframeCurves,
                                forms[2] == CurveForm::TwoConstants || forms[2] == CurveForm::TwoPolyCurves ||
                                    forms[2] == CurveForm::KeyframeCurves};
        // The two forms with a single value for each time ignore the factor, so an instance made
        // up of those must give the same bits for any seeds.
        EXPECT_EQ(seedsMatter, blends[0] || blends[1] || blends[2]) << index;
        // Each stream alone: equal bounds on the other groups take their factors out.
        for (int group = 0; group < 3; ++group)
        {
            if (!blends[group])
                continue;
            KernelWorld single(8);
            for (int role = 0; role < kRoleCount; ++role)
            {
                const int g = role < kOffsetX ? 0 : role < kRadial ? 1 : 2;
                single.curves[role] = world.curves[role];
                if (g != group)
                    MinMaxCurveInit(single.curves[role], kCurveModeConstant, g == 1 ? 0.5f : 1.0f);
            }
            for (size_t i = 0; i < 8; ++i)
            {
                single.SetPosition(i, 1.0f + 0.1f * float(i), -0.5f, 0.25f);
                single.storage->agePercent[i] = 10.0f * float(i);
            }
            // The evaluation count of these runs is dropped, because the other groups have been
            // replaced by constants. The K part comes from the full world above.
            int unused = 0;
            const bool matters =
                RunCounting(single, kernel, 1u, unused) != RunCounting(single, kernel, 1000u, unused);
            if (matters)
                add(group == 0 ? "O" : group == 1 ? "F" : "R");
        }
        // Which curves are evaluated depends on the forms and not on the seeds.
        EXPECT_EQ(evaluated, evaluatedAgain);
        if (evaluated > 0)
            add("K" + std::to_string(evaluated));
        if (cell.empty())
            cell = "-";
        EXPECT_EQ(cell, ExpectedCell(orbital, offset, radial))
            << FormName(forms[0]) << " / " << FormName(forms[1]) << " / " << FormName(forms[2]);
    }
}

// The dispatch chain reaches the instance of the three forms: shown by a radial curve whose
// polynomial deliberately differs from its keys, so the poly and keyframe instances differ.
TEST(OrbitalVelocityKernel, DispatchReachesTheInstanceOfTheForms)
{
    struct Case
    {
        uint16_t state;
        uint8_t flags;
        CurveForm radialForm;
    };
    const Case cases[] = {
        {0, 1, CurveForm::Constant},      {3, 1, CurveForm::TwoConstants},
        {1, 1, CurveForm::PolyCurve},     {1, 0, CurveForm::KeyframeCurves},
        {2, 1, CurveForm::TwoPolyCurves}, {2, 0, CurveForm::KeyframeCurves},
        {7, 1, CurveForm::PolyCurve},     {7, 0, CurveForm::KeyframeCurves},
        {1, 3, CurveForm::PolyCurve},
    };
    // Both worlds get identical inputs; one goes through dispatch and the other straight to the
    // instance named by the case. Equal bits then show that dispatch arrived at that instance.
    for (const Case& c : cases)
    {
        KernelWorld dispatched(8), direct(8);
        for (KernelWorld* world : {&dispatched, &direct})
        {
            MinMaxCurveInit(world->curves[kOrbitalZ], kCurveModeRandomConstants, 2.0f);
            world->curves[kOrbitalZ].minScalar = -1.0f;
            // The form of a triple follows the state of its x curve, so without this the random
            // constants of z would not be run in the two-constant form.
            world->curves[kOrbitalX].minMaxState = kCurveModeRandomConstants;
            MinMaxCurveInit(world->curves[kOffsetX], kCurveModeConstant, 0.25f);
            MinMaxCurve& radial = world->curves[kRadial];
            MinMaxCurveInit(radial, kCurveModeRandomCurves, 1.5f);
            radial.minScalar = 0.5f;
            SetLinearKeys(MinMaxCurveEditMaxCurve(radial), LinearKeys{{0.0, 1.0}, {1.0, 2.0}});
            SetLinearKeys(MinMaxCurveEditMinCurve(radial), LinearKeys{{0.0, 1.0}, {-1.0, 0.5}});
            MinMaxCurveUpdateOptimized(radial);
            // Has to come after MinMaxCurveUpdateOptimized, which would rebuild the coefficients
            // from the keys. The last coefficient is the constant term, so both segments are
            // lifted by 10 while the keys stay as they were.
            radial.maxCurve->polyCurve.segments[0][3] += 10.0f;
            radial.maxCurve->polyCurve.segments[1][3] += 10.0f;
            // State and flags are overwritten last, when keys, polynomials and both scalars
            // already exist. Each case can then read its own records, and so can the other forms
            // tried below.
            radial.minMaxState = c.state;
            radial.flags = c.flags;
            for (size_t i = 0; i < 8; ++i)
            {
                world->SetPosition(i, 1.0f + float(i), 0.5f, -0.5f);
                world->storage->agePercent[i] = 12.0f * float(i);
                world->storage->randomSeed[i] = 31u * uint32_t(i);
            }
        }
        dispatched.Dispatch(0, 8);
        direct.Run(GetOrbitalVelocityKernel(CurveForm::TwoConstants, CurveForm::Constant, c.radialForm), 0,
                   8);
        for (size_t i = 0; i < 8; ++i)
            ExpectAdded(dispatched, i, direct.Velocity(0, i), direct.Velocity(1, i), direct.Velocity(2, i));
        // The instance of every other radial form gives another result.
        for (CurveForm other : kForms)
        {
            if (other == c.radialForm)
                continue;
            KernelWorld& world = direct;
            for (size_t i = 0; i < 8; ++i)
            {
                // direct still holds the velocities of the run before, and the kernel would add to
                // them.
                world.storage->animatedVelocity[0][i] = 0.0f;
                world.storage->animatedVelocity[1][i] = 0.0f;
                world.storage->animatedVelocity[2][i] = 0.0f;
            }
            world.Run(GetOrbitalVelocityKernel(CurveForm::TwoConstants, CurveForm::Constant, other), 0, 8);
            // One particle that differs in x is enough. Without this check the equality above
            // would prove little, since two forms could give the same result by chance.
            bool differs = false;
            for (size_t i = 0; i < 8; ++i)
                differs |= world.Velocity(0, i) != dispatched.Velocity(0, i);
            EXPECT_TRUE(differs) << c.state << " " << int(c.flags) << " " << FormName(other);
        }
    }
}
} // namespace
