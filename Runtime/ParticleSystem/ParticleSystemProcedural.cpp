/*
 * Runs particle systems without stored per-step simulation: emission is kept as a list of batch
 * records, and the particles are rebuilt from those records on each update by closed-form formulas
 * of their age. ComputeProceduralCapable decides from the settings whether a system can work this
 * way. RecordProceduralBatch appends to the list in the system's state, AgeProceduralBatches
 * advances the ages in it, and ProceduralUpdate turns it into particle storage and drops records
 * that yield nothing more. The curve helpers at the top give a curve's value range and tell
 * whether it can be integrated.
 */
#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemSpawn.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

// Bounds of the values a curve can give. A constant's range is widened to include 0, while two
// random constants give just the span between them.
FloatRange MinMaxCurveValueRange(const MinMaxCurve& curve)
{
    switch (curve.GetMode())
    {
        case kCurveModeConstant:
            // A constant of 3 gives 0 to 3, and -2 gives -2 to 0.
            return curve.scalar > 0.0f ? FloatRange{0.0f, curve.scalar} : FloatRange{curve.scalar, 0.0f};
        case kCurveModeRandomConstants:
            // The two constants may be stored in either order, so they are sorted here.
            return FloatRange{std::min(curve.minScalar, curve.scalar),
                              std::max(curve.minScalar, curve.scalar)};
        default:
            break;
    }
    // Starts inverted, so the first value found sets both bounds. If it is still inverted after
    // the curves, there was nothing to measure and the range is 0 to 0; this also keeps the
    // infinities out of the multiplication.
    FloatRange keys{INFINITY, -INFINITY};
    if (curve.maxCurve != nullptr)
        AnimationCurveValueRange(curve.maxCurve->curve, keys);
    if (curve.GetMode() == kCurveModeRandomCurves && curve.minCurve != nullptr)
        AnimationCurveValueRange(curve.minCurve->curve, keys);
    if (keys.low > keys.high)
        return FloatRange{0.0f, 0.0f};
    // A negative scalar swaps the ends: keys from 0.2 to 1 with scalar -2 give -0.4 and -2,
    // returned as -2 to -0.4.
    const float a = keys.low * curve.scalar, b = keys.high * curve.scalar;
    return FloatRange{std::min(a, b), std::max(a, b)};
}

bool MinMaxCurveIsIntegrable(const MinMaxCurve& curve)
{
    const MinMaxCurveMode mode = curve.GetMode();
    if (mode == kCurveModeConstant || mode == kCurveModeRandomConstants)
        return true;
    return MinMaxCurveSupportsMultiSegmentForm(curve);
}

// One refusal is enough. This must stay in step with ProceduralUpdate: whatever is let through
// here has to be computable there from a particle's age alone, without the steps in between.
bool ComputeProceduralCapable(const ParticleSystemParameters& parameters, const ParticleModuleSet& modules)
{
    if (parameters.moveWithTransform != kParticleSimulationSpaceLocal ||
        parameters.stopAction != kParticleStopActionNone)
        return false;

    // Emission over distance follows the emitter's path, which the batches do not keep.
    if (modules.emission.rateOverDistance.scalar != 0.0f)
        return false;
    // The effect of these modules depends on what happened to a particle in earlier steps, which a
    // rebuild from the batch records cannot recover.
    const ParticleSystemModule* historyModules[] = {
        &modules.externalForces, &modules.clampVelocity, &modules.rotationBySpeed,
        &modules.collision,      &modules.trigger,       &modules.sub,
        &modules.noise};
    for (const ParticleSystemModule* module : historyModules)
        if (module->enabled)
            return false;

    // Trails of their own per particle need each particle's path; ribbons join the particles as
    // they stand.
    if (modules.trail.KeepsParticlePaths())
        return false;

    // Velocity integrates in closed form only along its linear curves; orbits need each path.
    const VelocityModule& velocity = modules.velocity;
    if (velocity.enabled && (!MinMaxCurveIsIntegrable(velocity.x) || !MinMaxCurveIsIntegrable(velocity.y) ||
                             !MinMaxCurveIsIntegrable(velocity.z) || velocity.HasOrbitalMotion()))
        return false;

    // Rotation integrates in closed form when its curves in use do.
    const RotationModule& rotation = modules.rotation;
    // The x and y curves count only with separate axes, so an unsuitable curve left in them does
    // not refuse a system that rotates about one axis.
    if (rotation.enabled && (!MinMaxCurveIsIntegrable(rotation.curve) ||
                             (rotation.separateAxes && (!MinMaxCurveIsIntegrable(rotation.x) ||
                                                        !MinMaxCurveIsIntegrable(rotation.y)))))
        return false;

    // Gravity integrates in closed form only as a constant, and a particle must be able to die.
    const InitialModule& initial = modules.initial;
    if (initial.gravityModifier.GetMode() != kCurveModeConstant || initial.startLifetime.scalar == INFINITY)
        return false;

    // A shape that walks its arc or radius from particle to particle depends on the emission order.
    const ShapeModule& shape = modules.shape;
    if (shape.enabled)
    {
        const int32_t type = shape.type;
        // The arc mode is checked for these four types only, and the radius mode for the edge
        // only; on other shapes a leftover mode setting has no influence.
        const bool arcShape =
            type == kShapeCone || type == kShapeConeVolume || type == kShapeCircle || type == kShapeDonut;
        if (arcShape && shape.arc.mode != kMultiModeRandom)
            return false;
        if (type == kShapeEdge && shape.radius.mode != kMultiModeRandom)
            return false;
    }
    // The force integrates in closed form along integrable curves with fixed randomness.
    if (modules.force.enabled && !ForceModuleIsIntegrable(modules.force))
        return false;
    return true;
}

