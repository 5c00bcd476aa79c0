/*
 * Ties the component to one solver body. CreateBody builds it from the stored fields and the
 * transform, adds the freeze joints and pulls in the colliders below; DestroyBody takes it down
 * and passes the colliders on. Setters such as SetConstraints keep the field even without a body,
 * so that CreateBody or ApplyStoredSettings can use it later. While a move is pending the body
 * carries a borrowed velocity and no drag, and the Restore methods bring back the parked velocity
 * and the stored drag. Shapes, joints and contacts depend on the body type, so SetBodyType
 * rebuilds them together.
 */
#include "Modules/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/WheelJoint.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/RootMotionData.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

IMPLEMENT_OBJECT_CLASS(Rigidbody2D, kRigidbody2DClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(Rigidbody2D)

namespace
{
constexpr uint32_t kBodyTypeMetaFlags = 0x800000;
constexpr uint32_t kConstraintsMetaFlags = 0xC00000;
constexpr float kMinMass = 0.0001f;
constexpr float kMaxValue = 1000000.0f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kSleepSpeed = 1.1920929e-07f;
constexpr const char* kAutoMassWarning = "Mass cannot be set on the rigid-body when it is using auto-mass.";
constexpr const char* kMoveRotationWarning = "Cannot use 'MoveRotation' on a static body.";

float ClampDrag(float value)
{
    // Written as a negated comparison so that NaN also becomes 0; positive infinity ends at the
    // maximum.
    if (!(value >= 0.0f))
        return 0.0f;
    return std::min(value, kMaxValue);
}

// Clears the gathered force and torque along with the velocities, so nothing applied before the
// sleep is left to act when the body wakes.
void PutToRest(Solver2D::b2RigidBody& body)
{
    body.flags &= uint16_t(~Solver2D::kBodyAwake);
    body.sleepTime = 0.0f;
    body.linearVelocity = Solver2D::b2Vector2{};
    body.angularVelocity = 0.0f;
    body.force = Solver2D::b2Vector2{};
    body.torque = 0.0f;
}

// Calls visit for every collider of the game object and of its descendants.
template <class Visit>
void ForEachColliderBelow(Transform& transform, Visit visit)
{
    // Visits the object's own colliders first, then each child in depth. Colliders under a nested
    // rigidbody are visited too, so callers filter with FindAttachedRigidbody. Counts are read
    // again at each step: a visit must not add or remove components or children, or the walk could
    // skip some.
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = GameObjectGetComponentAt(*gameObject, i);
            if (component != nullptr && component->Is<Collider2D>())
                visit(*static_cast<Collider2D*>(component));
        }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            ForEachColliderBelow(*child, visit);
}

// Calls visit for every rigidbody on the game objects below the transform.
template <class Visit>
void ForEachRigidbodyBelow(Transform& transform, Visit visit)
{
    // The transform's own rigidbody is left out. The walk continues below a rigidbody it finds, so
    // bodies nested several levels deep are visited as well.
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        if (child == nullptr)
            continue;
        if (GameObject* gameObject = child->GetGameObjectPtr())
            if (auto* found = static_cast<Rigidbody2D*>(
                    GameObjectQueryComponent(*gameObject, Rigidbody2D::GetClassRuntimeType())))
                visit(*found);
        ForEachRigidbodyBelow(*child, visit);
    }
}

PhysicsManager2D* Manager()
{
    return GetPhysicsManager2DInstance();
}

// Wakes the body when its layer changes; SetSleeping keeps a static body at rest even so.
void OnLayersChangedMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<Rigidbody2D*>(receiver)->SetSleeping(false);
}

void OnAnimatorMoveMessage(Object* receiver, int32_t, MessageData& data)
{
    // The motion data is changed in place: ApplyRootMotion sets didApply in the sender's struct. A
    // message without data is ignored.
    if (auto* motion = reinterpret_cast<RootMotionData*>(data.data))
        static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*motion);
}

void InitializeRigidbody2DClass()
{
    Rigidbody2D::RegisterMessageCallbacks(GetMessageHandler());
}
} // namespace

// Any value other than 0 and 1 gives a static body, so an unknown type cannot start moving.
Solver2D::b2RigidBodyType MapBodyType2D(int32_t type)
{
    switch (type)
    {
        case 0:
            return Solver2D::kDynamicBody;
        case 1:
            return Solver2D::kKinematicBody;
        default:
            return Solver2D::kStaticBody;
    }
}

Rigidbody2D::Rigidbody2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
    // The pose record and the list node point back at this object, so the component must stay at
    // one address.
    poseRecord.owner = this;
    bucketNode.owner = this;
}

Rigidbody2D::~Rigidbody2D()
{
    DestroyBody();
}

