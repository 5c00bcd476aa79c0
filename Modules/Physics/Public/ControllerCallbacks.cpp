/*
 * Keeps the controller manager, the layer query, the filter and the hit report in file-level state
 * that the free functions set or hand out. The filter compares two pairs of layers, the owners'
 * and then the shapes', and one ignored pair is enough to stop the collision. Hits on shapes and
 * on other controllers go through Record, and the records pile up until ClearHits is called.
 */
#include "Modules/Physics/Public/ControllerCallbacks.h"

#include "Modules/Physics/Public/PhysicsModule.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitShape.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"

MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", kMessageSendToScripts);

namespace
{
PhysicsKit::KitControllerManager* s_ControllerManager = nullptr;
LayerIgnoreQuery s_LayerIgnoreQuery = nullptr;
ControllerFilterCallback s_ControllerFilter;
ControllerHitReport s_ControllerHitReport;

constexpr int32_t kLastLayer = 31;

bool LayersIgnoreEachOther(int32_t a, int32_t b)
{
    // Keeps the installed query from ever being asked about a number outside its range.
    if (a < 0 || a > kLastLayer || b < 0 || b > kLastLayer)
    {
        ErrorStringMsg("layer numbers must be between 0 and %d", kLastLayer);
        return false;
    }
    return s_LayerIgnoreQuery != nullptr && s_LayerIgnoreQuery(a, b);
}

GameObject* OwnerGameObject(const PhysicsKit::KitController& controller)
{
    // User data is an untyped pointer, so it must have been stored as an Object*; an owner that is
    // not a component gives null here.
    auto* owner = static_cast<Object*>(controller.getUserData());
    auto* component = owner != nullptr ? dynamic_cast<Component*>(owner) : nullptr;
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}

int32_t QueryLayer(const PhysicsKit::KitController& controller)
{
    PhysicsKit::KitShape* shape = nullptr;
    // An actor without a shape counts as layer 0, which is still put to the query.
    if (controller.getActor()->getShapes(&shape, 1) != 1)
        return 0;
    // Only the low byte is the layer: 0x21C05 gives 5. The byte can exceed 31, so 0x28 gives 40
    // and ends in the range error.
    return int32_t(shape->getQueryFilterData().word0 & 0xFFu);
}

Vector3f ToVector(const PhysicsKit::KitVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
} // namespace

void CreateControllerManager()
{
    if (PhysicsKit::KitScene* scene = GetPhysicsScene())
        s_ControllerManager = PhysicsKit::KitCreateControllerManager(*scene);
}

void ReleaseControllerManager()
{
    if (s_ControllerManager != nullptr)
        s_ControllerManager->release();
    s_ControllerManager = nullptr;
}

void RecreateControllerManager()
{
    if (s_ControllerManager == nullptr)
        return;
    // Release comes first because creation overwrites the holder. Without a current scene the
    // holder then stays null.
    ReleaseControllerManager();
    CreateControllerManager();
}

PhysicsKit::KitControllerManager* GetControllerManager()
{
    return s_ControllerManager;
}

void SetPhysicsLayerIgnoreQuery(LayerIgnoreQuery query)
{
    s_LayerIgnoreQuery = query;
}

bool ControllerFilterCallback::filter(const PhysicsKit::KitController& a, const PhysicsKit::KitController& b)
{
    const GameObject* goA = OwnerGameObject(a);
    const GameObject* goB = OwnerGameObject(b);
    // When either owner has no game object, the shapes' layers alone decide.
    if (goA != nullptr && goB != nullptr &&
        LayersIgnoreEachOther(int32_t(goA->GetLayer()), int32_t(goB->GetLayer())))
        return false;
    return !LayersIgnoreEachOther(QueryLayer(a), QueryLayer(b));
}

void ControllerHitReport::Record(const PhysicsKit::KitControllerHit& hit, Object* collider)
{
    if (hit.controller == nullptr)
        return;
    const GameObject* mover = OwnerGameObject(*hit.controller);
    // Checked before the record is built, so hits that no handler wants never reach the list.
    if (mover == nullptr || !GameObjectWillHandleMessage(*mover, kOnControllerColliderHit))
        return;
    ControllerColliderHit record;
    record.collider = collider;
    record.point = Vector3f(float(hit.worldPos[0]), float(hit.worldPos[1]), float(hit.worldPos[2]));
    record.normal = ToVector(hit.worldNormal);
    record.moveDirection = ToVector(hit.dir);
    record.moveLength = hit.length;
    m_Hits.push_back(record);
}

void ControllerHitReport::onShapeHit(const PhysicsKit::KitControllerShapeHit& hit)
{
    Record(hit, hit.shape != nullptr ? static_cast<Object*>(hit.shape->userData) : nullptr);
}

void ControllerHitReport::onControllerHit(const PhysicsKit::KitControllersHit& hit)
{
    // Here the collider field holds the other controller's owner, not the collider of a shape.
    Record(hit, hit.other != nullptr ? static_cast<Object*>(hit.other->getUserData()) : nullptr);
}

void ControllerHitReport::onObstacleHit(const PhysicsKit::KitControllerObstacleHit&) {}

ControllerFilterCallback& GetControllerFilterCallback()
{
    return s_ControllerFilter;
}

ControllerHitReport& GetControllerHitReport()
{
    return s_ControllerHitReport;
}