void AgeProceduralBatches(ParticleSystemState& state, float step)
{
    for (ProceduralEmission& record : state.proceduralEmissions)
        record.age += step;
}

// Adds one batch of age 0, cut so that all recorded batches together stay within the maximum
// particle count.
void RecordProceduralBatch(ParticleSystem& system, float time, float stepLength, uint32_t numContinuous,
                           uint32_t count)
{
    ParticleSystemState& s = system.GetState();
    uint64_t sum = 0;
    for (const ProceduralEmission& record : s.proceduralEmissions)
        sum += record.count;
    const uint64_t cap = uint64_t(std::max(system.GetModules().initial.maxNumParticles, 0));
    // With a maximum of 100, 90 already recorded and 25 asked for, allowed is 100 and the new
    // record gets 10. If the maximum was lowered below the recorded sum, allowed is not above sum
    // and nothing is added.
    const uint64_t allowed = std::min(cap, sum + count);
    if (allowed <= sum)
        return;
    ProceduralEmission record;
    record.emissionTime = time;
    record.age = 0.0f;
    record.carry = s.emissionState.carry;
    // Scales the interval by the step length: 0.25 in a step of 0.02 gives a spacing of 0.005.
    record.spacing = s.emissionState.interval * stepLength;
    record.count = uint32_t(allowed - sum);
    // A cut batch loses its other particles before its continuous ones: with 8 continuous, a count
    // of 10 keeps all 8 and 2 others, a count of 5 keeps 5 continuous only.
    record.continuousCount = std::min(numContinuous, record.count);
    if (!s.proceduralEmissions.push_back(record))
        ErrorStringObject(system.GetInstanceID(), "A procedural particle batch could not be recorded");
}

namespace
{
// The dead (older than their lifetime) removed in groups of four from the front; a group is looked
// at again after it lost a particle, and its dead lanes go from the highest down.
void RemoveDeadGroupwise(ParticleUpdateJob& job, ParticleStorage& storage)
{
    size_t count = storage.GetParticleCount();
    size_t i = 0;
    while (i < count)
    {
        const size_t end = std::min(i + 4, count);
        bool killed = false;
        for (size_t lane = end; lane-- > i;)
        {
            // A particle at exactly 100 percent is still alive.
            if (storage.agePercent[lane] > 100.0f)
            {
                KillParticle(&job, storage, lane, count);
                killed = true;
            }
        }
        if (!killed)
            i += 4;
    }
    ParticleStorageResize(storage, count);
}
} // namespace

