// World collision of the collision module: each particle's movement in the step becomes a swept
// sphere handed to the physics in one batch. At medium and low quality only a budgeted window of
// particles is swept, round-robin from step to step; their hits are remembered in the voxel cache and
// every other particle is tested against the cache.

#include <algorithm>
#include <cmath>

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleCollisionVoxelCache.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/modules/CollisionModule.h"

namespace
{
// Compared with squared lengths. A vector at or below it counts as having no direction, which
// keeps 1 / sqrt away from zero: the probe then shrinks to a point and a converted normal falls
// back to +Z.
constexpr float kCollisionDirectionEpsilon = 1e-30f;

bool IsWorldSpace(const ParticleSystemParameters& p)
{
    return p.moveWithTransform == kParticleSimulationSpaceWorld;
}

// Rounds up to a multiple of four, so 5 becomes 8 and 8 stays 8. The cap is INT32_MAX with its low
// two bits cleared, so a capped value still fits an int32_t and is still a multiple of four.
int32_t RoundUpToFour(size_t value)
{
    const size_t rounded = (value + 3) & ~size_t{3};
    return int32_t(std::min<size_t>(rounded, size_t(INT32_MAX) & ~size_t{3}));
}

// The particle's path in this step in world space: where it was at the start and where it is.
void StepPath(const ParticleStorage& storage, size_t i, float dt, bool worldSpace,
              const Matrix4x4f& localToWorld, Vector3f& start, Vector3f& end)
{
    end = Vector3f(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
    // The start is not stored but found by stepping back from the current position, so the
    // particles must already have been moved by this dt: position 10, velocity 4 and dt 0.5 give a
    // start of 8.
    start = end - CollisionParticleVelocity(storage, i) * dt;
    if (!worldSpace)
    {
        // Both ends go through the same current matrix, so movement of the system's own transform
        // during the step does not lengthen the path.
        start = localToWorld.MultiplyPoint3(start);
        end = localToWorld.MultiplyPoint3(end);
    }
}
} // namespace

void AppendWorldHitRecords(const dynamic_array<ParticleWorldHit>& hits, const CollisionSegmentBlock* blocks,
                           size_t blockCount, size_t start, size_t end, ParticleCollisionRecords& records)
{
    for (const ParticleWorldHit& hit : hits)
    {
        // A hit for a particle outside the window (a faulty physics answer) is dropped.
        if (hit.particle < 0 || size_t(hit.particle) < start || size_t(hit.particle) >= end)
            continue;
        // The window start turns the particle index back into a block and lane: with start 8,
        // particle 13 has offset 5, which is block 1, lane 1.
        const size_t offset = size_t(hit.particle) - start;
        const size_t b = offset / 4;
        const size_t lane = offset % 4;
        // The index stored in the lane must agree too, because the segment is read from that lane
        // below. Padding lanes hold `end`, which the range test above has already refused.
        if (b >= blockCount || blocks[b].particle[lane] != uint32_t(hit.particle))
            continue;
        const CollisionSegmentBlock& block = blocks[b];
        ParticleCollisionRecord record;
        record.particle = uint32_t(hit.particle);
        record.position = hit.position;
        // The hit carries a unit direction; the response wants the step's displacement.
        record.velocity =
            Vector3f(block.endX[lane] - block.startX[lane], block.endY[lane] - block.startY[lane],
                     block.endZ[lane] - block.startZ[lane]);
        record.normal = hit.normal;
        record.contact = hit.intersection;
        record.colliderInstanceID = hit.colliderInstanceID;
        record.otherInstanceID = hit.bodyInstanceID;
        records.push_back(record);
    }
}

// Appends to `records` and leaves those already there alone. The order matters: pick the window,
// sweep it, bring the answers into simulation space, feed the cache, then test the remaining
// particles against it.
void CollisionModuleFindWorldCollisions(ParticleCollisionRecords& records, ParticleUpdateJob& job,
                                        const ParticleStorage& storage, const CollisionParameters& parameters,
                                        size_t first, const float deltaTime[4])
{
    const size_t count = storage.GetParticleCount();
    ParticleSystemState& s = *job.state;
    ParticleCollisionVoxelCache* cache = parameters.voxelCache;
    const size_t budget = size_t(std::max(parameters.budget, 0));
    size_t start = first;
    size_t end = count;
    // Without a cache nothing can stand in for a skipped particle, so the window is the whole
    // range from `first`, whatever the budget. With one, a stored index now past the particle
    // count gives an empty window instead of a range outside the storage.
    if (cache != nullptr)
    {
        start = std::min(std::max(parameters.firstBudgetIndex, first), count);
        end = std::min(count, start + budget);
    }
    const size_t window = end - start;
    // The next index is not wrapped or cut to the count here. With 100 particles, start 90 and
    // budget 30, the window is 10, the next index 120 and the budget left over 20. The comparison
    // below guards the unsigned subtraction.
    s.nextCollisionIndex = int32_t(std::min<size_t>(start + budget, INT32_MAX));
    s.collisionQueryBudget = budget > window ? RoundUpToFour(budget - window) : 0;

    const float dt = deltaTime[0];
    const bool worldSpace = IsWorldSpace(*job.parameters);
    const Matrix4x4f& localToWorld = s.localToWorld;
    const float probe = 4.0f * parameters.voxelSize;
    const size_t before = records.size();
    if (window > 0)
    {
        dynamic_array<CollisionSegmentBlock, 16> blocks(kMemTempJobAlloc);
        // If the blocks cannot be allocated, the cached tests are skipped as well and `records`
        // stays as it was; the two state values above have already been written.
        if (!blocks.resize((window + 3) / 4))
            return;
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            CollisionSegmentBlock& block = blocks[b];
            const size_t groupFirst = start + b * 4;
            for (size_t lane = 0; lane < 4; ++lane)
            {
                const bool inside = groupFirst + lane < end;
                // A window of 10 takes three blocks and leaves two lanes over. They repeat the
                // group's first particle, so they hold real numbers without reading past the
                // window, and they carry the index `end` so that no hit of theirs is accepted.
                const size_t i = inside ? groupFirst + lane : groupFirst;
                Vector3f from;
                Vector3f to;
                StepPath(storage, i, dt, worldSpace, localToWorld, from, to);
                if (cache != nullptr)
                {
                    // A probe of fixed length along the motion, so a hit ahead is remembered early.
                    const Vector3f d = to - from;
                    const float lengthSquared = SqrMagnitude(d);
                    const Vector3f direction = lengthSquared > kCollisionDirectionEpsilon
                                                   ? d * (1.0f / std::sqrt(lengthSquared))
                                                   : Vector3f::zero();
                    to = from + direction * probe;
                }
                block.particle[lane] = inside ? uint32_t(i) : uint32_t(end);
                block.startX[lane] = from.x;
                block.startY[lane] = from.y;
                block.startZ[lane] = from.z;
                block.endX[lane] = to.x;
                block.endY[lane] = to.y;
                block.endZ[lane] = to.z;
                block.radius[lane] = CollisionParticleSize(storage, i) * parameters.radiusScale[lane];
            }
        }
        ParticleWorldCollisionSettings settings;
        settings.collidesWith = parameters.layerMask;
        settings.maxCollisionShapes = parameters.maxCollisionShapes;
        settings.colliderForce = parameters.colliderForce;
        settings.collidesWithDynamic = parameters.dynamicColliders;
        settings.multiplyColliderForceByParticleSize = parameters.multiplyColliderForceByParticleSize;
        settings.multiplyColliderForceByParticleSpeed = parameters.multiplyColliderForceByParticleSpeed;
        settings.multiplyColliderForceByCollisionAngle = parameters.multiplyColliderForceByCollisionAngle;
        dynamic_array<ParticleWorldHit> hits(kMemTempJobAlloc);
        const int32_t windowEnd = int32_t(std::min<size_t>(end, INT32_MAX));
        // The raycast interface wins if both are set. With neither, `hits` stays empty and the
        // particles outside the window are still tested against the cache.
        if (parameters.raycast != nullptr)
            parameters.raycast->CollideParticles(deltaTime, blocks.data(), blocks.size(), windowEnd, settings,
                                                 hits, s.pendingColliderForces);
        else if (parameters.physics2D != nullptr)
            parameters.physics2D->FindParticleCollisions(dt, blocks.data(), blocks.size(), windowEnd,
                                                         settings, hits, s.pendingColliderForces);
        AppendWorldHitRecords(hits, blocks.data(), blocks.size(), start, end, records);
    }

