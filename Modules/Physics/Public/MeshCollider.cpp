/*
 * Builds and maintains the physics shape of a collider that takes its geometry from a Mesh.
 * Setters, loading and pose changes can lead to CreateShapeSlot, which gets a kit mesh from
 * PrepareKitMesh and passes it to ConfigureMeshShape, to be attached or refused with a queued
 * error. A scale change also goes through PrepareKitMesh, but swaps the geometry of the existing
 * shape. The fields meshOfShape, skinWidthOfShape and needsRebuild let setters tell whether the
 * shape is out of date. Pending physics work is finished before a shape is created, changed or
 * removed.
 */
#include "Modules/Physics/Public/MeshCollider.h"

#include <cmath>

#include "Modules/Physics/Public/MeshCooking.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "PhysicsKit/KitMesh.h"
#include "PhysicsKit/KitShape.h"
#include "PhysicsKit/KitTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformHierarchy.h"

IMPLEMENT_OBJECT_CLASS(MeshCollider, kMeshColliderClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(MeshCollider)

const char* const kMeshColliderNotReadableError =
    "This MeshCollider (GameObject: '%s' Mesh: '%s') requires the mesh to be marked as readable in order to "
    "be usable with the given transform.";
const char* const kConcaveNonKinematicError =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Durez 5.\nIf you want to "
    "use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
const char* const kConcaveTriggerError =
    "Non-convex MeshCollider cannot be used as a trigger in Durez 5.\nIf you want to use this mesh as a "
    "trigger you have to make the MeshCollider convex.";
const char* const kConcaveTriggerSetterError = "Triggers on concave MeshColliders are not supported";
const char* const kMeshScaleFailedWarning =
    "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";

namespace
{
constexpr uint32_t kCookingOptionsMetaFlags = 0x800000;

// Runs before a shape is touched, so that no unfinished physics work is still using it. Without a
// manager there is nothing to finish.
void Wait()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->FinishPendingWork();
}

// The cast restores a type that void* has lost, so the handle must have been a KitRefCounted
// pointer when it was converted to void*.
PhysicsKit::KitRefCounted* AsKitMesh(void* handle)
{
    return static_cast<PhysicsKit::KitRefCounted*>(handle);
}

void ReleaseKitMesh(PhysicsKit::KitRefCounted* mesh)
{
    if (mesh != nullptr)
        mesh->release();
}

// The result is finite and above zero for every input: -1 becomes 1.0e-20, and infinity comes down
// to kMaxMeshSkinWidth.
float ClampSkinWidth(float value)
{
    // NaN fails the first test and takes the floor.
    if (!(value >= kMinMeshSkinWidth))
        return kMinMeshSkinWidth;
    return value > kMaxMeshSkinWidth ? kMaxMeshSkinWidth : value;
}

// Registered for exactly two messages, so whatever is not the delete message is a modification.
// The cast relies on the registration naming the MeshCollider type.
void OnMeshMessage(Object* receiver, int32_t messageID, MessageData&)
{
    auto* collider = static_cast<MeshCollider*>(receiver);
    if (messageID == kDidModifyMeshDelete.messageID)
        collider->OnMeshDeleted();
    else
        collider->OnMeshModified();
}

void InitializeMeshColliderClass()
{
    RegisterMeshColliderMessageCallbacks(GetMessageHandler());
}
} // namespace

void RegisterMeshColliderMessageCallbacks(MessageHandler& handler)
{
    // Only once the messages are numbered (engine start-up numbers them before this runs).
    for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyMeshDelete})
        if (message->messageID != kMessageIDNotNumbered)
            RegisterMessageCallback(handler, MeshCollider::GetClassRuntimeType(), *message, &OnMeshMessage,
                                    nullptr);
}

// The kit's mesh scale has three axis factors, so it cannot express skew. With the non-uniform
// flag set, a diagonal of (2, 1, 3) with skew 0.005 gives false, while (2, 1, -1), or a skew of
// 0.02, gives true. Without the flag the matrix is not examined, so a uniform negative scale is
// not baked.
bool MeshScaleNeedsBaking(uint32_t scaleClassification, const Matrix3x3f& scale)
{
    if ((scaleClassification & uint32_t(TransformType::kNonUniformScale)) == 0)
        return false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const float value = scale.Get(row, column);
            // The off-diagonal test is a negated "within limit", so NaN, which fails every
            // comparison, counts as skew.
            if (row == column ? value < 0.0f : !(std::fabs(value) <= 0.01f))
                return true;
        }
    return false;
}