bool Rigidbody2D::RegisterRigidbody2DClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeRigidbody2DClass;
    return RegisterClass(moduleName, extras);
}

// A message identifier that has no number yet is passed over, so this must run after the
// identifiers are numbered for the handlers to take effect.
void Rigidbody2D::RegisterMessageCallbacks(MessageHandler& handler)
{
    if (kLayersChanged.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Rigidbody2D::GetClassRuntimeType(), kLayersChanged,
                                &OnLayersChangedMessage, nullptr);
    if (kOnAnimatorMoveBuiltin.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Rigidbody2D::GetClassRuntimeType(), kOnAnimatorMoveBuiltin,
                                &OnAnimatorMoveMessage, nullptr);
}

template <class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // A reference remap needs only the object reference; the plain values are skipped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Material, "m_Material");
    }
    else
    {
        // The order of these calls is the stored layout. The three bools are followed by an align,
        // so a new field placed among them would shift everything after it in existing data.
        transfer.Transfer(m_BodyType, "m_BodyType", kBodyTypeMetaFlags);
        transfer.Transfer(m_Simulated, "m_Simulated");
        transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
        transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
        transfer.Align();
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_LinearDrag, "m_LinearDrag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_GravityScale, "m_GravityScale");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_SleepingMode, "m_SleepingMode");
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
        transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlags);
        if constexpr (TransferFunction::IsReading())
        {
            // Older data: an absent field leaves the value as read.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                // Preset from the value already read, so that data without the old field keeps its
                // rotation constraint.
                bool fixedAngle = (m_Constraints & kFreezeRotation2D) != 0;
                transfer.Transfer(fixedAngle, "m_FixedAngle");
                m_Constraints =
                    fixedAngle ? (m_Constraints | kFreezeRotation2D) : (m_Constraints & ~kFreezeRotation2D);
            }
            if (transfer.IsVersionSmallerOrEqual(3))
            {
                // Only a changed answer rewrites the type. A static body starts with kinematic
                // false; if the old field is absent or false it stays static, whereas assigning
                // without the comparison would make it dynamic.
                const int32_t before = m_BodyType;
                bool kinematic = before == int32_t(RigidbodyType2D::kKinematic);
                transfer.Transfer(kinematic, "m_IsKinematic");
                if (kinematic != (before == int32_t(RigidbodyType2D::kKinematic)))
                    m_BodyType =
                        kinematic ? int32_t(RigidbodyType2D::kKinematic) : int32_t(RigidbodyType2D::kDynamic);
            }
        }
    }
}

Transform* Rigidbody2D::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Simulated = true;
    m_UseAutoMass = false;
    m_UseFullKinematicContacts = false;
    m_Constraints = 0;
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
    m_BodyType = 0;
    m_Material = PPtr<PhysicsMaterial2D>();
}

// Brings loaded values into the ranges the other methods expect. The negated mass test also
// catches NaN, which becomes 0.0001.
void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!(m_Mass >= kMinMass))
        m_Mass = kMinMass;
    m_Mass = std::min(m_Mass, kMaxValue);
    m_LinearDrag = ClampDrag(m_LinearDrag);
    m_AngularDrag = ClampDrag(m_AngularDrag);
    if (!std::isfinite(m_GravityScale))
        m_GravityScale = 1.0f;
    m_GravityScale = std::clamp(m_GravityScale, -kMaxValue, kMaxValue);
    // The cast to unsigned folds both bounds into one test: -1 becomes 4294967295 and is reset
    // like any value above 2.
    if (uint32_t(m_Interpolate) > 2u)
        m_Interpolate = 0;
    if (uint32_t(m_SleepingMode) > 2u)
        m_SleepingMode = 1;
    if (uint32_t(m_CollisionDetection) > 1u)
        m_CollisionDetection = 0;
    if (uint32_t(m_BodyType) > 3u)
        m_BodyType = 0;
}

