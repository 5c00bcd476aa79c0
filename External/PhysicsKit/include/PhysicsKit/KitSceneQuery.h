#pragma once

// Scene queries: what a scene's ray casts, sweeps and overlaps report and the callbacks that
// decide which shapes they see and where their hits go.
//
// A query visits every broad-phase candidate whose shape takes part in queries (kSceneQueryShape)
// and whose actor kind the query flags allow (static, dynamic; a kinematic body is dynamic). With
// kQueryPrefilter the filter callback's pre-filter answers each candidate first (none skips it,
// and it may change the hit flags); otherwise every candidate is a block. The candidate's exact
// test follows; with kQueryPostfilter the post-filter answers each hit (for ray casts and sweeps
// the hit is a KitLocationHit, for overlaps a KitOverlapHit).
//
// A block is kept when it is the closest so far (kQueryAnyHit ends the query at the first one).
// A touch goes to the callback's touch buffer; a full buffer is handed to processTouches, which
// says whether the query goes on (the buffer then starts empty again; when it says no, the
// buffer keeps its hits and the query ends). Without a touch buffer touches are dropped. At the
// end, touches farther than the block are dropped, what remains is handed to processTouches once
// (the buffer keeps it) and finalizeQuery runs.
//
// Ray casts and sweeps start at their origin and go along a unit direction; a distance too large
// for the scene ends at the scene's bounds. A ray that starts inside a convex shape, and a sweep
// that starts overlapping a shape, hit it at distance 0. Triangle meshes are hit on their front
// faces only unless the hit flags hold kHitMeshBothSides; a triangle-mesh hit names the kit
// triangle in faceIndex (other shapes 0xFFFFFFFF), and ray casts give its barycentric u and v.
//
// Threads: queries only read the scene and keep their traversal state on the calling thread's
// stack, so any threads may query at once while nothing steps or changes the scene.

#include "PhysicsKit/KitTypes.h"

#include <cstdint>

namespace PhysicsKit
{
class KitRigidActor;
class KitShape;

enum KitQueryFlag : std::uint32_t
{
    kQueryStatic = 1u << 0,
    kQueryDynamic = 1u << 1,
    kQueryPrefilter = 1u << 2,
    kQueryPostfilter = 1u << 3,
    kQueryAnyHit = 1u << 4,
};

enum KitHitFlag : std::uint32_t
{
    kHitPosition = 1u << 0,
    kHitNormal = 1u << 1,
    kHitDistance = 1u << 2,
    kHitUV = 1u << 3,
    kHitMeshBothSides = 1u << 7,
    kHitMtd = 1u << 9,
};

enum class KitQueryHitType : std::uint32_t
{
    kNone = 0,
    kTouch = 1,
    kBlock = 2,
};

inline constexpr std::uint32_t kNoFaceIndex = 0xFFFFFFFFu;

struct KitQueryFilterData
{
    KitFilterData data;
    std::uint32_t flags = kQueryStatic | kQueryDynamic;
};

struct KitActorShapeHit
{
    KitRigidActor* actor = nullptr;
    KitShape* shape = nullptr;
    std::uint32_t faceIndex = kNoFaceIndex;
};

struct KitLocationHit : KitActorShapeHit
{
    std::uint32_t flags = 0;
    KitVec3 position;
    KitVec3 normal;
    float distance = 0.0f;
};

struct KitRaycastHit : KitLocationHit
{
    float u = 0.0f;
    float v = 0.0f;
};

struct KitSweepHit : KitLocationHit
{
};

struct KitOverlapHit : KitActorShapeHit
{
};

class KitQueryFilterCallback
{
public:
    virtual KitQueryHitType preFilter(const KitFilterData& filterData, const KitShape* shape,
                                      const KitRigidActor* actor, std::uint32_t& hitFlags) = 0;
    virtual KitQueryHitType postFilter(const KitFilterData& filterData, const KitActorShapeHit& hit) = 0;
    virtual ~KitQueryFilterCallback() = default;
};

template <class Hit>
class KitHitCallback
{
public:
    KitHitCallback(Hit* touchBuffer, std::uint32_t touchCapacity)
        : touches(touchBuffer), maxNbTouches(touchBuffer != nullptr ? touchCapacity : 0)
    {
    }
    KitHitCallback(const KitHitCallback&) = delete;
    KitHitCallback& operator=(const KitHitCallback&) = delete;
    // A batch of touches (the touch buffer); true to go on with the query.
    virtual bool processTouches(const Hit* buffer, std::uint32_t nbHits) = 0;
    virtual void finalizeQuery() {}
    virtual ~KitHitCallback() = default;
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    Hit block;
    bool hasBlock = false;
    Hit* touches;
    std::uint32_t maxNbTouches;
    std::uint32_t nbTouches = 0;
};

// A callback that only keeps what its buffers hold: the closest block and up to N touches.
template <class Hit, std::uint32_t N = 0>
class KitHitBuffer : public KitHitCallback<Hit>
{
public:
    KitHitBuffer() : KitHitCallback<Hit>(N > 0 ? storage : nullptr, N) {}
    bool processTouches(const Hit*, std::uint32_t) override { return false; }

private:
    Hit storage[N > 0 ? N : 1];
};

using KitRaycastCallback = KitHitCallback<KitRaycastHit>;
using KitSweepCallback = KitHitCallback<KitSweepHit>;
using KitOverlapCallback = KitHitCallback<KitOverlapHit>;
// The buffered callbacks with room for N touches.
template <std::uint32_t N>
using KitRaycastBufferN = KitHitBuffer<KitRaycastHit, N>;
template <std::uint32_t N>
using KitSweepBufferN = KitHitBuffer<KitSweepHit, N>;
template <std::uint32_t N>
using KitOverlapBufferN = KitHitBuffer<KitOverlapHit, N>;

} // namespace PhysicsKit
