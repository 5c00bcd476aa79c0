#pragma once
// PhysicsQueryService: what the ray-cast service (PhysXRaycast) does for the particle system over
// the physics manager's kit scene: particle world collision with collider forces, and the trigger
// test of particles against given colliders.
//
// Particles come four to a block (ParticleQueryBlock, ParticleTriggerRecord). A call first gathers
// the candidate shapes of all blocks' common bounds from the broad phase (GatherShapesInBox; the
// pre-filter keeps the candidates, so the kit runs no exact test), then rejects whole blocks whose
// four swept boxes meet no candidate's bounds, and only then sweeps single particles as spheres
// against single shapes (SweepParticleClosest, SweepParticleAny).
//
// The closest-hit sweep shrinks the sphere by a skin of 0.151 × radius and lengthens the sweep by
// it; a hit's distance is reported less the skin. A sphere that starts inside a shape reports the
// shape with its penetration: the hit's centre is pushed out along the separating direction by the
// depth plus the skin and its normal is that outward direction, and no later shape is tested. A
// sweep that only touches a shape at distance 0 reports nothing and ends the particle's test.
//
// Bad input (NaN lanes, negative budgets) gives no hit for the lanes concerned; the gathered list
// never holds more than the scene's shape count, whatever budget is asked.
//
// Threads: the queries only read the kit scene and may run inside particle jobs while nothing
// steps; AddForcesAtPositions is main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/ParticlePhysicsRecords.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider;
class Component;

namespace PhysicsKit
{
struct KitOverlapHit;
}

// The kit's geometry type number of height fields, which gathering keeps first.
inline constexpr uint32_t kHeightFieldGeometryType = 6;
// The closest-hit sweep's skin, as a fraction of the radius.
inline constexpr float kParticleSweepSkin = 0.151f;

// An axis-aligned box as centre and half extents.
struct ShapeBounds
{
    Vector3f centre;
    Vector3f extents;
};

// The world bounds of a gathered shape at its actor's pose (inflation 1), as centre and extents
// widened by 1e-5 per axis.
ShapeBounds ShapeWorldBounds(const PhysicsKit::KitOverlapHit& shape);

// Boxes that overlap, touching counted (inclusive) or not (strict).
bool AABBOverlapInclusive(const ShapeBounds& a, const ShapeBounds& b);
bool AABBOverlapStrict(const ShapeBounds& a, const ShapeBounds& b);
// Whether any of the four boxes overlaps any box of the list (touching counts).
bool AnyBoxOverlapsList4(const ShapeBounds (&boxes)[4], const ShapeBounds* list, size_t count);

// Writes the height-field candidates over the buffer from the end (the first at total − 1) after
// `otherCount` other candidates were written from the start; total = min(both counts, capacity).
uint32_t MergeHeightFieldCandidates(PhysicsKit::KitOverlapHit* buffer, uint32_t capacity, uint32_t otherCount,
                                    const PhysicsKit::KitOverlapHit* heightFields, uint32_t heightFieldCount);

// The broad-phase candidates of the box on the mask's layers (dynamic actors with
// `includeDynamic`), filtered as every query filters; at most `capacity` go to `buffer`, height
// fields kept first when it overflows. Returns how many were written.
uint32_t GatherShapesInBox(const Vector3f& centre, const Vector3f& extents, uint32_t capacity,
                           PhysicsKit::KitOverlapHit* buffer, uint32_t layerMask, bool includeDynamic,
                           int32_t triggerInteraction);

// One particle's closest-hit sweep against the gathered shapes: the collider hit, or null; `hit`
// is filled on a hit.
Collider* SweepParticleClosest(const Vector3f& start, const Vector3f& direction, float length, float radius,
                               const PhysicsKit::KitOverlapHit* shapes, const ShapeBounds* bounds,
                               size_t count, ParticleWorldHit& hit);
// Whether a sphere of the radius moving from `start` along `direction` by `length` meets one of the
// kept shapes whose bounds its swept box overlaps.
bool SweepParticleAny(const Vector3f& start, const Vector3f& direction, float length, float radius,
                      const PhysicsKit::KitOverlapHit* shapes, const ShapeBounds* bounds, size_t count);

// The particle world collision (see the ray-cast interface): hits and forces appended.
void CollideParticles(const float* step, const ParticleQueryBlock* blocks, size_t blockCount,
                      int32_t particleCount, const ParticleWorldCollisionSettings& settings,
                      dynamic_array<ParticleWorldHit>& hits, dynamic_array<ColliderForceRecord>& forces);
// The trigger test of particles against the given colliders: result lanes written.
void TestParticlesAgainstColliders(ParticleTriggerRecord* blocks, size_t blockCount,
                                   Component* const* colliders, size_t colliderCount);
// Main thread: each record's force on its body at its position (mode force); records whose body is
// gone are skipped.
void AddForcesAtPositions(const dynamic_array<ColliderForceRecord>& forces);
