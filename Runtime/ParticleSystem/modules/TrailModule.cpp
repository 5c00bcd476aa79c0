/*
 * Records and expires trail points in rings that share one array, one slice per particle slot. A
 * pass first makes the rings cover the particles, clears them if asked and advances the clock;
 * then, for each particle, it drops expired points at the old end and may write one at the new
 * end. Positions wrap by a bit mask, which is why ring sizes are powers of two. The oldest index,
 * newest index and count of a ring describe its used part and must change together.
 */
#include "Runtime/ParticleSystem/modules/TrailModule.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, 12 & 11 is 8. The
// first test keeps out 0, which would pass the second.
bool IsPowerOfTwo(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// A store that has no ring size yet reports the default, so a mask is not built from 0.
int32_t CurrentRingSize(const TrailStore& trails)
{
    return std::max(trails.slots, kParticleTrailDefaultSlots);
}
} // namespace

// With newest at the last position, the next write wraps to position 0, where oldest already
// points. The points themselves stay, as the count of 0 hides them.
void TrailStoreClear(TrailStore& trails)
{
    const int32_t ringSize = CurrentRingSize(trails);
    std::fill(trails.newest.begin(), trails.newest.end(), ringSize - 1);
    std::fill(trails.oldest.begin(), trails.oldest.end(), 0);
    std::fill(trails.pointCount.begin(), trails.pointCount.end(), 0);
}

bool TrailStoreResize(TrailStore& trails, size_t particles, int32_t ringSize)
{
    const int32_t oldRing = CurrentRingSize(trails);
    const int32_t ring = ringSize == -1 ? oldRing : ringSize;
    if (!IsPowerOfTwo(ring) || ring < kParticleTrailDefaultSlots || ring > kTrailMaxRingPoints)
    {
        ErrorStringMsg("Trail rings of %d points are not supported (a power of two from %d to %d)", ring,
                       kParticleTrailDefaultSlots, kTrailMaxRingPoints);
        return false;
    }
    // Slots already covered stay covered: the storage keeps one ring per live particle.
    const size_t covered = trails.newest.size();
    const size_t n = std::max(particles, covered);
    if (covered < n)
    {
        trails.newest.resize(n, ring - 1);
        trails.oldest.resize(n, 0);
        trails.pointCount.resize(n, 0);
    }
    // Tested apart from the index arrays, which may already cover n slots while the points lag
    // behind.
    const bool pointsFit = trails.points.size() == n * size_t(oldRing);
    if (ring == oldRing && pointsFit)
    {
        trails.slots = ring;
        return true;
    }
    if (ring == oldRing)
    {
        // Same ring size, more slots: each ring keeps its place in the array.
        trails.points.resize(n * size_t(ring));
        trails.slots = ring;
        return true;
    }

    // A new ring size moves the start of each slice after the first, so the points are copied into
    // a second array; growing in place would overwrite rings not yet read.
    dynamic_array<ParticleTrailPoint, 16> points(trails.points.get_memory_label());
    // Reserves for the slots the index arrays have room for: 100 slots with capacity 128 and rings
    // of 8 reserve 1,024 points and use 800.
    points.reserve(std::max(trails.newest.capacity(), n) * size_t(ring));
    points.resize(n * size_t(ring));
    const uint32_t oldMask = uint32_t(oldRing) - 1;
    const uint32_t mask = uint32_t(ring) - 1;
    const size_t oldPoints = trails.points.size();
    for (size_t p = 0; p < n; ++p)
    {
        const int32_t count = std::clamp(trails.pointCount[p], 0, std::min(oldRing, ring));
        const uint32_t tail = uint32_t(trails.oldest[p]) & oldMask;
        int32_t copied = 0;
        for (; copied < count; ++copied)
        {
            const size_t from = p * size_t(oldRing) + ((tail + uint32_t(copied)) & oldMask);
            // The old array may end before this slot's ring; the count then becomes what was
            // really copied.
            if (from >= oldPoints)
                break;
            points[p * size_t(ring) + size_t(copied)] = trails.points[from];
        }
        trails.pointCount[p] = copied;
        trails.oldest[p] = 0;
        // Three copied points give newest 2. None gives the last position through the unsigned
        // wrap, which is the empty state.
        trails.newest[p] = int32_t((uint32_t(copied) - 1u) & mask);
    }
    trails.points.swap(points);
    trails.slots = ring;
    return true;
}

float TrailModule::ComputeTrailLifetime(const ParticleStorage& storage, size_t index) const
{
    const float t = storage.agePercent[index] * 0.01f;
    const float r = ParticleRandom01(storage.randomSeed[index], kTrailModuleLifetimeSeedOffset);
    float v = MinMaxCurveEvaluate(lifetime, t, r);
    if (sizeAffectsLifetime)
    {
        const ParticleFloatArray* sizes = storage.usesSize ? storage.size : storage.startSize;
        float size = sizes[0][index];
        if (storage.uses3DSize)
            size = std::max({size, sizes[1][index], sizes[2][index]});
        v *= size;
    }
    // Dividing by the inverse multiplies by the start lifetime: 0.5 at size 2 with an inverse of
    // 0.25 lasts 4 seconds. A positive value over an inverse of 0 is infinite, and such points do
    // not expire.
    return v / storage.invStartLifetime[index];
}

