/*
 * Creates particles for emission steps, script calls and sub-emitter events. The paths share one
 * sequence: ReserveNewParticles grants a range, the range is filled, and CommitNewParticles joins
 * it to the particles that were there before, so the old count has to be read before reserving.
 * Emission and sub-emitter births fill the range through SpawnParticles, which also lets newborns
 * live their share of the current step. EmitParticle and EmitWithParameters write prepared records
 * instead. Script calls first complete the system's job and set it playing without emission of its
 * own.
 */
#include "Runtime/ParticleSystem/ParticleSystemSpawn.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"
#include "Runtime/ParticleSystem/modules/ShapeEmission.h"

namespace
{
// The part of a step a burst particle (or the first continuous one) has lived at least.
constexpr float kMinimumLived = 0.000001f;

Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}

bool IsWorldSpace(const ParticleSystemParameters& p)
{
    return p.moveWithTransform == kParticleSimulationSpaceWorld;
}

size_t RoundUpToFour(size_t value)
{
    // Gives 4 for 4, 8 for 5 and 0 for 0.
    return (value + 3) & ~size_t{3};
}

// A new particle dies: the last new particle takes its place.
void KillNewParticle(ParticleStorage& storage, size_t index, size_t first, int32_t& count)
{
    // Needs a count of at least 1 and lowers the caller's count. With first 8 and count 3, killing
    // 8 moves particle 10 into its place and leaves 2, so the order of the new particles is not
    // kept.
    const size_t last = first + size_t(count) - 1;
    if (index != last)
        MoveParticle(storage, index, last);
    --count;
}

// The array requirements a given particle brings with it.
void RequestArraysFor(ParticleSystem& system, const ParticleRecord& r)
{
    ParticleStorage& storage = system.GetParticles();
    ParticleSystemState& s = system.GetState();
    const Vector3f& speed = r.rotationalSpeed;
    if (speed.x * speed.x + speed.y * speed.y + speed.z * speed.z > 0.0f)
        EnableRotationalSpeed(storage);
    // Rotation about z alone fits the single-axis layout; x or y needs the 3D arrays. The flag
    // stays in the state, so UpdateArrays keeps requesting them on later calls.
    if (r.rotation.x != 0.0f || r.rotation.y != 0.0f || speed.x != 0.0f || speed.y != 0.0f)
    {
        Enable3DRotation(storage);
        s.forced3DRotation = true;
    }
    if (r.startSize.x != r.startSize.y || r.startSize.x != r.startSize.z)
    {
        Enable3DSize(storage);
        s.forced3DSize = true;
    }
    const Vector3f& axis = r.axisOfRotation;
    if (axis.x * axis.x + axis.y * axis.y + axis.z * axis.z > 0.0f)
        EnableAxisOfRotation(storage);
}

void UpdateArrays(ParticleSystem& system)
{
    const ParticleSystemState& s = system.GetState();
    ParticleArrayRequests requests;
    requests.forced3DRotation = s.forced3DRotation;
    requests.forced3DSize = s.forced3DSize;
    ParticleSystemUpdateOptionalArrays(system.GetParticles(), system.GetModules(), requests);
}

Vector3f WorldEmitterVelocity(const ParticleSystem& system)
{
    // Outside world space the emitter's motion is not passed on to the particles, so the velocity
    // is zero.
    return IsWorldSpace(system.GetParameters()) ? system.GetState().emitterVelocity
                                                : Vector3f(0.0f, 0.0f, 0.0f);
}

Matrix4x4f EmitMatrixOf(const ParticleSystem& system)
{
    // Tests for local space, whereas IsWorldSpace tests for world: a space that is neither would
    // get the emit matrix but no emitter velocity.
    if (system.GetParameters().moveWithTransform == kParticleSimulationSpaceLocal)
        return Identity();
    return system.GetState().emitMatrix;
}

float NormalizedTime(const ParticleSystem& system)
{
    const float length = system.GetParameters().lengthInSec;
    // A length of zero gives time 0 instead of a division by zero.
    return length > 0.0f ? system.GetState().time / length : 0.0f;
}

