/*
 * Queues raycasts and runs them together against a scene. raycast() stores a ray and resets the
 * result slot of the same index; execute() casts the queue in order, writes each outcome to its
 * slot and empties the queue, so a slot's index is the order of queueing. Results go straight into
 * the caller's buffers, which must stay alive and hold at least maxRaycasts entries. ShaderFilter
 * adapts the batch's plain shader function to the callback that the scene's raycast takes.
 */
#include "PhysicsKit/KitBatchQuery.h"

#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitScene.h"
#include "PhysicsKit/KitShape.h"
#include "src/KitInternal.h"

#include <new>

namespace PhysicsKit
{
namespace
{
// Hands every candidate to the batch's shader with the shape's query words.
class ShaderFilter final : public KitQueryFilterCallback
{
public:
    explicit ShaderFilter(KitBatchQueryPreFilterShader shader) : shader(shader) {}
    KitQueryHitType preFilter(const KitFilterData& filterData, const KitShape* shape,
                              const KitRigidActor* actor, std::uint32_t& hitFlags) override
    {
        // Without a shader each candidate counts as a block.
        if (shader == nullptr)
            return KitQueryHitType::kBlock;
        if (shape == nullptr || actor == nullptr)
            return KitQueryHitType::kNone;
        // The shader gets hitFlags by reference, so it can change the flags for this candidate.
        const KitQueryHitType type =
            shader(filterData, shape->getQueryFilterData(), *shape, *actor, hitFlags);
        // This batch keeps blocks only.
        return type == KitQueryHitType::kNone ? KitQueryHitType::kNone : KitQueryHitType::kBlock;
    }
    KitQueryHitType postFilter(const KitFilterData&, const KitActorShapeHit&) override
    {
        return KitQueryHitType::kBlock;
    }

private:
    KitBatchQueryPreFilterShader shader;
};
} // namespace

KitBatchQuery::KitBatchQuery(const KitScene& owner, const KitBatchQueryDesc& description)
    : scene(&owner), desc(description)
{
    // The storage is raw, so each Ray is constructed in place before raycast() assigns to it.
    rays = static_cast<Ray*>(KitAllocate(sizeof(Ray) * desc.maxRaycasts, "KitBatchQuery"));
    for (std::uint32_t i = 0; i < desc.maxRaycasts; ++i)
        new (&rays[i]) Ray();
}

KitBatchQuery::~KitBatchQuery()
{
    KitFree(rays);
}

bool KitBatchQuery::raycast(const KitVec3& origin, const KitVec3& unitDirection, float distance,
                            std::uint32_t hitFlags, const KitFilterData& filterData, void* userData)
{
    // With maxRaycasts at 2, a third call returns false until execute() has emptied the queue.
    if (rays == nullptr || queued >= desc.maxRaycasts)
        return false;
    Ray& ray = rays[queued];
    ray.origin = origin;
    ray.direction = unitDirection;
    ray.distance = distance;
    ray.hitFlags = hitFlags;
    ray.filter = filterData;
    KitRaycastQueryResult& result = desc.userRaycastResultBuffer[queued];
    // The reset wipes what an earlier batch left in the slot, so userData has to be set after it.
    result = KitRaycastQueryResult();
    result.userData = userData;
    ++queued;
    return true;
}

void KitBatchQuery::execute()
{
    ShaderFilter filter(desc.preFilterShader);
    for (std::uint32_t i = 0; i < queued; ++i)
    {
        const Ray& ray = rays[i];
        KitHitBuffer<KitRaycastHit> hits;
        KitQueryFilterData filterData;
        filterData.data = ray.filter;
        filterData.flags = kQueryStatic | kQueryDynamic | kQueryPrefilter;
        KitRaycastQueryResult& result = desc.userRaycastResultBuffer[i];
        scene->raycast(ray.origin, ray.direction, ray.distance, hits, ray.hitFlags, filterData, &filter);
        result.hasBlock = hits.hasBlock;
        if (hits.hasBlock)
        {
            result.block = hits.block;
            if (desc.userRaycastHitBuffer != nullptr)
                desc.userRaycastHitBuffer[i] = hits.block;
        }
        result.queryStatus = KitBatchQueryStatus::kSuccess;
    }
    // The next raycast() starts again at slot 0 and overwrites its result, so results must be read
    // before queueing more.
    queued = 0;
}

void KitBatchQuery::release()
{
    delete this;
}

KitBatchQuery* KitCreateBatchQuery(const KitScene& scene, const KitBatchQueryDesc& desc)
{
    if (desc.userRaycastResultBuffer == nullptr || desc.userRaycastHitBuffer == nullptr ||
        desc.maxRaycasts == 0)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitCreateBatchQuery: no result buffers or no capacity");
        return nullptr;
    }
    return new KitBatchQuery(scene, desc);
}

} // namespace PhysicsKit
