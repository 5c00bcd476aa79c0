/*
 * Keeps a body's stored settings and its single simulation actor in step, so the settings survive
 * while no actor exists. Create builds the actor and replaces it whenever the body enters or
 * leaves the scene; ReleaseActor takes it down together with its shapes, wheels and interpolation
 * record. Setters write the stored field and, if there is one, the actor, mostly after waiting for
 * the manager's pending work. Changes to mass, centre, tensor or constraints meet in
 * UpdateMassDistribution, which ends in ApplyConstraints and the vehicle's sprung masses. Poses
 * arrive from the Transform or from callers, and a kinematic actor receives them as a kinematic
 * target, with a direct pose write added when it has to jump.
 */
#include "Modules/Physics/Public/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitPhysics.h"
#include "PhysicsKit/KitRigidBodyExt.h"
#include "PhysicsKit/KitScene.h"
#include "PhysicsKit/KitShape.h"
#include "PhysicsKit/KitVehicle.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/RootMotionData.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

IMPLEMENT_OBJECT_CLASS(Rigidbody, kRigidbodyClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(Rigidbody)

namespace
{
constexpr uint32_t kConstraintsMetaFlags = 0xC00001;
constexpr uint32_t kCollisionDetectionMetaFlags = 0x800000;
// SetInertiaTensor demands components strictly above this, so zero and near-zero moments are
// refused.
constexpr float kFloatEpsilon = 1.1920929e-07f;
constexpr const char* kInertiaTensorError = "Inertia tensor must be larger then zero in all coordinates.";
constexpr const char* kUnitRotationError = "Rotation quaternions must be unit length.";

PhysicsKit::KitVec3 ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

Vector3f FromKit(const PhysicsKit::KitVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

PhysicsKit::KitQuat ToKit(const Quaternionf& q)
{
    return {q.x, q.y, q.z, q.w};
}

Quaternionf FromKit(const PhysicsKit::KitQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

PhysicsKit::KitTransform MakePose(const Vector3f& p, const Quaternionf& q)
{
    PhysicsKit::KitTransform pose;
    pose.p = ToKit(p);
    pose.q = ToKit(q);
    return pose;
}

// Applies b first and then a, so a local pose on the right of a world pose gives a world pose.
// ApplyConstraints uses it to get from the actor's pose to the pose of its mass frame and back.
PhysicsKit::KitTransform Compose(const PhysicsKit::KitTransform& a, const PhysicsKit::KitTransform& b)
{
    const Quaternionf qa = FromKit(a.q);
    return MakePose(RotateVector(qa, FromKit(b.p)) + FromKit(a.p), qa * FromKit(b.q));
}

// Uses the conjugate as the inverse rotation, which holds only for a unit quaternion. Composing a
// with the result gives the identity pose.
PhysicsKit::KitTransform InversePose(const PhysicsKit::KitTransform& a)
{
    const Quaternionf inverse = Conjugate(FromKit(a.q));
    return MakePose(RotateVector(inverse, -FromKit(a.p)), inverse);
}

// The message carries the address of a RootMotionData as an integer; zero means there is none and
// the message is ignored. The data is passed by reference because the receiver marks it as
// applied.
void OnAnimatorMoveBuiltinMessage(Object* receiver, int32_t, MessageData& data)
{
    if (data.data != 0)
        static_cast<Rigidbody*>(receiver)->OnAnimatorMoveBuiltin(
            *reinterpret_cast<RootMotionData*>(data.data));
}

// Runs as the class's initialize hook, handed over in RegisterRigidbodyClass.
void InitializeRigidbodyClass()
{
    Rigidbody::RegisterMessageCallbacks(GetMessageHandler());
}

// Lets the manager finish pending work before the actor is read or changed. Without a manager
// there is nothing to wait for and it does nothing.
void Wait()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->FinishPendingWork();
}

// Gives the manager the chance to carry Transform changes over to the actors, so that a pose read
// or a force position that follows doesn't work from an outdated pose.
void SyncIfAutomatic()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AutoSyncTransforms();
}

// Goes depth first, the object itself before its children, and doesn't stop at a child that has a
// Rigidbody of its own. Null children are skipped.
void SendRecreateToHierarchy(Transform& transform, MessageData& data)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        GameObjectSendMessage(*gameObject, kForceRecreateCollider, data);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            SendRecreateToHierarchy(*child, data);
}

// The value with each component zeroed whose freeze flag is set: xFlag for x, the next two bits for
// y and z (the position and the rotation flags are laid out so).
static_assert(kFreezePositionY == kFreezePositionX << 1 && kFreezePositionZ == kFreezePositionX << 2);
static_assert(kFreezeRotationY == kFreezeRotationX << 1 && kFreezeRotationZ == kFreezeRotationX << 2);
// For example, with kFreezePositionX as xFlag and only kFreezePositionY set in the constraints,
// (1, 2, 3) becomes (1, 0, 3).
Vector3f WithoutFrozenAxes(Vector3f value, uint32_t constraints, uint32_t xFlag)
{
    if (constraints & xFlag)
        value.x = 0.0f;
    if (constraints & (xFlag << 1))
        value.y = 0.0f;
    if (constraints & (xFlag << 2))
        value.z = 0.0f;
    return value;
}
} // namespace

// Reduces the caller's mode number to the two modes passed on, impulse and force. Modes 2 and 5
// are mass independent: the value is multiplied by the mass here and divided out again when the
// body responds. With mass 2 and mode 2, (0, 3, 0) becomes the impulse (0, 6, 0), which changes
// the velocity by 3. An unknown mode counts as a plain force.
KitForce ConvertForceMode(const Vector3f& force, int32_t mode, float mass)
{
    KitForce out;
    out.force = force;
    switch (mode)
    {
        case 1:
            out.mode = PhysicsKit::KitForceMode::kImpulse;
            break;
        case 2:
            out.mode = PhysicsKit::KitForceMode::kImpulse;
            out.force = force * mass;
            break;
        case 5:
            out.mode = PhysicsKit::KitForceMode::kForce;
            out.force = force * mass;
            break;
        default:
            out.mode = PhysicsKit::KitForceMode::kForce;
            break;
    }
    return out;
}

