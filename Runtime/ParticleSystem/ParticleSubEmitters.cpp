/*
 * Builds a particle update job's table of sub-emitters and, when an event hits a parent particle,
 * works out how many particles the child emits and hands it a spawn request. The table is one
 * block grouped by event type, with a start and count per type pointing into it, so block and runs
 * have to change together. The order is build, drop the entries without a child job, prepare the
 * children, then run events inside the job. An event reads the parent's storage and modules, while
 * the emission state passed in carries its progress and random numbers.
 */
#include "Runtime/ParticleSystem/ParticleSubEmitters.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemSpawn.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/modules/CollisionModule.h"
#include "Runtime/ParticleSystem/modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"
#include "Runtime/ParticleSystem/modules/ColorModule.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/ParticleSystem/modules/ExternalForcesModule.h"

// Takes over the block and leaves the source null, so only one of the two frees it. Without the
// self test, Release() would free the very block that is about to be kept.
SubEmitterTableStorage& SubEmitterTableStorage::operator=(SubEmitterTableStorage&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Data = other.m_Data;
        other.m_Data = nullptr;
    }
    return *this;
}

// Hands out raw memory: the caller must construct each entry before reading it. The old block goes
// first, so pointers into it die even when the result is null, which happens for a count of 0, a
// byte size that would overflow size_t, or a failed allocation.
SubEmitterEntry* SubEmitterTableStorage::Allocate(size_t count)
{
    Release();
    if (count == 0 || count > SIZE_MAX / sizeof(SubEmitterEntry))
        return nullptr;
    m_Data =
        static_cast<SubEmitterEntry*>(MALLOC_ALIGNED(kMemTempJobAlloc, count * sizeof(SubEmitterEntry), 16));
    return m_Data;
}

// Frees the block without running entry destructors, so an entry must not own anything that needs
// one. Nulling the pointer makes a second call do nothing.
void SubEmitterTableStorage::Release()
{
    if (m_Data != nullptr)
        FREE_WITH_LABEL(kMemTempJobAlloc, m_Data);
    m_Data = nullptr;
}

ParticleUpdateJob::~ParticleUpdateJob()
{
    ParticleUpdateJobClearSubEmitters(*this);
    CollisionModuleReleasePlanes(*this);
    ExternalForcesRelease(*this);
}

// The runs hold pointers into the block, so they are reset together with its release; a run left
// behind would point at freed memory.
void ParticleUpdateJobClearSubEmitters(ParticleUpdateJob& job)
{
    job.subEmitterStorage.Release();
    job.subEmitterCount = 0;
    for (SubEmitterTypeRange& range : job.subEmitters)
        range = SubEmitterTypeRange();
    job.deathSubEmitterCount = 0;
}

namespace
{
// The runs of the table from the per-type counts: type 0 at the block's start, each next type right
// after the one before it.
void SetSubEmitterRuns(ParticleUpdateJob& job, const int32_t counts[kSubEmitterTypeCount])
{
    // Counts that begin 2, 0, 3 put the first three runs at entries 0, 2 and 2; the empty run
    // yields nothing when walked. The sum must not exceed the entries constructed in the block.
    SubEmitterEntry* start = job.subEmitterStorage.data();
    uint32_t total = 0;
    for (int type = 0; type < kSubEmitterTypeCount; ++type)
    {
        job.subEmitters[type].start = start;
        job.subEmitters[type].count = counts[type];
        if (start != nullptr)
            start += counts[type];
        total += static_cast<uint32_t>(counts[type]);
    }
    job.subEmitterCount = total;
    job.deathSubEmitterCount = static_cast<uint32_t>(counts[kSubEmitterDeath]);
}

// Scratch for the collection: both arrays on the stack while together they stay below 2,000 bytes.
constexpr size_t kSubEmitterScratchStackEntries = 1992 / (sizeof(ParticleSystem*) + sizeof(int32_t));
} // namespace

