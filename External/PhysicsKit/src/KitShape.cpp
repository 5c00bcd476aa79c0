// Shapes and the Bullet shapes behind their geometries.

#include "PhysicsKit/KitShape.h"

#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitMesh.h"
#include "PhysicsKit/KitPhysics.h"
#include "PhysicsKit/KitScene.h"
#include "src/KitInternal.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>

namespace PhysicsKit
{
namespace
{
// The margin Bullet keeps around hulls, small against the engine's contact offsets.
constexpr float kHullMargin = 0.005f;

// Takes a reference on the one mesh that the geometry's type uses; spheres, capsules, boxes and
// planes take none. Each call needs a matching ReleaseMeshes with the same type and pointer.
void AcquireMeshes(const KitGeometry& geometry)
{
    if (geometry.type == KitGeometryType::kConvexMesh && geometry.convexMesh != nullptr)
    {
        geometry.convexMesh->acquireReference();
    }
    if (geometry.type == KitGeometryType::kTriangleMesh && geometry.triangleMesh != nullptr)
    {
        geometry.triangleMesh->acquireReference();
    }
    if (geometry.type == KitGeometryType::kHeightField && geometry.heightField != nullptr)
    {
        geometry.heightField->acquireReference();
    }
}

void ReleaseMeshes(const KitGeometry& geometry)
{
    if (geometry.type == KitGeometryType::kConvexMesh && geometry.convexMesh != nullptr)
    {
        geometry.convexMesh->release();
    }
    if (geometry.type == KitGeometryType::kTriangleMesh && geometry.triangleMesh != nullptr)
    {
        geometry.triangleMesh->release();
    }
    if (geometry.type == KitGeometryType::kHeightField && geometry.heightField != nullptr)
    {
        geometry.heightField->release();
    }
}
} // namespace

// The caller owns the result and frees it with DestroyBulletShape. No mesh reference is taken
// here, so callers must hold the mesh for as long as the Bullet shape lives. An invalid geometry
// or an unlisted type gives null.
btCollisionShape* CreateBulletShape(const KitGeometry& geometry)
{
    if (!geometry.IsValid())
    {
        return nullptr;
    }
    switch (geometry.type)
    {
        case KitGeometryType::kSphere:
            return new btSphereShape(geometry.radius);
        case KitGeometryType::kPlane:
            // The plane passes through the local origin with y as its normal, so the pose has to
            // turn y to the wanted direction.
            return new btStaticPlaneShape(btVector3(0, 1, 0), 0);
        case KitGeometryType::kCapsule:
            // Bullet's capsule height runs between the cap centres: a radius of 0.5 and a
            // halfHeight of 1 pass 2, and the capsule is 3 long in all.
            return new btCapsuleShapeX(geometry.radius, 2.0f * geometry.halfHeight);
        case KitGeometryType::kBox:
            return new btBoxShape(ToBullet(geometry.halfExtents));
        case KitGeometryType::kConvexMesh:
        {
            const KitConvexMesh& mesh = *geometry.convexMesh;
            auto* hull =
                new btConvexHullShape(&mesh.getVertices()[0].x, int(mesh.getNbVertices()), sizeof(KitVec3));
            hull->setLocalScaling(ToBullet(geometry.scale));
            hull->setMargin(kHullMargin);
            // The cached bounds include the margin and setMargin does not refresh them, so this
            // has to come after it.
            hull->recalcLocalAabb();
            return hull;
        }
        case KitGeometryType::kTriangleMesh:
            // Wraps the mesh's unscaled tree by pointer, so shapes with different scales can share
            // one tree.
            return new btScaledBvhTriangleMeshShape(geometry.triangleMesh->bullet().tree.get(),
                                                    ToBullet(geometry.scale));
        case KitGeometryType::kHeightField:
        {
            // Rows along x (the terrain's width), columns along z; the terrain's own origin is its
            // bounds' centre, which the shape's Bullet offset moves back to the grid's first sample.
            const KitHeightField& field = *geometry.heightField;
            // Bullet reads sample (x, z) at index z * width + x, which is why the heights come
            // column by column. It keeps the pointer and copies nothing.
            auto* terrain = new btHeightfieldTerrainShape(
                int(field.getNbRows()), int(field.getNbColumns()), field.columnMajorHeights().data(), 1.0f,
                float(field.getMinHeight()), float(field.getMaxHeight()), 1, PHY_FLOAT, false);
            terrain->setLocalScaling(ToBullet(geometry.scale));
            return terrain;
        }
        default:
            return nullptr;
    }
}

btTransform BulletShapeOffset(const KitGeometry& geometry)
{
    btTransform offset = btTransform::getIdentity();
    if (geometry.type == KitGeometryType::kHeightField && geometry.heightField != nullptr)
    {
        const KitHeightField& field = *geometry.heightField;
        // With 5 rows and a scale.x of 2, the centre lies 0.5 * 4 * 2 = 4 along x. Heights from -1
        // to 3 put it at 1 * scale.y.
        offset.setOrigin(
            btVector3(0.5f * float(field.getNbRows() - 1) * geometry.scale.x,
                      0.5f * (float(field.getMinHeight()) + float(field.getMaxHeight())) * geometry.scale.y,
                      0.5f * float(field.getNbColumns() - 1) * geometry.scale.z));
    }
    return offset;
}

btTransform KitShape::bulletLocalPose() const
{
    // The offset is multiplied on the right, in the shape's own space, so it turns with the shape.
    return ToBullet(localPose) * BulletShapeOffset(geometry);
}

btTransform KitShape::bulletGlobalPose() const
{
    return ToBullet(getGlobalPose()) * BulletShapeOffset(geometry);
}

void DestroyBulletShape(btCollisionShape* shape)
{
    delete shape;
}

KitShape::KitShape(KitRigidActor& owner, const KitGeometry& value, const KitTransform& pose,
                   std::uint32_t shapeFlags, std::uint32_t id)
    : actor(&owner), geometry(value), localPose(pose), flags(shapeFlags), serial(id)
{
    // The reference comes first, because the Bullet shape may point into the mesh. The geometry
    // must be valid: CreateBulletShape returns null otherwise, and the result is written through
    // at once.
    AcquireMeshes(geometry);
    shape = CreateBulletShape(geometry);
    shape->setUserPointer(this);
    actor->getPhysics().onShapeCreated();
}

KitShape::~KitShape()
{
    // The Bullet shape goes before the mesh data it may still point to. The actor must be alive
    // here, since its physics is told last.
    DestroyBulletShape(shape);
    ReleaseMeshes(geometry);
    actor->getPhysics().onShapeReleased();
}

void KitShape::rebuildBulletShape()
{
    // Whatever held the old Bullet pointer must take the new one afterwards. The user pointer
    // belongs to the Bullet object, so it has to be set again.
    DestroyBulletShape(shape);
    shape = CreateBulletShape(geometry);
    shape->setUserPointer(this);
}

bool KitShape::getSphereGeometry(KitSphereGeometry& out) const
{
    // A wrong type returns false and leaves out untouched; the other typed getters keep the same
    // rule.
    if (geometry.type != KitGeometryType::kSphere)
    {
        return false;
    }
    out.radius = geometry.radius;
    return true;
}

bool KitShape::getCapsuleGeometry(KitCapsuleGeometry& out) const
{
    if (geometry.type != KitGeometryType::kCapsule)
    {
        return false;
    }
    out.radius = geometry.radius;
    out.halfHeight = geometry.halfHeight;
    return true;
}

bool KitShape::getBoxGeometry(KitBoxGeometry& out) const
{
    if (geometry.type != KitGeometryType::kBox)
    {
        return false;
    }
    out.halfExtents = geometry.halfExtents;
    return true;
}

bool KitShape::getConvexMeshGeometry(KitConvexMeshGeometry& out) const
{
    if (geometry.type != KitGeometryType::kConvexMesh)
    {
        return false;
    }
    out.convexMesh = geometry.convexMesh;
    out.scale = geometry.scale;
    return true;
}

bool KitShape::getTriangleMeshGeometry(KitTriangleMeshGeometry& out) const
{
    if (geometry.type != KitGeometryType::kTriangleMesh)
    {
        return false;
    }
    out.triangleMesh = geometry.triangleMesh;
    out.scale = geometry.scale;
    return true;
}

void KitShape::setGeometry(const KitGeometry& value)
{
    if (actor->getScene() != nullptr && actor->getScene()->refuseWhileSimulating("KitShape::setGeometry"))
    {
        return;
    }
    // A shape keeps the type it was made with; only the values within that type can change.
    if (value.type != geometry.type || !value.IsValid())
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitShape::setGeometry: the geometry must be valid and of the shape's type");
        return;
    }
    // The new mesh is acquired before the old one is released, so changing only the scale of the
    // same mesh cannot drop its last reference. The old mesh stays held until the actor has
    // handled the change, because the existing Bullet shape may still point into it.
    AcquireMeshes(value);
    const KitGeometry old = geometry;
    geometry = value;
    actor->onShapeGeometryChanged(*this);
    ReleaseMeshes(old);
}

