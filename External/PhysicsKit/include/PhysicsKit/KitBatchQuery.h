#pragma once

// Batched scene ray casts: a batch collects ray casts and runs them together against one scene,
// each candidate shape answered first by the batch's pre-filter shader. Results and hits go to
// buffers the caller owns; a batch never allocates while it runs.
//
// Each queued ray gets one result record in the result buffer, in the order the rays were queued.
// A ray keeps its closest blocking hit (written into the result's block); touches are not kept by
// this batch kind, so the hit buffer only lends the blocks' storage limit: at most `maxRaycasts`
// rays are queued per execution, further ones are refused (false) and get no result.
//
// Threads: queue and execute on one thread while nothing steps the scene.

#include "PhysicsKit/KitSceneQuery.h"
#include "PhysicsKit/KitTypes.h"

#include <cstdint>

namespace PhysicsKit
{
class KitScene;
class KitShape;
class KitRigidActor;

// The filter words of the ray (queryFilter), those of the candidate shape (objectFilter), the
// shape and its actor; kNone skips the shape. The hit flags may be changed.
using KitBatchQueryPreFilterShader = KitQueryHitType (*)(const KitFilterData& queryFilter,
                                                         const KitFilterData& objectFilter,
                                                         const KitShape& shape, const KitRigidActor& actor,
                                                         std::uint32_t& hitFlags);

enum class KitBatchQueryStatus : std::uint8_t
{
    kPending = 0,
    kSuccess = 1,
    kOverflow = 2,
};

struct KitRaycastQueryResult
{
    KitRaycastHit block;
    bool hasBlock = false;
    void* userData = nullptr;
    KitBatchQueryStatus queryStatus = KitBatchQueryStatus::kPending;
};

struct KitBatchQueryDesc
{
    KitRaycastQueryResult* userRaycastResultBuffer = nullptr;
    KitRaycastHit* userRaycastHitBuffer = nullptr;
    std::uint32_t maxRaycasts = 0;
    KitBatchQueryPreFilterShader preFilterShader = nullptr;
};

class KitBatchQuery
{
public:
    // Queues a ray (unit direction); false, with nothing queued, when the batch is full or has no
    // result buffer.
    bool raycast(const KitVec3& origin, const KitVec3& unitDirection, float distance, std::uint32_t hitFlags,
                 const KitFilterData& filterData, void* userData = nullptr);
    // Runs every queued ray, fills their results (a refused ray by the scene gets no block) and
    // empties the queue.
    void execute();
    std::uint32_t getNbQueued() const { return queued; }
    const KitBatchQueryDesc& getDesc() const { return desc; }
    void release();

    // Kit internal.
    KitBatchQuery(const KitScene& scene, const KitBatchQueryDesc& desc);

private:
    struct Ray
    {
        KitVec3 origin;
        KitVec3 direction;
        float distance = 0.0f;
        std::uint32_t hitFlags = 0;
        KitFilterData filter;
    };
    ~KitBatchQuery();

    const KitScene* scene;
    KitBatchQueryDesc desc;
    Ray* rays = nullptr;
    std::uint32_t queued = 0;
};

// Null, reported as an invalid parameter, without result and hit buffers or with a capacity of 0.
KitBatchQuery* KitCreateBatchQuery(const KitScene& scene, const KitBatchQueryDesc& desc);

} // namespace PhysicsKit
