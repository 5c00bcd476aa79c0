#pragma once
// SphereCollider: a sphere of m_Radius at m_Center, turned into kit geometry with the transform's
// lossy world scale (the largest axis) and kept up to date in place when the radius, the centre, the
// scale or the pose changes. The radius reaching the kit is at least 1e-5 (NaN and infinities give
// the floor).
//
// Stored form after the collider block, version 2: "m_Radius", "m_Center".
//
// Main thread only.

#include "Modules/Physics/Public/Collider.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline constexpr int32_t kSphereColliderClassID = 135;

class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    DECLARE_OBJECT_TRANSFER(SphereCollider)
public:
    SphereCollider(MemLabelId label, ObjectCreationMode mode);
    static bool RegisterSphereColliderClass(const char* moduleName = "Physics");

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void CreateShapeSlot(Object* exclude) override;
    void ScaleChangedSlot() override;
    void PoseChangedSlot(bool force) override;
    void ComputeShapeGlobalPoseSlot(Transform& transform, Matrix4x4f& out) override;
    void GetShapeOffsetSlot(Vector3f& centre, Quaternionf& axis) const override;

    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float value);
    void SetCenter(const Vector3f& value);
    // max(|m_Radius × max(|s_x|, |s_y|, |s_z|)|, 1e-5) for the lossy scale s.
    static float ComputeWorldRadius(float radius, const Vector3f& scale);

private:
    void RefreshGeometry();

    float m_Radius = 0.5f;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
};