void KitShape::setLocalPose(const KitTransform& pose)
{
    if (actor->getScene() != nullptr && actor->getScene()->refuseWhileSimulating("KitShape::setLocalPose"))
    {
        return;
    }
    if (!IsValidPose(pose))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitShape::setLocalPose: the pose is not valid");
        return;
    }
    localPose = pose;
    actor->onShapePoseChanged(*this);
}

KitTransform KitShape::getGlobalPose() const
{
    return FromBullet(ToBullet(actor->actorToWorld()) * ToBullet(localPose));
}

void KitShape::setSimulationFilterData(const KitFilterData& data)
{
    if (actor->getScene() != nullptr &&
        actor->getScene()->refuseWhileSimulating("KitShape::setSimulationFilterData"))
    {
        return;
    }
    // Stored before the scene is told, so that filtering is redone with the new data.
    simulationFilter = data;
    if (actor->getScene() != nullptr)
    {
        actor->getScene()->resetFiltering(*this);
    }
}

void KitShape::setMaterials(KitMaterial* const* list, std::uint16_t count)
{
    if (count == 0 || list == nullptr || std::any_of(list, list + count, [](KitMaterial* m) { return !m; }))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitShape::setMaterials: at least one material, none null");
        return;
    }
    materials.assign(list, list + count);
}

