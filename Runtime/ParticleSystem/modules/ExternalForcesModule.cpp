#include "Runtime/ParticleSystem/modules/ExternalForcesModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderers/SpeedTreeWind.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

namespace
{
const char* const kPropertyNames[kExternalForcesModulePropertyCount] = {"ExternalForcesModule.enabled",
                                                                        "ExternalForcesModule.multiplier"};

dynamic_array<const ParticleWindSource*>& WindSources()
{
    static dynamic_array<const ParticleWindSource*> sources(kMemParticles);
    return sources;
}
// The tree wind's answers: the directional wind at the origin, and at a local wind's position the
// directional and the spherical wind.
Vector3f TreeGlobalWind()
{
    return WindManagerComputeWindForce(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f),
                                       kWindSourceDirectional);
}

Vector3f TreeLocalWind(const SpeedTreeLocalWind& record)
{
    const Vector3f none(0.0f, 0.0f, 0.0f);
    return WindManagerComputeWindForce(record.position, none, kWindSourceDirectional) +
           WindManagerComputeWindForce(record.position, none, kWindSourceSpherical);
}

// The tree wind reads the wind zones from the start (static initialisation: before any manager
// updates its winds).
const bool s_TreeWindReadsZones = [] {
    SpeedTreeWindSource source;
    source.globalWind = &TreeGlobalWind;
    source.localWind = &TreeLocalWind;
    SetSpeedTreeWindZoneSource(source);
    return true;
}();
} // namespace

void ExternalForcesModuleInit(ExternalForcesModule& module)
{
    module.Reset();
}

const dynamic_array<const ParticleWindSource*>& GetWindSources()
{
    return WindSources();
}

void AddWindSource(const ParticleWindSource& source)
{
    dynamic_array<const ParticleWindSource*>& sources = WindSources();
    if (std::find(sources.begin(), sources.end(), &source) == sources.end())
        sources.push_back(&source);
}

void RemoveWindSource(const ParticleWindSource& source)
{
    dynamic_array<const ParticleWindSource*>& sources = WindSources();
    const auto at = std::find(sources.begin(), sources.end(), &source);
    if (at != sources.end())
        sources.erase(at);
    // The last one gone: the list's storage goes too.
    if (sources.empty())
        sources.clear();
}

float WindSourcePulsedStrength(const ParticleWindSource& source, float pulseTime)
{
    const float a = pulseTime * 3.1415927f * source.pulseFrequency;
    return source.mainStrength *
           (1.0f + source.pulseMagnitude * 0.333f * (std::cos(a) + std::cos(3.0f * a) + std::cos(0.05f * a)));
}

bool SampleWindZone(const ParticleWindSource& zone, const Vector3f& centre, const Vector3f& extents,
                    WindZoneSample& sample)
{
    sample = WindZoneSample{};
    if (zone.transform == nullptr || !IsFinite(centre) || !IsFinite(extents) || !IsFinite(zone.mainStrength))
        return false;
    const float lift = ((centre.y + extents.y) - (centre.y - extents.y)) * 0.25f;
    Matrix4x4f m;
    TransformGetLocalToWorldMatrix(zone.transform->GetAccess(), m);
    Vector3f direction;
    if (zone.kind == kWindSourceDirectional)
        direction = m.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    else
    {
        const Vector3f position(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
        if (!(zone.radius > 0.0f) || !IsFinite(position))
            return false;
        // The squared distance from the zone's position to the box (0 inside).
        float distanceSquared = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float low = centre[axis] - std::fabs(extents[axis]);
            const float high = centre[axis] + std::fabs(extents[axis]);
            const float outside = position[axis] < low ? low - position[axis]
                                  : position[axis] > high ? position[axis] - high
                                                          : 0.0f;
            distanceSquared += outside * outside;
        }
        const float reach = 1.0f - distanceSquared / (zone.radius * zone.radius);
        if (!(reach > 0.0f))
            return false;
        direction = Vector3f(centre.x - position.x, centre.y + lift - position.y, centre.z - position.z);
    }
    const float length = Magnitude(direction);
    if (!(length > 0.0f) || !IsFinite(length))
        return false;
    sample.direction = direction / length;
    sample.strength = zone.mainStrength;
    return true;
}

