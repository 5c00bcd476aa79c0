/*
 * Ties a component to one kit shape and keeps the two in step. AttachShapeToActor hangs the shape
 * on the actor of the nearest qualifying Rigidbody, or on a static actor made for this collider
 * alone; a null userData on the actor marks the second case, and later code branches on that.
 * ConfigureNewShape fills in flags, filter words, material and offsets, which the setters then
 * edit in place. Loading, enabling and deactivation create or drop the shape, so it may be null
 * when a method is entered. ClosestPoint reuses its last answer while pose, geometry and query
 * point are unchanged.
 */
#include "Modules/Physics/Public/Collider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsQuery.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitGeometryQuery.h"
#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitShape.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

IMPLEMENT_OBJECT_CLASS(Collider, kColliderClassID, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_TRANSFER(Collider)

MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", kMessageNoOptions);

namespace
{
constexpr uint32_t kEnabledMetaFlags = 0x101;
constexpr const char* kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

// The range test comes before the shift: a message outside the mask has no bit, and shifting by a
// negative or too large count is undefined.
bool HandlesMessage(uint32_t mask, const MessageIdentifier& message)
{
    return message.messageID >= 0 && message.messageID < kMessageMaskBitCount &&
           (mask & (1u << message.messageID)) != 0;
}

bool IsMeshGeometry(PhysicsKit::KitGeometryType type)
{
    return type == PhysicsKit::KitGeometryType::kTriangleMesh;
}

PhysicsKit::KitTransform ToKitTransform(const Matrix4x4f& matrix)
{
    Quaternionf q;
    MatrixToQuaternion(matrix, q);
    const Vector3f p = matrix.GetPosition();
    PhysicsKit::KitTransform pose;
    pose.q = {q.x, q.y, q.z, q.w};
    pose.p = {p.x, p.y, p.z};
    return pose;
}

// Applies b inside the frame of a: b's position is turned by a and then offset. With a at (1, 0,
// 0) turned 180 degrees about Y and b at (2, 0, 0), the result sits at (-1, 0, 0).
PhysicsKit::KitTransform Multiply(const PhysicsKit::KitTransform& a, const PhysicsKit::KitTransform& b)
{
    const Quaternionf qa(a.q.x, a.q.y, a.q.z, a.q.w);
    const Quaternionf qb(b.q.x, b.q.y, b.q.z, b.q.w);
    const Vector3f p = RotateVector(qa, Vector3f(b.p.x, b.p.y, b.p.z)) + Vector3f(a.p.x, a.p.y, a.p.z);
    const Quaternionf q = qa * qb;
    PhysicsKit::KitTransform out;
    out.q = {q.x, q.y, q.z, q.w};
    out.p = {p.x, p.y, p.z};
    return out;
}

void OnLayersChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->RefreshLayerFilter();
}

// The call reaches CreateShapeSlot even when a shape exists, so a shape type's override has to
// remove the old one itself, as the capsule does.
void OnForceRecreate(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->CreateShapeIfActiveAndEnabled(nullptr);
}

void InitializeColliderClass()
{
    RegisterColliderMessageCallbacks(GetMessageHandler());
}
} // namespace

void RegisterColliderMessageCallbacks(MessageHandler& handler)
{
    // Only once the messages are numbered (engine start-up numbers them before this runs).
    if (kLayersChanged.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Collider::GetClassRuntimeType(), kLayersChanged, &OnLayersChanged,
                                nullptr);
    if (kForceRecreateCollider.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Collider::GetClassRuntimeType(), kForceRecreateCollider,
                                &OnForceRecreate, nullptr);
}

// Stay is asked first and decides alone, whatever else is handled. Trigger messages play no part.
// The result shares a filter word with the layer, whose low eight bits it has to leave free.
uint32_t ColliderContactReportRequest(uint32_t handledMessages)
{
    if (HandlesMessage(handledMessages, kOnCollisionStay))
        return kContactReportWithStay;
    if (HandlesMessage(handledMessages, kOnCollisionEnter) ||
        HandlesMessage(handledMessages, kOnCollisionExit))
        return kContactReportEnterExit;
    return 0;
}

bool Collider::RegisterColliderClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeColliderClass;
    const bool registered = RegisterClass(moduleName, extras);
    if (registered)
        SetColliderMessageParameterType(GetClassRuntimeType());
    return registered;
}