void LimitLifetime(ParticleSystem& system, ParticleRecord& r)
{
    // The remaining lifetime may not exceed the start lifetime: 5 of 3 becomes 3. The system's
    // largest particle size is raised on the way and is not lowered here.
    r.remainingLifetime = std::min(r.remainingLifetime, r.startLifetime);
    float& maxSize = system.GetState().maxParticleSize;
    maxSize = std::max({maxSize, r.startSize.x, r.startSize.y, r.startSize.z});
}

// A job record for work outside the per-frame update.
void BuildLocalJob(ParticleUpdateJob& job, ParticleSystem& system, float dt)
{
    // The job points into the system, so it must not outlive it.
    job.system = &system;
    job.parameters = &system.GetParameters();
    job.state = &system.GetState();
    job.deltaTime = dt;
    job.time = ParticleFrameTimeFromTimeManager();
}
} // namespace

// True when a module reads particle sizes while a step is running. SpawnParticles then writes the
// sizes of the newborns itself; when it is false the caller does so afterwards, as Emit shows, so
// the two sides must use this same test.
bool ParticleSystemNeedsSizesDuringStep(const ParticleModuleSet& modules)
{
    if (modules.collision.enabled || modules.trigger.enabled ||
        ClampVelocityModuleNeedsSizes(modules.clampVelocity))
        return true;
    if (modules.lights.enabled && modules.lights.sizeAffectsRange)
        return true;
    return modules.trail.enabled && modules.trail.sizeAffectsLifetime;
}

void ParticleSystemPlayWithoutEmission(ParticleSystem& system)
{
    ParticleSystemState& s = system.GetState();
    // A system that is already playing keeps its own emission; stopEmitting is set only when this
    // call is what starts it.
    if (s.playState == kParticlePlayStatePlaying)
        return;
    s.playState = kParticlePlayStatePlaying;
    s.stopEmitting = true;
    s.firstUpdatePending = true;
    // Sub-emitter children, and systems continuing an earlier run, keep their random sequences;
    // reseeding them would repeat values already used.
    if (!s.isSubEmitterChild && s.needsRestart)
    {
        InitialModuleResetSeedForPlay(system.GetModules().initial, system.GetParameters().randomSeed);
        ForceModuleSeedRandom(system.GetModules().force, system.GetParameters().randomSeed);
        CollisionModuleResetSeed(system.GetModules().collision, system.GetParameters());
        LightsModuleResetSeed(system.GetModules().lights, system.GetParameters().randomSeed);
        system.GetModules().shape.ResetSeed(system.GetParameters().randomSeed);
    }
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Add(system);
}

void ApplyBirthVelocity(const ParticleSystem& system, ParticleStorage& storage, size_t first, size_t end,
                        const Vector3f& emitterVelocity, float normalizedTime, bool applyStartSpeed,
                        bool worldSpace)
{
    // Works on a reserved range before its commit, so the storage's count already has to include
    // that range.
    end = std::min(end, storage.GetParticleCount());
    const ParticleModuleSet& modules = system.GetModules();
    if (applyStartSpeed)
    {
        const MinMaxCurve& speed = modules.initial.startSpeed;
        for (size_t i = first; i < end; ++i)
        {
            // The random value comes from the particle's own seed and a fixed stream, so it does
            // not depend on the order or the range in which particles are handled.
            const float r = ParticleRandom01(storage.randomSeed[i], kInitialModuleStartSpeedStream);
            const float s = MinMaxCurveEvaluate(speed, normalizedTime, r);
            for (int axis = 0; axis < 3; ++axis)
                storage.velocity[axis][i] *= s;
        }
    }
    const InheritVelocityModule& inherit = modules.inheritVelocity;
    // Inherited velocity is added after the start speed and so is not scaled by it: a direction of
    // 1 with speed 5, an emitter velocity of 4 and a factor of 0.5 give 5 + 2 = 7.
    if (!worldSpace || !inherit.enabled || inherit.m_Mode != kInheritVelocityInitial)
        return;
    const MinMaxCurveMode mode = inherit.m_Curve.GetMode();
    const bool curveMode = mode == kCurveModeCurve || mode == kCurveModeRandomCurves;
    const float velocity[3] = {emitterVelocity.x, emitterVelocity.y, emitterVelocity.z};
    for (size_t i = first; i < end; ++i)
    {
        // In the curve modes nothing is added at birth; the emitter velocity is stored with the
        // particle instead, if the storage has the array for it.
        if (curveMode)
        {
            if (storage.usesInitialVelocity)
                for (int axis = 0; axis < 3; ++axis)
                    storage.initialVelocity[axis][i] = velocity[axis];
            continue;
        }
        const float r = ParticleRandom01(storage.randomSeed[i], kInheritVelocityStream);
        // Age is kept in percent, the curve takes 0 to 1: 25 becomes 0.25.
        const float k = MinMaxCurveEvaluate(inherit.m_Curve, storage.agePercent[i] * 0.01f, r);
        for (int axis = 0; axis < 3; ++axis)
            storage.velocity[axis][i] += velocity[axis] * k;
    }
}