// Accepts a length within 0.01 of one, so 1.005 passes while 1.02 and the all-zero quaternion
// (length 0) fail. Components that aren't finite are refused first.
bool IsUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) - 1.0f) < 0.01f;
}

// Compares squared distances with a squared limit, so both position and rotation may differ by
// about 1e-5. Callers use it to leave out pose writes that would change nothing.
bool PoseMatchesTransform(const PhysicsKit::KitTransform& transform, const PhysicsKit::KitTransform& pose)
{
    constexpr float kLimit = 1e-5f * 1e-5f;
    const float dx = transform.p.x - pose.p.x, dy = transform.p.y - pose.p.y, dz = transform.p.z - pose.p.z;
    if (dx * dx + dy * dy + dz * dz > kLimit)
        return false;
    const PhysicsKit::KitQuat& a = transform.q;
    const PhysicsKit::KitQuat& b = pose.q;
    const float difference = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                             (a.z - b.z) * (a.z - b.z) + (a.w - b.w) * (a.w - b.w);
    // q and -q are the same rotation. For (0, 0, 0, 1) and (0, 0, 0, -1) the difference is 4 but
    // the sum is 0, so the poses match.
    const float sum = (a.x + b.x) * (a.x + b.x) + (a.y + b.y) * (a.y + b.y) + (a.z + b.z) * (a.z + b.z) +
                      (a.w + b.w) * (a.w + b.w);
    return difference <= kLimit || sum <= kLimit;
}

// Wakes only what can sleep: a null or static actor, a kinematic one, one outside a scene and one
// already awake are left alone.
void WakeUpDynamicActor(PhysicsKit::KitRigidActor* actor)
{
    PhysicsKit::KitRigidDynamic* body = actor != nullptr ? actor->isRigidDynamic() : nullptr;
    if (body != nullptr && (body->getRigidBodyFlags() & PhysicsKit::kKinematic) == 0 &&
        body->getScene() != nullptr && body->isSleeping())
        body->wakeUp();
}

bool Rigidbody::RegisterRigidbodyClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeRigidbodyClass;
    return RegisterClass(moduleName, extras);
}

void Rigidbody::RegisterMessageCallbacks(MessageHandler& handler)
{
    // Without a message number there is no id to register the handler under, so the registration
    // is skipped.
    if (kOnAnimatorMoveBuiltin.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Rigidbody::GetClassRuntimeType(), kOnAnimatorMoveBuiltin,
                                &OnAnimatorMoveBuiltinMessage, nullptr);
}

// The owner pointers lead from a list node back to its object. The head of the concave collider
// list has this body as its owner, whereas the nodes linked into it belong to colliders, so a walk
// has to stop before it reaches the head.
Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
    bodyOrderNode.owner = this;
    concaveMeshColliders.owner = this;
}

Rigidbody::~Rigidbody()
{
    // The engine deletes objects' memory on its batch-delete thread, after the main thread's cleanup
    // released the actor; only a body deleted without that cleanup still holds one. Waiting on the
    // manager's pending work from that thread would race the main thread's own waits.
    if (actor != nullptr)
        ReleaseActor(false);
    // Nodes that stayed linked would point at a list head whose memory is about to go.
    while (!concaveMeshColliders.IsEmpty())
        concaveMeshColliders.next->Unlink();
}

// The order of the calls is the order of the serialized fields. The fields hold plain values and
// no object references, so a pass that only remaps references skips them.
template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_UseGravity, "m_UseGravity");
        transfer.Transfer(m_IsKinematic, "m_IsKinematic");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        // The byte-sized fields before this can end off a boundary; the wider fields that follow
        // start aligned.
        transfer.Align();
        // Version 1 stored a single flag for the whole rotation. Reading it sets all three
        // rotation bits or clears every constraint, so true becomes kFreezeRotation and false
        // becomes 0.
        if (transfer.IsOldVersion(1))
        {
            bool freezeRotation = (m_Constraints & kFreezeRotation) == kFreezeRotation;
            transfer.Transfer(freezeRotation, "m_FreezeRotation");
            if constexpr (TransferFunction::IsReading())
                m_Constraints = freezeRotation ? uint32_t(kFreezeRotation) : 0u;
        }
        else
        {
            transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlags);
        }
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", kCollisionDetectionMetaFlags);
    }
}

Transform* Rigidbody::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

// Brings loaded or edited values into range without reporting anything, unlike the setters, which
// log an error and keep the old value.
void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated comparison also catches NaN, which would slip through a test for "less than or
    // equal". An infinite mass is brought down to the maximum by the next test.
    if (!(m_Mass > kMinBodyMass))
        m_Mass = kMinBodyMass;
    if (m_Mass > kMaxBodyMass)
        m_Mass = kMaxBodyMass;
    if (!std::isfinite(m_Drag) || m_Drag < 0.0f)
        m_Drag = 0.0f;
    if (!std::isfinite(m_AngularDrag) || m_AngularDrag < 0.0f)
        m_AngularDrag = 0.05f;
}

// Without an actor the fields can be written directly, and the applied copies are set along with
// them so that they agree. With an actor the values go through the setters, because it has to
// follow.
void Rigidbody::Reset()
{
    Super::Reset();
    if (actor == nullptr)
    {
        m_Mass = 1.0f;
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
        appliedCollisionDetection = 0;
        detectCollisions = true;
        appliedDetectCollisions = true;
    }
    else
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    m_Interpolate = 0;
}

// Pushes the stored fields into the actor after loading. The setters are reused so that their side
// effects, such as the new mass distribution and the bits on the shapes, happen as well.
void Rigidbody::ApplyStoredSettings()
{
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    // Forces the push: the applied values may already match the stored ones.
    const int32_t mode = m_CollisionDetection;
    // Picks a value that can't equal the mode: -1 for mode 0, and 0 for any other mode. Without
    // this the setter would take its early return and the shapes wouldn't receive their bits.
    appliedCollisionDetection = mode == 0 ? -1 : 0;
    SetCollisionDetectionMode(mode);
    const bool detect = detectCollisions;
    appliedDetectCollisions = !detect;
    SetDetectCollisions(detect);
}