Collider::Collider(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
    const PhysicsManager* manager = GetPhysicsManager();
    contactOffset = manager != nullptr ? manager->GetDefaultContactOffset() : kDefaultContactOffset;
}

Collider::~Collider() = default;

// The material is the one reference in this block, so a reference remap stops after it. Field
// order is part of the stored form. Align pads after the flags, so a derived class's fields start
// on a boundary.
template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterialSlot())
        transfer.Transfer(m_Material, "m_Material");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        if (SupportsTriggerSlot())
            transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
        transfer.Align();
    }
}

// Every collider class transfers this block first, from its own source file.
INSTANTIATE_TRANSFER(Collider)

Transform* Collider::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

bool Collider::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject) && GetEnabled();
}

// ClosestPoint keeps answers only while isRegistered is set. An answer from before is dropped
// here, because moves made in between could have gone unseen.
void Collider::Register()
{
    if (isRegistered)
        return;
    isRegistered = true;
    m_ClosestPoint.valid = false;
    PhysicsManager::RegisterColliderTransform(*this, true);
}

void Collider::Unregister()
{
    if (!isRegistered)
        return;
    isRegistered = false;
    m_ClosestPoint.valid = false;
    PhysicsManager::RegisterColliderTransform(*this, false);
}

// Loaded fields may differ from what a live shape was built with. An inactive or disabled collider
// loses its shape; an active one has material and trigger state pushed to the shape it has, or
// gets a new one. A derived class has to bring its own size and pose up to date.
void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsActiveAndEnabled())
    {
        CleanupShapeSlot();
        return;
    }
    Register();
    if (shape != nullptr)
    {
        // SetMaterial logs an error for types without a material, so the slot is asked first.
        if (SupportsMaterialSlot())
            SetMaterial(m_Material);
        SetIsTriggerSlot(m_IsTrigger);
    }
    CreateShapeIfNeededSlot();
    UpdateBodyMass();
}

// Each partner holds a raw pointer to this collider in its own ignore list, so those entries have
// to go before the object does. SetIgnoreCollision records both sides, which is why this
// collider's own list names the partners to visit. The loop walks a copy, so edits to a list
// cannot disturb it.
void Collider::MainThreadCleanup()
{
    dynamic_array<Collider*> partners = ignoredColliders;
    for (Collider* partner : partners)
        partner->SetIgnoreOneSide(this, false);
    ignoredColliders.clear();
    Unregister();
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->ForgetTriggerPairsForCollider(*this);
    CleanupShapeSlot();
    Super::MainThreadCleanup();
}

// Unlike MainThreadCleanup this leaves ignoredColliders alone, so ignored pairs still hold after
// the object is activated again.
void Collider::Deactivate(DeactivationMode mode)
{
    Super::Deactivate(mode);
    Unregister();
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->ForgetTriggerPairsForCollider(*this);
    CleanupShapeSlot();
}

// m_Enabled is stored first because the closing CreateShapeIfNeededSlot depends on the enabled
// state. Enabling under an inactive game object ends with no registration and no shape;
// AwakeFromLoad does both when it runs on an active one.
void Collider::SetEnabled(bool value)
{
    if (value == m_Enabled)
        return;
    m_Enabled = value;
    GameObject* gameObject = GetGameObjectPtr();
    if (value && gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject))
        Register();
    else if (!value)
    {
        Unregister();
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->ForgetTriggerPairsForCollider(*this);
    }
    CleanupShapeSlot();
    CreateShapeIfNeededSlot();
}

void Collider::CleanupShapeSlot()
{
    if (shape == nullptr)
        return;
    if (IVehicles* vehicles = GetVehiclesModule())
        vehicles->OnColliderShapeRemoved(*this);
    // A non-null userData means the actor belongs to a Rigidbody and may carry other shapes, so
    // this shape is just detached. Otherwise the static actor was made for this collider alone and
    // goes as a whole.
    PhysicsKit::KitRigidActor* actor = shape->getActor();
    if (actor->userData != nullptr)
        actor->detachShape(*shape);
    else
        actor->release();
    shape = nullptr;
}

void Collider::RecreateShapeSlot()
{
    if (shape == nullptr)
        return;
    CleanupShapeSlot();
    CreateShapeSlot(nullptr);
}

void Collider::CreateShapeIfNeededSlot()
{
    if (shape == nullptr && IsActiveAndEnabled())
        CreateShapeSlot(nullptr);
}