// Does nothing if a body exists or there is no world yet, so repeated calls cannot make a second
// body.
void Rigidbody2D::CreateBody()
{
    PhysicsManager2D* manager = Manager();
    if (body != nullptr || manager == nullptr || manager->GetWorld() == nullptr)
        return;
    Solver2D::b2RigidBodyDesc desc;
    desc.type = MapBodyType2D(m_BodyType);
    // The body points at the bodyOwner member, not at the component itself; FromBody depends on
    // exactly this type.
    desc.owner = &bodyOwner;
    desc.bullet = m_CollisionDetection == 1;
    desc.linearDamping = ClampDrag(m_LinearDrag);
    desc.angularDamping = ClampDrag(m_AngularDrag);
    desc.gravityScale = m_GravityScale;
    desc.fixedRotation = (m_Constraints & kFreezeRotation2D) != 0;
    desc.active = m_Simulated;
    if (desc.type == Solver2D::kStaticBody)
    {
        // A static body starts asleep whatever the sleeping mode says.
        desc.allowSleep = true;
        desc.awake = false;
    }
    else
    {
        // Mode 0 forbids sleeping, mode 1 starts awake and may fall asleep, mode 2 starts asleep.
        desc.allowSleep = m_SleepingMode != 0;
        desc.awake = m_SleepingMode != 2;
    }
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransformPtr();
    // Only an active object lends its pose; otherwise the description keeps its default position
    // and angle.
    if (gameObject != nullptr && transform != nullptr && GameObjectIsActiveInHierarchy(*gameObject))
    {
        const Vector3f position = transform->GetPosition();
        desc.position = Solver2D::b2Vector2{position.x, position.y};
        desc.angle = TwistAngle(transform->GetRotation());
    }
    body = manager->GetWorld()->CreateBody(desc);
    if (body == nullptr)
    {
        ErrorStringObject(GetInstanceID(), "Rigidbody2D: the 2D world could not create a body.");
        return;
    }
    // From here on the body member is set, which the following steps need: UpdateConstraints
    // ignores any body other than this one. AttachColliders comes last, so the rebuilt shapes find
    // a body that is already linked and constrained.
    body->RecomputeMass();
    ResetPoseRecord();
    manager->LinkRigidbody(*this);
    manager->AddRigidbodyInterest(*this);
    FindParentRigidbody(nullptr);
    UpdateConstraints(*body);
    AttachColliders();
}

// Rebuilds only colliders that should hang on this body and do not yet. Those already attached are
// left alone, and those nearer to a nested rigidbody find that one instead.
void Rigidbody2D::AttachColliders()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    ForEachColliderBelow(*transform,
                         [&](Collider2D& collider)
                         {
                             if (collider.IsAddedToManager() &&
                                 collider.FindAttachedRigidbody(nullptr) == this &&
                                 collider.GetAttachedRigidbody() != this)
                                 collider.RecreateShapesSlot(nullptr);
                         });
}

// Does nothing without a body, so Deactivate, MainThreadCleanup and the destructor can each call
// it in turn.
void Rigidbody2D::DestroyBody()
{
    if (body == nullptr)
        return;
    PhysicsManager2D* manager = Manager();
    // The colliders move to the body that carries them without this one (or are dropped when
    // their game object goes inactive with it).
    dynamic_array<Collider2D*> colliders;
    // Must come first: the list is read from the body's shapes, which the loop below destroys.
    GetAttachedColliders(colliders);
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
    for (Collider2D* collider : colliders)
        collider->DestroyShapes();
    // The world is taken from the body before the body goes. The joints hold on to the body, so
    // they are destroyed ahead of it and their pointers cleared.
    Solver2D::b2PhysicsWorld* world = body->world;
    if (freezeX != nullptr)
        world->DestroyJoint(freezeX);
    if (freezeY != nullptr)
        world->DestroyJoint(freezeY);
    freezeX = freezeY = nullptr;
    world->DestroyBody(body);
    body = nullptr;
    if (manager != nullptr)
    {
        manager->ClearContactsWhenNotPlaying();
        manager->ForgetPairRigidbody(*this);
        manager->UnlinkRigidbody(*this);
        manager->RemoveRigidbodyInterest(*this);
    }
    // The colliders have no shapes at this point. Passing this keeps them from choosing the
    // rigidbody that is just losing its body.
    if (active)
        for (Collider2D* collider : colliders)
            if (collider->IsAddedToManager())
                collider->CreateShapesOnBody(this);
}

// Drops the pointers without calling the world. DestroyBody then returns at once, so nothing in
// this class will free the body or the joints afterwards; that must be settled by the caller.
void Rigidbody2D::ForgetBody()
{
    body = nullptr;
    freezeX = freezeY = nullptr;
    bucketNode.Unlink();
    poseRecord.index = -1;
}

// Pushes the fields into an existing body, as after a load that changed them directly. The type is
// forced because m_BodyType already holds the new value and would otherwise look unchanged.
void Rigidbody2D::ApplyStoredSettings()
{
    if (body == nullptr)
        return;
    body->SetActive(m_Simulated);
    SetBodyType(m_BodyType, true);
    // SetMass refuses with a warning under auto mass, so that case recomputes directly.
    if (m_UseAutoMass)
        body->RecomputeMass();
    else
        SetMass(m_Mass);
    m_LinearDrag = ClampDrag(m_LinearDrag);
    m_AngularDrag = ClampDrag(m_AngularDrag);
    if (!positionMovePending)
        body->linearDamping = m_LinearDrag;
    if (!rotationMovePending)
        body->angularDamping = m_AngularDrag;
    SetGravityScale(m_GravityScale);
    ResetPoseRecord();
    if (m_CollisionDetection == 1)
        body->flags |= Solver2D::kBodyBullet;
    else
        body->flags &= uint16_t(~Solver2D::kBodyBullet);
    SetSleepingMode(m_SleepingMode);
    if (m_SleepingMode == 0)
        SetSleeping(false);
}