// The order matters. Create has to supply the actor before settings can be applied, the
// interpolation record depends on the scene state Create leaves behind, and the pose is taken from
// the Transform only for an active body.
void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Wait();
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
    PhysicsManager::SetBodyTransformInterest(*this, active);
    Create(active);
    if ((int32_t(mode) & 1) == 0)
        ApplyStoredSettings();
    UpdateInterpolationRecord();
    if (active)
        SyncPoseFromTransform();
    // A pending target has a meaning only for a kinematic body, so a leftover flag is cleared.
    if (!m_IsKinematic)
        kinematicTargetPending = false;
    // Colliders already there are asked to attach on activation, and also when the body is added to
    // an object that holds them (or cloned with them): otherwise they would keep their static actors
    // and the body would fall without a shape.
    if ((int32_t(mode) & (kAwakeOnActivation | kAwakeAfterAddOrClone)) != 0)
        if (Transform* transform = GetTransformPtr())
        {
            MessageData data;
            SendRecreateToHierarchy(*transform, data);
        }
    // Comes after Create, because replacing the actor runs ReleaseActor, which unlinks the order
    // node.
    RegisterInBodyOrder();
}

// Files the body under its Transform's depth in the hierarchy. The node is unlinked first, so a
// repeated call moves the body instead of entering it twice, and a body outside the scene stays
// unlisted.
void Rigidbody::RegisterInBodyOrder()
{
    bodyOrderNode.Unlink();
    PhysicsManager* manager = GetPhysicsManager();
    Transform* transform = GetTransformPtr();
    if (inScene && manager != nullptr && transform != nullptr)
        manager->SetBodyDepth(TransformGetDepth(*transform), *this);
}

// Trigger pairs are forgotten while the old actor still exists. Afterwards the body gets an actor
// outside the scene that keeps its velocities and other state for the next activation.
void Rigidbody::Deactivate(DeactivationMode mode)
{
    Wait();
    Super::Deactivate(mode);
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->ForgetTriggerPairsForBody(*this);
    PhysicsManager::SetBodyTransformInterest(*this, false);
    // When the whole object is being destroyed, a replacement actor would have no use;
    // MainThreadCleanup releases the present one.
    if (mode != DeactivationMode::kGameObjectDestroyed)
        Create(false);
    bodyOrderNode.Unlink();
}

// Releases the actor without asking its colliders to build new shapes. It leaves the actor null,
// so the destructor has nothing left to release.
void Rigidbody::MainThreadCleanup()
{
    ReleaseActor(false);
    while (!concaveMeshColliders.IsEmpty())
        concaveMeshColliders.next->Unlink();
    Super::MainThreadCleanup();
}

// Moves the body into or out of the scene by building a new actor and copying the old one's state
// over. It does nothing if an actor is already in the wanted state. With no old actor it takes the
// shorter second branch, which writes the stored settings directly.
void Rigidbody::Create(bool addToScene)
{
    Wait();
    if (actor != nullptr && inScene == addToScene)
        return;
    PhysicsKit::KitPhysics* physics = GetPhysicsSDK();
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    if (physics == nullptr || (addToScene && scene == nullptr))
        return;
    PhysicsKit::KitRigidDynamic* created = physics->createRigidDynamic({});
    // The new actor is created before the old one is touched, so a failure here, like a missing
    // SDK or scene above, leaves the body as it was.
    if (created == nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr)
    {
        // The clamp keeps the counts within 1 to 255: a setting of 0 becomes 1 and 300 becomes
        // 255.
        created->setSolverIterationCounts(
            uint32_t(std::clamp(manager->m_DefaultSolverIterations, 1, 255)),
            uint32_t(std::clamp(manager->m_DefaultSolverVelocityIterations, 1, 255)));
        created->setSleepThreshold(manager->GetSleepThreshold());
    }
    // Leads from the actor back to its Rigidbody.
    created->userData = this;
    // Has to be set here. ReleaseActor marks the stored mode as already applied, so the
    // SetCollisionDetectionMode call further down returns early and wouldn't set the flag on the
    // new actor.
    created->setRigidBodyFlag(PhysicsKit::kEnableCcd, m_CollisionDetection != 0);

    if (actor != nullptr)
    {
        PhysicsKit::KitRigidDynamic& old = *actor;
        // Everything the fields don't hold is read from the old actor now, since ReleaseActor
        // frees it.
        const PhysicsKit::KitTransform massPose = old.getCMassLocalPose();
        const PhysicsKit::KitVec3 inertia = old.getMassSpaceInertiaTensor();
        const PhysicsKit::KitVec3 linear = old.getLinearVelocity();
        const PhysicsKit::KitVec3 angular = old.getAngularVelocity();
        uint32_t positionIterations = 0, velocityIterations = 0;
        old.getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleepThreshold = old.getSleepThreshold();
        const PhysicsKit::KitTransform pose = old.getGlobalPose();
        dynamic_array<Collider*> wheels;
        CollectWheelColliders(wheels);
        // Tells ReleaseActor to leave the wheels out of the colliders it rebuilds. They are
        // rebuilt below, once the new actor is in place.
        replacingActor = true;
        ReleaseActor(true);
        replacingActor = false;
        // ReleaseActor has cleared inScene, and the setters below depend on it, so it is set again
        // before they run.
        inScene = addToScene;
        actor = created;
        actor->setGlobalPose(pose, false);
        // SetInertiaTensor, SetInertiaTensorRotation and SetCenterOfMass each mark their value as
        // set by hand. Calling them for an implicit value would stop it from following the shapes,
        // so only values that were explicit are copied.
        if (!implicitInertiaTensor)
        {
            SetInertiaTensorRotation(FromKit(massPose.q));
            SetInertiaTensor(FromKit(inertia));
        }
        if (!implicitCenterOfMass)
            SetCenterOfMass(FromKit(massPose.p));
        SetVelocity(FromKit(linear));
        SetAngularVelocity(FromKit(angular));
        // Puts back the old actor's own counts in place of the manager's defaults given to the new
        // actor above.
        SetSolverIterations(int32_t(positionIterations));
        SetSolverVelocityIterations(int32_t(velocityIterations));
        actor->setSleepThreshold(sleepThreshold);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(detectCollisions);
        // The actor joins the scene only after its settings are complete.
        if (addToScene)
            scene->addActor(*actor);
        for (Collider* wheel : wheels)
            wheel->CreateShapeIfActiveAndEnabled(nullptr);
        if (addToScene)
        {
            // The contact report request is kept in the shapes' filter data, so it is written
            // again for whatever shapes the new actor has.
            GameObject* gameObject = GetGameObjectPtr();
            HandledMessagesChangedSlot(gameObject != nullptr ? gameObject->GetMessageMask() : 0);
        }
        UpdateInterpolationRecord();
        return;
    }
    else
    {
        inScene = addToScene;
        actor = created;
        // A first actor starts with a unit tensor; ApplyMassDistribution computes a proper one
        // from the shapes if the tensor is implicit.
        actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(PhysicsKit::kDisableGravity, !m_UseGravity);
        actor->setRigidBodyFlag(PhysicsKit::kKinematic, m_IsKinematic);
        appliedCollisionDetection = m_CollisionDetection;
    }
    if (addToScene)
    {
        scene->addActor(*actor);
        GameObject* gameObject = GetGameObjectPtr();
        HandledMessagesChangedSlot(gameObject != nullptr ? gameObject->GetMessageMask() : 0);
    }
    UpdateInterpolationRecord();
}

