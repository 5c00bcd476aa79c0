/*
 * Packs particles into four-lane records, has the physics interfaces mark which ones overlap a
 * collider, and turns the marks into list entries, kills and sub-emitter events. TriggerModuleStep
 * wires the job into a hook and a matrix, and TriggerModuleUpdate then runs the sequence: prepare
 * the inside bits, gather colliders, build records, test, flatten to results, apply actions. The
 * storage carries the state between updates: triggerBits holds who was inside last time, and
 * triggerLists holds the recorded indices. The order matters, because enter and exit are found by
 * comparing new results with the old bits before those bits are overwritten.
 */
#include "Runtime/ParticleSystem/modules/TriggerRecords.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSubEmitters.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Runtime/ParticleSystem/modules/TriggerModule.h"

// Lanes are filled in particle order, so the place of a particle follows from its index alone.
// With first 2 and count 7 there are two records: the first holds particles 2 to 5, the second
// holds particle 6 and three padding lanes with index 7.
void BuildParticleTriggerRecords(const ParticleStorage& storage, size_t first, float deltaTime,
                                 float radiusScale, const Matrix4x4f* localToWorld,
                                 ParticleTriggerRecord* records)
{
    const size_t count = storage.GetParticleCount();
    const size_t recordCount = ParticleTriggerRecordCount(first, count);
    const ParticleFloatArray* sizes = storage.usesSize ? storage.size : storage.startSize;
    const bool threeD = storage.uses3DSize;
    for (size_t r = 0; r < recordCount; ++r)
    {
        ParticleTriggerRecord& record = records[r];
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const size_t i = first + r * 4 + lane;
            // Lane 0 is never padding, because the record count is rounded up from the particles
            // left. It has therefore been filled by the time the other lanes copy from it.
            if (i >= count)
            {
                // Padding: lane 0's particle again, marked by an index no particle has.
                record.index[lane] = static_cast<uint32_t>(count);
                record.previousX[lane] = record.previousX[0];
                record.previousY[lane] = record.previousY[0];
                record.previousZ[lane] = record.previousZ[0];
                record.currentX[lane] = record.currentX[0];
                record.currentY[lane] = record.currentY[0];
                record.currentZ[lane] = record.currentZ[0];
                record.radius[lane] = record.radius[0];
                record.result[lane] = 0;
                continue;
            }
            Vector3f current(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
            // The step back is taken in the storage's own space, before any matrix, since position
            // and velocity are stored together there.
            Vector3f previous(
                current.x - (storage.velocity[0][i] + storage.animatedVelocity[0][i]) * deltaTime,
                current.y - (storage.velocity[1][i] + storage.animatedVelocity[1][i]) * deltaTime,
                current.z - (storage.velocity[2][i] + storage.animatedVelocity[2][i]) * deltaTime);
            if (localToWorld != nullptr)
            {
                current = localToWorld->MultiplyPoint3(current);
                previous = localToWorld->MultiplyPoint3(previous);
            }
            // Index 0 is the x size. The other two arrays are read only when sizes are
            // three-dimensional.
            float size = sizes[0][i];
            if (threeD)
                size = std::max(size, std::max(sizes[1][i], sizes[2][i]));
            record.index[lane] = static_cast<uint32_t>(i);
            record.previousX[lane] = previous.x;
            record.previousY[lane] = previous.y;
            record.previousZ[lane] = previous.z;
            record.currentX[lane] = current.x;
            record.currentY[lane] = current.y;
            record.currentZ[lane] = current.z;
            // Size is a full width, so half of it is the radius: size 2 with scale 1 gives 1.
            record.radius[lane] = 0.5f * radiusScale * size;
            // The physics side only has to mark hits, so each lane must start at 0.
            record.result[lane] = 0;
        }
    }
}

void ParticleTriggerResults(const ParticleTriggerRecord* records, size_t first, size_t count,
                            uint32_t* results)
{
    if (first >= count)
        return;
    const size_t n = count - first;
    // The loop runs over particles and not lanes, so it stops before the padding. Particle 6 gives
    // 13 when inside and 12 when outside.
    for (size_t k = 0; k < n; ++k)
    {
        const ParticleTriggerRecord& record = records[k / 4];
        const size_t lane = k % 4;
        results[k] = record.index[lane] * 2u + (record.result[lane] != 0 ? 1u : 0u);
    }
}