// Rebuilds all particles from the records, so the previous contents of the storage do not matter.
// Order counts: start values, then motion under start speed and gravity, then removal of the dead,
// then the modules that work on the survivors.
void ProceduralUpdate(ParticleUpdateJob& job, ParticleStorage& storage)
{
    ParticleSystem& system = *job.system;
    ParticleSystemState& s = *job.state;
    const ParticleSystemParameters& p = *job.parameters;
    dynamic_array<ProceduralEmission>& records = s.proceduralEmissions;
    if (records.empty())
        return;
    InitialModule& initial = system.GetModules().initial;
    const bool world = p.moveWithTransform == kParticleSimulationSpaceWorld;

    // The scalar alone is enough because ComputeProceduralCapable admits only a constant gravity
    // modifier.
    Vector3f g = GetGravity(initial) * initial.gravityModifier.scalar;
    if (p.moveWithTransform == kParticleSimulationSpaceLocal)
        g = s.worldToLocal.MultiplyVector3(g);
    Matrix4x4f emitter;
    Matrix4x4fSetIdentity(emitter);
    if (world)
        emitter = s.emitMatrix;
    const Vector3f emitterVelocity = world ? s.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);

    size_t total = 0;
    for (const ProceduralEmission& record : records)
        total += record.count;
    // Rounds total + 3 up to a multiple of the granularity; the mask works only while that is a
    // power of two.
    const size_t capacity =
        (total + 3 + kParticleCapacityGranularity - 1) & ~(kParticleCapacityGranularity - 1);
    dynamic_array<float> ages(kMemTempAlloc);
    dynamic_array<float> normalizedTimes(kMemTempAlloc);
    dynamic_array<uint32_t> firstIndex(kMemTempAlloc);
    if (!ParticleStorageReserve(storage, capacity) || !ParticleStorageResize(storage, total) ||
        !ages.resize(total) || !normalizedTimes.resize(total) || !firstIndex.resize(records.size() + 1))
    {
        ErrorStringObject(system.GetInstanceID(),
                          "A procedural particle system could not rebuild %zu particles", total);
        // On failure the system shows no particles, but the records stay, so the next update tries
        // again.
        ParticleStorageResize(storage, 0);
        return;
    }

    size_t writeIndex = 0;
    for (size_t r = 0; r < records.size(); ++r)
    {
        firstIndex[r] = uint32_t(writeIndex);
        InitialModuleStartProcedural(initial, p.lengthInSec, storage, emitter, emitterVelocity, records[r],
                                     writeIndex, ages.data());
        // Curves over the cycle are read at the moment of emission, not at the current time: a
        // batch emitted at 2 s of a 5 s cycle uses 0.4 for its whole life.
        const float t = p.lengthInSec > 0.0f ? records[r].emissionTime / p.lengthInSec : 0.0f;
        for (size_t i = firstIndex[r]; i < writeIndex; ++i)
            normalizedTimes[i] = t;
    }
    firstIndex[records.size()] = uint32_t(writeIndex);
    ParticleStorageResize(storage, writeIndex);
    // The shape placement joins here as that module gains it.
    if (system.GetModules().lights.enabled)
        LightsModuleStart(system.GetModules().lights, storage, 0, writeIndex);

    const size_t n = writeIndex;
    const MinMaxCurve& startSpeed = initial.startSpeed;
    for (size_t i = 0; i < n; ++i)
    {
        // The draw depends only on the particle's seed and a fixed stream, so an unchanged seed
        // gives the same speed on every rebuild.
        const float r = ParticleRandom01(storage.randomSeed[i], kInitialModuleStartSpeedStream);
        const float speed = MinMaxCurveEvaluate(startSpeed, normalizedTimes[i], r);
        const float a = ages[i];
        for (int axis = 0; axis < 3; ++axis)
        {
            const float u = storage.velocity[axis][i] * speed;
            const float ga = (&g.x)[axis];
            // Position must use u, the velocity before gravity. With u 2, gravity -10 and age 0.5,
            // the velocity becomes -3 and the position moves by 1 - 1.25 = -0.25.
            storage.velocity[axis][i] = u + ga * a;
            storage.position[axis][i] += u * a + 0.5f * ga * a * a;
        }
    }

    // Records whose particles have all died leave the list.
    size_t kept = 0;
    // Equal neighbouring indices mean the record wrote no particle. Compacting in place is sound
    // because kept never passes r, and the order of the records is preserved.
    for (size_t r = 0; r < records.size(); ++r)
        if (firstIndex[r + 1] > firstIndex[r])
            records[kept++] = records[r];
    records.resize(kept);

    // Removal changes which particle sits at an index, so ages, normalizedTimes and firstIndex no
    // longer match the storage after this.
    RemoveDeadGroupwise(job, storage);
    if (system.GetModules().velocity.enabled)
        system.GetModules().velocity.UpdateProcedural(p, s, storage);
    const RotationModule& rotation = system.GetModules().rotation;
    if (rotation.enabled)
        rotation.UpdateProcedural(storage, initial.randomizeRotationDirection);
    if (system.GetModules().force.enabled)
        ForceModuleApplySinceBirth(system.GetModules().force, p, s, storage);
    // The count is read again here because the removal may have made it smaller than n.
    ApplySizeModules(system, storage, 0, storage.GetParticleCount());
}