// Finds colliders through the user data of the actor's shapes; shapes without it are skipped.
// Copying them into an array lets callers clean up or rebuild shapes without walking the live
// list.
void Rigidbody::CollectShapeColliders(dynamic_array<Collider*>& out) const
{
    out.clear();
    if (actor == nullptr)
        return;
    for (PhysicsKit::KitShape* shape : actor->shapeList())
        if (shape != nullptr && shape->userData != nullptr)
            out.push_back(static_cast<Collider*>(shape->userData));
}

// Wheels are found through the vehicle's user data for each wheel, and slots without a collider
// are skipped. Without a vehicle the result is empty.
void Rigidbody::CollectWheelColliders(dynamic_array<Collider*>& out) const
{
    out.clear();
    if (vehicle == nullptr)
        return;
    for (uint32_t i = 0; i < vehicle->getNbWheels(); ++i)
        if (void* wheel = vehicle->mWheelsDynData.getUserData(i))
            out.push_back(static_cast<Collider*>(wheel));
}

// Only stores the pointers; this class frees neither the vehicle nor the query results.
// NotifyVehicle reads an index of -1 as no vehicle.
void Rigidbody::SetVehicleState(PhysicsKit::KitVehicleNoDrive* value,
                                PhysicsKit::KitWheelQueryResult* results, int32_t index)
{
    vehicle = value;
    vehicleQueryResults = results;
    vehicleIndex = index;
}

// Detaches wheels and shapes, takes the actor out of its scene and frees it. With moveColliders
// the detached colliders are then asked to build their shapes anew. It may be called without an
// actor and then still drops the interpolation record and the order node.
void Rigidbody::ReleaseActor(bool moveColliders)
{
    Wait();
    if (actor != nullptr)
    {
        // Wheels go first: the last one frees the vehicle, which points at the actor.
        dynamic_array<Collider*> wheels;
        CollectWheelColliders(wheels);
        for (Collider* wheel : wheels)
            wheel->CleanupShapeSlot();
        // Collected only after the wheels are cleaned up, so the array reflects the shapes that
        // are left on the actor.
        dynamic_array<Collider*> colliders;
        CollectShapeColliders(colliders);
        for (Collider* collider : colliders)
            collider->CleanupShapeSlot();
        if (moveColliders && !replacingActor)
            for (Collider* wheel : wheels)
                colliders.push_back(wheel);
        if (inScene && actor->getScene() != nullptr)
            actor->getScene()->removeActor(*actor);
        actor->release();
        actor = nullptr;
        inScene = false;
        // Runs after the actor is null and inScene is false, so the colliders can't attach to the
        // actor that was just freed.
        if (moveColliders)
            for (Collider* collider : colliders)
                collider->CreateShapeIfActiveAndEnabled(this);
        // With no actor there is nothing left to bring up to date, so the stored values count as
        // applied.
        appliedCollisionDetection = m_CollisionDetection;
        appliedDetectCollisions = detectCollisions;
    }
    if (interpolationRecord != nullptr)
    {
        interpolationRecord->node.Unlink();
        delete interpolationRecord;
        interpolationRecord = nullptr;
    }
    bodyOrderNode.Unlink();
}

