/*
 * Turns a radius, a height, an axis and a centre into a kit capsule under the transform's scale.
 * Size and pose travel separately: ComputeWorldDimensions yields the geometry, both when a shape
 * is attached and when RefreshGeometry rewrites it, while GetAxisRotation and m_Center feed the
 * pose that the base class asks for through ComputeShapeGlobalPoseSlot. The setters store their
 * value first and then refresh the size or the pose. Without a shape the value just waits for
 * CreateShapeSlot.
 */
#include "Modules/Physics/Public/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "PhysicsKit/KitShape.h"
#include "PhysicsKit/KitTypes.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_CLASS(CapsuleCollider, kCapsuleColliderClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(CapsuleCollider)

namespace
{
constexpr uint32_t kDirectionMetaFlags = 0x800000;
constexpr float kHalfSqrt2 = 0.70710677f;

int32_t EffectiveDirection(int32_t direction)
{
    return direction >= 0 && direction <= 2 ? direction : 1;
}

float Axis(const Vector3f& v, int32_t i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

Vector3f LossyScale(Transform* transform)
{
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}
} // namespace

bool CapsuleCollider::RegisterCapsuleColliderClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Direction, "m_Direction", kDirectionMetaFlags);
        transfer.Transfer(m_Center, "m_Center");
    }
}

// Across its axis a capsule has one radius, so the larger of the two other scales wins, with signs
// dropped. The height includes both caps, so twice the radius comes off it. Radius 0.5, height 2,
// direction 1 and scale (1, 2, 3) give m = 3, r = 1.5, length = 4 - 3 = 1 and halfHeight = 0.5.
// With height 1 and unit scale the length is 0 and is floored, leaving nearly a sphere.
CapsuleDimensions CapsuleCollider::ComputeWorldDimensions(float radius, float height, int32_t direction,
                                                          const Vector3f& scale)
{
    const int32_t d = EffectiveDirection(direction);
    const float m = std::max(std::fabs(Axis(scale, (d + 1) % 3)), std::fabs(Axis(scale, (d + 2) % 3)));
    const float r = radius * m;
    CapsuleDimensions out;
    out.radius = FloorPrimitiveSize(r);
    // The cylinder uses the radius before its floor.
    const float length = FloorPrimitiveSize(std::fabs(height * Axis(scale, d))) - 2.0f * r;
    out.halfHeight = FloorPrimitiveSize(length) * 0.5f;
    return out;
}

// Direction 2 is a quarter turn about Y that takes X to -Z, direction 1 a quarter turn about Z
// that takes X to -Y. The sign does not matter because a capsule looks the same from both ends.
Quaternionf CapsuleCollider::GetAxisRotation() const
{
    switch (EffectiveDirection(m_Direction))
    {
        case 2:
            return Quaternionf(0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2);
        case 1:
            return Quaternionf(0.0f, 0.0f, -kHalfSqrt2, kHalfSqrt2);
        default:
            return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // An existing shape gets the loaded size and pose here, since the base class makes a shape
    // only when there is none.
    if (shape != nullptr)
    {
        RefreshGeometry();
        PoseChangedSlot(true);
    }
    Super::AwakeFromLoad(mode);
}

void CapsuleCollider::CreateShapeSlot(Object* exclude)
{
    // AttachShapeToActor overwrites the shape pointer, so an old shape has to go first.
    if (shape != nullptr)
        CleanupShapeSlot();
    const CapsuleDimensions size =
        ComputeWorldDimensions(m_Radius, m_Height, m_Direction, LossyScale(GetTransformPtr()));
    AttachShapeToActor(PhysicsKit::KitCapsuleGeometry{size.radius, size.halfHeight}, exclude);
}

void CapsuleCollider::RefreshGeometry()
{
    if (shape == nullptr)
        return;
    const CapsuleDimensions size =
        ComputeWorldDimensions(m_Radius, m_Height, m_Direction, LossyScale(GetTransformPtr()));
    PhysicsKit::KitCapsuleGeometry geometry;
    if (!shape->getCapsuleGeometry(geometry))
        return;
    geometry.radius = size.radius;
    geometry.halfHeight = size.halfHeight;
    shape->setGeometry(geometry);
    UpdateBodyMass();
}

void CapsuleCollider::SetRadius(float value)
{
    if (value != m_Radius)
        m_Radius = value;
    // Runs even for an unchanged value, which also brings in a direction set since the last
    // refresh.
    RefreshGeometry();
}

void CapsuleCollider::SetHeight(float value)
{
    if (value != m_Height)
        m_Height = value;
    RefreshGeometry();
}

void CapsuleCollider::SetDirection(int32_t value)
{
    if (value == m_Direction)
        return;
    m_Direction = value;
    // The geometry stays as computed for the previous axis until the next size or scale change.
    PoseChangedSlot(true);
}

void CapsuleCollider::SetCenter(const Vector3f& value)
{
    if (value == m_Center)
        return;
    m_Center = value;
    if (shape != nullptr)
        PoseChangedSlot(true);
}

void CapsuleCollider::ScaleChangedSlot()
{
    RefreshGeometry();
}

void CapsuleCollider::PoseChangedSlot(bool force)
{
    Collider::PoseChangedSlot(force);
}

void CapsuleCollider::ComputeShapeGlobalPoseSlot(Transform& transform, Matrix4x4f& out)
{
    ComputePrimitivePose(transform, m_Center, GetAxisRotation(), out);
}

void CapsuleCollider::GetShapeOffsetSlot(Vector3f& centre, Quaternionf& axis) const
{
    centre = m_Center;
    axis = GetAxisRotation();
}