// Collects the owner's sub-emitters into scratch arrays, squeezes out the owner itself and copies
// the rest into a block of exactly that size. The table is cleared first, so each early return
// leaves the job with an empty one.
void ParticleUpdateJob::BuildSubEmitterTable(ParticleSystem& owner)
{
    ParticleUpdateJobClearSubEmitters(*this);
    const SubModule& sub = owner.GetModules().sub;
    const size_t n = SubEmittersModuleGetCount(sub);
    if (!sub.enabled || n == 0)
        return;

    // With 8-byte pointers the limit is 1992 / 12 = 166 entries in each array; a longer list moves
    // to the heap arrays.
    ParticleSystem* stackSystems[kSubEmitterScratchStackEntries];
    int32_t stackProperties[kSubEmitterScratchStackEntries];
    dynamic_array<ParticleSystem*> heapSystems(kMemTempAlloc);
    dynamic_array<int32_t> heapProperties(kMemTempAlloc);
    ParticleSystem** systems = stackSystems;
    int32_t* properties = stackProperties;
    // The collection needs room for the whole list.
    const size_t room = sub.subEmitters.size();
    if (room > kSubEmitterScratchStackEntries)
    {
        if (!heapSystems.resize_uninitialized(room) || !heapProperties.resize_uninitialized(room))
        {
            ErrorStringObject(owner.GetInstanceID(), "Out of memory building the sub-emitter table");
            return;
        }
        systems = heapSystems.data();
        properties = heapProperties.data();
    }

    int32_t counts[kSubEmitterTypeCount];
    const size_t collected = SubEmittersModuleGetSubEmitters(sub, systems, properties, counts);
    // The system itself is left out of its own table: its storage is the one the update walks. The
    // collection is grouped by type, so each type's run is walked with its count.
    size_t kept = 0;
    // next reads and kept writes in the same arrays. kept cannot pass next, so an entry is read
    // before its slot is reused.
    size_t next = 0;
    for (int type = 0; type < kSubEmitterTypeCount; ++type)
    {
        // The end is fixed before the loop because counts[type] shrinks inside it. With counts 2
        // and 1 over owner, A, B, the result is A, B with counts 1 and 1.
        const size_t runEnd = std::min(collected, next + static_cast<size_t>(counts[type]));
        for (; next < runEnd; ++next)
        {
            if (systems[next] == &owner)
            {
                // Entry and count must go together: SetSubEmitterRuns derives each later start
                // from these counts, so a stale one would shift the runs after it.
                --counts[type];
                continue;
            }
            systems[kept] = systems[next];
            properties[kept] = properties[next];
            ++kept;
        }
    }
    if (kept == 0)
        return;

    SubEmitterEntry* entries = subEmitterStorage.Allocate(kept);
    if (entries == nullptr)
    {
        ErrorStringObject(owner.GetInstanceID(), "Out of memory building the sub-emitter table");
        return;
    }
    // The block is raw memory, so entries are constructed in place, not assigned.
    for (size_t i = 0; i < kept; ++i)
        new (entries + i) SubEmitterEntry(systems[i], properties[i]);
    SetSubEmitterRuns(*this, counts);
}

// Compacts the table inside its own block. The write position cannot get ahead of the entry being
// read, so nothing unread is overwritten; the block keeps its size even when no entry remains.
void ParticleUpdateJobDropUnscheduledSubEmitters(ParticleUpdateJob& job)
{
    SubEmitterEntry* entries = job.subEmitterStorage.data();
    if (entries == nullptr)
        return;
    int32_t counts[kSubEmitterTypeCount];
    size_t kept = 0;
    for (int type = 0; type < kSubEmitterTypeCount; ++type)
    {
        // The job's runs stay untouched until the end, since later types still need their old
        // starts.
        const SubEmitterTypeRange range = job.subEmitters[type];
        counts[type] = 0;
        for (const SubEmitterEntry& entry : range)
        {
            if (entry.childJob == nullptr)
                continue;
            entries[kept++] = entry;
            ++counts[type];
        }
    }
    SetSubEmitterRuns(job, counts);
}

void MarkSubEmitterChildState(ParticleSystemState& state)
{
    // isSubEmitterChild also sends ParticleSystem::Play down its short path without the restart
    // steps, and the changed flag makes ParticleSystem::TryCull refuse the child.
    state.stopEmitting = true;
    state.isSubEmitterChild = true;
    state.ParticleStateChangedByScript = true;
}