// Which steps run depends on the bits of mode. Mode 0 applies the fields and refreshes the
// contacts; 0x4 skips the fields but relinks what lies below and refreshes; 0x8 applies the fields
// and sets the sleep state, without the refresh.
void Rigidbody2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject) && body == nullptr)
        CreateBody();
    if ((int32_t(mode) & 0x7) == 0)
        ApplyStoredSettings();
    if ((int32_t(mode) & 0x4) != 0)
        RelinkBelow();
    if ((int32_t(mode) & 0x8) != 0 && m_SleepingMode != 0)
        SetSleeping(m_SleepingMode == 2);
    if (int32_t(mode) == 0 || (int32_t(mode) & 0x14) != 0)
    {
        // A body that starts asleep stays so: the material's refilter and the refresh wake only the
        // bodies it touches.
        const bool keepAsleep = m_SleepingMode == 2 && IsSleeping();
        // Assigns the same material again, for the effect that every attached collider applies it
        // anew.
        SetMaterial(m_Material);
        RefreshContacts();
        // RefreshContacts ends by waking this body, so the sleep state is noted before it and put
        // back here.
        if (keepAsleep)
            SetSleeping(true);
        FindParentRigidbody(nullptr);
    }
}

void Rigidbody2D::Deactivate(DeactivationMode mode)
{
    // The bodies below look for their parent body again without this one (with the game object
    // destroyed they go with it).
    if (mode != DeactivationMode::kGameObjectDestroyed)
        ReparentBodiesBelow();
    DestroyBody();
    Super::Deactivate(mode);
}

// Deactivate may have removed the body already; then this call has nothing to destroy.
void Rigidbody2D::MainThreadCleanup()
{
    DestroyBody();
    Super::MainThreadCleanup();
}

void Rigidbody2D::RelinkBelow()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    // The colliders below that now hang on this body (not those of a nested body): each leaves the
    // composite it fed and takes the one of this body's game object.
    ForEachColliderBelow(*transform,
                         [this](Collider2D& collider)
                         {
                             if (collider.GetEnabled() && collider.IsAddedToManager() &&
                                 collider.FindAttachedRigidbody(nullptr) == this)
                                 collider.ReattachToRigidbody(this);
                         });
    // Runs for all bodies below, not only direct children, as this one may now sit between a deep
    // body and its former parent.
    ForEachRigidbodyBelow(*transform, [](Rigidbody2D& below) { below.FindParentRigidbody(nullptr); });
}

// parentRigidbody is a plain pointer, so each body that refers to this one must drop it. Passing
// this as skip makes the search go on to the next rigidbody further up, although this component is
// still on its game object.
void Rigidbody2D::ReparentBodiesBelow()
{
    if (Transform* transform = GetTransformPtr())
        ForEachRigidbodyBelow(*transform,
                              [this](Rigidbody2D& below)
                              {
                                  if (below.parentRigidbody == this)
                                      below.FindParentRigidbody(this);
                              });
}

// With auto mass the value is refused and the field stays as it was. Otherwise NaN and anything
// below 0.0001 become 0.0001, and the body takes the mass over through RecomputeMass.
void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kAutoMassWarning);
        return;
    }
    if (!(mass >= kMinMass))
        mass = kMinMass;
    m_Mass = std::min(mass, kMaxValue);
    if (body != nullptr)
        body->RecomputeMass();
}

Rigidbody2D* Rigidbody2D::FromBody(const Solver2D::b2RigidBody* body)
{
    // A body without an owner gives null, so callers must expect that for bodies no component
    // made.
    return body != nullptr && body->owner != nullptr ? &static_cast<BodyOwner*>(body->owner)->owner : nullptr;
}