void Collider::CreateShapeIfActiveAndEnabled(Object* exclude)
{
    if (IsActiveAndEnabled())
        CreateShapeSlot(exclude);
}

// A scale change moves the shape too, since the centre offset is scaled: a centre of (1, 0, 0)
// under scale 2 lies 2 units out. The pose is therefore refreshed even when poseChanged is false.
void Collider::TransformChangedSlot(bool poseChanged, bool scaleChanged, bool force)
{
    if (scaleChanged)
    {
        PoseChangedSlot(force);
        ScaleChangedSlot();
    }
    else if (poseChanged)
    {
        PoseChangedSlot(force);
    }
}

void Collider::ComputeShapeGlobalPoseSlot(Transform& transform, Matrix4x4f& out)
{
    Matrix4x4fSetTR(out, transform.GetPosition(), transform.GetRotation());
}

// Has to name the inputs of ComputeShapeGlobalPoseSlot besides the transform. ClosestPoint
// compares these two values to decide whether its kept answer still holds, so an override of one
// slot needs a matching override of the other.
void Collider::GetShapeOffsetSlot(Vector3f& centre, Quaternionf& axis) const
{
    centre = Vector3f(0.0f, 0.0f, 0.0f);
    axis = Quaternionf::identity();
}

// Moves the whole actor, which suits a static actor that carries this one shape. On a Rigidbody's
// actor it would drag the body along; the calls here are made with a null userData.
void Collider::UpdateStaticPoseSlot()
{
    Transform* transform = GetTransformPtr();
    if (shape == nullptr || transform == nullptr)
        return;
    Matrix4x4f world;
    ComputeShapeGlobalPoseSlot(*transform, world);
    shape->getActor()->setGlobalPose(ToKitTransform(world), true);
}

// The centre goes through the full transform, scale included, while the rotation is taken without
// scale. Position (10, 0, 0), no rotation, scale 2 and centre (1, 0, 0) give (12, 0, 0).
void Collider::ComputePrimitivePose(Transform& transform, const Vector3f& center, const Quaternionf& axis,
                                    Matrix4x4f& out)
{
    const Vector3f position = TransformTransformPoint(TransformGetTransformAccess(transform), center);
    Matrix4x4fSetTR(out, position, transform.GetRotation() * axis);
}

// NaN fails the comparison and infinity the finite test, so both give the floor, as do zero and
// negative values.
float Collider::FloorPrimitiveSize(float value)
{
    return value > kMinPrimitiveSize && std::isfinite(value) ? value : kMinPrimitiveSize;
}

void Collider::PoseChangedSlot(bool force)
{
    if (shape == nullptr)
        return;
    PhysicsKit::KitRigidActor* actor = shape->getActor();
    if (actor->userData == nullptr)
    {
        UpdateStaticPoseSlot();
        return;
    }
    auto* body = static_cast<Rigidbody*>(actor->userData);
    GameObject* bodyObject = body->GetGameObjectPtr();
    Transform* bodyTransform =
        bodyObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*bodyObject)) : nullptr;
    // When the new local pose is not finite, the shape keeps its previous one.
    Matrix4x4f local;
    if (bodyTransform != nullptr && ComputeLocalPoseOnBody(*bodyTransform, local))
        ApplyLocalPose(*shape, *actor, local);
    // On the Rigidbody's own object the collider travels with the body, so an ordinary move leaves
    // the mass distribution as it is; force covers changes such as a new centre.
    if (bodyObject != GetGameObjectPtr() || force)
        UpdateBodyMass();
}

// Searches the own game object and then the parents upward, so the nearest qualifying Rigidbody
// wins. One that is excluded or whose object is inactive is passed over and the search goes on
// above it. A null exclude rules out nothing.
Rigidbody* Collider::FindAttachedRigidbody(Object* exclude) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    auto qualifies = [exclude](GameObject& candidate) -> Rigidbody*
    {
        auto* body =
            static_cast<Rigidbody*>(GameObjectQueryComponent(candidate, Rigidbody::GetClassRuntimeType()));
        if (body == nullptr || body == exclude || !GameObjectIsActiveInHierarchy(candidate))
            return nullptr;
        return body;
    };
    if (Rigidbody* own = qualifies(*gameObject))
        return own;
    Transform* transform = GetTransformPtr();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        if (GameObject* candidate = parent->GetGameObjectPtr())
            if (Rigidbody* body = qualifies(*candidate))
                return body;
    return nullptr;
}

