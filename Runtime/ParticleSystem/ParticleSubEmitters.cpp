#include "Runtime/ParticleSystem/ParticleSubEmitters.h"

#include <algorithm>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemSpawn.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"
#include "Runtime/ParticleSystem/modules/ColorModule.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"

void ParticleUpdateJobClearSubEmitters(ParticleUpdateJob& job)
{
    for (auto& list : job.subEmitters)
        list.resize(0);
    job.deathSubEmitterCount = 0;
}

void ParticleUpdateJobBuildSubEmitters(ParticleUpdateJob& job, ParticleSystem& system)
{
    ParticleUpdateJobClearSubEmitters(job);
    const SubModule& sub = system.GetModules().sub;
    if (!sub.enabled)
        return;
    for (const SubEmitterData& data : sub.subEmitters)
    {
        if (data.type < kSubEmitterBirth || data.type > kSubEmitterTrigger)
            continue;
        ParticleSystem* child = data.emitter;
        if (child == nullptr || child == &system)
            continue;
        ParticleSubEmitterEntry entry;
        entry.inheritFlags = static_cast<uint32_t>(data.properties);
        entry.child = child;
        job.subEmitters[data.type].push_back(entry);
    }
    job.deathSubEmitterCount = static_cast<uint32_t>(job.subEmitters[kSubEmitterDeath].size());
}

void SubEmitterParentWorldMotion(Vector3f& position, Vector3f& velocity, const ParticleStorage& storage,
                                 size_t index, const ParticleSystemParameters& parameters,
                                 const Matrix4x4f& localToWorld)
{
    position = Vector3f(storage.position[0][index], storage.position[1][index], storage.position[2][index]);
    velocity = Vector3f(storage.velocity[0][index] + storage.animatedVelocity[0][index],
                        storage.velocity[1][index] + storage.animatedVelocity[1][index],
                        storage.velocity[2][index] + storage.animatedVelocity[2][index]);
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
        sizes[0] = parent.startSize.x;
        sizes[1] = parent.startSize.y;
        sizes[2] = parent.startSize.z;
        if (modules.size.enabled)
            modules.size.EvaluateSingle(parent, true, sizes);
        if (modules.sizeBySpeed.enabled)
            modules.sizeBySpeed.EvaluateSingle(parent, true, sizes);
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
    const int list = static_cast<int>(kind);
    if (list < 0 || list >= kParticleSubEmitterEventCount || entryIndex >= job.subEmitters[list].size() ||
        particleIndex >= storage.GetParticleCount())
        return;
    const ParticleSubEmitterEntry& entry = job.subEmitters[list][entryIndex];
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
    EmissionState distanceState = state;
    if (kind == ParticleSubEmitterEvent::kBirth)
    {
        const float v[3] = {velocity.x, velocity.y, velocity.z};
        continuous = EmissionModuleEmitOverDistance(state, emission, v, t1, t1 - t0, length);
        distanceState = state;
        total = EmissionModuleEmit(state, timeContinuous, emission, t0, t1, length);
    }
    else if (emission.m_BurstCount != 0)
    {
        total =
            uint32_t(std::max(EmissionBurstCount(state, emission.m_Bursts[0].countCurve, normalizedTime), 0));
    }
    if (continuous == 0 && total == 0 && timeContinuous == 0)
        return;

    SubEmitterSpawnRequest request;
    request.position = position;
    request.velocity = velocity;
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
    request.emissionState = &state;
    request.count = total;
    request.continuousCount = timeContinuous;
    SpawnSubEmitterParticles(child, &job, request);
}

void SubEmitterEventEmissionState(EmissionState& state, uint32_t particleSeed, uint32_t systemWord)
{
    state.interval = 0.0f;
    state.carry = 0.0f;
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
        EmissionState state;
        SubEmitterEventEmissionState(state, seed, systemWord);
        SubEmitterEvent(state, job, storage, ParticleSubEmitterEvent::kDeath, i, index, 0.0f, 0.0f, 1.0f,
                        0.0f);
    }
}
