#pragma once

// Actors: a static actor (a fixed collision body) and a dynamic one (a rigid body that can also be
// kinematic). Each holds its shapes; its simulation shapes form one compound body. User data holds
// the host's object. Main thread only, outside a step. Non-finite poses, velocities, forces and
// masses are refused with an invalid-parameter report and the old value stays.

#include "PhysicsKit/KitTypes.h"

#include <cstdint>
#include <vector>

class btCollisionObject;
class btCompoundShape;
class btEmptyShape;
class btRigidBody;

namespace PhysicsKit
{
class KitPhysics;
class KitScene;
class KitShape;
class KitMaterial;
class KitRigidDynamic;

class KitRigidActor
{
public:
    virtual ~KitRigidActor();
    KitActorType getType() const { return type; }
    KitRigidDynamic* isRigidDynamic();
    KitScene* getScene() const { return scene; }
    virtual KitTransform getGlobalPose() const;
    virtual void setGlobalPose(const KitTransform& pose, bool autoWake = true);
    // Null (reported) for an invalid geometry or pose.
    KitShape* createShape(const KitGeometry& geometry, KitMaterial* const* materials,
                          std::uint16_t materialCount, const KitTransform& localPose = {},
                          std::uint32_t flags = kSimulationShape | kSceneQueryShape);
    KitShape* createShape(const KitGeometry& geometry, KitMaterial& material,
                          const KitTransform& localPose = {},
                          std::uint32_t flags = kSimulationShape | kSceneQueryShape);
    // Releases the shape.
    void detachShape(KitShape& shape);
    std::uint32_t getNbShapes() const { return static_cast<std::uint32_t>(shapes.size()); }
    std::uint32_t getShapes(KitShape** buffer, std::uint32_t capacity, std::uint32_t startIndex = 0) const;
    void setActorFlag(KitActorFlag flag, bool on);
    std::uint32_t getActorFlags() const { return actorFlags; }
    // Leaves its scene (if any), releases its shapes and itself.
    void release();

    void* userData = nullptr;

    // Kit internal.
    KitRigidActor(KitPhysics& owner, KitActorType actorType, const KitTransform& pose);
    KitPhysics& getPhysics() const { return *physics; }
    btCollisionObject* bulletObject() const { return object; }
    btCompoundShape* bulletCompound() const { return compound; }
    void setScene(KitScene* value) { scene = value; }
    void onShapeFlagsChanging(KitShape& shape, std::uint32_t newFlags);
    void onShapeGeometryChanged(KitShape& shape);
    void onShapePoseChanged(KitShape& shape);
    std::uint32_t countSimulationShapes() const { return simulationShapes; }
    // The only simulation shape, or null when there are none or several.
    KitShape* soleSimulationShape() const { return soleShape; }
    bool hasOwnShapeObjects() const { return ownObjectShapes != 0; }
    std::uint32_t getSerial() const { return serial; }
    const std::vector<KitShape*>& shapeList() const { return shapes; }
    // The actor's frame (the pose shapes are placed in), apart from the body's mass frame.
    virtual KitTransform actorToWorld() const;
    bool isKinematic() const { return kinematic; }
    std::uint32_t filterAttributes() const;

protected:
    void attachBulletShape(KitShape& shape);
    void detachBulletShape(KitShape& shape);
    void refreshCollisionShape();
    virtual KitTransform childOffset() const;

    KitPhysics* physics;
    KitActorType type;
    KitScene* scene = nullptr;
    std::vector<KitShape*> shapes;
    std::uint32_t actorFlags = 0;
    bool kinematic = false;
    btCollisionObject* object = nullptr;
    btCompoundShape* compound = nullptr;
    btEmptyShape* emptyShape = nullptr;
    std::uint32_t simulationShapes = 0;
    std::uint32_t ownObjectShapes = 0;
    KitShape* soleShape = nullptr;
    std::uint32_t serial = 0;

private:
    void updateShapeCounts();
};

class KitRigidStatic : public KitRigidActor
{
public:
    KitRigidStatic(KitPhysics& owner, const KitTransform& pose);
};

class KitRigidDynamic : public KitRigidActor
{
public:
    KitRigidDynamic(KitPhysics& owner, const KitTransform& pose);

    KitTransform getGlobalPose() const override;
    void setGlobalPose(const KitTransform& pose, bool autoWake = true) override;
    // Positive finite masses only; others are refused.
    void setMass(float value);
    float getMass() const { return mass; }
    void setMassSpaceInertiaTensor(const KitVec3& value);
    KitVec3 getMassSpaceInertiaTensor() const { return inertia; }
    void setCMassLocalPose(const KitTransform& pose);
    const KitTransform& getCMassLocalPose() const { return massFrame; }
    void setLinearVelocity(const KitVec3& value, bool autoWake = true);
    KitVec3 getLinearVelocity() const;
    void setAngularVelocity(const KitVec3& value, bool autoWake = true);
    KitVec3 getAngularVelocity() const;
    void addForce(const KitVec3& force, KitForceMode mode = KitForceMode::kForce, bool autoWake = true);
    void addTorque(const KitVec3& torque, KitForceMode mode = KitForceMode::kForce, bool autoWake = true);
    void clearForce();
    void setLinearDamping(float value);
    float getLinearDamping() const { return linearDamping; }
    void setAngularDamping(float value);
    float getAngularDamping() const { return angularDamping; }
    void setRigidBodyFlag(KitRigidBodyFlag flag, bool on);
    std::uint32_t getRigidBodyFlags() const { return bodyFlags; }
    // Kinematic bodies only (otherwise an invalid-operation report); reached over the next step.
    void setKinematicTarget(const KitTransform& target);
    bool getKinematicTarget(KitTransform& target) const;
    // A body rests after 0.4 s with v^2 and w^2 at most twice the threshold.
    void setSleepThreshold(float value);
    float getSleepThreshold() const { return sleepThreshold; }
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    // Counts are clamped to 1..255.
    void setSolverIterationCounts(std::uint32_t positionIterations, std::uint32_t velocityIterations = 1);
    void getSolverIterationCounts(std::uint32_t& positionIterations, std::uint32_t& velocityIterations) const;

    // Kit internal.
    btRigidBody* bulletBody() const;
    void applyKinematicTarget();
    KitTransform actorToWorld() const override;

protected:
    KitTransform childOffset() const override;

private:
    void updateMassProperties();
    void setBodyTransform(const KitTransform& actorPose, bool teleport);

    float mass = 1.0f;
    KitVec3 inertia{1.0f, 1.0f, 1.0f};
    KitTransform massFrame;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    std::uint32_t bodyFlags = 0;
    float sleepThreshold = 0.005f;
    std::uint32_t positionIterations = 4;
    std::uint32_t velocityIterations = 1;
    bool hasTarget = false;
    KitTransform target;
};

} // namespace PhysicsKit
