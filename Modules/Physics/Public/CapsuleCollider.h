#pragma once
// CapsuleCollider: a capsule of m_Radius and m_Height along m_Direction (0 X, 1 Y, 2 Z) at m_Center.
// The kit capsule lies along its local X, so the shape's rotation is the transform's world rotation
// times the axis rotation. Radius and cylinder length reaching the kit are at least 1e-5. A
// direction outside 0..2 is kept as stored but read as 1 (Y) for geometry and axis. Size and scale
// changes rewrite the geometry in place; a direction change only turns the shape.
//
// Stored form after the collider block: "m_Radius", "m_Height", "m_Direction" (meta flags
// 0x800000), "m_Center".
//
// Main thread only.

#include "Modules/Physics/Public/Collider.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline constexpr int32_t kCapsuleColliderClassID = 136;

struct CapsuleDimensions
{
    float radius = 0.0f;
    float halfHeight = 0.0f;
};

class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    DECLARE_OBJECT_TRANSFER(CapsuleCollider)
public:
    CapsuleCollider(MemLabelId label, ObjectCreationMode mode);
    static bool RegisterCapsuleColliderClass(const char* moduleName = "Physics");

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void CreateShapeSlot(Object* exclude) override;
    void ScaleChangedSlot() override;
    void PoseChangedSlot(bool force) override;
    void ComputeShapeGlobalPoseSlot(Transform& transform, Matrix4x4f& out) override;
    void GetShapeOffsetSlot(Vector3f& centre, Quaternionf& axis) const override;

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    int32_t GetDirection() const { return m_Direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float value);
    void SetHeight(float value);
    // Stored as given; geometry and axis read a value outside 0..2 as 1.
    void SetDirection(int32_t value);
    void SetCenter(const Vector3f& value);
    // The axis rotation of the kit capsule (X) onto the direction.
    Quaternionf GetAxisRotation() const;
    static CapsuleDimensions ComputeWorldDimensions(float radius, float height, int32_t direction,
                                                    const Vector3f& scale);

private:
    void RefreshGeometry();

    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
};
