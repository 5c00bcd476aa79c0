#pragma once
// The six built-in primitive shapes: a game object named after the kind with a mesh filter, a
// collider and a mesh renderer, the filter given the kind's built-in mesh and the renderer the
// built-in default material. Primitives are built from classes and resources this unit only knows
// by name (the mesh, collider and renderer classes live with their modules): whatever is missing
// (an unregistered class, a mesh that cannot be loaded, no default material, no physics module) is
// left out and the game object is still made.
//
// Threads: main thread only.

#include <cstdint>

class GameObject;

// The stored values are those the managed side passes.
enum class PrimitiveType : int32_t
{
    kSphere = 0,
    kCapsule = 1,
    kCylinder = 2,
    kCube = 3,
    kPlane = 4,
    kQuad = 5,
};

// The capsule height the capsule and cylinder primitives get through the physics module.
inline constexpr float kPrimitiveCapsuleHeight = 2.0f;

// The game object's name, the built-in mesh name and the collider class of a kind; null for a
// value outside the enumeration.
const char* GetPrimitiveName(PrimitiveType kind);
const char* GetPrimitiveMeshName(PrimitiveType kind);
const char* GetPrimitiveColliderClassName(PrimitiveType kind);

// A new primitive of the kind named after it. A value outside the enumeration creates nothing and
// gives null (logged).
GameObject* CreatePrimitive(PrimitiveType kind);
// The same with the game object named `name`.
GameObject* CreatePrimitiveWithName(const char* name, PrimitiveType kind);
