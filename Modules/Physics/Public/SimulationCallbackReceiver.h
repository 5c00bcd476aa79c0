#pragma once
// SimulationCallbackReceiver: what the kit reports during a step (contact pairs, trigger pairs) and
// what joints report when they break, collected into the physics manager's report buffers, and the
// dispatch after the step that turns them into the script messages "OnTriggerEnter",
// "OnTriggerExit", "OnTriggerStay", "OnCollisionEnter", "OnCollisionExit", "OnCollisionStay" and
// "OnJointBreak". Touching trigger pairs are kept in two ordered maps keyed by the shape pair (the
// kit reports only the start and the end of a trigger touch): pairs that any involved game object
// wants "OnTriggerStay" for, and the others.
//
// PhysicsFilterShader decides which shape pairs the kit simulates and reports, from the filter
// words the colliders write: suppressed for ignored layers, ignored collider pairs, bodies that do
// not detect collisions and mesh-mesh pairs; triggers report their touches; the contact-report
// requests of word0 (bits 8 and up: found 4, persists 8, lost 16, points 512) are added.
//
// Main thread only: the kit calls the receiver inside fetchResults; the shader runs inside the step
// and reads only the layer matrix, the ignore lists and the filter words, which do not change
// during a step.

#include <cstdint>
#include <map>
#include <utility>

#include "PhysicsKit/KitCallbacks.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider;
class Object;
class PhysicsManager;
class Rigidbody;

namespace PhysicsKit
{
class KitShape;
} // namespace PhysicsKit

// Request bits of word0 (after the shift by 8).
inline constexpr uint32_t kReportTouchFound = 4;
inline constexpr uint32_t kReportTouchPersists = 8;
inline constexpr uint32_t kReportTouchLost = 16;
inline constexpr uint32_t kReportContactPoints = 512;

struct TriggerReportRecord
{
    uint32_t status = 0;
    Collider* triggerCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct ContactReportPoint
{
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vector3f point;
    Vector3f normal;
    float separation = 0.0f;
};

// A contact pair as the collision messages carry it ("Collision" parameter type).
struct ContactReportRecord
{
    uint32_t events = 0;
    // 0 while delivered to side 0, 1 while delivered to side 1.
    uint8_t perspective = 0;
    Rigidbody* body0 = nullptr;
    Rigidbody* body1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f impulse{0.0f, 0.0f, 0.0f};
    // Actor 0's linear velocity minus actor 1's (a static actor counts as at rest).
    Vector3f relativeVelocity{0.0f, 0.0f, 0.0f};
    // The pair's points in kit order: `pointCount` of the step's point pool from `firstPoint`;
    // `points` is set while the record is delivered.
    uint32_t firstPoint = 0;
    uint32_t pointCount = 0;
    const ContactReportPoint* points = nullptr;
};

struct TriggerPairEntry
{
    bool removed = false;
    Collider* triggerCollider = nullptr;
    Collider* otherCollider = nullptr;
};

using TriggerPairKey = std::pair<const PhysicsKit::KitShape*, const PhysicsKit::KitShape*>;
using TriggerPairMap = std::map<TriggerPairKey, TriggerPairEntry>;

// The manager's report buffers and trigger-pair maps.
struct PhysicsReportBuffers
{
    dynamic_array<TriggerReportRecord> triggerReports;
    dynamic_array<ContactReportRecord> contactReports;
    dynamic_array<ContactReportPoint> contactPoints;
    dynamic_array<int32_t> brokenConstraints;
    TriggerPairMap stayTriggerPairs;
    TriggerPairMap trackedTriggerPairs;
    dynamic_array<TriggerPairKey> stayPairRemovals;
    dynamic_array<TriggerPairKey> trackedPairRemovals;
};

uint32_t PhysicsFilterShader(uint32_t attributes0, PhysicsKit::KitFilterData filterData0,
                             uint32_t attributes1, PhysicsKit::KitFilterData filterData1, uint32_t& pairFlags,
                             const void* constantBlock, uint32_t constantBlockSize);

class SimulationCallbackReceiver : public PhysicsKit::KitSimulationEventCallback
{
public:
    explicit SimulationCallbackReceiver(PhysicsManager& owner) : manager(&owner) {}

    void onContact(const PhysicsKit::KitContactPairHeader& header, const PhysicsKit::KitContactPair* pairs,
                   uint32_t count) override;
    void onTrigger(PhysicsKit::KitTriggerPair* pairs, uint32_t count) override;
    // Joints report their own breaks (the kit has no constraints): the engine objects of the broken
    // joints, kept by instance ID while they are alive.
    void onConstraintBreak(Object* const* jointObjects, uint32_t count);
    // Bodies waking and falling asleep send no message: scripts read the state from the body.
    void onWake(PhysicsKit::KitRigidActor**, uint32_t) override {}
    void onSleep(PhysicsKit::KitRigidActor**, uint32_t) override {}

private:
    PhysicsManager* manager;
};