void TrailModule::UpdateTrails(ParticleStorage& storage, size_t first, float clockStep,
                               const Matrix4x4f& localToWorld, bool transformPoints)
{
    if (!storage.usesTrails)
        return;
    TrailStore& trails = storage.trails;
    const size_t count = storage.GetParticleCount();
    if (trails.newest.size() < count ||
        trails.points.size() < trails.newest.size() * size_t(CurrentRingSize(trails)))
    {
        if (!TrailStoreResize(trails, count, -1))
            return;
    }
    if (needsReset)
    {
        TrailStoreClear(trails);
        needsReset = false;
    }

    clock += clockStep;
    const float now = clock;
    const float minDistanceSquared = minVertexDistance * minVertexDistance;
    int32_t ring = CurrentRingSize(trails);
    uint32_t mask = uint32_t(ring) - 1;
    ParticleTrailPoint* points = trails.points.data();
    int32_t* newest = trails.newest.data();
    int32_t* oldest = trails.oldest.data();
    int32_t* pointCount = trails.pointCount.data();
    const float* age = storage.agePercent.data();
    const uint32_t* seed = storage.randomSeed.data();

    for (size_t i = first; i < count; ++i)
    {
        ParticleTrailPoint* own = points + i * size_t(ring);
        uint32_t tail = uint32_t(oldest[i]) & mask;
        int32_t n = pointCount[i];
        if (n > 0)
        {
            // The oldest point goes only once the one after it has expired too, so that a trail
            // of two or more points keeps reaching back to where it expired.
            const float life = ComputeTrailLifetime(storage, i);
            // Points stamped 1, 2 and 3 with a life of 1.5 all stay at time 3, although the first
            // expired at 2.5; it goes once the time passes 3.5.
            while (n >= 2 && now > own[(tail + 1) & mask].time + life)
            {
                tail = (tail + 1) & mask;
                --n;
            }
            // Dropping the last point moves the tail one past newest, exactly where the next point
            // is written.
            if (n == 1 && now > own[tail].time + life)
            {
                tail = (tail + 1) & mask;
                n = 0;
            }
            oldest[i] = int32_t(tail);
            pointCount[i] = n;
        }
        // Tested after the expiry, so a particle that no longer gets a trail still loses its old
        // points. A ratio of 0 records nothing, even for a draw of 0.
        if (!(ratio > 0.0f) || ParticleRandom01(seed[i], kTrailModuleRatioSeedOffset) > ratio)
            continue;
        if (age[i] >= 100.0f)
            continue;

        Vector3f position(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
        if (transformPoints)
            position = localToWorld.MultiplyPoint3(position);
        if (n > 0)
        {
            const Vector3f d = position - own[uint32_t(newest[i]) & mask].position;
            // A particle exactly at the minimum distance adds nothing, nor does one at rest when
            // that distance is 0.
            if (!(d.x * d.x + d.y * d.y + d.z * d.z > minDistanceSquared))
                continue;
        }
        if (n >= ring)
        {
            // Capacity counts because the resize reserves points for it. Rings of 8 may double for
            // up to 1,048,576 slots.
            const size_t slots = std::max(trails.newest.size(), trails.newest.capacity());
            if (TrailRingsMayDouble(slots, ring) && TrailStoreResize(trails, trails.newest.size(), ring * 2))
            {
                // The resize replaced the points array and moved this ring to its start, so the
                // size, mask and pointers are reloaded before the write. A full ring of 4 now has
                // newest 3, and the new point goes to 4.
                ring = CurrentRingSize(trails);
                mask = uint32_t(ring) - 1;
                points = trails.points.data();
                newest = trails.newest.data();
                oldest = trails.oldest.data();
                pointCount = trails.pointCount.data();
                own = points + i * size_t(ring);
            }
            else
            {
                // A ring that may not grow makes room by dropping its oldest point.
                oldest[i] = int32_t((uint32_t(oldest[i]) + 1) & mask);
                pointCount[i] = --n;
            }
        }
        const uint32_t head = (uint32_t(newest[i]) + 1) & mask;
        own[head].position = position;
        own[head].time = now;
        newest[i] = int32_t(head);
        pointCount[i] = n + 1;
    }
}

void TrailModule::UpdateTrails(const ParticleUpdateJob& job, ParticleStorage& storage, size_t first,
                               float clockStep)
{
    // Without parameters the system counts as simulating in world space, so its positions are
    // recorded untransformed.
    const bool simulatesInWorld =
        job.parameters == nullptr || job.parameters->moveWithTransform == kParticleSimulationSpaceWorld;
    if (job.state == nullptr)
    {
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        UpdateTrails(storage, first, clockStep, identity, false);
        return;
    }
    UpdateTrails(storage, first, clockStep, job.state->localToWorld, worldSpace && !simulatesInWorld);
}