// The cast relies on userData being either null or a Rigidbody, a rule that an actor carrying a
// collider shape has to keep.
Rigidbody* Collider::GetAttachedRigidbodySlot() const
{
    return shape != nullptr ? static_cast<Rigidbody*>(shape->getActor()->userData) : nullptr;
}

// Two nulls also count as equal, so a static shape with no Rigidbody above it stays as it is. True
// means the old shape is gone and pointers to it are stale; creating the new one may still have
// failed.
bool Collider::ReattachIfBodyChangedSlot()
{
    if (shape == nullptr || GetAttachedRigidbodySlot() == FindAttachedRigidbody(nullptr))
        return false;
    RecreateShapeSlot();
    return true;
}

void Collider::UpdateBodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbodySlot())
        body->UpdateMassDistribution();
}

// Computes inverse(body) times world from poses without scale. A body at (5, 0, 0) and a shape at
// (7, 0, 0), both unrotated, give a local position of (2, 0, 0). out is written before the finite
// test, so after false its content must not be used.
bool Collider::ComputeLocalPoseOnBody(Transform& bodyTransform, Matrix4x4f& out)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return false;
    Matrix4x4f world;
    ComputeShapeGlobalPoseSlot(*transform, world);
    Matrix4x4f inverseBody;
    Matrix4x4fSetInverseTR(inverseBody, bodyTransform.GetPosition(), bodyTransform.GetRotation());
    Matrix4x4fMultiply(inverseBody, world, out);
    for (int i = 0; i < 16; ++i)
    {
        if (i == 3 || i == 7 || i == 11)
            continue;
        if (!std::isfinite(out[i]))
        {
            ErrorStringObject(GetInstanceID(), "%s%s",
                              "Infinity or NaN floating point numbers appear when calculating the transform "
                              "matrix for a Collider. ",
                              GetHierarchyPathDescription(this).c_str());
            return false;
        }
    }
    return true;
}

void Collider::ApplyLocalPose(PhysicsKit::KitShape& target, PhysicsKit::KitRigidActor& actor,
                              const Matrix4x4f& matrix)
{
    target.setLocalPose(ToKitTransform(matrix));
    // A sleeping body would not react to the moved shape, so it is woken; a kinematic body or one
    // outside a scene is left alone.
    PhysicsKit::KitRigidDynamic* body = actor.isRigidDynamic();
    if (body != nullptr && actor.getScene() != nullptr && !body->isKinematic())
        body->wakeUp();
}

void Collider::AttachShapeToActor(const PhysicsKit::KitGeometry& geometry, Object* exclude)
{
    PhysicsKit::KitPhysics* physics = GetPhysicsSDK();
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    if (physics == nullptr)
        return;
    Rigidbody* body = FindAttachedRigidbody(exclude);
    // Tested before anything is created, so a refusal leaves nothing to undo.
    if (physics->getNbShapes() >= kMaxColliderShapes)
    {
        ErrorStringObject(GetInstanceID(), "%s",
                          "Could not create Collider. You cannot have more than 262143 Colliders enabled in "
                          "total, including Tree Colliders. Try to disable some Colliders or merge adjacent "
                          "Colliders together.");
        return;
    }
    if (body != nullptr)
    {
        GameObject* bodyObject = body->GetGameObjectPtr();
        body->Create(bodyObject != nullptr && GameObjectIsActiveInHierarchy(*bodyObject));
        PhysicsKit::KitRigidDynamic* bodyActor = body->GetActor();
        if (bodyActor == nullptr)
        {
            ErrorStringObject(GetInstanceID(), "%s", kCouldNotCreateActor);
            return;
        }
        ConfigureNewShape(*bodyActor, geometry, body->GetCollisionDetectionMode(),
                          !body->GetDetectCollisions());
        if (shape == nullptr)
            return;
        Transform* bodyTransform =
            bodyObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*bodyObject)) : nullptr;
        Matrix4x4f local;
        if (bodyTransform != nullptr && ComputeLocalPoseOnBody(*bodyTransform, local))
            shape->setLocalPose(ToKitTransform(local));
        // Comes last, because the distribution depends on where the new shape sits on the body.
        body->UpdateMassDistribution();
        return;
    }
    PhysicsKit::KitRigidStatic* actor = scene != nullptr ? physics->createRigidStatic({}) : nullptr;
    if (actor == nullptr)
    {
        ErrorStringObject(GetInstanceID(), "%s", kCouldNotCreateActor);
        return;
    }
    // Null userData is the mark by which CleanupShapeSlot, PoseChangedSlot and
    // GetAttachedRigidbodySlot recognise a static actor.
    actor->userData = nullptr;
    ConfigureNewShape(*actor, geometry, 0, false);
    if (shape == nullptr)
    {
        // Nothing else refers to the new actor, so it would leak without this release.
        actor->release();
        return;
    }
    // Posed before it joins the scene, so the scene does not see it at the default pose.
    UpdateStaticPoseSlot();
    scene->addActor(*actor);
    GameObject* gameObject = GetGameObjectPtr();
    HandledMessagesChangedSlot(gameObject != nullptr ? gameObject->GetMessageMask() : 0);
}