bool MeshCollider::RegisterMeshColliderClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeMeshColliderClass;
    return RegisterClass(moduleName, extras);
}

// The nodes are members that other objects' lists link to, and each needs the pointer back to its
// collider before it is linked anywhere.
MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode)
{
    meshUser.user = this;
    bodyNode.owner = this;
    deferredError.collider = this;
    deferredError.warning = false;
}

MeshCollider::~MeshCollider()
{
    deferredError.Unlink();
    meshUser.Unlink();
    bodyNode.Unlink();
}

// The order of the calls is the stored layout, so fields cannot be reordered without breaking
// existing data. A transfer that remaps object references needs only m_Mesh, the one reference
// here, and skips the plain values.
template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Convex, "m_Convex");
        transfer.Align();
        if (transfer.IsOldVersion(2))
        {
            // Only a stored true changes the options: the default 14 becomes 14 | 1 = 15, and a
            // stored false leaves them as they were.
            bool inflate = (m_CookingOptions & int32_t(kCookingInflateConvexMesh)) != 0;
            transfer.Transfer(inflate, "m_InflateMesh");
            if constexpr (TransferFunction::IsReading())
                if (inflate)
                    m_CookingOptions |= int32_t(kCookingInflateConvexMesh);
        }
        else
        {
            transfer.Transfer(m_CookingOptions, "m_CookingOptions", kCookingOptionsMetaFlags);
        }
        transfer.Align();
        transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    }
    transfer.Transfer(m_Mesh, "m_Mesh");
}

// Loaded data bypasses SetSkinWidth, so the same clamp is applied here before the value can reach
// cooking.
void MeshCollider::CheckConsistency()
{
    Super::CheckConsistency();
    m_SkinWidth = ClampSkinWidth(m_SkinWidth);
}

// Each list holds a pointer into this object, so all three links must be gone before the object
// is. Dropping deferredError also withdraws a message that has not been logged yet.
void MeshCollider::UnlinkNodes()
{
    meshUser.Unlink();
    bodyNode.Unlink();
    deferredError.Unlink();
}

void MeshCollider::MainThreadCleanup()
{
    UnlinkNodes();
    Super::MainThreadCleanup();
}

// Ownership depends on usesShared: a private mesh arrives with a reference the caller must release
// once the shape has taken its own, while a shared mesh belongs to the Mesh and must not be
// released.
PhysicsKit::KitRefCounted* MeshCollider::PrepareKitMesh(Vector3f& kitScale, bool& usesShared)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || MeshGetPrimitiveCount(*mesh) == 0)
        return nullptr;
    Transform* transform = GetTransformPtr();
    Matrix3x3f scale;
    Matrix3x3fSetIdentity(scale);
    uint32_t scaleClassification = 0;
    if (transform != nullptr)
    {
        TransformGetWorldScaleMatrix(transform->GetAccess(), scale);
        scaleClassification = uint32_t(TransformGetTransformType(transform->GetAccess()));
    }
    // Recorded only when inflation is on, because SetSkinWidth compares against it only in that
    // case.
    if ((m_CookingOptions & int32_t(kCookingInflateConvexMesh)) != 0)
        skinWidthOfShape = m_SkinWidth;
    PhysicsKit::KitRefCounted* kitMesh = nullptr;
    const bool needsPrivate = m_CookingOptions != kDefaultMeshCookingOptions ||
                              MeshScaleNeedsBaking(scaleClassification, scale) ||
                              mesh->m_CollisionData.isDirty;
    if (needsPrivate)
    {
        // Checked only on the private path, since only that path reads the mesh's vertices here. A
        // readable flag that is off therefore causes no error for a plain transform with default
        // options.
        if (!mesh->m_IsReadable)
        {
            GameObject* gameObject = GetGameObjectPtr();
            ErrorStringObject(GetInstanceID(), kMeshColliderNotReadableError,
                              gameObject != nullptr ? gameObject->GetName() : "", mesh->GetName());
            return nullptr;
        }
        // Only the upper 3x3 part is filled, so the vertices are scaled without being moved or
        // given the world rotation.
        Matrix4x4f widened;
        Matrix4x4fSetIdentity(widened);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                widened.Get(row, column) = scale.Get(row, column);
        kitMesh = AsKitMesh(CreateCollisionMesh(*mesh, m_Convex, m_CookingOptions, widened,
                                                scaleClassification, m_SkinWidth));
        // The scale is already in the vertices; passing it to the kit as well would apply it
        // twice.
        kitScale = Vector3f(1.0f, 1.0f, 1.0f);
        usesShared = false;
    }
    else
    {
        // Only the diagonal is passed on: with (2, 1, 3) and a skew of 0.005 the kit gets (2, 1,
        // 3) and the small skew is dropped.
        kitScale = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
        kitMesh = AsKitMesh(m_Convex ? mesh->m_CollisionData.GetConvexMesh(*mesh)
                                     : mesh->m_CollisionData.GetTriangleMesh(*mesh));
        usesShared = true;
    }
    return kitMesh;
}

