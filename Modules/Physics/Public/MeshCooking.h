#pragma once
// Turning an engine mesh into kit meshes: straight into a convex or triangle mesh, into cooked bytes
// (baked collision data) and back from them; the extraction of a mesh's collision positions and
// triangles; and the mesh cooker the physics manager keeps.
//
// Threads: main thread (the kit's cooking interface is not shared across threads).

#include <cstdint>

#include "PhysicsKit/KitCooking.h"
#include "PhysicsKit/KitMesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Mesh;

// 1 builds a convex mesh; every other value a triangle mesh (stored values, so an integer kind).
enum class CollisionMeshKind : int32_t
{
    kTriangleMesh = 0,
    kConvex = 1,
};

// A mesh collider's cooking options (bit values).
enum MeshColliderCookingOptions : uint32_t
{
    kCookingInflateConvexMesh = 1u << 0,
    kCookingForFasterSimulation = 1u << 1,
    kCookingEnableMeshCleaning = 1u << 2,
};

// Transform flags: any bit applies the matrix to the positions; this one also flips the winding.
inline constexpr uint32_t kMeshTransformFlipWinding = 4;

// Positions and the triangle list of every sub-mesh; welded (equal positions merged, `remap` from
// each old vertex to its new index) unless `skipWeld`. A mesh without vertices gives false silently;
// a mesh whose data is not readable gives false with the non-accessible error.
bool GetCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& vertices,
                          dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap, bool skipWeld);

// Cooks into `stream`; a hull the kit cannot build logs the convex-mesh error with the mesh's name.
bool CookMeshFromSource(const Mesh& mesh, CollisionMeshKind kind, bool inflate, const Matrix4x4f& transform,
                        uint32_t transformFlags, PhysicsKit::KitOutputStream& stream);
// A new kit convex mesh (kind 1) or triangle mesh, or null; the cooking parameters are restored.
PhysicsKit::KitRefCounted* CreateMeshFromSource(const Mesh& mesh, CollisionMeshKind kind,
                                                uint32_t cookingOptions, const Matrix4x4f& transform,
                                                uint32_t transformFlags, float skinWidth);
// The cooked bytes for `kind` (target platform 2 when `alternativeTarget`, else 0); emptied and freed
// when cooking fails.
void BakeMeshData(const Mesh& mesh, CollisionMeshKind kind, bool inflate, bool alternativeTarget,
                  dynamic_array<uint8_t>& bytes);
// The kit mesh the baked bytes describe, or null with one kit error for bytes that are not one.
PhysicsKit::KitRefCounted* CreateMeshFromBakedData(CollisionMeshKind kind, const void* bytes, uint32_t size);

// The physics manager's cooker: null with the warning "Could not initialize FastCooker because
// PxFoundation is null." without a foundation.
PhysicsKit::KitCooking* CreateFastCooker(PhysicsKit::KitFoundation* foundation);
void ReleaseCooker(PhysicsKit::KitCooking*& cooker);