void ApplySizeModules(const ParticleSystem& system, ParticleStorage& storage, size_t from, size_t to)
{
    if (!storage.usesSize)
        return;
    // The current size starts from the start size: the size over lifetime module writes it scaled,
    // otherwise it is copied; the size by speed and noise modules scale what is there.
    to = std::min(to, storage.GetParticleCount());
    const SizeModule& size = system.GetModules().size;
    if (size.enabled)
        size.Update(storage, from, to);
    else
    {
        // Without 3D sizes axis 0 alone holds the size.
        const int axes = storage.uses3DSize ? 3 : 1;
        for (int axis = 0; axis < axes; ++axis)
            for (size_t i = from; i < to; ++i)
                storage.size[axis][i] = storage.startSize[axis][i];
    }
    // These two scale the value just written, so they must follow it. Because the size is rebuilt
    // from the start size first, calling this again for the same range does not pile up the
    // scaling.
    const SizeBySpeedModule& sizeBySpeed = system.GetModules().sizeBySpeed;
    if (sizeBySpeed.enabled)
        sizeBySpeed.Update(storage, from, to, true);
    const NoiseModule& noise = system.GetModules().noise;
    if (noise.enabled && from < to)
        NoiseModuleApplySize(noise, storage, true, uint32_t(from), uint32_t(to));
}