namespace
{
// The values index storage.triggerLists, so they must match the order in which its readers expect
// the lists.
enum TriggerList
{
    kTriggerListInside = 0,
    kTriggerListOutside = 1,
    kTriggerListEnter = 2,
    kTriggerListExit = 3,
};

// A kill only writes this age. The particle count stays the same during the update, so indices
// already in the results and lists remain valid.
constexpr float kTriggerKillAgePercent = 100.0f;
} // namespace

bool TriggerNeedsInsideState(const TriggerModule& module)
{
    // An enter kill is absent here because it is carried out as a kill of whatever is inside now,
    // which needs no memory of the last update.
    return module.enter == kOverlapActionCallback || module.exit == kOverlapActionKill ||
           module.exit == kOverlapActionCallback;
}

void TriggerUpdateInsideState(const TriggerModule& module, ParticleStorage& storage)
{
    dynamic_array<uint32_t, 16>& words = storage.triggerBits.words;
    if (!TriggerNeedsInsideState(module))
    {
        storage.usesTriggerBits = false;
        words.clear();
        return;
    }
    // Words left over from a time when the flag was off say nothing about the last update.
    // Clearing them makes the resize below fill everything with zeros, while words that are in use
    // keep their bits.
    if (!storage.usesTriggerBits)
        words.clear();
    storage.usesTriggerBits = true;
    // One word covers 32 particles, rounded up: 33 particles need two words.
    words.resize((storage.GetParticleCount() + 31) / 32, 0u);
}

void TriggerWithoutColliders(const TriggerModule& module, ParticleStorage& storage)
{
    if (!storage.usesTriggerBits)
        return;
    ParticleBitSet& bits = storage.triggerBits;
    // The bits may cover fewer particles than the storage holds, or more because of the rounding,
    // so the smaller number bounds the loop.
    const size_t count = std::min(storage.GetParticleCount(), bits.words.size() * 32);
    for (size_t i = 0; i < count; ++i)
    {
        if (!bits.Get(i))
            continue;
        // An empty hook is passed, so the index is listed without firing anything.
        if (module.exit == kOverlapActionCallback)
            RecordTriggerEvent(&storage.triggerLists[kTriggerListExit], uint32_t(i), TriggerFireHook{});
        else if (module.exit == kOverlapActionKill)
            storage.agePercent[i] = kTriggerKillAgePercent;
    }
    // Clearing the bits makes a departure count once; the next update without colliders finds
    // nobody inside.
    std::fill(bits.words.begin(), bits.words.end(), 0u);
}

