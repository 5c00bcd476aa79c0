#pragma once
// The 3D physics module's face to the engine (IPhysics, Runtime/Interfaces/ModuleInterfaces.h),
// installed while the module runs: the capsule height the primitives set, the manager's gravity, and
// CollisionToManaged, which turns the contact record a collision message carries into the managed
// Collision its script handlers take.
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
// Threads: main thread (message dispatch).

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct ContactReportRecord;

// The bytes of one managed ContactPoint.
inline constexpr int32_t kManagedContactPointSize = 36;

ScriptingObjectPtr CollisionToManaged(const ContactReportRecord& record);

class PhysicsModuleInterface : public IPhysics
{
public:
    void SetCapsuleColliderHeight(Component& collider, float height) override;
    bool GetGravity(Vector3f& gravity) const override;
    scripting::Object* CollisionToManaged(const void* collision) override;
    // The first Rigidbody on the game object or its parents: its velocity and its transform's
    // world position.
    bool GetParticleEmitterRigidbody(GameObject& gameObject, Vector3f& velocity, Vector3f& position) override;
};

// The mesh's collision cooking (MeshCollisionServices): kit meshes, as their reference-counted base,
// cooked by CreateMeshFromSource; installed and removed with the interface.
void* CreateCollisionMesh(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform,
                          uint32_t scaleClassification, float skinWidth);
void ReleaseCollisionMesh(void* kitMesh);

// Installs the module's interface and the mesh's collision cooking (InitializePhysicsModule) and takes
// them out again (CleanupPhysicsModule); taking them out leaves another module's in place.
void InstallPhysicsModuleInterface();
void RemovePhysicsModuleInterface();