void SpawnParticles(ParticleUpdateJob& job, const ParticleSpawnArguments& a, ParticleStorage& storage,
                    size_t first, int32_t& count)
{
    // On return count may be smaller than the range reserved, as newborns can die below; callers
    // commit the returned value.
    if (count <= 0)
        return;
    ParticleSystem& system = *job.system;
    ParticleModuleSet& modules = system.GetModules();
    const Matrix4x4f emitMatrix = a.emitMatrix != nullptr ? *a.emitMatrix : Identity();

    // The order matters: the initial module fills in the particles, the shape then moves and turns
    // them, and only after that does ApplyBirthVelocity scale the resulting direction by the start
    // speed.
    InitialModuleStart(modules.initial, storage, emitMatrix, first, a.normalizedTime);
    // Without an emission state both values are 0, so continuous particles too fall back to the
    // minimum share of the step.
    const float carry = a.emissionState != nullptr ? a.emissionState->carry : 0.0f;
    const float interval = a.emissionState != nullptr ? a.emissionState->interval : 0.0f;
    // New particles start on the shape: their positions move onto it and their directions leave it.
    if (modules.shape.enabled)
        modules.shape.Emit(*job.state, storage, EmissionTiming{interval, carry}, emitMatrix, first,
                           a.noAxisGiven ? 1 : 0, uint32_t(count));
    ApplyBirthVelocity(system, storage, first, first + size_t(count), a.emitterVelocity, a.normalizedTime,
                       true, a.worldSpace);
    if (modules.lights.enabled)
        LightsModuleStart(modules.lights, storage, first, size_t(count));

    const bool sizesDuringStep = ParticleSystemNeedsSizesDuringStep(modules);
    const size_t end = first + size_t(count);
    for (size_t i = first; i < end; ++i)
    {
        const size_t k = i - first;
        // Continuous particles must come first in the range, as the index decides the birth
        // moment. With carry 0.25 and interval 0.4, the first three have lived 0.1, 0.5 and 0.9 of
        // the step; bursts get the minimum. The upper clamp keeps a newborn from being older than
        // the step.
        const float part = k < a.numContinuous
                               ? std::clamp((float(k) + carry) * interval, kMinimumLived, 1.0f)
                               : kMinimumLived;
        const float lived = part * a.stepLength;
        // Every module of the step that acts before integration, for the newborn's own time; the
        // noise field does not scroll for it.
        RunPreIntegrationModules(job, storage, i, i + 1, lived, 0, true);
        // With 0.01 seconds lived and a lifetime of 2 seconds (inverse 0.5), the age grows by 0.5
        // percent.
        storage.agePercent[i] += lived * 100.0f * storage.invStartLifetime[i];
        // The emitter's own motion is taken back to the moment of birth: with 2 pending steps, a
        // part of 0.5 and a step of 0.02, the particle is set back by 2.5 * 0.02 = 0.05 seconds of
        // emitter movement. Its own velocity acts for the lived time alone.
        const float back = (a.pendingSteps + part) * a.stepLength;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float v = storage.velocity[axis][i] + storage.animatedVelocity[axis][i];
            storage.position[axis][i] += v * lived - (&a.emitterVelocity.x)[axis] * back;
        }
        if (storage.usesRotationalSpeed)
            for (int axis = storage.uses3DRotation ? 0 : 2; axis < 3; ++axis)
                storage.rotation[axis][i] += storage.rotationalSpeed[axis][i] * lived;
    }
    // Done before the removal below, while first to end still covers the newborns without gaps.
    if (sizesDuringStep)
        ApplySizeModules(system, storage, first, end);

    // Particles that died within their first partial step leave at once (highest first, so every
    // moved particle has been looked at).
    for (size_t i = first + size_t(count); i-- > first;)
        if (storage.agePercent[i] > 100.0f)
            KillNewParticle(storage, i, first, count);
}

void SpawnFromEmission(ParticleUpdateJob& job, ParticleStorage& storage, float systemTime, float stepLength,
                       uint32_t numContinuous, uint32_t count, float pendingSteps)
{
    if (count == 0)
        return;
    ParticleSystem& system = *job.system;
    const ParticleSystemParameters& p = *job.parameters;
    ParticleSystemState& s = *job.state;
    const size_t oldCount = storage.GetParticleCount();
    // The grant is a signed count, so larger requests are cut to what it can hold.
    // ReserveNewParticles lowers it further when the particle limit leaves less room.
    int32_t granted = int32_t(std::min<uint32_t>(count, uint32_t(INT32_MAX)));
    const size_t first = ReserveNewParticles(storage, system.GetModules().initial.maxNumParticles, granted);
    if (granted <= 0)
        return;
    const Matrix4x4f emitMatrix = EmitMatrixOf(system);
    ParticleSpawnArguments a;
    a.emissionState = &s.emissionState;
    a.worldSpace = IsWorldSpace(p);
    a.emitterVelocity = WorldEmitterVelocity(system);
    a.emitMatrix = &emitMatrix;
    a.normalizedTime = p.lengthInSec > 0.0f ? systemTime / p.lengthInSec : 0.0f;
    a.stepLength = stepLength;
    a.numContinuous = numContinuous;
    a.pendingSteps = pendingSteps;
    SpawnParticles(job, a, storage, first, granted);
    // Runs even when no newborn survived its first partial step, because the reserved range still
    // has to be closed.
    CommitNewParticles(storage, first, oldCount, size_t(std::max(granted, 0)));
}

// ---- Script emission -------------------------------------------------------------------------------

