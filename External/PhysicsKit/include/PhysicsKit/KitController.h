#pragma once

// Character controllers: a kinematic capsule actor in a scene with its owner as user data, kept by
// the scene's controller manager, and the host's two callback objects: the filter that decides
// whether two controllers collide, and the hit report a controller move fills. The kit moves no
// controller by itself; hosts that move one call the callbacks with the hits they find.

#include "PhysicsKit/KitTypes.h"

#include <cstdint>
#include <vector>

namespace PhysicsKit
{
class KitScene;
class KitShape;
class KitRigidActor;
class KitRigidDynamic;
class KitMaterial;
class KitControllerManager;

struct KitControllerDesc
{
    KitVec3 position;
    float radius = 0.5f;
    float height = 1.0f;
    KitMaterial* material = nullptr;
    void* userData = nullptr;
};

class KitController
{
public:
    KitRigidDynamic* getActor() const { return actor; }
    KitControllerManager& getManager() const { return *manager; }
    void* getUserData() const { return userData; }
    void setUserData(void* value) { userData = value; }
    void release();

    KitController(KitControllerManager& owner, KitRigidDynamic& body, void* data)
        : manager(&owner), actor(&body), userData(data)
    {
    }

private:
    KitControllerManager* manager;
    KitRigidDynamic* actor;
    void* userData;
};

struct KitControllerHit
{
    KitController* controller = nullptr;
    double worldPos[3] = {0.0, 0.0, 0.0};
    KitVec3 worldNormal;
    KitVec3 dir;
    float length = 0.0f;
};

struct KitControllerShapeHit : KitControllerHit
{
    KitShape* shape = nullptr;
    KitRigidActor* actor = nullptr;
    std::uint32_t triangleIndex = 0xFFFFFFFFu;
};

struct KitControllersHit : KitControllerHit
{
    KitController* other = nullptr;
};

struct KitControllerObstacleHit : KitControllerHit
{
    const void* userData = nullptr;
};

class KitControllerFilterCallback
{
public:
    virtual ~KitControllerFilterCallback() = default;
    virtual bool filter(const KitController& a, const KitController& b) = 0;
};

class KitUserControllerHitReport
{
public:
    virtual ~KitUserControllerHitReport() = default;
    virtual void onShapeHit(const KitControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const KitControllersHit& hit) = 0;
    virtual void onObstacleHit(const KitControllerObstacleHit& hit) = 0;
};

class KitControllerManager
{
public:
    KitScene& getScene() const { return *scene; }
    // A kinematic capsule actor added to the scene; null (reported) for bad sizes or a non-finite position.
    KitController* createController(const KitControllerDesc& desc);
    std::uint32_t getNbControllers() const { return static_cast<std::uint32_t>(controllers.size()); }
    KitController* getController(std::uint32_t index) const
    {
        return index < controllers.size() ? controllers[index] : nullptr;
    }
    // Releases every controller and their actors.
    void release();

    // Kit internal.
    explicit KitControllerManager(KitScene& owner) : scene(&owner) {}
    void onControllerReleased(KitController& controller);

private:
    KitScene* scene;
    std::vector<KitController*> controllers;
};

KitControllerManager* KitCreateControllerManager(KitScene& scene);

} // namespace PhysicsKit