// Needs a shape on an actor, since geometry type and body are read from them. A trigger answers
// queries but takes no part in the simulation. A triangle mesh on a non-kinematic body keeps just
// its query role. Other bits in flags pass through unchanged, so this can be applied to a live
// shape again.
uint32_t Collider::ComputeShapeFlags(uint32_t flags) const
{
    using namespace PhysicsKit;
    if (m_IsTrigger)
        return (flags & ~uint32_t(kSimulationShape)) | kSceneQueryShape | kTriggerShape;
    flags |= kSimulationShape;
    KitRigidActor* actor = shape->getActor();
    KitRigidDynamic* body = actor->isRigidDynamic();
    if (body != nullptr && (body->getRigidBodyFlags() & kKinematic) == 0 &&
        IsMeshGeometry(shape->getGeometryType()))
        flags &= ~uint32_t(kSimulationShape);
    return (flags | kSceneQueryShape) & ~uint32_t(kTriggerShape);
}

// On failure shape is left null, and AttachShapeToActor tests for that after the call. The actor's
// userData has to be final by now, because the message mask is read through it.
void Collider::ConfigureNewShape(PhysicsKit::KitRigidActor& actor, const PhysicsKit::KitGeometry& geometry,
                                 int32_t detectionMode, bool detectCollisionsOff)
{
    PhysicsKit::KitMaterial* material = nullptr;
    if (const PhysicsManager* manager = GetPhysicsManager())
        if (PhysicMaterial* resolved = manager->ResolveMaterialReference(m_Material))
            material = resolved->GetKitMaterial();
    if (material == nullptr)
        GetPhysicsSDK()->getMaterials(&material, 1, 0);
    shape = material != nullptr ? actor.createShape(geometry, &material, 1, {}, kNewShapeFlags) : nullptr;
    if (shape == nullptr)
        return;
    shape->userData = this;
    // Computed after shape is set, because ComputeShapeFlags reads it.
    const uint32_t flags = ComputeShapeFlags(shape->getFlags());

    GameObject* gameObject = GetGameObjectPtr();
    // Messages handled by the Rigidbody's object count as well, so a child collider reports
    // contacts on behalf of its body.
    uint32_t mask = gameObject != nullptr ? gameObject->GetMessageMask() : 0;
    if (auto* body = static_cast<Component*>(actor.userData))
        if (body->GetGameObjectPtr() != nullptr)
            mask |= body->GetGameObjectPtr()->GetMessageMask();
    const uint32_t layer = gameObject != nullptr ? (gameObject->GetLayer() & 0xFF) : 0;
    PhysicsKit::KitFilterData simulation;
    // The layer sits in the low byte and the report request above it; RefreshLayerFilter and
    // HandledMessagesChangedSlot each replace one part and keep the other.
    simulation.word0 = layer | ColliderContactReportRequest(mask);
    simulation.word1 = uint32_t(GetInstanceID());
    simulation.word2 = actor.isRigidDynamic() != nullptr ? kFilterDynamicActor : kFilterStaticActor;
    if (IsMeshGeometry(geometry.type))
        simulation.word2 |= kFilterTriangleMesh;
    PhysicsKit::KitFilterData query;
    query.word0 = simulation.word0;
    query.word1 = simulation.word1;
    shape->setSimulationFilterData(simulation);
    shape->setQueryFilterData(query);
    shape->setFlags(flags);
    shape->setRestOffset(0.0f);
    shape->setContactOffset(contactOffset);
    // These two edit word2 of the stored filter data, so they have to follow
    // setSimulationFilterData, which would overwrite their bits.
    SetDetectCollisionsBit(detectCollisionsOff);
    SetCollisionDetectionBits(detectionMode);
}