void ParticleSystem::Emit(int32_t count)
{
    if (count < 1)
        return;
    ParticleSystemSyncJobs(*this, false);
    ParticleSystemPlayWithoutEmission(*this);
    UpdateArrays(*this);
    ParticleSystemState& s = *m_State;
    // Placement needs the current transforms, but this call must not change what the state holds
    // for the regular update, so they are saved, refreshed and put back at the end.
    const ParticleSystemTransformSave saved = ParticleSystemSaveTransforms(s);
    ParticleSystemRefreshTransforms(*this);
    ParticleUpdateJob job;
    BuildLocalJob(job, *this, 0.0f);
    const size_t before = m_Particles->GetParticleCount();
    ShapeModule& shape = m_Modules->shape;
    // Has to follow the refresh, since it takes the worldToLocal matrix just computed.
    if (shape.enabled)
        shape.PrepareEmission(s.worldToLocal);
    // A step length of 0 and no continuous particles mean that the newborns start with no time
    // lived and no shift along their velocity.
    SpawnFromEmission(job, *m_Particles, s.time, 0.0f, 0, uint32_t(count), 0.0f);
    shape.ReleaseEmission();
    // Otherwise SpawnParticles has already written the sizes.
    if (!ParticleSystemNeedsSizesDuringStep(*m_Modules))
        ApplySizeModules(*this, *m_Particles, before, m_Particles->GetParticleCount());
    ParticleSystemRestoreTransforms(s, saved);
}

void ParticleSystem::EmitParticle(const ParticleRecord& given)
{
    ParticleSystemSyncJobs(*this, false);
    // Set before the lifetime test, so even a rejected particle marks the state as changed by
    // script and keeps the restart window off the procedural path.
    m_State->ParticleStateChangedByScript = true;
    ParticleRecord record = given;
    LimitLifetime(*this, record);
    // Catches zero, negative and NaN lifetimes before the system is set playing.
    if (!(record.remainingLifetime > 0.0f))
        return;
    ParticleSystemPlayWithoutEmission(*this);
    UpdateArrays(*this);
    // Follows UpdateArrays, which works from the modules and the forced flags and does not know
    // this record's needs.
    RequestArraysFor(*this, record);

    ParticleStorage& storage = *m_Particles;
    const size_t oldCount = storage.GetParticleCount();
    int32_t granted = 1;
    const size_t writeIndex = ReserveNewParticles(storage, m_Modules->initial.maxNumParticles, granted);
    // At the particle limit the grant is 0 and the particle is dropped without a message.
    if (granted != 1)
        return;
    record.initialVelocity = WorldEmitterVelocity(*this);
    // The record fills its whole group of four, so group-wise code sees only real values; the
    // commit then moves it down to the old count, leaving no unwritten entry before it.
    ParticleRecord group[4] = {record, record, record, record};
    WriteParticleRecords(storage, group, 4, writeIndex);
    CommitNewParticles(storage, writeIndex, oldCount, 1);
    // Starts at the group of four that holds the new particle: an old count of 6 begins at 4. The
    // sizes of 4 and 5 are simply rebuilt from their start sizes.
    ApplySizeModules(*this, storage, oldCount & ~size_t{3}, storage.GetParticleCount());
    if (!IsPlaying())
        UpdateBounds(*this, storage, *m_State);
}

