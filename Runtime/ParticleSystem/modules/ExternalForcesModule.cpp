/*
 * Turns wind sources into velocity changes for particles and into wind vectors for boxes. For
 * particles, sources register in a shared list of pointers; a job sizes its record array with
 * ExternalForcesPrepare, ExternalForcesFillSources copies transforms and pulsed strengths into it,
 * ExternalForcesModuleUpdate adds the resulting push to the velocities, and ExternalForcesRelease
 * drops the records. For boxes, WindManager resolves its zones and sums their unpulsed strength
 * along a unit direction. The SpeedTree wind uses this second path through two functions installed
 * at static initialisation.
 */
#include "Runtime/ParticleSystem/modules/ExternalForcesModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Renderers/SpeedTreeWind.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

namespace
{
// The order is the index contract shared with ExternalForcesModulePropertyGet and
// ExternalForcesModulePropertySet: 0 is enabled, 1 is the multiplier.
const char* const kPropertyNames[kExternalForcesModulePropertyCount] = {"ExternalForcesModule.enabled",
                                                                        "ExternalForcesModule.multiplier"};

// Being function-local, the list is built on first use, so a source may register from another
// static initialiser whatever the initialisation order.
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

// Zero extents make the box a single point, so the upward lift in the spherical sample is 0 as
// well.
Vector3f TreeLocalWind(const SpeedTreeLocalWind& record)
{
    const Vector3f none(0.0f, 0.0f, 0.0f);
    return WindManagerComputeWindForce(record.position, none, kWindSourceDirectional) +
           WindManagerComputeWindForce(record.position, none, kWindSourceSpherical);
}

// The tree wind reads the wind zones from the start (static initialisation: before any manager
// updates its winds).
const bool s_TreeWindReadsZones = []
{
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

// The list keeps the address and owns nothing, so a source must be removed before it is destroyed.
// Adding one twice has no further effect; a duplicate entry would apply its wind twice.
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

// Three cosines, at one, three and a twentieth times the base rate, modulate the main strength. At
// time 0 all are 1, so strength 2 with magnitude 0.5 gives 2 × (1 + 0.5 × 0.333 × 3) = 2.999. With
// frequency 1 their periods are 2 s, 2/3 s and 40 s.
float WindSourcePulsedStrength(const ParticleWindSource& source, float pulseTime)
{
    const float a = pulseTime * 3.1415927f * source.pulseFrequency;
    return source.mainStrength *
           (1.0f + source.pulseMagnitude * 0.333f * (std::cos(a) + std::cos(3.0f * a) + std::cos(0.05f * a)));
}

namespace
{
// What the sampling needs of a zone, read from its transform once.
struct ResolvedWindZone
{
    int32_t kind = kWindSourceDirectional;
    bool usable = false;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f axis{0.0f, 0.0f, 0.0f}; // directional: the normalised z axis
    float radiusSquared = 0.0f;
    float strength = 0.0f;
};

// Every early return leaves usable false, which makes the samplers skip the zone. The strength is
// the main strength without the pulse, unlike the particle records.
ResolvedWindZone ResolveWindZone(const ParticleWindSource& zone)
{
    ResolvedWindZone resolved;
    resolved.kind = zone.kind;
    if (zone.transform == nullptr || !IsFinite(zone.mainStrength))
        return resolved;
    Matrix4x4f m;
    TransformGetLocalToWorldMatrix(zone.transform->GetAccess(), m);
    resolved.strength = zone.mainStrength;
    if (zone.kind == kWindSourceDirectional)
    {
        const Vector3f axis = m.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
        const float length = Magnitude(axis);
        // The negated comparison also rejects a NaN length, so a z axis scaled to zero never
        // reaches the division.
        if (!(length > 0.0f) || !IsFinite(length))
            return resolved;
        resolved.axis = axis / length;
        resolved.usable = true;
        return resolved;
    }
    resolved.position = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    resolved.radiusSquared = zone.radius * zone.radius;
    // A finite radius can still overflow when squared, hence the check on the square rather than
    // on the radius alone.
    resolved.usable = zone.radius > 0.0f && IsFinite(resolved.position) && IsFinite(resolved.radiusSquared);
    return resolved;
}

// For a box already known finite.
inline bool SampleResolvedZoneInFiniteBox(const ResolvedWindZone& zone, const Vector3f& centre,
                                          const Vector3f& extents, WindZoneSample& sample)
{
    if (!zone.usable)
        return false;
    if (zone.kind == kWindSourceDirectional)
    {
        sample.direction = zone.axis;
        sample.strength = zone.strength;
        return true;
    }
    // The height times a quarter is half the vertical extent: with extents.y = 2 the lift is 1, so
    // the direction aims midway between the centre and the top of the box.
    const float lift = ((centre.y + extents.y) - (centre.y - extents.y)) * 0.25f;
    // The squared distance from the zone's position to the box (0 inside).
    float distanceSquared = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = centre[axis] - std::fabs(extents[axis]);
        const float high = centre[axis] + std::fabs(extents[axis]);
        const float p = zone.position[axis];
        // Per axis, how far the zone lies beyond the box: for a box from 0 to 2, a zone at 5 gives
        // 3 and one at 1 gives 0.
        const float outside = p < low ? low - p : p > high ? p - high : 0.0f;
        distanceSquared += outside * outside;
    }
    // Reaching the surface exactly is a miss: axis distances 3 and 4 with radius 5 give 1 − 25/25
    // = 0. The negated form also rejects the NaN of 0/0 when a tiny radius squares to zero. The
    // result is just a test; strength does not fall off with distance here.
    if (!(1.0f - distanceSquared / zone.radiusSquared > 0.0f))
        return false;
    const Vector3f direction(centre.x - zone.position.x, centre.y + lift - zone.position.y,
                             centre.z - zone.position.z);
    const float length = Magnitude(direction);
    if (!(length > 0.0f) || !IsFinite(length))
        return false;
    sample.direction = direction / length;
    sample.strength = zone.strength;
    return true;
}

// The sample is reset first, so a caller that ignores a false result reads defaults, not a
// previous zone's wind.
bool SampleResolvedZone(const ResolvedWindZone& zone, const Vector3f& centre, const Vector3f& extents,
                        WindZoneSample& sample)
{
    sample = WindZoneSample{};
    if (!IsFinite(centre) || !IsFinite(extents))
        return false;
    return SampleResolvedZoneInFiniteBox(zone, centre, extents, sample);
}
} // namespace

bool SampleWindZone(const ParticleWindSource& zone, const Vector3f& centre, const Vector3f& extents,
                    WindZoneSample& sample)
{
    return SampleResolvedZone(ResolveWindZone(zone), centre, extents, sample);
}

Vector3f WindManager::ComputeWindForce(const Vector3f& centre, const Vector3f& extents, int32_t mode) const
{
    Vector3f wind(0.0f, 0.0f, 0.0f);
    ComputeWindForces(&centre, &extents, 1, mode, &wind);
    return wind;
}

// The output must not overlap the centres or extents, because it is zeroed before they are read.
// Wind then accumulates there across batches of zones.
void WindManager::ComputeWindForces(const Vector3f* centres, const Vector3f* extents, size_t count,
                                    int32_t mode, Vector3f* out) const
{
    // Each zone of the mode read once for all the boxes.
    ResolvedWindZone zones[kWindZonesResolvedAtOnce];
    size_t listed = 0;
    const auto& all = GetWindZones();
    for (size_t i = 0; i < count; ++i)
        out[i] = Vector3f(0.0f, 0.0f, 0.0f);
    for (size_t first = 0; first < all.size(); first += listed)
    {
        // listed counts the zones passed over, taken those kept, and the outer loop advances by
        // listed. With room for two and kinds match, other, match, match, the first batch lists
        // three and takes two; the next starts at index 3.
        listed = 0;
        size_t taken = 0;
        for (size_t z = first; z < all.size() && taken < kWindZonesResolvedAtOnce; ++z, ++listed)
            if (all[z]->kind == mode)
                zones[taken++] = ResolveWindZone(*all[z]);
        for (size_t i = 0; i < count; ++i)
        {
            // A box that is not finite gets nothing from any zone.
            if (!IsFinite(centres[i]) || !IsFinite(extents[i]))
                continue;
            Vector3f wind = out[i];
            for (size_t z = 0; z < taken; ++z)
            {
                WindZoneSample sample;
                if (SampleResolvedZoneInFiniteBox(zones[z], centres[i], extents[i], sample))
                    wind += sample.direction * sample.strength;
            }
            out[i] = wind;
        }
    }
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

// Must run before ExternalForcesFillSources, which appends to this array and reads the pulse time.
// Reserving for the whole list means the fill need not grow the array while the list stays the
// same size.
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
        // The z column is not normalised, so the transform's scale carries into a directional
        // push: a z scale of 2 doubles it.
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

// Changes velocities in [from, to), with the end clamped to the particle count. Sources are
// brought into the simulation space first, since positions, velocities and bounds are compared and
// changed there.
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
        // The velocity change at full effect for a unit direction: a step of 0.02 s, strength 5
        // and multiplier 2 give 0.2.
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
            // Skips the whole particle loop when the sphere misses the system's bounds, and keeps
            // a zero, negative or NaN radius from the division below.
            if (!(record.radius > 0.0f) || !IntersectAABBSphere(bounds, Sphere(p, record.radius)))
                continue;
            const float inverseRadius = 1.0f / record.radius;
            for (size_t i = from; i < to; ++i)
            {
                const float vx = p.x - position[0][i];
                const float vy = p.y - position[1][i];
                const float vz = p.z - position[2][i];
                const float lengthSquared = vx * vx + vy * vy + vz * vz;
                // A particle practically at the source has no usable direction, and dividing by
                // its distance would blow up; it keeps its velocity.
                if (!(lengthSquared > 1e-30f))
                    continue;
                const float distance = std::sqrt(lengthSquared);
                const float reach = std::min(distance * inverseRadius, 1.0f);
                // Quadratic falloff, with the division by distance normalising the vector. At
                // radius 10 and distance 5, reach is 0.5 and the particle gets 0.75 of scale; from
                // the radius outwards reach is clamped to 1 and the change is 0.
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

// Animated floats become a bool through a small dead zone: 0.0005 disables, −1 enables and NaN
// disables. The multiplier is stored unclamped, and an unknown index changes nothing.
void ExternalForcesModulePropertySet(ExternalForcesModule& module, int index, float value)
{
    if (index == 0)
        module.enabled = value > 0.001f || value < -0.001f;
    else if (index == 1)
        module.multiplier = value;
}
