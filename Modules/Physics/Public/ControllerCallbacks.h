#pragma once
// Character controllers: the scene's controller manager (created with the scene, replaced when the
// scene is re-created, released with it) and the two callback objects a controller move calls:
// the filter that decides whether two controllers collide and the hit report that records hits for
// "OnControllerColliderHit". Nothing in the engine moves a controller yet; the objects are ready
// for a component that does.
//
// A controller's user data is the engine component that owns it; its game object is that
// component's game object. Threads: the thread that moves a controller (main thread).

#include <cstdint>

#include "PhysicsKit/KitController.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct MessageIdentifier;

// "OnControllerColliderHit", sent to scripts.
extern MessageIdentifier kOnControllerColliderHit;

// Creates the manager for the physics scene and keeps it (nothing without a scene).
void CreateControllerManager();
// Releases the kept manager (and its controllers) and clears the holder.
void ReleaseControllerManager();
// When a manager exists: releases it and creates one for the current scene.
void RecreateControllerManager();
PhysicsKit::KitControllerManager* GetControllerManager();

// Whether two layers ignore each other under the physics manager's layer matrix; the manager
// installs the answer while it exists. Without it every pair collides.
using LayerIgnoreQuery = bool (*)(int32_t layerA, int32_t layerB);
void SetPhysicsLayerIgnoreQuery(LayerIgnoreQuery query);

class ControllerFilterCallback : public PhysicsKit::KitControllerFilterCallback
{
public:
    // False when the owners' layers are masked off, or when the layers in word0's low byte of the
    // two actors' first shapes' query filter ignore each other ("layer numbers must be between 0
    // and 31" for a layer outside 0-31, treated as colliding).
    bool filter(const PhysicsKit::KitController& a, const PhysicsKit::KitController& b) override;
};

struct ControllerColliderHit
{
    Object* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

class ControllerHitReport : public PhysicsKit::KitUserControllerHitReport
{
public:
    // Appends a record when the moving controller's game object will handle "OnControllerColliderHit".
    void onShapeHit(const PhysicsKit::KitControllerShapeHit& hit) override;
    void onControllerHit(const PhysicsKit::KitControllersHit& hit) override;
    void onObstacleHit(const PhysicsKit::KitControllerObstacleHit& hit) override;

    const dynamic_array<ControllerColliderHit>& GetHits() const { return m_Hits; }
    void ClearHits() { m_Hits.clear(); }

private:
    void Record(const PhysicsKit::KitControllerHit& hit, Object* collider);

    dynamic_array<ControllerColliderHit> m_Hits{kMemPhysics};
};

ControllerFilterCallback& GetControllerFilterCallback();
ControllerHitReport& GetControllerHitReport();