void ApplyTriggerActions(const TriggerModule& module, ParticleStorage& storage, const uint32_t* results,
                         size_t n, const TriggerFireHook& hook)
{
    dynamic_array<uint32_t>* lists = storage.triggerLists;
    const bool hasBits = storage.usesTriggerBits;
    // With no bits this is 0, so wasInside answers false for every index and storage.triggerBits
    // is not read.
    const size_t bitCount = hasBits ? storage.triggerBits.words.size() * 32 : 0;
    const size_t count = storage.GetParticleCount();
    auto wasInside = [&](uint32_t i) { return i < bitCount && storage.triggerBits.Get(i); };
    // Selects results by the present side and by a test on the last state. The pair (true, wasNot)
    // means entered, (false, was) means left, and any ignores the past.
    auto record = [&](int list, bool wantInside, bool (*also)(bool wasIn))
    {
        for (size_t k = 0; k < n; ++k)
        {
            // Undoes the packing: 13 is index 6 with the inside bit set.
            const uint32_t i = results[k] >> 1;
            const bool inside = (results[k] & 1u) != 0;
            if (i < count && inside == wantInside && also(wasInside(i)))
                RecordTriggerEvent(&lists[list], i, hook);
        }
    };
    auto kill = [&](bool wantInside, bool (*also)(bool wasIn))
    {
        for (size_t k = 0; k < n; ++k)
        {
            const uint32_t i = results[k] >> 1;
            const bool inside = (results[k] & 1u) != 0;
            if (i < count && inside == wantInside && also(wasInside(i)))
            {
                // The age is set before the hook runs, so sub-emitters fired by a kill read an age
                // of 100 percent, while those fired by a record read the particle's age as it
                // stands at that moment.
                storage.agePercent[i] = kTriggerKillAgePercent;
                // No list is wanted, only the hook. The list type is spelled out because it cannot
                // be deduced from nullptr.
                RecordTriggerEvent<dynamic_array<uint32_t>>(nullptr, i, hook);
            }
        }
    };
    auto any = [](bool) { return true; };
    auto was = [](bool wasIn) { return wasIn; };
    auto wasNot = [](bool wasIn) { return !wasIn; };

    if (module.inside == kOverlapActionCallback)
        record(kTriggerListInside, true, any);
    if (module.outside == kOverlapActionCallback)
        record(kTriggerListOutside, false, any);
    // Enter and exit must be handled while the bits still describe the last update.
    if (module.enter == kOverlapActionCallback)
        record(kTriggerListEnter, true, wasNot);
    if (module.exit == kOverlapActionCallback)
        record(kTriggerListExit, false, was);
    else if (module.exit == kOverlapActionKill)
        kill(false, was);
    // From here on the bits hold the present state, ready for the next update. The kills below
    // pass any, so they do not depend on the old bits.
    if (hasBits)
    {
        for (size_t k = 0; k < n; ++k)
        {
            const uint32_t i = results[k] >> 1;
            if (i < bitCount)
                storage.triggerBits.Set(i, (results[k] & 1u) != 0);
        }
    }
    // Both settings share one pass, so having both set to kill still handles a particle once here.
    if (module.inside == kOverlapActionKill || module.enter == kOverlapActionKill)
        kill(true, any);
    if (module.outside == kOverlapActionKill)
        kill(false, any);
}

void TriggerGatherColliders(const TriggerModule& module, dynamic_array<Component*>& colliders3D,
                            dynamic_array<Component*>& colliders2D)
{
    const RuntimeTypeRecord* collider3DType = FindRuntimeTypeByName("Collider");
    const RuntimeTypeRecord* collider2DType = FindRuntimeTypeByName("Collider2D");
    // Without either class registered nothing could match, so both lists stay as they came in.
    if (collider3DType == nullptr && collider2DType == nullptr)
        return;
    for (const PPtr<Component>& reference : module.collisionShapes)
    {
        Object* object = InstanceIDMapFind(reference.GetInstanceID());
        if (object == nullptr || !object->Is<Component>())
            continue;
        // The reference may name any component; the collider is looked for on the game object that
        // owns it.
        GameObject* gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        for (const ComponentPair& pair : gameObject->GetComponentList())
        {
            Component* component = pair.component;
            if (component == nullptr)
                continue;
            // The first match in component order decides, and the break limits a slot to one
            // collider. Two slots naming the same game object add its collider twice.
            if (collider3DType != nullptr && component->IsDerivedFrom(collider3DType))
            {
                colliders3D.push_back(component);
                break;
            }
            if (collider2DType != nullptr && component->IsDerivedFrom(collider2DType))
            {
                colliders2D.push_back(component);
                break;
            }
        }
    }
}

