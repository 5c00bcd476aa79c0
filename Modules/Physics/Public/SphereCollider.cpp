/*
 * Builds a kit sphere from the serialized radius and centre and updates it in place. Radius and
 * scale changes go through RefreshGeometry, which rewrites the geometry and then the body's mass,
 * while centre changes go through the pose. Setters store their value even without a shape, and
 * CreateShapeSlot picks the radius up later.
 */
#include "Modules/Physics/Public/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "PhysicsKit/KitShape.h"
#include "PhysicsKit/KitTypes.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_CLASS(SphereCollider, kSphereColliderClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(SphereCollider)

namespace
{
Vector3f LossyScale(Transform* transform)
{
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}
} // namespace

bool SphereCollider::RegisterSphereColliderClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Center, "m_Center");
    }
}

// The largest axis wins, so a sphere stays a sphere under uneven scale: radius 0.5 with scale (-2,
// 1, 3) gives 1.5.
float SphereCollider::ComputeWorldRadius(float radius, const Vector3f& scale)
{
    const float m = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    return FloorPrimitiveSize(std::fabs(radius * m));
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading may have changed the fields under an existing shape, so geometry and pose are
    // brought up to date before the base class continues.
    if (shape != nullptr)
    {
        RefreshGeometry();
        PoseChangedSlot(true);
    }
    Super::AwakeFromLoad(mode);
}

void SphereCollider::CreateShapeSlot(Object* exclude)
{
    // The old shape is cleaned up first, so that the collider never holds two.
    if (shape != nullptr)
        CleanupShapeSlot();
    AttachShapeToActor(
        PhysicsKit::KitSphereGeometry{ComputeWorldRadius(m_Radius, LossyScale(GetTransformPtr()))}, exclude);
}

void SphereCollider::RefreshGeometry()
{
    if (shape == nullptr)
        return;
    PhysicsKit::KitSphereGeometry geometry;
    if (!shape->getSphereGeometry(geometry))
        return;
    geometry.radius = ComputeWorldRadius(m_Radius, LossyScale(GetTransformPtr()));
    shape->setGeometry(geometry);
    UpdateBodyMass();
}

void SphereCollider::SetRadius(float value)
{
    // An unchanged radius still refreshes the geometry, unlike SetCenter, which returns early.
    if (value != m_Radius)
        m_Radius = value;
    RefreshGeometry();
}

void SphereCollider::SetCenter(const Vector3f& value)
{
    if (value == m_Center)
        return;
    m_Center = value;
    // The centre is part of the shape's pose, not its geometry, so a forced pose update is enough.
    if (shape != nullptr)
        PoseChangedSlot(true);
}

void SphereCollider::ScaleChangedSlot()
{
    RefreshGeometry();
}

void SphereCollider::PoseChangedSlot(bool force)
{
    Collider::PoseChangedSlot(force);
}

void SphereCollider::ComputeShapeGlobalPoseSlot(Transform& transform, Matrix4x4f& out)
{
    ComputePrimitivePose(transform, m_Center, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), out);
}

void SphereCollider::GetShapeOffsetSlot(Vector3f& centre, Quaternionf& axis) const
{
    centre = m_Center;
    axis = Quaternionf::identity();
}