void Collider::SetDetectCollisionsBit(bool detectCollisionsOff)
{
    if (shape == nullptr)
        return;
    PhysicsKit::KitFilterData data = shape->getSimulationFilterData();
    data.word2 = detectCollisionsOff ? (data.word2 | kFilterDetectCollisionsOff)
                                     : (data.word2 & ~kFilterDetectCollisionsOff);
    shape->setSimulationFilterData(data);
}

void Collider::SetCollisionDetectionBits(int32_t mode)
{
    if (shape == nullptr)
        return;
    PhysicsKit::KitFilterData data = shape->getSimulationFilterData();
    // The old bits are cleared first: going from mode 2 (0xC) to mode 1 (0x4) would otherwise
    // leave 0x8 set. Modes other than 1 and 2 add none.
    data.word2 &= ~kFilterDetectionBits;
    if (mode == 2)
        data.word2 |= 0xC;
    else if (mode == 1)
        data.word2 |= 0x4;
    shape->setSimulationFilterData(data);
}

// Swaps the low byte of word0 and keeps the rest: 0x103 becomes 0x10A when the layer goes from 3
// to 10. The query data is updated too, so both filters carry the same layer.
void Collider::RefreshLayerFilter()
{
    if (shape == nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const uint32_t layer = gameObject != nullptr ? (gameObject->GetLayer() & 0xFF) : 0;
    PhysicsKit::KitFilterData simulation = shape->getSimulationFilterData();
    simulation.word0 = (simulation.word0 & ~0xFFu) | layer;
    PhysicsKit::KitFilterData query = shape->getQueryFilterData();
    query.word0 = (query.word0 & ~0xFFu) | layer;
    shape->setSimulationFilterData(simulation);
    shape->setQueryFilterData(query);
}

// Handles static shapes only. A shape on a Rigidbody carries a request merged from two objects,
// and mask may describe just one of them, so it is left untouched.
void Collider::HandledMessagesChangedSlot(uint32_t mask)
{
    if (shape == nullptr || shape->getActor()->userData != nullptr)
        return;
    if (HandlesMessage(mask, kOnTriggerStay))
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->RefreshTriggerPairsForCollider(*this);
    PhysicsKit::KitFilterData simulation = shape->getSimulationFilterData();
    simulation.word0 = ColliderContactReportRequest(mask) | (simulation.word0 & 0xFFu);
    shape->setSimulationFilterData(simulation);
}

void Collider::SetIsTriggerSlot(bool value)
{
    m_IsTrigger = value;
    if (shape == nullptr)
        return;
    shape->setFlags(ComputeShapeFlags(shape->getFlags()));
    UpdateBodyMass();
}

// Resolves the material in the same way as ConfigureNewShape, so a live shape and a rebuilt one
// end up alike. If the kit yields no material, the shape keeps what it has.
void Collider::ApplyMaterialToShape()
{
    if (shape == nullptr)
        return;
    PhysicsKit::KitMaterial* material = nullptr;
    if (const PhysicsManager* manager = GetPhysicsManager())
        if (PhysicMaterial* resolved = manager->ResolveMaterialReference(m_Material))
            material = resolved->GetKitMaterial();
    if (material == nullptr)
        GetPhysicsSDK()->getMaterials(&material, 1, 0);
    if (material != nullptr)
        shape->setMaterials(&material, 1);
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterialSlot())
        ErrorStringObject(GetInstanceID(),
                          "Setting the Material property is not supported for Colliders of type %s.",
                          GetRuntimeType()->className);
    m_Material = material;
    ApplyMaterialToShape();
}

// The instance is assigned back to the collider, so the shape uses the same material the caller
// receives.
PhysicMaterial* Collider::GetMaterialInstance()
{
    PhysicMaterial* shared = nullptr;
    if (const PhysicsManager* manager = GetPhysicsManager())
        shared = manager->ResolveMaterialReference(m_Material);
    PhysicMaterial* instance = PhysicMaterial::GetInstance(shared, *this);
    if (instance != nullptr)
        SetMaterial(PPtr<PhysicMaterial>(instance));
    return instance;
}

// Without a shape the call has no effect. An accepted value is also kept in contactOffset, from
// which ConfigureNewShape sets up a rebuilt shape.
void Collider::SetContactOffset(float value)
{
    if (shape == nullptr)
        return;
    // NaN compares false against everything, so "not greater than zero" is asked, not "<= 0".
    if (!(value > 0.0f) || !std::isfinite(value))
    {
        ErrorStringObject(GetInstanceID(), "%s", "Contact offset must be greater than zero");
        return;
    }
    contactOffset = value;
    shape->setContactOffset(value);
}

