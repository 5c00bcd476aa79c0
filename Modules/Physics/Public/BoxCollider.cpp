/*
 * Keeps a box collider's local centre and full size in step with its physics shape. Serialized or
 * script-set values land in the two fields; the half extents are worked out from size and the
 * transform's lossy scale, then written into a new or an existing shape. Size and scale changes
 * rebuild the geometry and the body's mass, while centre changes only move the pose. Without a
 * shape the setters just store their values, which the next shape creation picks up.
 */
#include "Modules/Physics/Public/BoxCollider.h"

#include <cmath>

#include "PhysicsKit/KitShape.h"
#include "PhysicsKit/KitTypes.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_CLASS(BoxCollider, kBoxColliderClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(BoxCollider)

const char* const kBoxNegativeScaleWarning =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive "
    "and is likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling "
    "you "
    "can use the convex MeshCollider.";
const char* const kBoxStaticBatchWarning =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically "
    "Combined "
    "meshes cannot be expected to have the same size as the original Mesh.\nPlease either add the "
    "BoxColliders in the Editor or avoid setting the GameObject to Static.";

namespace
{
// The comparison is false for NaN, so a NaN extent also comes out as the floor, as do zero and
// anything smaller than it.
float HalfExtentFloor(float value)
{
    return value > kMinBoxHalfExtent ? value : kMinBoxHalfExtent;
}
} // namespace

bool BoxCollider::RegisterBoxColliderClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode)
{
    negativeScaleWarning.text = kBoxNegativeScaleWarning;
    negativeScaleWarning.collider = this;
    staticBatchWarning.text = kBoxStaticBatchWarning;
    staticBatchWarning.collider = this;
}

// Both messages are members that point back at this collider, so they must leave any queue before
// their storage goes.
BoxCollider::~BoxCollider()
{
    negativeScaleWarning.Unlink();
    staticBatchWarning.Unlink();
}

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // Version 1 data holds half extents: a stored 0.5 is read back as a size of 1. The value
        // is seeded from the current size, so a field the data lacks keeps it.
        if (transfer.IsOldVersion(1))
        {
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents");
            if constexpr (TransferFunction::IsReading())
                m_Size = extents * 2.0f;
        }
        else
        {
            transfer.Transfer(m_Size, "m_Size");
        }
        transfer.Transfer(m_Center, "m_Center");
    }
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::MainThreadCleanup()
{
    negativeScaleWarning.Unlink();
    staticBatchWarning.Unlink();
    Super::MainThreadCleanup();
}

// Scale is baked in here: size 2 with scale -3 gives h = -3, so the extent is 3 and the warning is
// queued. That happens only while a shape exists.
Vector3f BoxCollider::ComputeHalfExtents()
{
    Transform* transform = GetTransformPtr();
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f h(m_Size.x * scale.x * 0.5f, m_Size.y * scale.y * 0.5f, m_Size.z * scale.z * 0.5f);
    const Vector3f a(std::fabs(h.x), std::fabs(h.y), std::fabs(h.z));
    // Withdrawing first drops a warning still pending from an earlier size or scale that has since
    // become valid, and keeps the message from being queued twice.
    negativeScaleWarning.Unlink();
    // NaN differs from itself, so a NaN size counts as negative here.
    if (shape != nullptr && (h.x != a.x || h.y != a.y || h.z != a.z))
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->QueueDeferredMessage(negativeScaleWarning);
    return Vector3f(HalfExtentFloor(a.x), HalfExtentFloor(a.y), HalfExtentFloor(a.z));
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (shape != nullptr)
    {
        // Loading writes the fields directly, bypassing the setters, so an existing shape needs
        // both its extents and its pose brought up to date.
        RefreshGeometry();
        PoseChangedSlot(true);
    }
    Super::AwakeFromLoad(mode);
}

void BoxCollider::CreateShapeSlot(Object* exclude)
{
    if (shape != nullptr)
        CleanupShapeSlot();
    const Vector3f half = ComputeHalfExtents();
    AttachShapeToActor(PhysicsKit::KitBoxGeometry{{half.x, half.y, half.z}}, exclude);
}

void BoxCollider::CleanupShapeSlot()
{
    negativeScaleWarning.Unlink();
    staticBatchWarning.Unlink();
    Super::CleanupShapeSlot();
}

void BoxCollider::RefreshGeometry()
{
    if (shape == nullptr)
        return;
    const Vector3f half = ComputeHalfExtents();
    PhysicsKit::KitBoxGeometry geometry;
    // A shape that doesn't hold a box is left untouched, and the body's mass with it.
    if (!shape->getBoxGeometry(geometry))
        return;
    geometry.halfExtents = {half.x, half.y, half.z};
    shape->setGeometry(geometry);
    UpdateBodyMass();
}

void BoxCollider::SetSize(const Vector3f& value)
{
    if (!(value == m_Size))
        m_Size = value;
    RefreshGeometry();
}

void BoxCollider::SetCenter(const Vector3f& value)
{
    if (value == m_Center)
        return;
    m_Center = value;
    if (shape != nullptr)
        PoseChangedSlot(true);
}

void BoxCollider::ScaleChangedSlot()
{
    // The shape holds scaled extents, so a new scale means new geometry, not just a new pose.
    RefreshGeometry();
}

void BoxCollider::PoseChangedSlot(bool force)
{
    Collider::PoseChangedSlot(force);
}

void BoxCollider::ComputeShapeGlobalPoseSlot(Transform& transform, Matrix4x4f& out)
{
    ComputePrimitivePose(transform, m_Center, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), out);
}

void BoxCollider::GetShapeOffsetSlot(Vector3f& centre, Quaternionf& axis) const
{
    centre = m_Center;
    axis = Quaternionf::identity();
}
