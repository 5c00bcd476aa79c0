#pragma once
// The 3D physics module's face to the engine (IPhysics, Runtime/Interfaces/ModuleInterfaces.h),
// installed while the module runs: the queries, collider descriptions, body states, the capsule height
// the primitives set, the manager's gravity, the cooking and auto-sync, and CollisionToManaged, which turns
// the contact record a collision message carries into the managed Collision its script handlers take.
//
// CollisionToManaged(record): a new "RazezAraruz.Collision" of "RazezAraruz.PhysicsModule.dll" seen
// from the side the record is delivered to (`perspective`): side 1 gets body 0's and collider 0's
// wrappers and the relative velocity as stored; side 0 gets body 1's and collider 1's wrappers and the
// negated relative velocity. The impulse is the stored one. Each contact point becomes a 36-byte
// ContactPoint (point, normal, this collider's instance ID, the other's, separation): side 0 takes
// collider 0 as this collider and the normal as stored, side 1 collider 1 and the normal negated; a
// missing collider is instance ID 0. Null, with an error logged, when the module's classes are not
// loaded or do not have the layout the record is written in.
//
// ControllerColliderHitToManaged(record, controller): a new "RazezAraruz.ControllerColliderHit" of a
// character controller's hit record (ControllerCallbacks.h), its fields the controller's and the hit
// collider's wrappers (null for none), the point, normal, move direction and move length as recorded.
// Null, with an error logged, when the module's classes are not loaded or lack a field.
//
// Threads: main thread (message dispatch).

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct ContactReportRecord;
struct ControllerColliderHit;
class Object;

// The bytes of one managed ContactPoint.
inline constexpr int32_t kManagedContactPointSize = 36;

ScriptingObjectPtr CollisionToManaged(const ContactReportRecord& record);
ScriptingObjectPtr ControllerColliderHitToManaged(const ControllerColliderHit& record, Object* controller);

// The module's IPhysics: no state of its own; each operation forwards to the manager, a collider, a
// body, the manager's PhysicsQuery or the cooking code. One is made (under the Physics label) when the
// module starts and freed when it stops.
class PhysicsModule : public IPhysics
{
public:
    void OverlapBoxCollect(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                           uint32_t layerMask, int32_t triggerInteraction,
                           ColliderCollector& collector) override;
    bool GetColliderGeometryDescription(Object* collider, ColliderGeometryDescription& description) override;
    void GetColliders(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                      dynamic_array<Component*>& colliders) override;
    void SetRigidbodyState(Component& body, const RigidbodyState& state) override;
    void GetRigidbodyState(Component& body, RigidbodyState& state) override;
    bool GetRigidbodyVelocity(Component& body, Vector3f& velocity) override;
    bool GetGravity(Vector3f& gravity) const override;
    bool IsRigidbodyKinematic(Component& body) override;
    void SetCapsuleColliderHeight(Component& collider, float height) override;
    scripting::Object* CollisionToManaged(const void* collision) override;
    int32_t GetColliderMaterialInstanceID(Component& collider) override;
    int32_t GetMeshColliderMeshInstanceID(Component& meshCollider) override;
    void* CreateMeshFromSource(Mesh& mesh, int32_t kind, uint32_t cookingOptions, const Matrix4x4f& transform,
                               uint32_t transformFlags, float skinWidth) override;
    void BakeMeshData(Mesh& mesh, int32_t kind, bool inflate, bool alternativeTarget,
                      dynamic_array<uint8_t>& bytes) override;
    void Unused() override {}
    void ReleaseKitObject(void* object) override;
    void* CreateKitHeightField(const void* description) override;
    void ReleaseKitTriangleMesh(void* mesh) override;
    void ReleaseKitConvexMesh(void* mesh) override;
    void* CreateMeshFromBakedData(int32_t kind, const void* bytes, uint32_t size) override;
    void FreeBlock(void* block) override;
    void AutoSyncTransforms() override;
    bool GetAutoSyncTransforms() const override;
    void SetAutoSyncTransforms(bool value) override;

    // The first Rigidbody on the game object or its parents: its velocity and its transform's
    // world position.
    bool GetParticleEmitterRigidbody(GameObject& gameObject, Vector3f& velocity, Vector3f& position) override;
};

// The mesh's collision cooking (MeshCollisionServices), installed and removed with the interface:
// each goes through the installed IPhysics (CreateMeshFromSource, CreateMeshFromBakedData and the
// two mesh releases), so the mesh reaches the module only through it.
void* CreateCollisionMesh(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform,
                          uint32_t scaleClassification, float skinWidth);
void* CreateCollisionMeshFromBakedData(bool convex, const void* bytes, uint32_t size);
void ReleaseCollisionTriangleMesh(void* kitMesh);
void ReleaseCollisionConvexMesh(void* kitMesh);

// Installs a new PhysicsModule as the interface with the mesh's collision cooking
// (InitializePhysicsModule; a second call keeps the first) and takes them out again, freeing the
// module (CleanupPhysicsModule); taking them out leaves another module's in place.
void InstallPhysicsModuleInterface();
void RemovePhysicsModuleInterface();