Vector3f WindManager::ComputeWindForce(const Vector3f& centre, const Vector3f& extents, int32_t mode) const
{
    Vector3f wind(0.0f, 0.0f, 0.0f);
    for (const ParticleWindSource* zone : GetWindZones())
    {
        WindZoneSample sample;
        if (zone->kind == mode && SampleWindZone(*zone, centre, extents, sample))
            wind += sample.direction * sample.strength;
    }
    return wind;
}

WindManager& GetWindManager()
{
    static WindManager manager;
    return manager;
}

Vector3f WindManagerComputeWindForce(const Vector3f& centre, const Vector3f& extents, int32_t mode)
{
    return GetWindManager().ComputeWindForce(centre, extents, mode);
}

void ExternalForcesPrepare(ParticleUpdateJob& job)
{
    job.windSources.resize(0);
    job.windSources.reserve(GetWindSources().size());
    job.windPulseTime = float(job.time.now);
}

void ExternalForcesFillSources(ParticleUpdateJob& job)
{
    for (const ParticleWindSource* source : GetWindSources())
    {
        if (source->transform == nullptr)
            continue;
        Matrix4x4f m;
        TransformGetLocalToWorldMatrix(source->transform->GetAccess(), m);
        WindSourceRecord record;
        record.position = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
        record.direction = Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
        record.kind = source->kind;
        record.radius = source->radius;
        record.strength = WindSourcePulsedStrength(*source, job.windPulseTime);
        job.windSources.push_back(record);
    }
}

void ExternalForcesRelease(ParticleUpdateJob& job)
{
    job.windSources.clear();
}

void ExternalForcesModuleUpdate(const ExternalForcesModule& module, const ParticleUpdateJob& job,
                                ParticleStorage& storage, size_t from, size_t to, const float deltaTime[4])
{
    to = std::min(to, storage.GetParticleCount());
    if (from >= to || job.windSources.empty())
        return;
    const ParticleSystemState& s = *job.state;
    const AABB bounds((s.boundsMin + s.boundsMax) * 0.5f, (s.boundsMax - s.boundsMin) * 0.5f);
    const bool world = job.parameters->moveWithTransform == kParticleSimulationSpaceWorld;
    float* velocity[3] = {storage.velocity[0].data(), storage.velocity[1].data(), storage.velocity[2].data()};
    const float* position[3] = {storage.position[0].data(), storage.position[1].data(),
                                storage.position[2].data()};
    for (const WindSourceRecord& record : job.windSources)
    {
        const Vector3f p = world ? record.position : s.worldToLocal.MultiplyPoint3(record.position);
        const Vector3f d = world ? record.direction : s.worldToLocal.MultiplyVector3(record.direction);
        const float scale = deltaTime[0] * record.strength * module.multiplier;
        if (record.kind == kWindSourceDirectional)
        {
            const Vector3f push = d * scale;
            for (size_t i = from; i < to; ++i)
            {
                velocity[0][i] += push.x;
                velocity[1][i] += push.y;
                velocity[2][i] += push.z;
            }
        }
        else if (record.kind == kWindSourceSpherical)
        {
            if (!(record.radius > 0.0f) || !IntersectAABBSphere(bounds, Sphere(p, record.radius)))
                continue;
            const float inverseRadius = 1.0f / record.radius;
            for (size_t i = from; i < to; ++i)
            {
                const float vx = p.x - position[0][i];
                const float vy = p.y - position[1][i];
                const float vz = p.z - position[2][i];
                const float lengthSquared = vx * vx + vy * vy + vz * vz;
                if (!(lengthSquared > 1e-30f))
                    continue;
                const float distance = std::sqrt(lengthSquared);
                const float reach = std::min(distance * inverseRadius, 1.0f);
                const float f = (1.0f - reach * reach) * scale / distance;
                velocity[0][i] += vx * f;
                velocity[1][i] += vy * f;
                velocity[2][i] += vz * f;
            }
        }
    }
}

const char* ExternalForcesModulePropertyName(int index)
{
    return index >= 0 && index < kExternalForcesModulePropertyCount ? kPropertyNames[index] : nullptr;
}

float ExternalForcesModulePropertyGet(const ExternalForcesModule& module, int index)
{
    if (index == 0)
        return module.enabled ? 1.0f : 0.0f;
    return index == 1 ? module.multiplier : 0.0f;
}

void ExternalForcesModulePropertySet(ExternalForcesModule& module, int index, float value)
{
    if (index == 0)
        module.enabled = value > 0.001f || value < -0.001f;
    else if (index == 1)
        module.multiplier = value;
}
