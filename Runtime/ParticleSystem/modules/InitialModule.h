#pragma once
// The main module of a particle system: the start values of new particles (lifetime, speed, colour,
// size, rotation), the gravity modifier, the particle cap and the switches for separate axes. It
// always runs: its switch reads and writes as on, and the update calls it whatever the switch says.
//
// Threads: InitialModuleUpdate runs in the system's update job and writes only that system's
// particles; everything else runs on the main thread while no job of the system is pending.

#include <cmath>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;
struct ParticleSystemState;

inline constexpr int kInitialModuleTransferVersion = 3;
inline constexpr int32_t kInitialModuleDefaultMaxParticles = 1000;
inline constexpr float kInitialModuleMinLifetime = 0.0001f;
// The stream of a particle's own random value for the random gravity modes.
inline constexpr uint32_t kInitialModuleGravityStream = 0xE2B7C3C3u;

// What a sub-emitter's parent particle hands to the particles it spawns.
struct InheritedStartValues
{
    uint32_t color = 0xFFFFFFFFu;
    float sizeMultiplier[3] = {1.0f, 1.0f, 1.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float axisOfRotation[3] = {0.0f, 0.0f, 1.0f};
    float lifetimeMultiplier = 1.0f;
    uint32_t parentRandomSeed = 0;
};

class InitialModule : public ParticleSystemModule
{
public:
    explicit InitialModule(MemLabelId label = kMemParticles);

    static const char* GetTypeString() { return "InitialModule"; }

    // Every field at its default, switched on.
    void Reset();

    // Version 3. Every field's clamp runs right after it in every transfer kind (a write changes
    // only the module in memory). Data of version 1 or older keeps the emitter-velocity multiplier
    // here (the system's checked read moves it into the inherit-velocity module); version 2 or
    // older stores the gravity modifier as a plain number, which becomes a constant curve.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    MinMaxCurve gravityModifier;
    float randomizeRotationDirection = 0.0f;
    int32_t maxNumParticles = kInitialModuleDefaultMaxParticles;
    bool size3D = false;
    bool rotation3D = false;
    XorshiftRandomX4 random{};
    InheritedStartValues inherited;
    // Not stored in the current form: filled by a checked read of old data only, and set back to 0
    // by the system's read once it has been moved.
    float legacyInheritVelocity = 0.0f;
};

void InitialModuleReset(InitialModule& module);

// The gravity before the modifier: none when the modifier's scalar is 0, else the physics module's;
// without a physics module (0, -9.81, 0), and the first such query of the process logs a warning.
Vector3f GetGravity(const InitialModule& module);

// What the per-step update reads of its system.
struct InitialModuleSystemView
{
    float time = 0.0f;
    float lengthInSec = 5.0f;
    // Not world space: gravity turns into the system's space by this rotation (rows of a 3×3).
    bool worldSpace = false;
    float worldToLocal[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // False when the caller clears the animated velocities itself, in its integration pass (no
    // module of the step writes them in between).
    bool clearAnimatedVelocity = true;
};

// Gravity over particles [first, end), animated velocities cleared, rotational speeds cleared when
// a rotation module is enabled.
void InitialModuleUpdate(const InitialModule& module, const InitialModuleSystemView& system,
                         ParticleStorage& storage, size_t first, size_t end, float dt,
                         bool rotationModuleEnabled);

// The four-lane generator from the system's seed (lane i from seed + 367·i): on awake and for play.
void InitialModuleResetSeed(InitialModule& module, uint32_t randomSeed);
void InitialModuleResetSeedForPlay(InitialModule& module, uint32_t randomSeed);

// The animatable properties: the system's looping, speed and start delay, then the module's.
inline constexpr int kInitialModulePropertyCount = 30;
struct ParticleSystemParameters;
const char* InitialModulePropertyName(int index);
// Index 0 is a bool (1 or 0); the others floats. Out of range: 0.
float InitialModulePropertyGet(const InitialModule& module, const ParticleSystemParameters& parameters,
                               int index);
// Module entries apply the stored form's clamp; an index out of range is ignored. The caller has
// completed the system's job.
void InitialModulePropertySet(InitialModule& module, ParticleSystemParameters& parameters, int index,
                              float value);

template <class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kInitialModuleTransferVersion);
    enabled = true;
    TransferEnabled(transfer);
    enabled = true;
    transfer.Transfer(startLifetime, "startLifetime");
    MinMaxCurveSetScalarAtLeast(startLifetime, kInitialModuleMinLifetime);
    transfer.Transfer(startSpeed, "startSpeed");
    MinMaxCurveSetScalarClampedSigned(startSpeed);
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    MinMaxCurveSetScalarClampedPositive(startSize);
    transfer.Transfer(startSizeY, "startSizeY");
    MinMaxCurveSetScalarClampedPositive(startSizeY);
    transfer.Transfer(startSizeZ, "startSizeZ");
    MinMaxCurveSetScalarClampedPositive(startSizeZ);
    transfer.Transfer(startRotationX, "startRotationX");
    MinMaxCurveSetScalarClampedRotation(startRotationX);
    transfer.Transfer(startRotationY, "startRotationY");
    MinMaxCurveSetScalarClampedRotation(startRotationY);
    transfer.Transfer(startRotation, "startRotation");
    MinMaxCurveSetScalarClampedRotation(startRotation);
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    randomizeRotationDirection = ClampParticleFloat(randomizeRotationDirection, 0.0f, 1.0f);
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    maxNumParticles = maxNumParticles < 0 ? 0 : maxNumParticles;
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    transfer.Align();
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(legacyInheritVelocity, "inheritVelocity");
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // A missing field leaves the current modifier.
            float stored = std::nanf("");
            transfer.Transfer(stored, "gravityModifier");
            if (!std::isnan(stored))
                MinMaxCurveInit(gravityModifier, kCurveModeConstant, stored);
        }
        else
        {
            transfer.Transfer(gravityModifier, "gravityModifier");
        }
    }
    else
    {
        transfer.Transfer(gravityModifier, "gravityModifier");
    }
    MinMaxCurveSetScalarClampedSigned(gravityModifier);
}
