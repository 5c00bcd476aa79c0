#pragma once
// BoxCollider: a box of m_Size at m_Center, turned into kit half extents with the transform's lossy
// world scale and kept up to date in place when the size, the centre, the scale or the pose
// changes. Half extents are absolute values of at least 2^-23 (NaN gives the floor); a negative or
// NaN effective size queues the negative-scale warning with the physics manager (logged once at
// the next step) while the box has a shape.
//
// Stored form after the collider block, version 2: "m_Size", "m_Center". Version 1 stored the half
// size as "m_Extents"; reading it doubles each component into m_Size.
//
// Main thread only.

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Runtime/Math/Vector3.h"

inline constexpr int32_t kBoxColliderClassID = 65;
// The smallest half extent given to the kit (2^-23).
inline constexpr float kMinBoxHalfExtent = 1.1920929e-7f;

extern const char* const kBoxNegativeScaleWarning;
extern const char* const kBoxStaticBatchWarning;

class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    DECLARE_OBJECT_TRANSFER(BoxCollider)
public:
    BoxCollider(MemLabelId label, ObjectCreationMode mode);
    ~BoxCollider() override;
    static bool RegisterBoxColliderClass(const char* moduleName = "Physics");

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void Reset() override;
    void CreateShapeSlot(Object* exclude) override;
    void CleanupShapeSlot() override;
    void ScaleChangedSlot() override;
    void PoseChangedSlot(bool force) override;
    void ComputeShapeGlobalPoseSlot(Transform& transform, Matrix4x4f& out) override;
    void GetShapeOffsetSlot(Vector3f& centre, Quaternionf& axis) const override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& value);
    void SetCenter(const Vector3f& value);
    // The kit half extents for the current size and scale; queues or withdraws the negative-scale
    // warning.
    Vector3f ComputeHalfExtents();
    bool HasPendingNegativeScaleWarning() const { return negativeScaleWarning.IsLinked(); }

private:
    void RefreshGeometry();

    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    Vector3f m_Size{1.0f, 1.0f, 1.0f};
    DeferredColliderMessage negativeScaleWarning;
    DeferredColliderMessage staticBatchWarning;
};