void ParticleUpdateJobPrepareSubEmitters(ParticleUpdateJob& job)
{
    for (const SubEmitterTypeRange& range : job.subEmitters)
    {
        for (const SubEmitterEntry& entry : range)
        {
            ParticleSystem& child = *entry.child;
            ParticleSystemState& childState = child.GetState();
            ParticleArrayRequests requests;
            requests.forced3DRotation = childState.forced3DRotation;
            requests.forced3DSize = childState.forced3DSize;
            ParticleSystemUpdateOptionalArrays(child.GetParticles(), child.GetModules(), requests);
            MarkSubEmitterChildState(childState);
            // The parent's job emits into the child: its shape's surface is held before the job runs
            // (and released when the child's own update ends).
            ShapeModule& shape = child.GetModules().shape;
            if (shape.enabled)
                shape.PrepareEmission(childState.worldToLocal);
        }
    }
    // The accumulator count only grows here: the wanted number is the birth entries capped at the
    // limit, and a storage that already has as many is left alone.
    const int32_t births = job.subEmitters[kSubEmitterBirth].count;
    if (births != 0 && job.system != nullptr)
    {
        ParticleStorage& storage = job.system->GetParticles();
        const int32_t wanted = std::min(births, kParticleMaxEmitAccumulators);
        if (storage.emitAccumulatorCount < wanted)
            SetEmitAccumulatorCount(storage, wanted);
    }
}

void SubEmitterParentWorldMotion(Vector3f& position, Vector3f& velocity, const ParticleStorage& storage,
                                 size_t index, const ParticleSystemParameters& parameters,
                                 const Matrix4x4f& localToWorld)
{
    position = Vector3f(storage.position[0][index], storage.position[1][index], storage.position[2][index]);
    velocity = Vector3f(storage.velocity[0][index] + storage.animatedVelocity[0][index],
                        storage.velocity[1][index] + storage.animatedVelocity[1][index],
                        storage.velocity[2][index] + storage.animatedVelocity[2][index]);
    // In world space the stored values are already final. Elsewhere the vector form keeps the
    // translation out of the velocity; transformed as a point, a resting particle would gain the
    // system's position as speed.
    if (parameters.moveWithTransform != kParticleSimulationSpaceWorld)
    {
        position = localToWorld.MultiplyPoint3(position);
        velocity = localToWorld.MultiplyVector3(velocity);
    }
}

void SubEmitterInheritValues(InheritedStartValues& values, uint32_t inheritFlags,
                             const ParticleRecord& parent, const ParticleSystem& parentSystem,
                             float lifetimeValue, bool uses3DSize)
{
    const ParticleModuleSet& modules = parentSystem.GetModules();
    if ((inheritFlags & kSubEmitterInheritColor) != 0)
    {
        values.color = ColorRGBA32ToWord(ParticleCurrentColor(modules.color, modules.colorBySpeed, parent));
    }
    if ((inheritFlags & kSubEmitterInheritSize) != 0)
    {
        // The parent's current size: its start size times the size over lifetime and size by speed
        // factors; without
        // three-dimensional sizes x serves all three axes.
        float* sizes = values.sizeMultiplier;
        // The factors are applied in place, so the start size has to be written first. A start
        // size of 2 with factors 0.5 and 3 gives 3.
        sizes[0] = parent.startSize.x;
        sizes[1] = parent.startSize.y;
        sizes[2] = parent.startSize.z;
        if (modules.size.enabled)
            modules.size.EvaluateSingle(parent, true, sizes);
        if (modules.sizeBySpeed.enabled)
            modules.sizeBySpeed.EvaluateSingle(parent, true, sizes);
        // Done last, so the copied x already carries both factors.
        if (!uses3DSize)
            sizes[1] = sizes[2] = sizes[0];
    }
    if ((inheritFlags & kSubEmitterInheritRotation) != 0)
    {
        values.rotation[0] = parent.rotation.x;
        values.rotation[1] = parent.rotation.y;
        values.rotation[2] = parent.rotation.z;
        values.axisOfRotation[0] = parent.axisOfRotation.x;
        values.axisOfRotation[1] = parent.axisOfRotation.y;
        values.axisOfRotation[2] = parent.axisOfRotation.z;
    }
    if ((inheritFlags & kSubEmitterInheritLifetime) != 0)
        values.lifetimeMultiplier = lifetimeValue;
}

