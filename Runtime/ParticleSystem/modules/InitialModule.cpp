/*
 * Covers the main module outside particle creation: its defaults, the gravity step and access to
 * its animatable values by index. Reset puts every field at its default and seeds the generator
 * with 0. In each step InitialModuleUpdate takes the gravity from GetGravity, turns it into the
 * system's space where needed and adds it to the velocities, then clears the per-step arrays. The
 * property functions share one numbering, in which PropertyCurve and ColorChannel turn an index
 * into a field, so that get and set reach the same value. A set also runs the clamp of the curve
 * it wrote.
 */
#include "Runtime/ParticleSystem/modules/InitialModule.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"

namespace
{
// Set by the first gravity query that finds no physics module; never cleared.
std::atomic<bool> gDefaultGravityWarned{false};

constexpr float kDefaultGravityY = -9.81f;
constexpr int kDefaultGravityWarningLine = 59;

void ResetCurve(MinMaxCurve& curve, float value)
{
    MinMaxCurveInit(curve, kCurveModeConstant, value);
}

// The curves of entries 3 to 18 and 28, 29 with their stored-form clamp.
MinMaxCurve* PropertyCurve(InitialModule& m, int index, bool& minSide)
{
    // In entries 3 to 18 the odd index is a curve's scalar and the even one after it the
    // minScalar: 5 is startSpeed.scalar, 6 startSpeed.minScalar.
    minSide = (index % 2) == 0;
    switch (index)
    {
        case 3:
        case 4:
            return &m.startLifetime;
        case 5:
        case 6:
            return &m.startSpeed;
        case 7:
        case 8:
            return &m.startSize;
        case 9:
        case 10:
            return &m.startSizeY;
        case 11:
        case 12:
            return &m.startSizeZ;
        case 13:
        case 14:
            return &m.startRotationX;
        case 15:
        case 16:
            return &m.startRotationY;
        case 17:
        case 18:
            return &m.startRotation;
        case 28:
        case 29:
            // This pair starts on an even index, so the parity rule is reversed: 28 is the scalar
            // and 29 the minScalar.
            minSide = index == 29;
            return &m.gravityModifier;
        default:
            return nullptr;
    }
}

// Picks the clamp by the address of the curve, so the curve must be a member of m itself; a copy
// would match no test and get the rotation clamp, which is the fallback for the three rotation
// curves.
void ClampPropertyCurve(InitialModule& m, MinMaxCurve& curve)
{
    if (&curve == &m.startLifetime)
        MinMaxCurveSetScalarAtLeast(curve, kInitialModuleMinLifetime);
    else if (&curve == &m.startSpeed || &curve == &m.gravityModifier)
        MinMaxCurveSetScalarClampedSigned(curve);
    else if (&curve == &m.startSize || &curve == &m.startSizeY || &curve == &m.startSizeZ)
        MinMaxCurveSetScalarClampedPositive(curve);
    else
        MinMaxCurveSetScalarClampedRotation(curve);
}

// Entries 19 to 22 are r, g, b, a of minColor and 23 to 26 those of maxColor. Index 25, for
// example, is not below 23 and (25 - 19) % 4 is 2, which gives maxColor.b. Other indices give
// null.
float* ColorChannel(InitialModule& m, int index)
{
    if (index < 19 || index > 26)
        return nullptr;
    ColorRGBAf& color = index < 23 ? static_cast<ColorRGBAf&>(m.startColor.minColor)
                                   : static_cast<ColorRGBAf&>(m.startColor.maxColor);
    switch ((index - 19) % 4)
    {
        case 0:
            return &color.r;
        case 1:
            return &color.g;
        case 2:
            return &color.b;
        default:
            return &color.a;
    }
}

// The position in this table is the property index. The cases in PropertyCurve, the range in
// ColorChannel and the switches of get and set use the same numbers, so an entry put in the middle
// means renumbering all of them.
const char* const kPropertyNames[kInitialModulePropertyCount] = {
    "looping",
    "simulationSpeed",
    "startDelay",
    "InitialModule.startLifetime.scalar",
    "InitialModule.startLifetime.minScalar",
    "InitialModule.startSpeed.scalar",
    "InitialModule.startSpeed.minScalar",
    "InitialModule.startSize.scalar",
    "InitialModule.startSize.minScalar",
    "InitialModule.startSizeY.scalar",
    "InitialModule.startSizeY.minScalar",
    "InitialModule.startSizeZ.scalar",
    "InitialModule.startSizeZ.minScalar",
    "InitialModule.startRotationX.scalar",
    "InitialModule.startRotationX.minScalar",
    "InitialModule.startRotationY.scalar",
    "InitialModule.startRotationY.minScalar",
    "InitialModule.startRotation.scalar",
    "InitialModule.startRotation.minScalar",
    "InitialModule.startColor.minColor.r",
    "InitialModule.startColor.minColor.g",
    "InitialModule.startColor.minColor.b",
    "InitialModule.startColor.minColor.a",
    "InitialModule.startColor.maxColor.r",
    "InitialModule.startColor.maxColor.g",
    "InitialModule.startColor.maxColor.b",
    "InitialModule.startColor.maxColor.a",
    "InitialModule.randomizeRotationDirection",
    "InitialModule.gravityModifier.scalar",
    "InitialModule.gravityModifier.minScalar",
};
} // namespace