void ParticleSystem::EmitWithParameters(const ParticleEmitParameters& parameters, int32_t count)
{
    ParticleSystemSyncJobs(*this, false);
    ParticleSystemState& s = *m_State;
    s.ParticleStateChangedByScript = true;
    ParticleSystemPlayWithoutEmission(*this);
    UpdateArrays(*this);
    RequestArraysFor(*this, parameters.particle);

    // The count is cut to the room left before any record is made: a script may ask for billions.
    ParticleStorage& storage = *m_Particles;
    // Computed in 64 bits so that the subtraction cannot wrap: a limit of 1000 with 998 alive
    // leaves 2, and a limit lowered below the current count counts as no room.
    const int64_t room = int64_t(m_Modules->initial.maxNumParticles) - int64_t(storage.GetParticleCount());
    const int64_t wanted = std::min<int64_t>(count, std::max<int64_t>(room, 0));
    if (wanted <= 0)
        return;
    const size_t n = size_t(wanted);
    dynamic_array<ParticleRecord> records(kMemTempAlloc);
    if (!records.resize(RoundUpToFour(n)))
    {
        ErrorStringObject(GetInstanceID(), "Emitting %zu particles ran out of memory", n);
        return;
    }
    const Vector3f emitterVelocity = WorldEmitterVelocity(*this);
    for (ParticleRecord& r : records)
    {
        r = parameters.particle;
        r.initialVelocity = emitterVelocity;
    }
    const Matrix4x4f emitMatrix = EmitMatrixOf(*this);
    const float normalizedTime = NormalizedTime(*this);
    InitialModuleStartRecords(m_Modules->initial, storage, emitMatrix, parameters, normalizedTime,
                              records.data(), n);
    // Comes after the start module, which may have written lifetimes and sizes of its own.
    for (size_t i = 0; i < n; ++i)
        LimitLifetime(*this, records[i]);
    // Fills the last group of four with real values: 5 particles make 8 records, and the last
    // three are copies of the first.
    for (size_t i = n; i < records.size(); ++i)
        records[i] = records[0];

    const size_t oldCount = storage.GetParticleCount();
    int32_t granted = int32_t(n);
    const size_t first = ReserveNewParticles(storage, m_Modules->initial.maxNumParticles, granted);
    if (granted <= 0)
        return;
    // The grant may be below n; the records array is still long enough, as it was rounded up from
    // n.
    WriteParticleRecords(storage, records.data(), RoundUpToFour(size_t(granted)), first);
    // The shape placement of given particles joins here with the shape module's placement step.
    if (m_Modules->trigger.enabled)
        SetTriggerBits(storage, true);
    const size_t end = first + size_t(granted);
    // The slots may hold bits from earlier particles, so the new ones start with theirs cleared;
    // the custom data below is zeroed for the same reason.
    if (storage.usesTriggerBits)
        for (size_t i = first; i < end; ++i)
            storage.triggerBits.Set(i, false);
    for (int stream = 0; stream < kParticleCustomDataStreams; ++stream)
        if (storage.usesCustomData[stream])
            for (int c = 0; c < 4; ++c)
                std::fill(storage.customData[stream][c].begin() + first,
                          storage.customData[stream][c].begin() + end, 0.0f);
    // A velocity given by the script is not scaled by the start speed, but inherited velocity can
    // still be added to it.
    ApplyBirthVelocity(*this, storage, first, end, emitterVelocity, normalizedTime, !parameters.velocitySet,
                       IsWorldSpace(*m_Parameters));
    if (m_Modules->lights.enabled)
    {
        EnableLightBits(storage);
        LightsModuleStart(m_Modules->lights, storage, first, size_t(granted));
    }
    ApplySizeModules(*this, storage, first, end);
    // Has to come last: the commit may move the particles down to the old count, after which first
    // and end no longer point at them.
    CommitNewParticles(storage, first, oldCount, size_t(granted));
    if (!IsPlaying())
        UpdateBounds(*this, storage, s);
}

// ---- Sub-emitters ----------------------------------------------------------------------------------

namespace
{
// The spawn matrix of a sub-emitter birth: turned onto the parent's direction, combined with the
// child's own rotation, at the parent's position, in the child's simulation space and scale.
Matrix4x4f SubEmitterMatrix(const ParticleSystem& child, const SubEmitterSpawnRequest& request)
{
    const ParticleSystemState& s = child.GetState();
    const Vector3f& v = request.velocity;
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A parent that hardly moves has no usable direction. The orientation then stays the identity,
    // and the child's own rotation alone decides.
    const Vector3f direction = length > 0.00001f ? v * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
    Matrix3x3f orientation;
    Matrix3x3fSetIdentity(orientation);
    if (length > 0.00001f)
        FromToRotation(orientation, Vector3f(0.0f, 0.0f, 1.0f), direction);
    Matrix3x3fMultiplyInPlace(orientation, s.rotationBlock);
    Matrix4x4f m;
    Matrix4x4fFromMatrix3x3f(m, orientation);
    // Elements 12 to 14 are the translation. The position is in world coordinates, so the change
    // to the child's space below has to come after it is set.
    m.m_Data[12] = request.position.x;
    m.m_Data[13] = request.position.y;
    m.m_Data[14] = request.position.z;
    if (!IsWorldSpace(child.GetParameters()))
        Matrix4x4fMultiply(s.worldToLocal, m, m);
    Matrix4x4fScale(m, s.particleScale);
    return m;
}
} // namespace

