#pragma once
// Preview pieces of the modelling package that stand apart from its mesh model.
//
// ImmediateRenderable: a scriptable object owning a mesh, drawn at once with a material (for
// previews drawn outside the scene's renderers). Render draws every submesh with the material's
// first pass and the transform's local-to-world matrix (the identity without a transform); it draws
// nothing without a live mesh or material, and skips a submesh whose pass cannot be made current.
// Destroying the object destroys its mesh. CreateEmpty's mesh and object carry hide flags 52 (never
// saved, left alone by the sweep of unused assets), so their owner must destroy them.
//
// PointListComponent: a behaviour holding points and a few tool values (`amount`, the tool's
// strength; `mode`; two switches) beside a modelling component, which GetCachedMesh looks up on the
// object when the cached one is missing or destroyed.
//
// Threads: the main thread; Render only where immediate drawing is allowed (while a camera renders).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Material;
struct Mesh;
struct Transform;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct EditableMesh;
using PointList = scripting::List<RazezAraruz::Vector3>;

inline constexpr const char* kPreviewMeshName = "Modelling Preview Mesh";
inline constexpr std::int32_t kPreviewHideFlags = 52;

struct ImmediateRenderable : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(ImmediateRenderable, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Behaviours/ImmediateRenderable.members.inc"
};

struct PointListComponent : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PointListComponent, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Behaviours/PointListComponent.members.inc"
};
} // namespace ZuvEvovado