// The label goes to the members that take one; their values come from Reset, so a new module and a
// reset one hold the same defaults.
InitialModule::InitialModule(MemLabelId label)
    : startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label),
      startSizeZ(label), startRotationX(label), startRotationY(label), startRotation(label),
      gravityModifier(label)
{
    Reset();
}

void InitialModule::Reset()
{
    InitialModuleReset(*this);
}

void InitialModuleReset(InitialModule& m)
{
    m.enabled = true;
    ResetCurve(m.startLifetime, 5.0f);
    ResetCurve(m.startSpeed, 5.0f);
    MinMaxGradientInit(m.startColor, kGradientModeColor);
    static_cast<ColorRGBAf&>(m.startColor.minColor) = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    static_cast<ColorRGBAf&>(m.startColor.maxColor) = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ResetCurve(m.startSize, 1.0f);
    ResetCurve(m.startSizeY, 1.0f);
    ResetCurve(m.startSizeZ, 1.0f);
    ResetCurve(m.startRotationX, 0.0f);
    ResetCurve(m.startRotationY, 0.0f);
    ResetCurve(m.startRotation, 0.0f);
    ResetCurve(m.gravityModifier, 0.0f);
    m.randomizeRotationDirection = 0.0f;
    m.maxNumParticles = kInitialModuleDefaultMaxParticles;
    m.size3D = false;
    m.rotation3D = false;
    InitialModuleResetSeed(m, 0);
    // Drops what a parent particle handed over, so that the next start runs with neutral
    // multipliers and a white colour.
    m.inherited = InheritedStartValues();
    m.legacyInheritVelocity = 0.0f;
}

