#pragma once
// An independent model of per-particle trail points for the tests: a growing list per particle,
// the expiry rule (the oldest point goes only after the one behind it expired) and the recording
// rule (chosen by the ratio stream, living, farther than the minimum distance), and a reader of
// one particle's ring in the storage, oldest first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/TrailModule.h"

namespace trail_model
{
struct Point
{
    double x = 0.0, y = 0.0, z = 0.0, time = 0.0;
};

// Whether the particle of this seed gets a trail at `ratio`.
inline bool Chosen(uint32_t seed, double ratio)
{
    if (!(ratio > 0.0))
        return false;
    particle_reference::RefRandom random(seed + kTrailModuleRatioSeedOffset);
    return random.Next01() <= ratio;
}

// Drops the expired points of a trail whose points last `life` seconds at clock `now`.
inline void Expire(std::vector<Point>& points, double now, double life)
{
    size_t drop = 0;
    while (points.size() - drop >= 2 && now > points[drop + 1].time + life)
        ++drop;
    if (points.size() - drop == 1 && now > points[drop].time + life)
        ++drop;
    points.erase(points.begin(), points.begin() + std::ptrdiff_t(drop));
}

// One pass for one particle: expiry, then a point at p when it records.
inline void Pass(std::vector<Point>& points, double now, double life, bool chosen, bool alive, const Point& p,
                 double minDistance, size_t maxPoints = kTrailMaxRingPoints)
{
    Expire(points, now, life);
    if (!chosen || !alive)
        return;
    if (!points.empty())
    {
        const Point& last = points.back();
        const double dx = p.x - last.x, dy = p.y - last.y, dz = p.z - last.z;
        if (!(dx * dx + dy * dy + dz * dz > minDistance * minDistance))
            return;
    }
    if (points.size() == maxPoints)
        points.erase(points.begin());
    Point recorded = p;
    recorded.time = now;
    points.push_back(recorded);
}

// Particle p's ring oldest first, as recorded.
inline std::vector<ParticleTrailPoint> Ring(const TrailStore& trails, size_t p)
{
    std::vector<ParticleTrailPoint> out;
    const size_t ring = size_t(trails.slots);
    for (int32_t k = 0; k < trails.pointCount[p]; ++k)
        out.push_back(trails.points[p * ring + (size_t(trails.oldest[p]) + size_t(k)) % ring]);
    return out;
}
} // namespace trail_model