// Replaces any existing shape. The old one is removed before the new mesh is prepared, so a mesh
// that is missing or empty leaves the collider without a shape.
void MeshCollider::CreateShapeSlot(Object* exclude)
{
    Wait();
    if (shape != nullptr)
        CleanupShapeSlot();
    meshOfShape = m_Mesh;
    cookingOptionsOfShape = m_CookingOptions;
    Vector3f kitScale(1.0f, 1.0f, 1.0f);
    bool usesShared = false;
    PhysicsKit::KitRefCounted* kitMesh = PrepareKitMesh(kitScale, usesShared);
    if (kitMesh == nullptr)
        return;
    usesSharedMesh = usesShared;
    // The link to the mesh is made before the shape is configured, so a concave collider that is
    // then refused a shape is linked too.
    if (Mesh* mesh = m_Mesh)
        MeshAddUser(*mesh, meshUser);
    ConfigureMeshShape(kitMesh, exclude, kitScale);
    // A new private mesh comes with the creator's reference: the shape took its own, or none was made.
    if (!usesSharedMesh)
        ReleaseKitMesh(kitMesh);
    needsRebuild = false;
}

// Convex meshes attach directly. Concave ones must first pass the body and trigger checks, and
// each refusal returns without a shape and with one queued message.
void MeshCollider::ConfigureMeshShape(PhysicsKit::KitRefCounted* kitMesh, Object* exclude,
                                      const Vector3f& kitScale)
{
    Wait();
    // A refused collider has no shape, so CreateShapeSlot did not clean it up and its earlier
    // message may still be queued. It is withdrawn before the checks run again.
    deferredError.Unlink();
    const PhysicsKit::KitVec3 scale{kitScale.x, kitScale.y, kitScale.z};
    if (m_Convex)
    {
        AttachShapeToActor(
            PhysicsKit::KitConvexMeshGeometry{static_cast<PhysicsKit::KitConvexMesh*>(kitMesh), scale},
            exclude);
        return;
    }
    PhysicsManager* manager = GetPhysicsManager();
    if (Rigidbody* body = FindAttachedRigidbody(exclude))
    {
        // Linked before the kinematic check, so that a refused collider is in the body's list as
        // well and can be rebuilt when the body changes.
        body->AddConcaveMeshCollider(bodyNode);
        if (!body->GetIsKinematic())
        {
            // The text is a string constant, so the pointer stays valid for as long as the message
            // waits in the queue.
            deferredError.text = kConcaveNonKinematicError;
            if (manager != nullptr)
                manager->QueueDeferredMessage(deferredError);
            return;
        }
    }
    if (m_IsTrigger)
    {
        deferredError.text = kConcaveTriggerError;
        if (manager != nullptr)
            manager->QueueDeferredMessage(deferredError);
        return;
    }
    AttachShapeToActor(
        PhysicsKit::KitTriangleMeshGeometry{static_cast<PhysicsKit::KitTriangleMesh*>(kitMesh), scale},
        exclude);
}

// Also the path taken when the mesh is deleted. Unlinking comes first, so no list still leads to
// this collider while its shape is being removed.
void MeshCollider::CleanupShapeSlot()
{
    Wait();
    UnlinkNodes();
    // The shape holds the only reference to a private mesh: it goes with the shape.
    Super::CleanupShapeSlot();
    needsRebuild = false;
}

