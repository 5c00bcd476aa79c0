// The physics object, the extensions' start and end and the region split.

#include "PhysicsKit/KitPhysics.h"

#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitFoundation.h"
#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitScene.h"
#include "PhysicsKit/KitShape.h"
#include "src/KitInternal.h"

#include <algorithm>
#include <iterator>

namespace PhysicsKit
{
namespace
{
// Holds the process's one physics object and the methods that create and record what belongs to
// it. CreateKitPhysics comes first and needs the live foundation; scenes, actors and materials are
// then made through the object, which is told again when they go. Its release is refused while any
// of them or a mesh remains, so they must be released before it. The extensions have a start flag
// of their own, tied to the live physics object. The region split at the end uses none of this
// state.
KitPhysics* gPhysics = nullptr;
bool gExtensionsStarted = false;
bool gOptionalModulesRegistered = false;
} // namespace

// The checks come before any change, so a refused call leaves everything as it was. The last
// parameter has no effect.
KitPhysics* CreateKitPhysics(std::uint32_t version, KitFoundation& foundation,
                             const KitTolerancesScale& scale, bool)
{
    if (version != kKitVersion)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "CreateKitPhysics: version 0x%08X does not match the kit's 0x%08X", version, kKitVersion);
        return nullptr;
    }
    if (&foundation != GetKitFoundation())
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "CreateKitPhysics: the foundation is not the live one");
        return nullptr;
    }
    if (gPhysics != nullptr)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation, "CreateKitPhysics: a physics object already exists");
        return nullptr;
    }
    if (!(IsFinite(scale.length) && scale.length > 0 && IsFinite(scale.mass) && scale.mass > 0 &&
          IsFinite(scale.speed) && scale.speed > 0))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "CreateKitPhysics: the tolerance scale must be positive");
        return nullptr;
    }
    // A global of Bullet, shared by all its worlds: the seconds a body must stay slow before it
    // may fall asleep.
    gDeactivationTime = 0.4f;
    InstallContactCallbacks();
    // If memory runs out this stays null, and creation may be tried again.
    gPhysics = KitNew<KitPhysics>(foundation, scale);
    return gPhysics;
}

// Null before creation and after release, so callers have to test it.
KitPhysics* GetKitPhysics()
{
    return gPhysics;
}

void KitPhysics::release()
{
    // Children refer back to this object, so it is not destroyed under them. A refusal leaves it
    // fully usable, and release can be called again once they are gone.
    if (!scenes.empty() || !actorList.empty() || !materials.empty() || meshCount != 0)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation,
                   "KitPhysics::release: %zu scenes, %zu actors, %zu materials and %u meshes remain",
                   scenes.size(), actorList.size(), materials.size(), meshCount);
        return;
    }
    // Cleared before the destructor runs, so that GetKitPhysics does not hand out a half-destroyed
    // object.
    gPhysics = nullptr;
    KitDelete(this);
}

KitScene* KitPhysics::createScene(const KitSceneDesc& desc)
{
    if (desc.cpuDispatcher == nullptr)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitPhysics::createScene: the description has no CPU dispatcher");
        return nullptr;
    }
    // Covers NaN and infinity too, which would otherwise reach the simulation's arithmetic.
    if (!IsFinite(desc.gravity) || !IsFinite(desc.bounceThresholdVelocity) ||
        desc.bounceThresholdVelocity < 0)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitPhysics::createScene: gravity and bounce threshold must be finite");
        return nullptr;
    }
    KitScene* scene = KitNew<KitScene>(*this, desc);
    // A failed allocation must not leave a null in the list, which would also block release.
    if (scene != nullptr)
    {
        scenes.push_back(scene);
    }
    return scene;
}

// Takes the pointer off the list without destroying the scene; a scene that is not listed changes
// nothing.
void KitPhysics::onSceneReleased(KitScene* scene)
{
    std::erase(scenes, scene);
}

void KitPhysics::onActorReleased(KitRigidActor* actor)
{
    std::erase(actorList, actor);
}

namespace
{
// Adds the report that IsValidPose leaves out, under the name of the calling method.
bool ValidPoseOrReport(const KitTransform& pose, const char* call)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "%s: the pose is not finite or its rotation not unit",
                   call);
        return false;
    }
    return true;
}
} // namespace

KitRigidStatic* KitPhysics::createRigidStatic(const KitTransform& pose)
{
    if (!ValidPoseOrReport(pose, "KitPhysics::createRigidStatic"))
    {
        return nullptr;
    }
    KitRigidStatic* actor = KitNew<KitRigidStatic>(*this, pose);
    // The actor is recorded only once it is built, so a failed allocation returns null and leaves
    // no trace.
    if (actor != nullptr)
    {
        onActorCreated(actor);
    }
    return actor;
}

KitRigidDynamic* KitPhysics::createRigidDynamic(const KitTransform& pose)
{
    if (!ValidPoseOrReport(pose, "KitPhysics::createRigidDynamic"))
    {
        return nullptr;
    }
    KitRigidDynamic* actor = KitNew<KitRigidDynamic>(*this, pose);
    if (actor != nullptr)
    {
        onActorCreated(actor);
    }
    return actor;
}

KitMaterial* KitPhysics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    // The table has a fixed limit, tested before the values; releasing a material makes room
    // again.
    if (materials.size() >= kKitMaxMaterials)
    {
        KIT_REPORT(KitErrorCode::kOutOfMemory,
                   "KitPhysics::createMaterial: the table holds %u materials already", kKitMaxMaterials);
        return nullptr;
    }
    // Dynamic friction may exceed static friction, and restitution has no upper limit here.
    const bool valid = IsFinite(staticFriction) && IsFinite(dynamicFriction) && IsFinite(restitution) &&
                       staticFriction >= 0 && dynamicFriction >= 0 && restitution >= 0;
    if (!valid)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitPhysics::createMaterial: frictions and restitution must be finite and not negative");
        return nullptr;
    }
    KitMaterial* material = KitNew<KitMaterial>(*this, staticFriction, dynamicFriction, restitution);
    if (material != nullptr)
    {
        materials.push_back(material);
    }
    return material;
}