void Rigidbody2D::UpdateConstraints(Solver2D::b2RigidBody& solverBody)
{
    if (&solverBody != body)
        return;
    const bool fixedRotation = (m_Constraints & kFreezeRotation2D) != 0;
    // Rotation is a flag on the body, so it is set even when the world is locked; the call is made
    // only on a change.
    if (((solverBody.flags & Solver2D::kBodyFixedRotation) != 0) != fixedRotation)
        solverBody.SetFixedRotation(fixedRotation);
    Solver2D::b2PhysicsWorld* world = solverBody.world;
    PhysicsManager2D* manager = Manager();
    // Joints cannot be made or destroyed while the world is stepping. The present joints then stay
    // as they are until a later call.
    if (world == nullptr || world->IsLocked())
        return;
    // Both joints are always rebuilt rather than compared. Clearing the pointers keeps a later
    // call or DestroyBody from destroying a joint twice.
    if (freezeX != nullptr)
        world->DestroyJoint(freezeX);
    if (freezeY != nullptr)
        world->DestroyJoint(freezeY);
    freezeX = freezeY = nullptr;
    if (manager != nullptr)
        manager->ClearContactsWhenNotPlaying();
    // A static body does not move, so it needs no freeze joints; the old ones are already gone by
    // now.
    if (manager == nullptr || manager->GetGroundBody() == nullptr ||
        MapBodyType2D(m_BodyType) == Solver2D::kStaticBody)
        return;
    // Each frozen axis is held by its own joint to the ground body, with true choosing x and false
    // y, so one axis can be freed without the other.
    if (m_Constraints & kFreezePositionX2D)
    {
        const Solver2D::b2WheelJointDesc desc =
            Solver2D::b2PositionConstraintJointDesc(manager->GetGroundBody(), body, true);
        freezeX = world->CreateJoint(desc);
    }
    if (m_Constraints & kFreezePositionY2D)
    {
        const Solver2D::b2WheelJointDesc desc =
            Solver2D::b2PositionConstraintJointDesc(manager->GetGroundBody(), body, false);
        freezeY = world->CreateJoint(desc);
    }
}

void Rigidbody2D::SetConstraints(int32_t flags)
{
    // Bits outside the three known constraints are dropped before they reach the stored field.
    m_Constraints = flags & (kFreezePositionX2D | kFreezePositionY2D | kFreezeRotation2D);
    if (body != nullptr)
        UpdateConstraints(*body);
}

// The field changes even without a body. With one, an unchanged type does nothing unless force is
// set.
void Rigidbody2D::SetBodyType(int32_t type, bool force)
{
    const bool changed = type != m_BodyType;
    m_BodyType = type;
    if (body == nullptr || (!changed && !force))
        return;
    // The list is taken before anything changes and is used both to hold the pairs and to rebuild
    // the shapes.
    dynamic_array<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    // The colliders' pairs wait, held, for the rebuilt shapes instead of exiting and entering again.
    if (PhysicsManager2D* manager = Manager())
        for (Collider2D* collider : colliders)
            manager->MarkPairsHeld(*collider);
    body->SetType(MapBodyType2D(type));
    ResetPoseRecord();
    // These run after SetType because they look at the new type: a body that has just become
    // static does not get its parked velocity back, while its drag is restored in any case.
    RestoreMovedLinearVelocity();
    RestoreMovedAngularVelocity();
    UpdateConstraints(*body);
    for (Collider2D* collider : colliders)
        collider->RecreateShapesSlot(nullptr);
    RefreshContacts();
    FindParentRigidbody(nullptr);
}

void Rigidbody2D::RefreshContacts()
{
    if (body == nullptr)
        return;
    const bool isStatic = MapBodyType2D(m_BodyType) == Solver2D::kStaticBody;
    dynamic_array<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
    {
        // Colliders that are disabled, used by an effector or without shapes have nothing to
        // refilter here.
        if (!collider->GetEnabled() || collider->m_UsedByEffector || collider->GetShapes().empty())
            continue;
        collider->RefilterShapes();
        // A static body is not simulated itself, so the bodies resting on it are woken to notice
        // the change.
        if (isStatic)
            for (Solver2D::b2ContactLink* link = body->contactList; link != nullptr; link = link->next)
                if (link->other != nullptr)
                    Solver2D::b2WakeBody(*link->other);
    }
    Solver2D::b2WakeBody(*body);
}