// Keeps the shape and changes only its geometry. If no kit mesh can be prepared, the shape stays
// with its previous geometry and a warning is logged.
void MeshCollider::ScaleChangedSlot()
{
    if (shape == nullptr)
        return;
    Wait();
    Vector3f kitScale(1.0f, 1.0f, 1.0f);
    bool usesShared = false;
    PhysicsKit::KitRefCounted* kitMesh = PrepareKitMesh(kitScale, usesShared);
    if (kitMesh == nullptr)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kMeshScaleFailedWarning);
        return;
    }
    usesSharedMesh = usesShared;
    // Starts from the shape's current geometry, so what is not set below is kept. The geometry's
    // type decides which mesh pointer is replaced.
    PhysicsKit::KitGeometry geometry = shape->getGeometry();
    geometry.scale = {kitScale.x, kitScale.y, kitScale.z};
    if (geometry.type == PhysicsKit::KitGeometryType::kConvexMesh)
        geometry.convexMesh = static_cast<PhysicsKit::KitConvexMesh*>(kitMesh);
    else
        geometry.triangleMesh = static_cast<PhysicsKit::KitTriangleMesh*>(kitMesh);
    shape->setGeometry(geometry);
    // The shape took its own reference to a private mesh.
    if (!usesSharedMesh)
        ReleaseKitMesh(kitMesh);
    UpdateBodyMass();
}

// An active collider without a shape, such as one whose mesh could not be used earlier, gets
// another attempt whenever its pose changes.
void MeshCollider::PoseChangedSlot(bool force)
{
    if (shape != nullptr)
    {
        Collider::PoseChangedSlot(force);
        return;
    }
    if (IsActiveAndEnabled())
        CreateShapeSlot(nullptr);
}

void MeshCollider::RebuildIfActive()
{
    if (IsActiveAndEnabled())
        CreateShapeSlot(nullptr);
}

// Compares with the mesh the shape was built from, not with m_Mesh, so AwakeFromLoad can pass the
// m_Mesh it has just loaded and still get a rebuild. After a mesh modification needsRebuild is
// true, and assigning the same mesh again rebuilds.
void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    Wait();
    if (mesh == meshOfShape && !needsRebuild)
        return;
    m_Mesh = mesh;
    RebuildIfActive();
}

// Has no check for an unchanged value: AwakeFromLoad calls it with m_Convex itself, when only the
// shape is out of date.
void MeshCollider::SetConvex(bool value)
{
    Wait();
    if (!value && m_IsTrigger)
    {
        ErrorStringObject(GetInstanceID(), "%s", kConcaveTriggerSetterError);
        return;
    }
    m_Convex = value;
    RebuildIfActive();
}

void MeshCollider::SetCookingOptions(int32_t value)
{
    Wait();
    if (value == m_CookingOptions)
        return;
    m_CookingOptions = value;
    RebuildIfActive();
}

// The width matters to the shape only for an inflated convex mesh. In other cases it is stored for
// a later rebuild.
void MeshCollider::SetSkinWidth(float value)
{
    Wait();
    m_SkinWidth = ClampSkinWidth(value);
    if (m_Convex && (m_CookingOptions & int32_t(kCookingInflateConvexMesh)) != 0 &&
        m_SkinWidth != skinWidthOfShape)
        RebuildIfActive();
}

void MeshCollider::SetIsTriggerSlot(bool value)
{
    if (value && !m_Convex)
    {
        ErrorStringObject(GetInstanceID(), "%s", kConcaveTriggerSetterError);
        return;
    }
    Collider::SetIsTriggerSlot(value);
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (shape != nullptr &&
        (shape->getGeometry().type == PhysicsKit::KitGeometryType::kConvexMesh) != m_Convex)
        SetConvex(m_Convex);
    // Tested again because SetConvex may have rebuilt, and a rebuild can end without a shape. If
    // it succeeded, meshOfShape is already current and SetSharedMesh returns early.
    if (shape != nullptr)
    {
        SetSharedMesh(m_Mesh);
        SetSkinWidth(m_SkinWidth);
    }
    Super::AwakeFromLoad(mode);
}

void MeshCollider::Reset()
{
    Super::Reset();
    Wait();
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        const PPtr<Mesh> before = m_Mesh;
        const MeshFilterServices* filters = GetMeshFilterServices();
        // An assigned mesh is kept; only an empty reference is filled, from the mesh filter on the
        // same object.
        if (m_Mesh.GetInstanceID() == 0 && filters != nullptr && filters->type != nullptr)
            if (Component* filter = GameObjectQueryComponentExact(*gameObject, filters->type))
                m_Mesh = PPtr<Mesh>::FromInstanceID(filters->getSharedMesh(*filter));
        if (!(before == m_Mesh) && GameObjectIsActiveInHierarchy(*gameObject))
            CreateShapeSlot(nullptr);
    }
    m_Convex = false;
    m_CookingOptions = kDefaultMeshCookingOptions;
    cookingOptionsOfShape = kDefaultMeshCookingOptions;
    m_SkinWidth = kDefaultMeshSkinWidth;
    // Lets the next SetSharedMesh past its early return even when it is given the mesh the shape
    // already has.
    needsRebuild = true;
}