std::uint32_t KitPhysics::getNbMaterials() const
{
    return static_cast<std::uint32_t>(materials.size());
}

// Copies one page of the list and returns its length. With 5 materials, capacity 2 and start 4 it
// copies 1; a start past the end gives 0. The buffer must have room for capacity pointers.
std::uint32_t KitPhysics::getMaterials(KitMaterial** buffer, std::uint32_t capacity,
                                       std::uint32_t startIndex) const
{
    std::uint32_t copied = 0;
    for (std::size_t i = startIndex; i < materials.size() && copied < capacity; ++i)
    {
        buffer[copied++] = materials[i];
    }
    return copied;
}

void KitPhysics::onMaterialReleased(KitMaterial* material)
{
    // Materials mostly go in the reverse order of their creation: search from the newest.
    const auto found = std::find(materials.rbegin(), materials.rend(), material);
    if (found != materials.rend())
    {
        // A reverse iterator's base is one past its element, so one more step is needed: with a,
        // b, c and b found, base() is at c and next(found).base() at b. The later materials move
        // down one index.
        materials.erase(std::next(found).base());
    }
    // Every shape of the listed actors is told, so that none keeps a pointer to the material that
    // is going away.
    for (KitRigidActor* actor : actorList)
    {
        for (KitShape* shape : actor->shapeList())
        {
            shape->forgetMaterial(material);
        }
    }
}

void KitRegisterOptionalModules(KitPhysics&)
{
    gOptionalModulesRegistered = true;
}

bool KitInitExtensions(KitPhysics& physics)
{
    // A second start without a close in between is refused, and so is a physics object other than
    // the live one.
    if (&physics != gPhysics || gExtensionsStarted)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation,
                   "KitInitExtensions: the extensions are started already or the physics object is not live");
        return false;
    }
    gExtensionsStarted = true;
    return true;
}

// Harmless without a start; afterwards KitInitExtensions is accepted again.
void KitCloseExtensions()
{
    gExtensionsStarted = false;
}

bool KitExtensionsStarted()
{
    return gExtensionsStarted;
}

// Splits the bounds into a grid of subdivisions x subdivisions boxes across the two axes other
// than upAxis (0 is x, 1 is y, 2 is z). The old contents of regions are dropped even when the call
// is refused, and the result is then 0.
std::uint32_t KitCreateRegionsFromWorldBounds(std::vector<KitBounds3>& regions, const KitBounds3& bounds,
                                              std::uint32_t subdivisions, std::uint32_t upAxis)
{
    regions.clear();
    const bool finite = IsFinite(bounds.minimum) && IsFinite(bounds.maximum);
    // The strict comparison also refuses bounds that are flat on an axis, which would give regions
    // without volume.
    const bool ordered = finite && bounds.minimum.x < bounds.maximum.x &&
                         bounds.minimum.y < bounds.maximum.y && bounds.minimum.z < bounds.maximum.z;
    if (subdivisions < 1 || subdivisions > 16 || upAxis > 2 || !ordered)
    {
        KIT_REPORT(
            KitErrorCode::kInvalidParameter,
            "KitCreateRegionsFromWorldBounds: %u x %u regions over these bounds are refused (at most %u "
            "regions over non-empty finite bounds)",
            subdivisions, subdivisions, kKitMaxRegions);
        return 0;
    }
    const float lo[3] = {bounds.minimum.x, bounds.minimum.y, bounds.minimum.z};
    const float hi[3] = {bounds.maximum.x, bounds.maximum.y, bounds.maximum.z};
    // Picks the two remaining axes in rising order: up 0 gives 1 and 2, up 1 gives 0 and 2, up 2
    // gives 0 and 1.
    const std::uint32_t axis0 = upAxis == 0 ? 1 : 0;
    const std::uint32_t axis1 = upAxis == 2 ? 1 : 2;
    const float step0 = (hi[axis0] - lo[axis0]) / float(subdivisions);
    const float step1 = (hi[axis1] - lo[axis1]) / float(subdivisions);
    for (std::uint32_t j = 0; j < subdivisions; ++j)
    {
        // axis0 runs fastest, so a region's index is j * subdivisions + i: with 4 a side, i = 1
        // and j = 2 is region 9.
        for (std::uint32_t i = 0; i < subdivisions; ++i)
        {
            // Starts from the full bounds, so each region keeps the whole height along the up
            // axis.
            float mn[3] = {lo[0], lo[1], lo[2]};
            float mx[3] = {hi[0], hi[1], hi[2]};
            mn[axis0] = lo[axis0] + step0 * float(i);
            // The last edge is taken from the bounds themselves, as the multiplied step may round
            // to just beside it. Inner edges use the same formula as the next region's minimum, so
            // neighbours meet exactly: 0..100 in 4 parts gives 0..25, 25..50 and so on.
            mx[axis0] = i + 1 == subdivisions ? hi[axis0] : lo[axis0] + step0 * float(i + 1);
            mn[axis1] = lo[axis1] + step1 * float(j);
            mx[axis1] = j + 1 == subdivisions ? hi[axis1] : lo[axis1] + step1 * float(j + 1);
            regions.push_back({{mn[0], mn[1], mn[2]}, {mx[0], mx[1], mx[2]}});
        }
    }
    return static_cast<std::uint32_t>(regions.size());
}

} // namespace PhysicsKit
