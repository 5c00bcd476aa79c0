#pragma once

// A shape: a geometry at a local pose on one actor, with its filter words, materials, contact and
// rest offsets and flags (simulation, scene query, trigger). Simulation shapes are part of their
// actor's collision body; trigger and query-only shapes are separate objects without contact
// response that follow their actor. Created and released through the actor; user data holds the
// host's object. Main thread only, outside a step.

#include "PhysicsKit/KitTypes.h"

#include <cstdint>
#include <vector>

class btCollisionShape;
class btCollisionObject;
class btTransform;

namespace PhysicsKit
{
class KitRigidActor;
class KitMaterial;

class KitShape
{
public:
    KitGeometryType getGeometryType() const { return geometry.type; }
    const KitGeometry& getGeometry() const { return geometry; }
    // The geometry as its typed record: false (out untouched) when the shape holds another kind.
    bool getSphereGeometry(KitSphereGeometry& out) const;
    bool getCapsuleGeometry(KitCapsuleGeometry& out) const;
    bool getBoxGeometry(KitBoxGeometry& out) const;
    bool getConvexMeshGeometry(KitConvexMeshGeometry& out) const;
    bool getTriangleMeshGeometry(KitTriangleMeshGeometry& out) const;
    // Same type only, and valid; otherwise refused (reported).
    void setGeometry(const KitGeometry& value);
    const KitTransform& getLocalPose() const { return localPose; }
    void setLocalPose(const KitTransform& pose);
    KitTransform getGlobalPose() const;
    // Re-runs the filter shader for every pair of this shape at the next step.
    void setSimulationFilterData(const KitFilterData& data);
    const KitFilterData& getSimulationFilterData() const { return simulationFilter; }
    void setQueryFilterData(const KitFilterData& data) { queryFilter = data; }
    const KitFilterData& getQueryFilterData() const { return queryFilter; }
    void setMaterials(KitMaterial* const* list, std::uint16_t count);
    std::uint16_t getNbMaterials() const { return static_cast<std::uint16_t>(materials.size()); }
    KitMaterial* getMaterial(std::uint16_t index) const
    {
        return index < materials.size() ? materials[index] : nullptr;
    }
    // Contact offset above the rest offset, both finite; otherwise refused (reported).
    void setContactOffset(float value);
    float getContactOffset() const { return contactOffset; }
    void setRestOffset(float value);
    float getRestOffset() const { return restOffset; }
    void setFlags(std::uint32_t value);
    void setFlag(KitShapeFlag flag, bool on);
    std::uint32_t getFlags() const { return flags; }
    KitRigidActor* getActor() const { return actor; }
    std::uint32_t getSerial() const { return serial; }

    void* userData = nullptr;

    // Kit internal.
    KitShape(KitRigidActor& owner, const KitGeometry& value, const KitTransform& pose,
             std::uint32_t shapeFlags, std::uint32_t id);
    ~KitShape();
    btCollisionShape* bulletShape() const { return shape; }
    // The local pose of the Bullet shape: the shape's local pose, then the offset from the shape's
    // origin to the Bullet shape's (a height field's terrain is centred on its bounds).
    btTransform bulletLocalPose() const;
    // The world pose of the Bullet shape (the global pose, then that offset).
    btTransform bulletGlobalPose() const;
    btCollisionObject* bulletObject() const { return standalone; }
    void setBulletObject(btCollisionObject* object) { standalone = object; }
    void rebuildBulletShape();
    bool isSimulation() const { return (flags & kSimulationShape) != 0 && (flags & kTriggerShape) == 0; }
    bool isTrigger() const { return (flags & kTriggerShape) != 0; }
    void forgetMaterial(KitMaterial* material);
    void assignFlags(std::uint32_t value) { flags = value; }

private:
    KitRigidActor* actor;
    KitGeometry geometry;
    KitTransform localPose;
    KitFilterData simulationFilter;
    KitFilterData queryFilter;
    std::vector<KitMaterial*> materials;
    float contactOffset = 0.02f;
    float restOffset = 0.0f;
    std::uint32_t flags;
    std::uint32_t serial;
    btCollisionShape* shape = nullptr;
    btCollisionObject* standalone = nullptr;
};

} // namespace PhysicsKit