// Applies one animation step to the body, at most once per message: didApply stops a second use.
// Static bodies and non-finite motion are left alone without setting the flag.
void Rigidbody2D::ApplyRootMotion(RootMotionData& motion)
{
    const Solver2D::b2RigidBodyType type = MapBodyType2D(m_BodyType);
    if (body == nullptr || type == Solver2D::kStaticBody || motion.didApply)
        return;
    Quaternionf target = motion.targetRotation;
    // A quaternion and its negation are the same rotation, but only w >= 0 keeps the angle within
    // half a turn. For z = 0.7071 and w = -0.7071 the flip gives -90 degrees instead of 270. Only
    // z and w are used below.
    if (target.w < 0.0f)
        target = Quaternionf(target.x, target.y, -target.z, -target.w);
    const float angle = 2.0f * std::atan2(target.z, target.w);
    if (!std::isfinite(angle) || !std::isfinite(motion.deltaPosition.x) ||
        !std::isfinite(motion.deltaPosition.y))
        return;
    if (type == Solver2D::kKinematicBody)
    {
        // A kinematic body is placed directly: the position moves by the delta, while the angle is
        // absolute.
        body->SetPose(Solver2D::b2Vector2{body->pose.position.x + motion.deltaPosition.x,
                                          body->pose.position.y + motion.deltaPosition.y},
                      angle);
    }
    else
    {
        Transform* transform = GetTransformPtr();
        const Quaternionf rotation =
            transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
        const Quaternionf inverse = Conjugate(rotation);
        const TimeManager* time = GetTimeManagerPtr();
        const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
        // Turns the step's movement into a velocity: 0.1 units in 0.02 s is 5 units per second.
        // Without elapsed time the motion's share is 0 instead of a division by zero.
        const float perSecond = delta > 0.0f ? 1.0f / delta : 0.0f;
        const Vector2f velocity = GetVelocity();
        // Both velocities are turned into the object's local frame, so that the blend below acts
        // on its own y axis; the result is turned back before it is stored.
        Vector3f a = RotateVector(inverse, motion.deltaPosition * perSecond);
        const Vector3f b = RotateVector(inverse, Vector3f(velocity.x, velocity.y, 0.0f));
        // With a weight of 0.25, a body velocity of -4 and a motion velocity of 2, the local y
        // becomes 0.25 * -4 + 0.75 * 2 = 0.5.
        const float g = motion.gravityWeight;
        // The gravity weight keeps that share of the body's own velocity along the local y axis.
        a.y = g * b.y + (1.0f - g) * a.y;
        if (m_GravityScale > 0.0f)
        {
            const Physics2DSettings* settings = GetPhysics2DSettings();
            const Vector2f gravity = settings != nullptr ? settings->m_Gravity : Vector2f(0.0f, -9.81f);
            // Cancels the part of gravity the animation takes over. With weight 0, mass 2, scale 1
            // and gravity -9.81 the force is +19.62, the body's whole weight; with weight 1 it is
            // zero.
            const float share = -(1.0f - g) * m_Mass * m_GravityScale;
            AddForce(Vector2f(share * gravity.x, share * gravity.y), false);
        }
        const Vector3f u = RotateVector(rotation, a);
        if (std::isfinite(u.x) && std::isfinite(u.y))
        {
            if (u.x * u.x + u.y * u.y > 0.0f)
                Solver2D::b2WakeBody(*body);
            body->linearVelocity = Solver2D::b2Vector2{u.x, u.y};
        }
        // The angle is in radians here, but MoveRotation expects degrees.
        MoveRotation(angle * 57.29578f);
    }
    // Tested again because MoveRotation can run a transform sync.
    if (body != nullptr)
        Solver2D::b2WakeBody(*body);
    motion.didApply = true;
}

void Rigidbody2D::SetGravityScale(float value)
{
    // A non-finite scale becomes 1. std::clamp would hold infinity at the limit but let NaN
    // through.
    if (!std::isfinite(value))
        value = 1.0f;
    m_GravityScale = std::clamp(value, -kMaxValue, kMaxValue);
    // A difference of up to 1e-06 leaves the body untouched, so setting the same value again does
    // not wake it.
    if (body == nullptr || std::fabs(body->gravityScale - m_GravityScale) <= 1e-6f)
        return;
    body->gravityScale = m_GravityScale;
    // With a scale of 0 there is no new pull to react to, so a sleeping body may stay asleep.
    if (m_GravityScale != 0.0f)
        Solver2D::b2WakeBody(*body);
}

void Rigidbody2D::SetSleepingMode(int32_t mode)
{
    m_SleepingMode = mode;
    if (body == nullptr)
        return;
    if (mode != 0)
        body->flags |= Solver2D::kBodyAutoSleep;
    else
    {
        // Waking is needed as well as clearing the flag: a body already asleep would otherwise
        // stay so in a mode that forbids sleep.
        body->flags &= uint16_t(~Solver2D::kBodyAutoSleep);
        Solver2D::b2WakeBody(*body);
    }
    if (mode == 2)
    {
        body->flags |= Solver2D::kBodyHoldAsleep;
        const Solver2D::b2Vector2 v = body->linearVelocity;
        // A moving body is not stopped by the mode change; it is put to rest only if it is
        // practically still.
        if (v.x * v.x + v.y * v.y < kSleepSpeed && std::fabs(body->angularVelocity) < kSleepSpeed)
            PutToRest(*body);
    }
    else
    {
        body->flags &= uint16_t(~Solver2D::kBodyHoldAsleep);
    }
}