    // The query's answers are world-space; the response works in the simulation space. Records of
    // particles outside the window (a faulty query) are dropped.
    size_t kept = before;
    // Compacts in place starting at `before`. `kept` cannot overtake r, so no record is
    // overwritten before it has been read.
    for (size_t r = before; r < records.size(); ++r)
    {
        ParticleCollisionRecord record = records[r];
        if (record.particle < start || record.particle >= end)
            continue;
        if (!worldSpace)
        {
            // Contact and normal are converted, while position and velocity stay in world space.
            // The normal is brought back to unit length because worldToLocal may carry a scale.
            record.contact = s.worldToLocal.MultiplyPoint3(record.contact);
            const Vector3f n = s.worldToLocal.MultiplyVector3(record.normal);
            const float lengthSquared = SqrMagnitude(n);
            record.normal = lengthSquared > kCollisionDirectionEpsilon ? n * (1.0f / std::sqrt(lengthSquared))
                                                                       : Vector3f(0.0f, 0.0f, 1.0f);
        }
        records[kept++] = record;
    }
    records.resize(kept);

    if (cache == nullptr)
        return;
    // Comes after the conversion, so the cache receives contacts and normals in simulation space,
    // and before the cached tests, so this step's hits already serve the particles outside the
    // window.
    for (size_t r = before; r < records.size(); ++r)
    {
        const ParticleCollisionRecord& record = records[r];
        cache->Insert(record.position, record.velocity, record.normal, record.contact,
                      record.colliderInstanceID, record.otherInstanceID, parameters.voxelSize);
    }
    // Covers the particles below the window, then those above it. The records therefore end up as
    // window, below, above, and not in particle order.
    if (start != first)
        CollisionModuleFindCachedCollisions(records, *job.parameters, s, storage, parameters, first, start,
                                            deltaTime);
    if (end != count)
        CollisionModuleFindCachedCollisions(records, *job.parameters, s, storage, parameters, end, count,
                                            deltaTime);
}

void CollisionModuleFindCachedCollisions(ParticleCollisionRecords& records, const ParticleSystemParameters& p,
                                         const ParticleSystemState& state, const ParticleStorage& storage,
                                         const CollisionParameters& parameters, size_t from, size_t end,
                                         const float deltaTime[4])
{
    const ParticleCollisionVoxelCache* cache = parameters.voxelCache;
    if (cache == nullptr)
        return;
    end = std::min(end, storage.GetParticleCount());
    const bool worldSpace = IsWorldSpace(p);
    for (size_t i = from; i < end; ++i)
    {
        Vector3f start;
        Vector3f to;
        // The particle's own movement is tested here, not the fixed-length probe that filled the
        // cache. Start and displacement are in world space as at Insert, and the contact and
        // normal come back as they were stored, so nothing is converted.
        StepPath(storage, i, deltaTime[0], worldSpace, state.localToWorld, start, to);
        const Vector3f displacement = to - start;
        ParticleCollisionRecord record;
        if (!cache->Query(start, displacement, record.normal, record.contact, record.colliderInstanceID,
                          record.otherInstanceID, parameters.voxelSize))
            continue;
        record.particle = uint32_t(i);
        record.position = start;
        record.velocity = displacement;
        records.push_back(record);
    }
}