void KitShape::forgetMaterial(KitMaterial* material)
{
    // Removes every occurrence of the material, and the ones behind it move down to lower indexes.
    std::erase(materials, material);
}

void KitShape::setContactOffset(float value)
{
    // Each offset is checked against the current value of the other, so the order of calls
    // matters. To go from rest 0 and contact 0.02 to rest 0.05 and contact 0.1, the contact offset
    // must be raised first; when both drop below the current rest offset, the rest offset goes
    // first.
    if (!IsFinite(value) || value <= restOffset)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitShape::setContactOffset: %f must be finite and above the rest offset", double(value));
        return;
    }
    contactOffset = value;
    if (actor->getScene() != nullptr)
    {
        actor->getScene()->onShapeOffsetChanged();
    }
}

void KitShape::setRestOffset(float value)
{
    if (!IsFinite(value) || value >= contactOffset)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitShape::setRestOffset: %f must be finite and below the contact offset", double(value));
        return;
    }
    restOffset = value;
}

void KitShape::setFlags(std::uint32_t value)
{
    if (actor->getScene() != nullptr && actor->getScene()->refuseWhileSimulating("KitShape::setFlags"))
    {
        return;
    }
    if ((value & kSimulationShape) != 0 && (value & kTriggerShape) != 0)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitShape::setFlags: a shape cannot be a simulation shape and a trigger");
        return;
    }
    // The flags are not written here: the actor gets the new value while the shape still holds the
    // old one, so it can compare the two.
    if (flags != value)
    {
        actor->onShapeFlagsChanging(*this, value);
    }
}

void KitShape::setFlag(KitShapeFlag flag, bool on)
{
    // Goes through the checks of setFlags, so turning a simulation shape into a trigger takes two
    // calls in order: clear kSimulationShape, then set kTriggerShape.
    setFlags(on ? (flags | flag) : (flags & ~std::uint32_t(flag)));
}

} // namespace PhysicsKit