// Putting a body to sleep also discards its velocity and gathered forces. A static body is put to
// rest even when asked to wake.
void Rigidbody2D::SetSleeping(bool sleep)
{
    if (body == nullptr)
        return;
    if (sleep || body->type == Solver2D::kStaticBody)
        PutToRest(*body);
    else
        Solver2D::b2WakeBody(*body);
}

bool Rigidbody2D::IsSleeping() const
{
    // Without a body the answer is false, so false does not prove that a body is awake.
    return body != nullptr && !body->IsAwake();
}

// Colliders are told at once; without a body the list is empty and only the field changes.
void Rigidbody2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    m_Material = material;
    dynamic_array<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->ApplyMaterial();
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (body == nullptr || MapBodyType2D(m_BodyType) == Solver2D::kStaticBody)
        return Vector2f(0.0f, 0.0f);
    // During a move the body's own velocity is the one that carries out the move, so the parked
    // velocity is returned instead.
    if (positionMovePending && poseRecord.hasPendingLinearVelocity)
        return poseRecord.pendingLinearVelocity;
    return Vector2f(body->linearVelocity.x, body->linearVelocity.y);
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (body == nullptr || MapBodyType2D(m_BodyType) == Solver2D::kStaticBody)
        return 0.0f;
    // The solver works in radians per second and callers in degrees: a stored 3.14159 is returned
    // as about 180.
    const float radians = rotationMovePending && poseRecord.hasPendingAngularVelocity
                              ? poseRecord.pendingAngularVelocity
                              : body->angularVelocity;
    return radians * kRadiansToDegrees;
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (body == nullptr || body->type == Solver2D::kStaticBody || !std::isfinite(velocity.x) ||
        !std::isfinite(velocity.y))
        return;
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        Solver2D::b2WakeBody(*body);
    body->linearVelocity = Solver2D::b2Vector2{velocity.x, velocity.y};
}

// Only dynamic bodies take forces, checked on both the field and the solver body. A force is
// gathered on the body for the solver, an impulse changes the velocity at once: an impulse of 6 on
// a mass of 2 adds 3.
void Rigidbody2D::AddForce(const Vector2f& force, bool impulse)
{
    if (body == nullptr || m_BodyType != int32_t(RigidbodyType2D::kDynamic) ||
        body->type != Solver2D::kDynamicBody || !std::isfinite(force.x) || !std::isfinite(force.y))
        return;
    Solver2D::b2WakeBody(*body);
    // If the wake call leaves the body asleep, nothing is added that could act later.
    if (!body->IsAwake())
        return;
    if (impulse)
    {
        body->linearVelocity.x += force.x * body->inverseMass;
        body->linearVelocity.y += force.y * body->inverseMass;
    }
    else
    {
        body->force.x += force.x;
        body->force.y += force.y;
    }
}

// Turns the body by giving it the angular velocity that covers the angle in one fixed step.
// RestoreMovedAngularVelocity must follow to end the move and bring back velocity and drag.
void Rigidbody2D::MoveRotation(float angle)
{
    if (MapBodyType2D(m_BodyType) == Solver2D::kStaticBody)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kMoveRotationWarning);
        return;
    }
    if (body == nullptr || !std::isfinite(angle))
        return;
    if (PhysicsManager2D* manager = Manager())
        manager->SyncTransformsIfAutoSync();
    // Tested again because the sync above runs other code before the body is used.
    if (body == nullptr)
        return;
    const float a = angle * 0.017453292f - body->sweep.endAngle;
    // Sine and cosine wrap the difference into half a turn either way, so the body takes the short
    // way round. From 170 to -170 degrees the raw -340 becomes 20, about 0.349 radians; over 0.02
    // s that is 17.45 radians per second.
    const float delta = std::atan2(std::sin(a), std::cos(a));
    // Only the first call of a move parks the velocity. A second call before the restore would
    // otherwise save the move's own velocity as the body's.
    if (!rotationMovePending)
    {
        poseRecord.pendingAngularVelocity = body->angularVelocity;
        poseRecord.hasPendingAngularVelocity = true;
    }
    const TimeManager* time = GetTimeManagerPtr();
    // Falls back to 0.02 s so that a missing or zero fixed step cannot divide by zero.
    const float step =
        time != nullptr && time->GetFixedDeltaTime() > 0.0f ? time->GetFixedDeltaTime() : 0.02f;
    if ((body->flags & Solver2D::kBodyFixedRotation) == 0)
    {
        body->angularVelocity = delta / step;
        if (delta != 0.0f)
            Solver2D::b2WakeBody(*body);
    }
    // Drag would slow the turn and leave it short of the target.
    body->angularDamping = 0.0f;
    rotationMovePending = true;
}

