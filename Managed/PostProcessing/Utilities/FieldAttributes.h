#pragma once
// The stack's authoring declarations ("PostProcessing.dll"):
// - LabelAttribute, UpperBoundAttribute, LowerBoundAttribute, BoundsAttribute: field attributes of
//   effect settings' parameters, a display label and numeric bounds for the settings inspector;
//   the constructors store their arguments. Nothing in the running player reads them, and bounds
//   are not clamps.
// - PrimitiveMeshCache: the mesh matching a volume's collider, for drawing volume shapes: a mesh
//   collider's own shared mesh (null when it has none, the cache untouched), else the engine's
//   primitive of the collider's type (box: cube, sphere: sphere, capsule: capsule), made once per
//   type from a primitive game object that is then destroyed (the engine's primitive mesh outlives
//   it). Another collider type raises KeyNotFoundException, a null collider NullReferenceException;
//   a primitive type the engine does not make gives null and is not remembered.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct LabelAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(LabelAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/LabelAttribute.members.inc"
};

struct UpperBoundAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(UpperBoundAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/UpperBoundAttribute.members.inc"
};

struct LowerBoundAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(LowerBoundAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/LowerBoundAttribute.members.inc"
};

struct BoundsAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(BoundsAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/BoundsAttribute.members.inc"
};

using PrimitiveMeshMap = scripting::Dictionary<std::int32_t, RazezAraruz::Mesh*>;
using ColliderPrimitiveMap = scripting::Dictionary<scripting::SystemType*, std::int32_t>;

struct PrimitiveMeshCacheStatics
{
    PrimitiveMeshMap* meshes;
    ColliderPrimitiveMap* colliderPrimitives;
};

// The engine's primitive types the cache makes.
inline constexpr std::int32_t kPrimitiveSphere = 0;
inline constexpr std::int32_t kPrimitiveCapsule = 1;
inline constexpr std::int32_t kPrimitiveCube = 3;

struct PrimitiveMeshCache : scripting::Object
{
    SCRIPTING_OBJECT(PrimitiveMeshCache, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/PrimitiveMeshCache.members.inc"
};
} // namespace Vantorel::Post
