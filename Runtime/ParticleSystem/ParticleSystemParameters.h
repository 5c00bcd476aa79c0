#pragma once
// The stored main settings of a particle system: cycle length, speed, looping and play switches,
// the start delay, the simulation space and scaling, the random seed. Every read clamps each field
// right after it, so a system never holds a setting outside its range.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

class Transform;

// The stored values of "stopAction".
inline constexpr int32_t kParticleStopActionNone = 0;
inline constexpr int32_t kParticleStopActionDisable = 1;
inline constexpr int32_t kParticleStopActionDestroy = 2;
inline constexpr int32_t kParticleStopActionCallback = 3;
// The stored values of "moveWithTransform".
inline constexpr int32_t kParticleSimulationSpaceLocal = 0;
inline constexpr int32_t kParticleSimulationSpaceWorld = 1;
inline constexpr int32_t kParticleSimulationSpaceCustom = 2;

inline constexpr float kParticleMinCycleLength = 0.05f;
inline constexpr float kParticleMaxCycleLength = 100000.0f;
inline constexpr float kParticleMaxSimulationSpeed = 100.0f;

struct ParticleSystemParameters
{
    // The defaults of Reset, the start delay's curves under the label.
    explicit ParticleSystemParameters(MemLabelId label = kMemParticles);

    // Fields as stored, inline in the system's stored form (no node of their own). Every kind clamps
    // the fields after it; the checked read converts the forms of older system versions (a number
    // for the delay before 2, no scaling before 2, the seed alone before 4, a bool for the space
    // before 5). With the automatic seed, 0 is stored in the seed's place and a stored seed dropped.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // A 5 s looping cycle at speed 1, playing on awake with an automatic seed, no start delay. The
    // custom space's transform is kept.
    void Reset();
    // Not looping turns prewarm off; looping with prewarm makes the start delay constant 0.
    void CheckConsistency();
    // The cycle length, speed and stop action into their ranges (NaN takes the lower bound).
    void ClampScalars();

    MinMaxCurve startDelay;
    float lengthInSec = 5.0f;
    float simulationSpeed = 1.0f;
    uint32_t randomSeed = 0;
    bool autoRandomSeed = true;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    bool useRigidbodyForVelocity = true;
    int32_t stopAction = kParticleStopActionNone;
    int32_t moveWithTransform = kParticleSimulationSpaceLocal;
    int32_t scalingMode = 1;
    PPtr<Transform> moveWithCustomTransform;
};

bool ParticleSystemParametersEqual(const ParticleSystemParameters& a, const ParticleSystemParameters& b);