void Rigidbody2D::RestoreMovedAngularVelocity()
{
    if (!rotationMovePending)
        return;
    // Cleared before the body test, so the move counts as ended even when the body is gone.
    rotationMovePending = false;
    if (body == nullptr)
        return;
    // A body with fixed rotation gets no angular velocity back, but its drag is still restored
    // below.
    if (body->type != Solver2D::kStaticBody && (body->flags & Solver2D::kBodyFixedRotation) == 0)
    {
        if (poseRecord.pendingAngularVelocity != 0.0f)
            Solver2D::b2WakeBody(*body);
        body->angularVelocity = poseRecord.pendingAngularVelocity;
    }
    // The drag comes from the field, so a value set during the move takes effect here.
    body->angularDamping = m_AngularDrag;
    poseRecord.hasPendingAngularVelocity = false;
}

// The linear counterpart of the method above; both are also called by SetBodyType, so a type
// change ends any pending move.
void Rigidbody2D::RestoreMovedLinearVelocity()
{
    if (!positionMovePending)
        return;
    positionMovePending = false;
    if (body == nullptr)
        return;
    if (body->type != Solver2D::kStaticBody)
    {
        const Vector2f v = poseRecord.pendingLinearVelocity;
        // Waking only for a non-zero velocity lets a body that was still before the move fall back
        // to rest.
        if (v.x * v.x + v.y * v.y > 0.0f)
            Solver2D::b2WakeBody(*body);
        body->linearVelocity = Solver2D::b2Vector2{v.x, v.y};
    }
    body->linearDamping = m_LinearDrag;
    poseRecord.hasPendingLinearVelocity = false;
}

// Puts the solver body at the origin with angle 0 and no velocity. The transform and the pose
// record are not changed here.
void Rigidbody2D::ResetPose()
{
    if (body == nullptr)
        return;
    body->SetPose(Solver2D::b2Vector2{}, 0.0f);
    if (body->type != Solver2D::kStaticBody)
    {
        body->linearVelocity = Solver2D::b2Vector2{};
        if ((body->flags & Solver2D::kBodyFixedRotation) == 0)
            body->angularVelocity = 0.0f;
    }
}

void Rigidbody2D::ResetPoseRecord()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();
    // All three poses are made equal to the transform's, so no difference from an earlier pose is
    // left between them.
    poseRecord.previousPosition = poseRecord.outputPosition = poseRecord.currentPosition = position;
    poseRecord.previousRotation = poseRecord.outputRotation = poseRecord.currentRotation = rotation;
    poseRecord.hasPose = false;
}

// The output is replaced, not appended to, and is empty without a body. It is a copy, so callers
// may destroy or rebuild shapes while going through it.
size_t Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& out) const
{
    out.clear();
    if (body == nullptr)
        return 0;
    for (Solver2D::b2BodyShape* shape = body->shapeList; shape != nullptr; shape = shape->next)
        if (shape->owner != nullptr)
            out.push_back(static_cast<Collider2D*>(shape->owner));
    // A collider owns one shape per piece and so appears several times; sorting brings the repeats
    // together for unique. The resulting order is by address and carries no meaning.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out.size();
}

// Starts at the game object itself and climbs, so the nearest rigidbody wins. Those on inactive
// objects and the one given as skip are passed over.
Rigidbody2D* Rigidbody2D::FindRigidbodyFor(GameObject& gameObject, const Rigidbody2D* skip)
{
    for (Transform* t = static_cast<Transform*>(GameObjectGetTransform(gameObject)); t != nullptr;
         t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        auto* found =
            static_cast<Rigidbody2D*>(GameObjectQueryComponent(*owner, Rigidbody2D::GetClassRuntimeType()));
        if (found != nullptr && found != skip && GameObjectIsActiveInHierarchy(*owner))
            return found;
    }
    return nullptr;
}

void Rigidbody2D::FindParentRigidbody(const Rigidbody2D* skip)
{
    // Cleared first, so a static body or one without a rigidbody above ends with no parent instead
    // of a stale pointer.
    parentRigidbody = nullptr;
    if (MapBodyType2D(m_BodyType) == Solver2D::kStaticBody)
        return;
    Transform* transform = GetTransformPtr();
    // Starts at the parent transform, so the component cannot find itself; the climb ends at the
    // nearest rigidbody that is not skip.
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr;
         t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        auto* found = owner != nullptr ? static_cast<Rigidbody2D*>(GameObjectQueryComponent(
                                             *owner, Rigidbody2D::GetClassRuntimeType()))
                                       : nullptr;
        if (found != nullptr && found != skip)
        {
            parentRigidbody = found;
            return;
        }
    }
}