void SpawnSubEmitterParticles(ParticleSystem& child, ParticleUpdateJob* parentJob,
                              const SubEmitterSpawnRequest& request)
{
    if (request.count == 0)
        return;
    ParticleUpdateJob local;
    BuildLocalJob(local, child, request.deltaTime);
    // The child uses the parent's frame time, so both work from the same clock within one update.
    if (parentJob != nullptr)
        local.time = parentJob->time;
    const ParticleSystemParameters& p = child.GetParameters();
    InitialModule& initial = child.GetModules().initial;
    // While the player runs, a birth whose event lies at least this lifetime back is skipped, as
    // its particles would have run out already.
    if (local.time.playerRunning && request.age >= initial.startLifetime.scalar)
        return;

    const Matrix4x4f emitMatrix = SubEmitterMatrix(child, request);
    const bool fixedStep = parentJob != nullptr && (parentJob->flags & kParticleUpdateFixedStep) != 0;
    float step = ComputeStepSize(fixedStep, p.useUnscaledTime, request.age, local.time);
    // Old events catch up in coarser steps to bound the cost: at age 12 a step of 0.02 becomes 1,
    // so 12 steps instead of 600; at age 7 it becomes 0.2, so 35 instead of 350. A system length
    // below these values is used as the step instead.
    if (request.age > 10.0f && step <= 1.0f)
        step = std::min(1.0f, p.lengthInSec);
    else if (request.age > 5.0f && request.age <= 10.0f && step <= 0.2f)
        step = std::min(0.2f, p.lengthInSec);

    ParticleStorage& storage = child.GetParticles();
    // The inherited values sit in the child's shared initial module while this one birth is
    // spawned. They are reset below, and a return in between would leak them into later spawns.
    InitialModuleSetInheritedStartValues(initial, request.inherited);
    const size_t oldCount = storage.GetParticleCount();
    int32_t granted = int32_t(std::min<uint32_t>(request.count, uint32_t(INT32_MAX)));
    const size_t first = ReserveNewParticles(storage, initial.maxNumParticles, granted);
    if (granted > 0)
    {
        ParticleSpawnArguments a;
        a.emissionState = request.emissionState;
        // Set for local children too, so that ApplyBirthVelocity does not skip the parent's
        // velocity; the conversion below brings that velocity into the child's space.
        a.worldSpace = true;
        // The parent's velocity is a world vector; the child's particles live in its own space.
        a.emitterVelocity = IsWorldSpace(p) ? request.velocity
                                            : child.GetState().worldToLocal.MultiplyVector3(request.velocity);
        a.emitMatrix = &emitMatrix;
        a.normalizedTime = request.normalizedTime;
        a.stepLength = request.deltaTime;
        a.numContinuous = request.continuousCount;
        const Vector3f& f = request.further;
        // Compares the squared length, so a vector that is almost zero counts as no axis.
        a.noAxisGiven = f.x * f.x + f.y * f.y + f.z * f.z < 0.00001f;
        SpawnParticles(local, a, storage, first, granted);
    }
    InitialModuleSetInheritedStartValues(initial, InheritedStartValues());
    CommitNewParticles(storage, first, oldCount, size_t(std::max(granted, 0)));

    // The new particles catch up with the time since their event.
    float remaining = request.age;
    if (step > 0.0001f)
    {
        // The steps begin at oldCount, so particles the child already had are not aged again, and
        // the loop ends early once the new ones are gone. An age of 0.05 with a step of 0.02 takes
        // two steps; the last 0.01 is not simulated.
        while (step <= remaining && storage.GetParticleCount() > oldCount)
        {
            const float before = remaining;
            remaining -= step;
            // Ends the loop when the step is too small to change the remaining time in float; it
            // would otherwise run forever.
            if (!(remaining < before))
                break;
            SimulateStep(local, storage, oldCount, step, 0);
        }
    }
}