// Recorded on both sides, so IsIgnoringCollision gives the same answer from either collider and
// MainThreadCleanup can find the partners.
void Collider::SetIgnoreCollision(Collider* other, bool ignore)
{
    if (other == this || other == nullptr)
        return;
    SetIgnoreOneSide(other, ignore);
    other->SetIgnoreOneSide(this, ignore);
}

void Collider::SetIgnoreOneSide(Collider* other, bool ignore)
{
    // The filter words are written back unchanged, so only the kit's own response to a filter
    // write can have an effect here.
    if (shape != nullptr)
        shape->setSimulationFilterData(shape->getSimulationFilterData());
    // The list stays sorted by address and free of duplicates, which IsIgnoringCollision needs for
    // its binary search. Repeating a call with the same flag leaves the list as it was.
    auto position = std::lower_bound(ignoredColliders.begin(), ignoredColliders.end(), other);
    const bool present = position != ignoredColliders.end() && *position == other;
    if (ignore && !present)
        ignoredColliders.insert(position, other);
    else if (!ignore && present)
        ignoredColliders.erase(position);
}

bool Collider::Raycast(const QueryRay& ray, float maxDistance, RaycastHit& hit)
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->GetPhysicsQuery().RaycastCollider(*this, ray, maxDistance, hit);
}

namespace
{
// Flattens the geometry into plain arrays, so it can be compared byte by byte without padding
// getting in the way. Meshes are compared by address, not by content.
void FillGeometry(const PhysicsKit::KitGeometry& g, int32_t& type, float (&values)[8],
                  const void* (&meshes)[3])
{
    type = static_cast<int32_t>(g.type);
    const float filled[8] = {g.radius,        g.halfHeight, g.halfExtents.x, g.halfExtents.y,
                             g.halfExtents.z, g.scale.x,    g.scale.y,       g.scale.z};
    std::memcpy(values, filled, sizeof(values));
    meshes[0] = g.convexMesh;
    meshes[1] = g.triangleMesh;
    meshes[2] = g.heightField;
}

bool SameBits(const void* a, const void* b, size_t size)
{
    return std::memcmp(a, b, size) == 0;
}
} // namespace

// The serial catches a new shape that landed at the address of an old one. Moves of the transform
// are not tested here; ClosestPoint checks the change bit before it asks.
bool Collider::ClosestPointMemoHolds(const Vector3f& point, const Vector3f& centre, const Quaternionf& axis,
                                     const void* hierarchy, int32_t slot) const
{
    const ClosestPointMemo& m = m_ClosestPoint;
    if (!m.valid || m.shape != shape || shape == nullptr || m.shapeSerial != shape->getSerial() ||
        m.hierarchy != hierarchy || m.slot != slot)
        return false;
    // Bit for bit: -0 and 0 are different inputs, and no NaN is ever remembered.
    if (!SameBits(&m.point, &point, sizeof(point)) || !SameBits(&m.centre, &centre, sizeof(centre)) ||
        !SameBits(&m.axis, &axis, sizeof(axis)))
        return false;
    int32_t type = 0;
    float values[8];
    const void* meshes[3];
    FillGeometry(shape->getGeometry(), type, values, meshes);
    return type == m.geometryType && SameBits(values, m.geometry, sizeof(values)) &&
           SameBits(meshes, m.meshes, sizeof(meshes));
}

// Needs a shape, which the caller has checked. It stores the same inputs that
// ClosestPointMemoHolds compares, so a new input has to be added to both.
void Collider::RememberClosestPoint(const Vector3f& point, const Vector3f& result, const Vector3f& centre,
                                    const Quaternionf& axis, const void* hierarchy, int32_t slot)
{
    ClosestPointMemo& m = m_ClosestPoint;
    m.valid = true;
    m.point = point;
    m.result = result;
    m.centre = centre;
    m.axis = axis;
    m.shape = shape;
    m.shapeSerial = shape->getSerial();
    m.hierarchy = hierarchy;
    m.slot = slot;
    FillGeometry(shape->getGeometry(), m.geometryType, m.geometry, m.meshes);
}