// Only the scalar is tested, whatever the curve's mode. A zero scalar returns before the physics
// module is asked, so such a system never causes the warning.
Vector3f GetGravity(const InitialModule& module)
{
    if (module.gravityModifier.scalar == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (const IPhysics* physics = GetIPhysics())
    {
        Vector3f gravity(0.0f, kDefaultGravityY, 0.0f);
        // A false result discards whatever the call left in the vector and uses the default.
        return physics->GetGravity(gravity) ? gravity : Vector3f(0.0f, kDefaultGravityY, 0.0f);
    }
    // The exchange lets exactly one caller see false, so the warning is logged once even if update
    // jobs of several systems get here at the same time.
    if (!gDefaultGravityWarned.exchange(true))
        LogStringWithMode(kLogModeWarning, kDefaultGravityWarningLine, 0, "%s",
                          "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so "
                          "using a default value  of 9.81m/sec/sec for gravity. Disable stripping in Player "
                          "Settings to fix this.");
    return Vector3f(0.0f, kDefaultGravityY, 0.0f);
}

// Works on the range [first, end) cut to the live count; an empty range returns before gravity is
// queried. Velocities are added to, not set, so running the same range twice in a step would apply
// gravity twice.
void InitialModuleUpdate(const InitialModule& module, const InitialModuleSystemView& system,
                         ParticleStorage& storage, size_t first, size_t end, float dt,
                         bool rotationModuleEnabled)
{
    end = std::min(end, storage.GetParticleCount());
    if (first >= end)
        return;
    // Position in the system's cycle for the curve: time 2 of length 5 gives 0.4. A length of 0
    // gives 0 instead of a division by zero.
    const float t = system.lengthInSec > 0.0f ? system.time / system.lengthInSec : 0.0f;
    const Vector3f g = GetGravity(module);
    // The velocity change of this step before the modifier: -9.81 with a dt of 0.02 gives -0.1962
    // on y.
    Vector3f gdt(g.x * dt, g.y * dt, g.z * dt);
    if (!system.worldSpace)
    {
        const float* m = system.worldToLocal;
        // All three components are computed from the old vector before the assignment replaces it.
        gdt = Vector3f(m[0] * gdt.x + m[1] * gdt.y + m[2] * gdt.z, m[3] * gdt.x + m[4] * gdt.y + m[5] * gdt.z,
                       m[6] * gdt.x + m[7] * gdt.y + m[8] * gdt.z);
    }
    const float step[3] = {gdt.x, gdt.y, gdt.z};
    const MinMaxCurveMode mode = module.gravityModifier.GetMode();
    // In these two modes the modifier is the same for every particle, so it is evaluated once and
    // the random argument is a plain 0.
    if (mode == kCurveModeConstant || mode == kCurveModeCurve)
    {
        // Compares the squared length, so gravity shorter than about 0.0001 is skipped.
        if (g.x * g.x + g.y * g.y + g.z * g.z > 1e-8f)
        {
            const float modifier = MinMaxCurveEvaluate(module.gravityModifier, t, 0.0f);
            for (int axis = 0; axis < 3; ++axis)
            {
                // An axis gravity does not act on is left alone (adding zero changes nothing).
                const float add = step[axis] * modifier;
                if (add == 0.0f)
                    continue;
                float* velocity = storage.velocity[axis].data();
                for (size_t i = first; i < end; ++i)
                    velocity[i] += add;
            }
        }
    }
    else
    {
        const uint32_t* seeds = storage.randomSeed.data();
        for (size_t i = first; i < end; ++i)
        {
            // The random value comes from the particle's own seed and a fixed stream, not from the
            // module's generator. A particle thus gets the same value in each step and keeps its
            // place between the curve's two limits.
            const float r = ParticleRandom01(seeds[i], kInitialModuleGravityStream);
            const float modifier = MinMaxCurveEvaluate(module.gravityModifier, t, r);
            for (int axis = 0; axis < 3; ++axis)
                storage.velocity[axis][i] += step[axis] * modifier;
        }
    }
    // The flag is part of the loop condition: when it is false, no axis is touched.
    for (int axis = 0; axis < 3 && system.clearAnimatedVelocity; ++axis)
    {
        float* animated = storage.animatedVelocity[axis].data();
        for (size_t i = first; i < end; ++i)
            animated[i] = 0.0f;
    }
    if (storage.usesRotationalSpeed && rotationModuleEnabled)
    {
        // Without 3D rotation only axis 2 (z) is cleared.
        for (int axis = storage.uses3DRotation ? 0 : 2; axis < 3; ++axis)
        {
            float* speed = storage.rotationalSpeed[axis].data();
            for (size_t i = first; i < end; ++i)
                speed[i] = 0.0f;
        }
    }
}

void InitialModuleResetSeed(InitialModule& module, uint32_t randomSeed)
{
    RandomX4Seed(module.random, &randomSeed);
}

void InitialModuleResetSeedForPlay(InitialModule& module, uint32_t randomSeed)
{
    InitialModuleResetSeed(module, randomSeed);
}

// Both bounds are checked before the table is read; an index outside it gives null.
const char* InitialModulePropertyName(int index)
{
    return index >= 0 && index < kInitialModulePropertyCount ? kPropertyNames[index] : nullptr;
}

float InitialModulePropertyGet(const InitialModule& module, const ParticleSystemParameters& parameters,
                               int index)
{
    // The lookup helpers take a mutable module because the setter shares them; through this
    // reference the getter only reads.
    InitialModule& m = const_cast<InitialModule&>(module);
    switch (index)
    {
        case 0:
            return parameters.looping ? 1.0f : 0.0f;
        case 1:
            return parameters.simulationSpeed;
        case 2:
            return parameters.startDelay.scalar;
        case 27:
            return module.randomizeRotationDirection;
        default:
            break;
    }
    // The curves are tried first. PropertyCurve returns null for 19 to 26, which then fall through
    // to the colour channels.
    bool minSide = false;
    if (const MinMaxCurve* curve = PropertyCurve(m, index, minSide))
        return minSide ? curve->minScalar : curve->scalar;
    if (const float* channel = ColorChannel(m, index))
        return *channel;
    return 0.0f;
}

// The system's own entries and the rotation switch are handled in the switch; the rest go through
// the same lookups as the getter, so a value read back after a set may be the clamped one.
void InitialModulePropertySet(InitialModule& module, ParticleSystemParameters& parameters, int index,
                              float value)
{
    switch (index)
    {
        case 0:
            // Values from -0.001 to 0.001 count as off, and so does NaN, since both comparisons
            // fail for it.
            parameters.looping = value > 0.001f || value < -0.001f;
            return;
        case 1:
            parameters.simulationSpeed = ClampParticleFloat(value, 0.0f, kParticleMaxSimulationSpeed);
            return;
        case 2:
            parameters.startDelay.scalar = value;
            // Has to follow the write of the scalar, as it works from the curve's new content. The
            // start delay gets no clamp here.
            MinMaxCurveUpdateOptimized(parameters.startDelay);
            return;
        case 27:
            module.randomizeRotationDirection = ClampParticleFloat(value, 0.0f, 1.0f);
            return;
        default:
            break;
    }
    bool minSide = false;
    if (MinMaxCurve* curve = PropertyCurve(module, index, minSide))
    {
        if (minSide)
            curve->minScalar = value;
        else
        {
            curve->scalar = value;
            MinMaxCurveUpdateOptimized(*curve);
        }
        // Runs after a write to either side and as the last step, so the clamp sees the new value.
        ClampPropertyCurve(module, *curve);
        return;
    }
    // Colour channels are stored as given, without a clamp. An index that matches nothing ends
    // here with a null channel and no write.
    if (float* channel = ColorChannel(module, index))
        *channel = value;
}
