#pragma once
// MeshCollider: collides with the triangles of a Mesh, as a convex hull or as a triangle mesh.
//
// Kit meshes: a collider whose options are the default 14 and whose transform needs no baking uses
// the mesh's shared, unscaled kit mesh (MeshCollisionData) and expresses the world scale through the
// kit's mesh scale. It cooks a private mesh with the scale baked in when the options are not 14, when
// the transform is non-uniformly scaled with a negative diagonal or a skew above 0.01, or when the
// mesh's shared data is dirty. A private mesh's only reference is its shape's, so it is released when
// the shape's geometry replaces it or when the shape goes. Cooking a private mesh needs a readable mesh.
//
// Concave meshes: on a non-kinematic body, or as a trigger, they get no shape; a deferred error is
// queued with the physics manager (logged once at the next step). A concave collider on a body is
// linked into the body's list of concave colliders, so a kinematic change rebuilds it.
//
// Stored form after the collider block, version 3: "m_Convex" (align), "m_CookingOptions" (align),
// "m_SkinWidth", "m_Mesh". Version 2 stored "m_InflateMesh" (bool) in place of the options: true ORs
// bit 0 into them.
//
// Messages: "OnDidModifyMesh" marks the shape for rebuilding at the next rebuild; "OnDidModifyMeshDelete"
// removes the shape.
//
// Main thread only; every operation finishes the physics manager's pending work first.

#include <cstdint>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix3x3.h"

namespace PhysicsKit
{
class KitRefCounted;
struct KitVec3;
} // namespace PhysicsKit

inline constexpr int32_t kMeshColliderClassID = 64;
inline constexpr int32_t kDefaultMeshCookingOptions = 14;
inline constexpr float kDefaultMeshSkinWidth = 0.01f;
inline constexpr float kMinMeshSkinWidth = 1.0e-20f;
inline constexpr float kMaxMeshSkinWidth = 3.4028233e38f;

extern const char* const kMeshColliderNotReadableError;
extern const char* const kConcaveNonKinematicError;
extern const char* const kConcaveTriggerError;
extern const char* const kConcaveTriggerSetterError;
extern const char* const kMeshScaleFailedWarning;

// "OnDidModifyMesh" and "OnDidModifyMeshDelete" to mesh colliders. Called by the class's
// initialisation.
void RegisterMeshColliderMessageCallbacks(MessageHandler& handler);

class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_TRANSFER(MeshCollider)
public:
    MeshCollider(MemLabelId label, ObjectCreationMode mode);
    ~MeshCollider() override;
    static bool RegisterMeshColliderClass(const char* moduleName = "Physics");

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    void SetIsTriggerSlot(bool value) override;
    void CreateShapeSlot(Object* exclude) override;
    void CleanupShapeSlot() override;
    void ScaleChangedSlot() override;
    void PoseChangedSlot(bool force) override;

    // The kit mesh for the current mesh, options and transform (null without a usable one), with the
    // kit scale to give it and whether it is the mesh's shared one.
    PhysicsKit::KitRefCounted* PrepareKitMesh(Vector3f& kitScale, bool& usesShared);
    void ConfigureMeshShape(PhysicsKit::KitRefCounted* kitMesh, Object* exclude, const Vector3f& kitScale);

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool value);
    int32_t GetCookingOptions() const { return m_CookingOptions; }
    void SetCookingOptions(int32_t value);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float value);

    bool UsesSharedMesh() const { return usesSharedMesh; }
    bool NeedsRebuild() const { return needsRebuild; }
    PPtr<Mesh> GetMeshOfShape() const { return meshOfShape; }
    bool HasPendingDeferredError() const { return deferredError.IsLinked(); }
    const char* GetDeferredErrorText() const { return deferredError.text; }
    bool IsLinkedToMesh() const { return meshUser.IsLinked(); }
    bool IsLinkedToBody() const { return bodyNode.IsLinked(); }

    // Message handlers.
    void OnMeshModified() { needsRebuild = true; }
    void OnMeshDeleted() { CleanupShapeSlot(); }

private:
    void UnlinkNodes();
    void RebuildIfActive();

    bool m_Convex = false;
    bool usesSharedMesh = false;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> meshOfShape;
    MeshUserNode meshUser;
    RigidbodyListNode bodyNode;
    DeferredColliderMessage deferredError;
    bool needsRebuild = true;
    int32_t m_CookingOptions = kDefaultMeshCookingOptions;
    float m_SkinWidth = kDefaultMeshSkinWidth;
    float skinWidthOfShape = 0.0f;
    int32_t cookingOptionsOfShape = kDefaultMeshCookingOptions;
};

// The world scale the mesh collider bakes or lends: the world rotation-scale matrix with the world
// rotation taken out (a pure scale gives a diagonal), and whether it must be baked into a private
// mesh (non-uniform with a negative diagonal or an off-diagonal above 0.01 or NaN).
bool MeshScaleNeedsBaking(uint32_t scaleClassification, const Matrix3x3f& scale);