// With no manager or no transform the point itself is returned.
Vector3f Collider::ClosestPoint(const Vector3f& point)
{
    PhysicsManager* manager = GetPhysicsManager();
    Transform* transform = GetTransformPtr();
    if (manager == nullptr || transform == nullptr)
        return point;
    // The answer is remembered only where the transform's changes are followed for colliders, for a
    // finite point on a sphere, capsule, box or convex shape of a live scene (a triangle mesh's
    // warning is given on every call; a height field's samples can change in place).
    const int32_t system = GetPhysicsChangeHandles().colliderClosestPoint;
    const PhysicsKit::KitGeometryType type =
        shape != nullptr ? shape->getGeometryType() : PhysicsKit::KitGeometryType::kInvalid;
    // A negative system is ruled out here, before it serves as a shift count below.
    const bool rememberable =
        system >= 0 && isRegistered && GetPhysicsScene() != nullptr &&
        (type == PhysicsKit::KitGeometryType::kSphere || type == PhysicsKit::KitGeometryType::kCapsule ||
         type == PhysicsKit::KitGeometryType::kBox || type == PhysicsKit::KitGeometryType::kConvexMesh) &&
        std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
    TransformAccess access{};
    Vector3f centre(0.0f, 0.0f, 0.0f);
    Quaternionf axis;
    bool followed = false;
    if (rememberable)
    {
        access = transform->GetAccess();
        const uint64_t bit = uint64_t(1) << system;
        // Without the interest bit, moves at this slot would go unrecorded and a clear change bit
        // would prove nothing.
        followed = TransformHierarchyIsValidSlot(access.hierarchy, access.index) &&
                   (access.hierarchy->interestMasks[access.index] & bit) != 0;
        if (followed)
        {
            GetShapeOffsetSlot(centre, axis);
            uint64_t& changed = access.hierarchy->changedMasks[access.index];
            if ((changed & bit) != 0)
            {
                // The pose moved since an answer was last taken: every collider of the game object
                // shares the bit, so each forgets its own before the bit is cleared.
                changed &= ~bit;
                if (GameObject* gameObject = GetGameObjectPtr())
                    for (size_t c = 0; c < gameObject->GetComponentCount(); ++c)
                    {
                        Component* component = GameObjectGetComponentAt(*gameObject, c);
                        if (component != nullptr && component->Is<Collider>())
                            static_cast<Collider*>(component)->m_ClosestPoint.valid = false;
                    }
            }
            else if (ClosestPointMemoHolds(point, centre, axis, access.hierarchy, access.index))
                return m_ClosestPoint.result;
        }
    }
    const Vector3f result = manager->GetPhysicsQuery().ClosestPoint(*this, transform->GetPosition(),
                                                                    transform->GetRotation(), point);
    // The query may have synchronised the shape (a scale change rebuilds its geometry): remembered
    // against the geometry as it stands after the query.
    if (followed && shape != nullptr)
        RememberClosestPoint(point, result, centre, axis, access.hierarchy, access.index);
    else
        m_ClosestPoint.valid = false;
    return result;
}

bool Collider::IsIgnoringCollision(const Collider* other) const
{
    return std::binary_search(ignoredColliders.begin(), ignoredColliders.end(), const_cast<Collider*>(other));
}

// The caller must have a shape. The kit's corners become centre and half size: (0, 0, 0) to (2, 4,
// 6) gives centre (1, 2, 3) and extent (1, 2, 3).
void Collider::ComputeWorldBounds(AABB& out) const
{
    const PhysicsKit::KitTransform pose = Multiply(shape->getActor()->getGlobalPose(), shape->getLocalPose());
    const PhysicsKit::KitBounds3 box =
        PhysicsKit::KitGeometryQuery::getWorldBounds(shape->getGeometry(), pose, 1.0f);
    const Vector3f minimum(box.minimum.x, box.minimum.y, box.minimum.z);
    const Vector3f maximum(box.maximum.x, box.maximum.y, box.maximum.z);
    out = AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// AutoSyncTransforms runs first, since it may move or rebuild the shape the box is read from.
// Without a shape the result is a box of zero size at the transform's position, or at the origin
// when there is no transform.
void Collider::GetBoundsSlot(AABB& out)
{
    if (shape != nullptr)
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->AutoSyncTransforms();
    // The sync may have rebuilt the shape (or failed to).
    if (shape != nullptr)
    {
        ComputeWorldBounds(out);
        return;
    }
    Transform* transform = GetTransformPtr();
    out = AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f),
               Vector3f(0.0f, 0.0f, 0.0f));
}