// Keeps one record exactly while the body is in the scene and the mode is 1 or 2. Changing between
// those two modes keeps the existing record. The body owns the record while the manager's list
// only links its node, so the node is unlinked before the delete.
void Rigidbody::UpdateInterpolationRecord()
{
    if (m_Interpolate == 0 || m_Interpolate > 2 || !inScene)
    {
        if (interpolationRecord != nullptr)
        {
            interpolationRecord->node.Unlink();
            delete interpolationRecord;
            interpolationRecord = nullptr;
        }
        return;
    }
    if (interpolationRecord != nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    interpolationRecord = new InterpolationRecord();
    interpolationRecord->body = this;
    interpolationRecord->node.owner = this;
    manager->GetInterpolationList().PushBack(interpolationRecord->node);
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode;
    UpdateInterpolationRecord();
}

// Called when the set of messages the GameObject handles changes, and by Create for a new actor.
// It turns the mask into a contact report request and writes that into every shape's filter data.
void Rigidbody::HandledMessagesChangedSlot(uint32_t mask)
{
    if (actor == nullptr)
        return;
    const uint32_t request = ColliderContactReportRequest(mask);
    // The range test protects the shift: a message without a number, or with one beyond the mask,
    // would shift by an invalid amount.
    if (kOnTriggerStay.messageID >= 0 && kOnTriggerStay.messageID < kMessageMaskBitCount &&
        (mask & (1u << kOnTriggerStay.messageID)) != 0)
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->RefreshTriggerPairsForBody(*this);
    for (PhysicsKit::KitShape* shape : actor->shapeList())
    {
        PhysicsKit::KitFilterData data = shape->getSimulationFilterData();
        // Replaces the upper 24 bits and keeps the low byte, which holds other data. A word of
        // 0xA05 with the request 0x300 becomes 0x305.
        data.word0 = request | (data.word0 & 0xFFu);
        shape->setSimulationFilterData(data);
    }
}

void Rigidbody::SetMass(float mass)
{
    Wait();
    // NaN fails the comparison and ends up as the minimum mass.
    m_Mass = mass > kMinBodyMass ? std::min(mass, kMaxBodyMass) : kMinBodyMass;
    if (actor == nullptr)
        return;
    // An implicit tensor depends on the mass, so both are computed together from the shapes. A
    // tensor set by hand stays as it is and only the mass changes.
    if (implicitInertiaTensor)
    {
        UpdateMassDistribution();
        return;
    }
    actor->setMass(m_Mass);
    UpdateVehicleSprungMasses();
}

float Rigidbody::GetMass() const
{
    return actor != nullptr ? actor->getMass() : m_Mass;
}

void Rigidbody::SetDrag(float value)
{
    Wait();
    if (!std::isfinite(value) || value < 0.0f)
    {
        ErrorStringObject(GetInstanceID(), "%s", "Rigidbody drag must be finite and not negative.");
        return;
    }
    m_Drag = value;
    if (actor != nullptr)
        actor->setLinearDamping(value);
}

void Rigidbody::SetAngularDrag(float value)
{
    Wait();
    if (!std::isfinite(value) || value < 0.0f)
    {
        ErrorStringObject(GetInstanceID(), "%s", "Rigidbody angular drag must be finite and not negative.");
        return;
    }
    m_AngularDrag = value;
    if (actor != nullptr)
        actor->setAngularDamping(value);
}

// The mass distribution is computed again because freezing a rotation axis works by zeroing its
// moment of inertia. For an implicit tensor the new computation brings back the moments of
// released axes, and ApplyConstraints then zeroes those still frozen.
void Rigidbody::SetConstraints(uint32_t flags)
{
    Wait();
    if (flags == m_Constraints)
        return;
    // Wakes the body only if a flag is taken away, since it may now be free to move. Going from X
    // and Y frozen to X alone wakes it; adding Z doesn't.
    if ((m_Constraints & ~flags) != 0)
        WakeUpDynamicActor(actor);
    m_Constraints = flags;
    UpdateMassDistribution();
}

void Rigidbody::SetUseGravity(bool value)
{
    Wait();
    if (actor != nullptr)
    {
        const bool wasOn = (actor->getActorFlags() & PhysicsKit::kDisableGravity) == 0;
        // A body that fell asleep without gravity has to be woken, or it would stay where it is
        // although gravity now applies.
        if (value && !wasOn)
            WakeUpDynamicActor(actor);
        actor->setActorFlag(PhysicsKit::kDisableGravity, !value);
    }
    m_UseGravity = value;
}

// The value is stored even without an actor, and Create hands it on later. A real change rebuilds
// the concave mesh shapes, the interpolation record and the mass distribution.
void Rigidbody::SetIsKinematic(bool value)
{
    m_IsKinematic = value;
    if (actor == nullptr)
        return;
    const bool current = (actor->getRigidBodyFlags() & PhysicsKit::kKinematic) != 0;
    if (current == value)
        return;
    Wait();
    // Copied first, because rebuilding a collider can relink its node through
    // AddConcaveMeshCollider while the list is being walked.
    dynamic_array<Collider*> concave;
    for (RigidbodyListNode* node = concaveMeshColliders.next;
         node != nullptr && node != &concaveMeshColliders; node = node->next)
        if (auto* collider = static_cast<Collider*>(node->owner))
            concave.push_back(collider);
    // Together with the loop after the flag change, this rebuilds the concave shapes while the
    // actor's flag still says kinematic: before the flag is cleared, or after it is set.
    // m_IsKinematic already holds the new value in both cases.
    if (!value && inScene)
        for (Collider* collider : concave)
            collider->CreateShapeIfActiveAndEnabled(nullptr);
    actor->setRigidBodyFlag(PhysicsKit::kKinematic, value);
    if (value && inScene)
        for (Collider* collider : concave)
            collider->CreateShapeIfActiveAndEnabled(nullptr);
    UpdateInterpolationRecord();
    UpdateMassDistribution();
    // Read back from the actor, so the field shows the state it really took on.
    m_IsKinematic = (actor->getRigidBodyFlags() & PhysicsKit::kKinematic) != 0;
    kinematicTargetPending = value;
    if (!m_IsKinematic)
        WakeUpDynamicActor(actor);
}

// Compares with the mode last applied, not with the stored one. That lets ApplyStoredSettings
// force a push by changing the applied copy beforehand.
void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    Wait();
    if (mode == appliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    appliedCollisionDetection = mode;
    if (actor == nullptr)
        return;
    actor->setRigidBodyFlag(PhysicsKit::kEnableCcd, mode != 0);
    dynamic_array<Collider*> colliders;
    CollectShapeColliders(colliders);
    for (Collider* collider : colliders)
        collider->SetCollisionDetectionBits(mode);
}

void Rigidbody::SetDetectCollisions(bool value)
{
    Wait();
    if (value == appliedDetectCollisions)
        return;
    detectCollisions = value;
    appliedDetectCollisions = value;
    if (actor == nullptr)
        return;
    dynamic_array<Collider*> colliders;
    CollectShapeColliders(colliders);
    // The bit on the collider has the opposite sense: it is set when collisions are off.
    for (Collider* collider : colliders)
        collider->SetDetectCollisionsBit(!value);
}

// Components on frozen axes are dropped, so a caller can't set a constrained body in motion along
// them. Without an actor the value is lost, as no field stores it.
void Rigidbody::SetVelocity(const Vector3f& value)
{
    Wait();
    if (actor == nullptr)
        return;
    actor->setLinearVelocity(ToKit(WithoutFrozenAxes(value, m_Constraints, kFreezePositionX)), true);
}

Vector3f Rigidbody::GetVelocity() const
{
    return actor != nullptr ? FromKit(actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& value)
{
    Wait();
    if (actor == nullptr)
        return;
    actor->setAngularVelocity(ToKit(WithoutFrozenAxes(value, m_Constraints, kFreezeRotationX)), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return actor != nullptr ? FromKit(actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetInertiaTensor(const Vector3f& value)
{
    Wait();
    implicitInertiaTensor = false;
    // Written as a negated "greater than" so that NaN is refused too. A tensor such as (1, 0, 1)
    // logs the error and never reaches the actor.
    if (!(value.x > kFloatEpsilon && value.y > kFloatEpsilon && value.z > kFloatEpsilon) ||
        !std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z))
    {
        ErrorStringObject(GetInstanceID(), "%s", kInertiaTensorError);
        return;
    }
    if (actor != nullptr)
        actor->setMassSpaceInertiaTensor(ToKit(value));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return actor != nullptr ? FromKit(actor->getMassSpaceInertiaTensor()) : Vector3f(1.0f, 1.0f, 1.0f);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& value)
{
    Wait();
    implicitInertiaTensor = false;
    if (actor == nullptr)
        return;
    // Only the rotation of the mass frame is replaced; its position, the centre of mass, is kept.
    PhysicsKit::KitTransform pose = actor->getCMassLocalPose();
    pose.q = ToKit(value);
    actor->setCMassLocalPose(pose);
    UpdateVehicleSprungMasses();
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return actor != nullptr ? FromKit(actor->getCMassLocalPose().q) : Quaternionf::identity();
}

void Rigidbody::SetCenterOfMass(const Vector3f& value)
{
    Wait();
    if (actor != nullptr)
    {
        PhysicsKit::KitTransform pose = actor->getCMassLocalPose();
        pose.p = ToKit(value);
        actor->setCMassLocalPose(pose);
    }
    // Cleared before the update, so that ApplyMassDistribution passes the centre just written to
    // the computation instead of deriving one from the shapes.
    implicitCenterOfMass = false;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return actor != nullptr ? FromKit(actor->getCMassLocalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetSolverIterations(int32_t count)
{
    Wait();
    if (actor == nullptr)
        return;
    // Both counts are set in one call, so the velocity count is read first and handed back
    // unchanged.
    uint32_t position = 0, velocity = 0;
    actor->getSolverIterationCounts(position, velocity);
    actor->setSolverIterationCounts(uint32_t(std::clamp(count, 1, 255)), velocity);
}

void Rigidbody::SetSolverVelocityIterations(int32_t count)
{
    Wait();
    if (actor == nullptr)
        return;
    uint32_t position = 0, velocity = 0;
    actor->getSolverIterationCounts(position, velocity);
    actor->setSolverIterationCounts(position, uint32_t(std::clamp(count, 1, 255)));
}

int32_t Rigidbody::GetSolverIterations() const
{
    uint32_t position = 0, velocity = 0;
    if (actor != nullptr)
        actor->getSolverIterationCounts(position, velocity);
    return int32_t(position);
}

int32_t Rigidbody::GetSolverVelocityIterations() const
{
    uint32_t position = 0, velocity = 0;
    if (actor != nullptr)
        actor->getSolverIterationCounts(position, velocity);
    return int32_t(velocity);
}

// A body without an actor counts as asleep.
bool Rigidbody::IsSleeping() const
{
    return actor == nullptr || actor->isSleeping();
}

void Rigidbody::WakeUp()
{
    Wait();
    if (actor != nullptr && inScene && !actor->isKinematic())
        actor->wakeUp();
}

void Rigidbody::Sleep()
{
    Wait();
    if (actor != nullptr && inScene && !actor->isKinematic())
        actor->putToSleep();
}

// The sprung masses come last because they depend on the mass and the mass frame that
// ApplyMassDistribution has just settled.
void Rigidbody::UpdateMassDistribution()
{
    ApplyMassDistribution();
    UpdateVehicleSprungMasses();
}

void Rigidbody::UpdateVehicleSprungMasses()
{
    if (vehicle != nullptr)
        if (IVehicles* vehicles = GetVehiclesModule())
            vehicles->UpdateSprungMasses(*vehicle, m_Mass);
}

// Only marks the vehicle as dirty by its index; UpdateVehicleSprungMasses, by contrast, hands its
// change over at once.
void Rigidbody::NotifyVehicle()
{
    if (vehicleIndex != -1)
        if (IVehicles* vehicles = GetVehiclesModule())
            vehicles->MarkVehicleDirty(vehicleIndex);
}

// Derives whichever of centre and tensor is implicit from the shapes and keeps the one set by
// hand. A kinematic actor only gets its mass. If both were set by hand there is nothing to derive,
// and SetMass passes the mass on itself.
void Rigidbody::ApplyMassDistribution()
{
    Wait();
    if (actor == nullptr)
        return;
    if (actor->isKinematic())
    {
        actor->setMass(m_Mass);
        return;
    }
    if (!implicitInertiaTensor && !implicitCenterOfMass)
        return;
    // Saved up front, because the computation overwrites the mass frame and the tensor, and the
    // hand-set parts have to be put back afterwards.
    const PhysicsKit::KitTransform savedPose = actor->getCMassLocalPose();
    const PhysicsKit::KitVec3 savedInertia = actor->getMassSpaceInertiaTensor();
    if (PhysicsKit::KitRigidBodyExt::setMassAndUpdateInertia(*actor, m_Mass,
                                                             implicitCenterOfMass ? nullptr : &savedPose.p))
    {
        // A tensor set by hand keeps its axes and moments; only the centre follows the shapes.
        if (!implicitInertiaTensor)
        {
            PhysicsKit::KitTransform pose = actor->getCMassLocalPose();
            pose.q = savedPose.q;
            actor->setCMassLocalPose(pose);
            actor->setMassSpaceInertiaTensor(savedInertia);
        }
        if (m_Constraints != 0)
            ApplyConstraints();
        return;
    }
    // The computation failed. An implicit centre falls back to the body's origin and an implicit
    // tensor to (1, 1, 1) with the stored mass, so nothing is left over from earlier shapes.
    if (implicitCenterOfMass)
    {
        PhysicsKit::KitTransform pose = savedPose;
        pose.p = {0.0f, 0.0f, 0.0f};
        actor->setCMassLocalPose(pose);
    }
    if (implicitInertiaTensor)
    {
        actor->setMass(m_Mass);
        actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
        if (m_Constraints != 0)
            ApplyConstraints();
    }
}

// Holds frozen axes in place. Positions are pinned at the centre of mass, with the Transform as
// the reference, and rotations are blocked by a zero moment of inertia. The actor's pose is
// rebuilt from the corrected mass frame at the end.
void Rigidbody::ApplyConstraints()
{
    Wait();
    Transform* transform = GetTransformPtr();
    if (actor == nullptr || transform == nullptr)
        return;
    const uint32_t c = m_Constraints;
    const Vector3f position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();
    const PhysicsKit::KitTransform massLocal = actor->getCMassLocalPose();
    PhysicsKit::KitTransform massWorld = Compose(actor->getGlobalPose(), massLocal);
    // The world position the centre of mass would have if the actor stood exactly at the
    // Transform. With the Transform at y 5, the centre 1 above it and no rotation, the reference
    // is 6. An actor that drifted to y 5.2 has its centre at 6.2; freezing Y moves that back to 6,
    // and the final pose is at y 5 again.
    const Vector3f reference = position + RotateVector(rotation, FromKit(massLocal.p));
    Vector3f velocity = FromKit(actor->getLinearVelocity());
    if (c & kFreezePositionX)
        massWorld.p.x = reference.x, velocity.x = 0.0f;
    if (c & kFreezePositionY)
        massWorld.p.y = reference.y, velocity.y = 0.0f;
    if (c & kFreezePositionZ)
        massWorld.p.z = reference.z, velocity.z = 0.0f;
    if (!actor->isKinematic())
        actor->setLinearVelocity(ToKit(velocity), false);
    if (c & kFreezeRotation)
    {
        const Quaternionf frame = FromKit(massWorld.q);
        // The moments belong to the axes of the mass frame, so the angular velocity is turned into
        // that frame, cleared on the frozen axes and turned back. Rotation is therefore frozen
        // about these axes, not the world's.
        Vector3f angular = RotateVector(Conjugate(frame), FromKit(actor->getAngularVelocity()));
        PhysicsKit::KitVec3 inertia = actor->getMassSpaceInertiaTensor();
        bool changed = false;
        // A moment that is already zero means the axis was frozen before, so nothing is written
        // for it.
        if ((c & kFreezeRotationX) && inertia.x > 0.0f)
            inertia.x = 0.0f, angular.x = 0.0f, changed = true;
        if ((c & kFreezeRotationY) && inertia.y > 0.0f)
            inertia.y = 0.0f, angular.y = 0.0f, changed = true;
        if ((c & kFreezeRotationZ) && inertia.z > 0.0f)
            inertia.z = 0.0f, angular.z = 0.0f, changed = true;
        if (changed)
        {
            actor->setMassSpaceInertiaTensor(inertia);
            if (!actor->isKinematic())
                actor->setAngularVelocity(ToKit(RotateVector(frame, angular)), true);
        }
    }
    // Removes the local mass offset from the world mass frame, which leaves the pose of the actor
    // itself.
    actor->setGlobalPose(Compose(massWorld, InversePose(massLocal)), false);
}

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    // A zero force returns before the wait, so calling this each frame with nothing to apply costs
    // neither a wait nor a call into the actor.
    if (!inScene || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f))
        return;
    Wait();
    if (actor == nullptr || actor->isKinematic())
        return;
    const KitForce converted = ConvertForceMode(force, mode, m_Mass);
    actor->addForce(ToKit(converted.force), converted.mode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    if (!inScene || (torque.x == 0.0f && torque.y == 0.0f && torque.z == 0.0f))
        return;
    Wait();
    if (actor == nullptr || actor->isKinematic())
        return;
    const KitForce converted = ConvertForceMode(torque, mode, m_Mass);
    actor->addTorque(ToKit(converted.force), converted.mode, true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode)
{
    if (!inScene || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f))
        return;
    Wait();
    // The force acts at a given point, so its torque depends on where the body is; Transform
    // changes are brought over first.
    SyncIfAutomatic();
    if (actor == nullptr || actor->isKinematic())
        return;
    const KitForce converted = ConvertForceMode(force, mode, m_Mass);
    PhysicsKit::KitRigidBodyExt::addForceAtPos(*actor, ToKit(converted.force), ToKit(position),
                                               converted.mode, true);
}

Vector3f Rigidbody::GetPosition() const
{
    SyncIfAutomatic();
    return actor != nullptr ? FromKit(actor->getGlobalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const
{
    SyncIfAutomatic();
    return actor != nullptr ? FromKit(actor->getGlobalPose().q) : Quaternionf::identity();
}

// Unlike GetPosition and GetRotation, this reads the actor as it stands, without bringing
// Transform changes over first.
PhysicsKit::KitTransform Rigidbody::GetPose() const
{
    return actor != nullptr ? actor->getGlobalPose() : PhysicsKit::KitTransform{};
}

// Places the actor at the Transform at once. A kinematic actor gets the same pose as its target
// too, so a target from before can't pull it away in the next step.
void Rigidbody::SyncPoseFromTransform()
{
    Wait();
    Transform* transform = GetTransformPtr();
    if (actor == nullptr || transform == nullptr)
        return;
    const PhysicsKit::KitTransform pose = MakePose(transform->GetPosition(), transform->GetRotation());
    if (actor->isKinematic())
    {
        SetKinematicTarget(pose);
        kinematicTargetPending = true;
    }
    actor->setGlobalPose(pose, true);
}

// Ignored unless the actor is kinematic and in the scene, so callers needn't test for that
// themselves.
void Rigidbody::SetKinematicTarget(const PhysicsKit::KitTransform& pose)
{
    if (inScene && actor != nullptr && actor->isKinematic())
        actor->setKinematicTarget(pose);
}

void Rigidbody::SetKinematicPositionTarget(const Vector3f& position)
{
    if (!inScene || actor == nullptr)
        return;
    PhysicsKit::KitTransform target;
    // Starts from a target that is already set, if there is one, so separate moves combine. After
    // MovePosition(p), MoveRotation(r) finds the target holding p, replaces only the rotation, and
    // the step goes to both. Without a target, the current pose supplies the other half.
    if (!actor->getKinematicTarget(target))
    {
        SyncIfAutomatic();
        target = actor->getGlobalPose();
    }
    target.p = ToKit(position);
    SetKinematicTarget(target);
}

void Rigidbody::SetKinematicRotationTarget(const Quaternionf& rotation)
{
    if (!inScene || actor == nullptr)
        return;
    PhysicsKit::KitTransform target;
    if (!actor->getKinematicTarget(target))
    {
        SyncIfAutomatic();
        target = actor->getGlobalPose();
    }
    target.q = ToKit(rotation);
    SetKinematicTarget(target);
}

// Takes over a Transform change. A kinematic actor gets a new target; a dynamic one only has its
// interpolation marked for reset, and its pose changes only if teleport is set.
void Rigidbody::TransformChanged(bool teleport)
{
    Wait();
    Transform* transform = GetTransformPtr();
    if (actor == nullptr || transform == nullptr)
        return;
    const PhysicsKit::KitTransform pose = MakePose(transform->GetPosition(), transform->GetRotation());
    if (actor->isKinematic())
    {
        PhysicsKit::KitTransform current;
        // A target that is already set is where the body is heading, so the new pose is compared
        // with that before the current pose.
        if (!actor->getKinematicTarget(current))
            current = actor->getGlobalPose();
        if (!PoseMatchesTransform(pose, current))
            SetKinematicTarget(pose);
        kinematicTargetPending = true;
    }
    else if (interpolationRecord != nullptr)
    {
        interpolationRecord->reset = 1;
    }
    // Skips the write if the Transform already agrees with the actor within the tolerance.
    if (teleport && !PoseMatchesTransform(pose, actor->getGlobalPose()))
        actor->setGlobalPose(pose, true);
}

// With teleport the pose is written at once, even for a kinematic actor, which also gets the
// target. The caller decides through pending what state the kinematic flag is left in; root motion
// passes false.
void Rigidbody::SetPosition(const Vector3f& position, bool teleport, bool pending)
{
    if (actor == nullptr)
        return;
    PhysicsKit::KitTransform pose = actor->getGlobalPose();
    pose.p = ToKit(position);
    Wait();
    if (actor->isKinematic())
    {
        SetKinematicPositionTarget(position);
        kinematicTargetPending = pending;
    }
    else if (interpolationRecord != nullptr)
    {
        interpolationRecord->reset = 1;
    }
    if (teleport)
        actor->setGlobalPose(pose, true);
}

// A rotation that isn't of unit length is refused with an error and the body stays unchanged.
// Otherwise it works as SetPosition does.
void Rigidbody::SetRotation(const Quaternionf& rotation, bool teleport, bool pending)
{
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject(GetInstanceID(), "%s", kUnitRotationError);
        return;
    }
    if (actor == nullptr)
        return;
    PhysicsKit::KitTransform pose = actor->getGlobalPose();
    pose.q = ToKit(rotation);
    Wait();
    if (actor->isKinematic())
    {
        SetKinematicRotationTarget(rotation);
        kinematicTargetPending = pending;
    }
    else if (interpolationRecord != nullptr)
    {
        interpolationRecord->reset = 1;
    }
    if (teleport)
        actor->setGlobalPose(pose, true);
}

// A dynamic actor takes the rotation at once, while a kinematic one gets it as a target for the
// step. The pending flag is cleared here, whereas TransformChanged sets it for targets that come
// from the Transform.
void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject(GetInstanceID(), "%s", kUnitRotationError);
        return;
    }
    Wait();
    if (actor == nullptr)
        return;
    if (!actor->isKinematic())
    {
        PhysicsKit::KitTransform pose = actor->getGlobalPose();
        pose.q = ToKit(rotation);
        actor->setGlobalPose(pose, true);
    }
    else
    {
        SetKinematicRotationTarget(rotation);
        kinematicTargetPending = false;
    }
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    Wait();
    if (actor == nullptr)
        return;
    if (!actor->isKinematic())
    {
        PhysicsKit::KitTransform pose = actor->getGlobalPose();
        pose.p = ToKit(position);
        actor->setGlobalPose(pose, true);
    }
    else
    {
        SetKinematicPositionTarget(position);
        kinematicTargetPending = false;
    }
}

void Rigidbody::AddConcaveMeshCollider(RigidbodyListNode& node)
{
    // A node can be in one list only, so a collider that is added again or comes from another body
    // is taken out first.
    node.Unlink();
    concaveMeshColliders.PushBack(node);
}

// Applies an animation's root motion once: didApply stops a second application of the same data. A
// kinematic body is moved directly by the delta, while a dynamic one gets the velocity that covers
// the delta within the frame, so collisions still act on it.
void Rigidbody::OnAnimatorMoveBuiltin(RootMotionData& data)
{
    if (actor == nullptr || data.didApply)
        return;
    SyncIfAutomatic();
    if (actor->isKinematic())
    {
        SetPosition(FromKit(actor->getGlobalPose().p) + data.deltaPosition, true, false);
        SetRotation(data.targetRotation, true, false);
    }
    else
    {
        const PhysicsKit::KitTransform pose = actor->getGlobalPose();
        const Quaternionf frame = FromKit(pose.q);
        const TimeManager* time = GetTimeManagerPtr();
        const float inverseDelta = time != nullptr ? time->GetInverseDeltaTime() : 0.0f;
        // Delta divided by time, in the body's own frame. With a delta of (0.02, 0, 0.1), an
        // inverse delta time of 50 and no rotation, this is (1, 0, 5). Without a time manager it
        // is zero.
        const Vector3f target = RotateVector(Conjugate(frame), data.deltaPosition * inverseDelta);
        const Vector3f current = RotateVector(Conjugate(frame), FromKit(actor->getLinearVelocity()));
        const float w = data.gravityWeight;
        // The weight blends only the body's vertical axis. With a target of (1, 0, 5), a current y
        // of -3 and a weight of 1, the fall is kept and the result is (1, -3, 5); a weight of 0.25
        // gives y -0.75, and 0 takes y from the animation alone.
        const Vector3f local(target.x, w * current.y + (1.0f - w) * target.y, target.z);
        // Done only while gravity acts on the body. A weight of 1 makes the force zero, and
        // AddForce then returns without doing anything.
        if ((actor->getActorFlags() & PhysicsKit::kDisableGravity) == 0)
            if (const PhysicsManager* manager = GetPhysicsManager())
                AddForce(manager->m_Gravity * -(1.0f - w), 0);
        SetVelocity(RotateVector(frame, local));
        MoveRotation(data.targetRotation);
    }
    data.didApply = true;
}