void TriggerModuleUpdate(const TriggerModule& module, ParticleStorage& storage, size_t first, float deltaTime,
                         const Matrix4x4f* localToWorld, const TriggerFireHook& hook)
{
    // Emptied ahead of the early returns, so indices from the last update do not linger when
    // nothing is tested. The enter and exit lists are not touched here.
    storage.triggerLists[kTriggerListInside].resize(0);
    storage.triggerLists[kTriggerListOutside].resize(0);
    const size_t count = storage.GetParticleCount();
    if (first >= count)
        return;
    if (module.inside == kOverlapActionIgnore && module.outside == kOverlapActionIgnore &&
        module.enter == kOverlapActionIgnore && module.exit == kOverlapActionIgnore)
        return;
    // This must come before the collider check, because the path without colliders reads the bits
    // too.
    TriggerUpdateInsideState(module, storage);

    dynamic_array<Component*> colliders3D(kMemTempJobAlloc), colliders2D(kMemTempJobAlloc);
    TriggerGatherColliders(module, colliders3D, colliders2D);
    if (colliders3D.empty() && colliders2D.empty())
    {
        TriggerWithoutColliders(module, storage);
        return;
    }

    const size_t n = count - first;
    const size_t recordCount = ParticleTriggerRecordCount(first, count);
    dynamic_array<ParticleTriggerRecord, 16> records(kMemTempJobAlloc);
    dynamic_array<uint32_t> results(kMemTempJobAlloc);
    // The contents can stay uninitialised, since the build step and the flattening write the
    // entries before they are read. If memory runs out, the update ends with no action applied.
    if (!records.resize_uninitialized(recordCount) || !results.resize_uninitialized(n))
        return;
    BuildParticleTriggerRecords(storage, first, deltaTime, module.radiusScale, localToWorld, records.data());
    // Both tests work on the same records. If an interface is missing its test is skipped, and
    // lanes nobody marks read as outside.
    if (!colliders3D.empty())
        if (IRaycast* raycast = GetIRaycast())
            raycast->TestParticlesAgainstColliders(records.data(), recordCount, colliders3D.data(),
                                                   colliders3D.size());
    if (!colliders2D.empty())
        if (IPhysics2D* physics2D = GetPhysicsManager2D())
            physics2D->TestParticleSegments(records.data(), recordCount, colliders2D.data(),
                                            colliders2D.size());
    ParticleTriggerResults(records.data(), first, count, results.data());
    ApplyTriggerActions(module, storage, results.data(), n, hook);
}

void TriggerFireSubEmitters(ParticleUpdateJob& job, const ParticleStorage& storage, size_t index)
{
    if (job.state == nullptr || index >= storage.GetParticleCount())
        return;
    const size_t entries = job.subEmitters[kSubEmitterTrigger].size();
    if (entries == 0)
        return;
    // NaN and negative ages read as 0.
    const float percent = storage.agePercent[index];
    // An age of 25 percent gives 0.25, and with an inverse lifetime of 0.5 the age is 0.5 seconds.
    const float a = percent > 0.0f ? std::min(percent * 0.01f, 1.0f) : 0.0f;
    const float inverse = storage.invStartLifetime[index];
    // An inverse lifetime that is zero, negative, infinite or NaN gives 0 seconds instead of a bad
    // division.
    const float seconds = inverse > 0.0f && std::isfinite(inverse) ? a / inverse : 0.0f;
    const uint32_t seed = storage.randomSeed[index];
    const uint32_t systemWord = job.state->emissionState.random.x;
    for (size_t k = 0; k < entries; ++k)
    {
        // Each entry gets a freshly seeded state, so nothing one entry draws carries over to the
        // next.
        EmissionState state;
        SubEmitterEventEmissionState(state, seed, systemWord);
        SubEmitterEvent(state, job, storage, ParticleSubEmitterEvent::kTrigger, k, index, 0.0f, seconds, a,
                        0.0f);
    }
}

namespace
{
// Carries the job and storage through the hook's untyped user pointer. It owns neither.
struct TriggerJobFire
{
    ParticleUpdateJob* job;
    const ParticleStorage* storage;
};
} // namespace

void TriggerModuleStep(const TriggerModule& module, ParticleUpdateJob& job, ParticleStorage& storage,
                       size_t first, float deltaTime)
{
    // This lives on the stack and the hook points at it, so the hook must not be kept after the
    // call returns.
    TriggerJobFire fire{&job, &storage};
    TriggerFireHook hook;
    // With no trigger sub-emitters the hook stays empty, which spares a call per particle.
    if (!job.subEmitters[kSubEmitterTrigger].empty())
    {
        hook.fire = [](void* user, size_t index)
        {
            TriggerJobFire& target = *static_cast<TriggerJobFire*>(user);
            TriggerFireSubEmitters(*target.job, *target.storage, index);
        };
        hook.user = &fire;
    }
    const bool worldSpace =
        job.parameters == nullptr || job.parameters->moveWithTransform == kParticleSimulationSpaceWorld;
    // Null means the positions are already usable as they are. A job without parameters counts as
    // world space, and one without state has no matrix to offer.
    const Matrix4x4f* localToWorld = worldSpace || job.state == nullptr ? nullptr : &job.state->localToWorld;
    TriggerModuleUpdate(module, storage, first, deltaTime, localToWorld, hook);
}
