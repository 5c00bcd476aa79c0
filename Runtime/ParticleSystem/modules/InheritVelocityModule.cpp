/*
 * Adds a share of the emitter's motion to each particle's animated velocity, with the share read
 * from a curve over the particle's age. The update first rules out the cases that need no work,
 * then scales either the velocity kept at birth or the emitter's present velocity. Property access
 * uses a small fixed index, and writing a scalar clamps the curve.
 */
#include "Runtime/ParticleSystem/modules/InheritVelocityModule.h"

#include <algorithm>

#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
const char* const kPropertyNames[kInheritVelocityModulePropertyCount] = {
    "InheritVelocityModule.enabled", "InheritVelocityModule.m_Curve.scalar",
    "InheritVelocityModule.m_Curve.minScalar"};

bool IsCurveMode(const MinMaxCurve& curve)
{
    return curve.minMaxState == kCurveModeCurve || curve.minMaxState == kCurveModeRandomCurves;
}
} // namespace

void InheritVelocityModuleInit(InheritVelocityModule& module)
{
    module.Reset();
}

void InheritVelocityModuleUpdate(const InheritVelocityModule& module,
                                 const ParticleSystemParameters& parameters, const ParticleSystemState& state,
                                 ParticleStorage& storage, size_t from, size_t to)
{
    if (parameters.moveWithTransform != kParticleSimulationSpaceWorld)
        return;
    // A constant multiplier in initial mode is already applied at birth, so adding it here would
    // count it again in every step.
    const bool initial = module.m_Mode == kInheritVelocityInitial;
    if (initial && !IsCurveMode(module.m_Curve))
        return;
    // Without the birth velocities kept there is nothing to scale (the array is requested whenever
    // this case is set up; a particle born before that has none).
    if (initial && !storage.usesInitialVelocity)
        return;
    to = std::min(to, storage.GetParticleCount());
    const MinMaxCurve& curve = module.m_Curve;
    const bool random =
        curve.minMaxState == kCurveModeRandomConstants || curve.minMaxState == kCurveModeRandomCurves;
    const float emitter[3] = {state.emitterVelocity.x, state.emitterVelocity.y, state.emitterVelocity.z};
    for (size_t i = from; i < to; ++i)
    {
        // Seed and stream do not change, so a particle keeps one random value for life and its
        // multiplier does not flicker between steps.
        const float r = random ? ParticleRandom01(storage.randomSeed[i], kInheritVelocityStream) : 0.0f;
        const float k = MinMaxCurveEvaluate(curve, storage.agePercent[i] * 0.01f, r);
        for (int axis = 0; axis < 3; ++axis)
        {
            const float source = initial ? storage.initialVelocity[axis][i] : emitter[axis];
            // An emitter velocity of (10, 0, 0) with k = 0.5 adds (5, 0, 0). Adding rather than
            // assigning keeps what the array already held.
            storage.animatedVelocity[axis][i] += source * k;
        }
    }
}

const char* InheritVelocityModulePropertyName(int index)
{
    return index >= 0 && index < kInheritVelocityModulePropertyCount ? kPropertyNames[index] : nullptr;
}

float InheritVelocityModulePropertyGet(const InheritVelocityModule& module, int index)
{
    switch (index)
    {
        case 0:
            return module.enabled ? 1.0f : 0.0f;
        case 1:
            return module.m_Curve.scalar;
        case 2:
            return module.m_Curve.minScalar;
        default:
            return 0.0f;
    }
}

void InheritVelocityModulePropertySet(InheritVelocityModule& module, int index, float value)
{
    switch (index)
    {
        case 0:
            module.enabled = value > 0.001f || value < -0.001f;
            return;
        case 1:
            module.m_Curve.scalar = value;
            MinMaxCurveUpdateOptimized(module.m_Curve);
            break;
        case 2:
            module.m_Curve.minScalar = value;
            break;
        default:
            return;
    }
    // Reached only after a scalar was written; the enabled flag and unknown indices return earlier
    // and leave the curve alone.
    MinMaxCurveSetScalarClampedSigned(module.m_Curve);
}