void SubEmitterEvent(EmissionState& state, ParticleUpdateJob& job, const ParticleStorage& storage,
                     ParticleSubEmitterEvent kind, size_t entryIndex, size_t particleIndex, float t0,
                     float t1, float normalizedTime, float length)
{
    // A kind, entry or particle index out of range emits nothing. job.system, job.parameters and
    // job.state are dereferenced below, so they must be set.
    const int list = static_cast<int>(kind);
    if (list < 0 || list >= kParticleSubEmitterEventCount || entryIndex >= job.subEmitters[list].size() ||
        particleIndex >= storage.GetParticleCount())
        return;
    const SubEmitterEntry& entry = job.subEmitters[list][entryIndex];
    if (entry.child == nullptr)
        return;
    ParticleSystem& child = *entry.child;
    const ParticleSystem& parent = *job.system;

    Vector3f position;
    Vector3f velocity;
    SubEmitterParentWorldMotion(position, velocity, storage, particleIndex, *job.parameters,
                                job.state->localToWorld);

    const EmissionModule& emission = child.GetModules().emission;
    uint32_t continuous = 0;
    uint32_t total = 0;
    uint32_t timeContinuous = 0;
    // Matters only for a birth: the other kinds leave continuous at 0, so the spawn that uses this
    // copy has nothing to emit.
    EmissionState distanceState = state;
    if (kind == ParticleSubEmitterEvent::kBirth)
    {
        const float v[3] = {velocity.x, velocity.y, velocity.z};
        // Both counts work on the caller's state, distance first and time second. The copy has to
        // be taken between them, or the distance spawn would see a state the time count had
        // already moved on.
        continuous = EmissionModuleEmitOverDistance(state, emission, v, t1, t1 - t0, length);
        distanceState = state;
        total = EmissionModuleEmit(state, timeContinuous, emission, t0, t1, length);
    }
    else if (emission.m_BurstCount != 0)
    {
        // Outside births only the first burst counts, evaluated at normalizedTime. A curve value
        // of -3 becomes 0 before the cast, which would otherwise turn it into a huge unsigned
        // count.
        total =
            uint32_t(std::max(EmissionBurstCount(state, emission.m_Bursts[0].countCurve, normalizedTime), 0));
    }
    // Returning here does not undo what the counting changed in the caller's state.
    if (continuous == 0 && total == 0 && timeContinuous == 0)
        return;

    SubEmitterSpawnRequest request;
    request.position = position;
    request.velocity = velocity;
    // Set whatever the inherit bits are; the other inherited values keep their defaults unless a
    // bit selects them.
    request.inherited.parentRandomSeed = storage.randomSeed[particleIndex];
    if (entry.inheritFlags != 0)
    {
        ParticleRecord record;
        ReadParticleRecords(storage, &record, 1, particleIndex);
        SubEmitterInheritValues(request.inherited, entry.inheritFlags, record, parent, t1,
                                storage.uses3DSize);
    }
    request.deltaTime = t1 - t0;
    request.normalizedTime = normalizedTime;
    request.age = job.state->timeToSimulate;

    // The particles by distance first, with the state as it was right after counting them.
    request.emissionState = &distanceState;
    request.count = continuous;
    request.continuousCount = continuous;
    SpawnSubEmitterParticles(child, &job, request);
    // This spawn gets the caller's own state, so a change made to it there lasts into the caller's
    // next event.
    request.emissionState = &state;
    request.count = total;
    request.continuousCount = timeContinuous;
    SpawnSubEmitterParticles(child, &job, request);
}

void SubEmitterEventEmissionState(EmissionState& state, uint32_t particleSeed, uint32_t systemWord)
{
    state.interval = 0.0f;
    state.carry = 0.0f;
    // The sum wraps at 32 bits: 0xFFFFFFFF plus 2 seeds with 1. The same particle seed and system
    // word repeat the same sequence.
    RandomSeed(state.random, particleSeed + systemWord);
}

void ParticleDeathSubEmitters(ParticleUpdateJob& job, const ParticleStorage& storage, size_t index)
{
    if (index >= storage.GetParticleCount() || job.state == nullptr)
        return;
    const uint32_t seed = storage.randomSeed[index];
    const uint32_t systemWord = job.state->emissionState.random.x;
    const size_t count = job.subEmitters[kSubEmitterDeath].size();
    for (size_t i = 0; i < count; ++i)
    {
        // A fresh state for each entry keeps one entry's draws from shifting those of the next;
        // the entries of one particle all start from the same seed.
        EmissionState state;
        SubEmitterEventEmissionState(state, seed, systemWord);
        // A death has no duration: the window is 0 to 0, and the normalized time of 1 reads the
        // child's burst curve at its end.
        SubEmitterEvent(state, job, storage, ParticleSubEmitterEvent::kDeath, i, index, 0.0f, 0.0f, 1.0f,
                        0.0f);
    }
}
