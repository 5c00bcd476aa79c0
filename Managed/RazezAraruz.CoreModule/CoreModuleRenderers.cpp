// The renderer components over their internal calls. Renderer, the mesh filter and renderer, the
// skinned mesh renderer and the sprite renderer are bound; the line renderer's natives come later, so
// its slots are declared as later ones: a member raises MissingMethodException naming its text at
// its first use until a native is registered.

#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// ---- Renderer ----

void Renderer::set_sharedMaterial(Material* value)
{
    // The property setter hands its value to a slot with a different name: sharedMaterial is set
    // through s_SetMaterial.
    RazezAraruz::Renderer::s_SetMaterial(this, value);
}
void Renderer::set_sharedMaterials(scripting::Array* value)
{
    // The property takes an untyped array, so it is viewed as an array of Material to match the
    // parameter of the slot.
    RazezAraruz::Renderer::s_SetMaterialArray(this, scripting::AsArrayOf<Material>(value));
}
// Shares s_GetLightmapIndex with get_realtimeLightmapIndex. Only the LightmapType argument tells
// them apart, 0 for the static slot and 1 for the dynamic one, so swapping the constant would
// silently read the other index.
std::int32_t Renderer::get_lightmapIndex()
{
    return RazezAraruz::Renderer::s_GetLightmapIndex(this, LightmapType::StaticLightmap);
}
void Renderer::set_lightmapIndex(std::int32_t value)
{
    RazezAraruz::Renderer::s_SetLightmapIndex(this, value, LightmapType::StaticLightmap);
}
std::int32_t Renderer::get_realtimeLightmapIndex()
{
    return RazezAraruz::Renderer::s_GetLightmapIndex(this, LightmapType::DynamicLightmap);
}
// The counterpart of set_lightmapIndex on the dynamic slot. The value is passed on without a range
// check, as it is there.
void Renderer::set_realtimeLightmapIndex(std::int32_t value)
{
    RazezAraruz::Renderer::s_SetLightmapIndex(this, value, LightmapType::DynamicLightmap);
}
Vector4 Renderer::get_lightmapScaleOffset()
{
    return GetLightmapST(LightmapType::StaticLightmap);
}
// Setting is not symmetric with getting: the getter uses the general GetLightmapST with
// StaticLightmap, while this goes through SetStaticLightmapST, which has an internal call of its
// own. The real-time setter below uses the general SetLightmapST instead.
void Renderer::set_lightmapScaleOffset(Vector4 value)
{
    SetStaticLightmapST(value);
}
Vector4 Renderer::get_realtimeLightmapScaleOffset()
{
    return GetLightmapST(LightmapType::DynamicLightmap);
}
void Renderer::set_realtimeLightmapScaleOffset(Vector4 value)
{
    SetLightmapST(value, LightmapType::DynamicLightmap);
}
// Reads either slot for the two scale-offset properties. The vector comes back through a pointer
// rather than as a return value, so a local receives it and is then returned by copy.
Vector4 Renderer::GetLightmapST(LightmapType lightmapType)
{
    // Zeroed first, so the result is (0, 0, 0, 0) and not indeterminate if the call writes
    // nothing.
    Vector4 value{};
    RazezAraruz::Renderer::s_GetLightmapST_Injected(this, lightmapType, &value);
    return value;
}
void Renderer::SetLightmapST(Vector4 value, LightmapType lightmapType)
{
    // The address is that of this function's own copy of the argument. It is valid only until the
    // call returns, and a write through it would not reach the caller's vector.
    RazezAraruz::Renderer::s_SetLightmapST_Injected(this, &value, lightmapType);
}
void Renderer::SetStaticLightmapST(Vector4 value)
{
    RazezAraruz::Renderer::s_SetStaticLightmapST_Injected(this, &value);
}

// ---- MeshFilter, MeshRenderer ----

void MeshFilter::set_sharedMesh(Object* value)
{
    // The property is typed as Object but the slot wants a Mesh. static_cast makes no run-time
    // check, so the caller must pass a Mesh or null; null stays null.
    RazezAraruz::MeshFilter::s_set_sharedMesh(this, static_cast<Mesh*>(value));
}
void MeshFilter::set_mesh(Object* value)
{
    // Goes to a different slot from set_sharedMesh, so the two properties are not interchangeable,
    // although both convert their argument in the same way.
    RazezAraruz::MeshFilter::s_set_mesh(this, static_cast<Mesh*>(value));
}
void MeshRenderer::set_additionalVertexStreams(Object* value)
{
    // The same precondition as for the MeshFilter setters holds here: the object must be a Mesh or
    // null.
    RazezAraruz::MeshRenderer::s_set_additionalVertexStreams(this, static_cast<Mesh*>(value));
}

// ---- SkinnedMeshRenderer ----

void SkinnedMeshRenderer::set_sharedMesh(Object* value)
{
    RazezAraruz::SkinnedMeshRenderer::s_set_sharedMesh(this, static_cast<Mesh*>(value));
}
// Same out-parameter pattern as GetLightmapST, with a zeroed Bounds as the receiver.
// get_localBounds returns this result unchanged.
Bounds SkinnedMeshRenderer::GetLocalAABB()
{
    Bounds value{};
    RazezAraruz::SkinnedMeshRenderer::s_GetLocalAABB_Injected(this, &value);
    return value;
}
void SkinnedMeshRenderer::SetLocalAABB(Bounds value)
{
    RazezAraruz::SkinnedMeshRenderer::s_SetLocalAABB_Injected(this, &value);
}
Bounds SkinnedMeshRenderer::get_localBounds()
{
    return GetLocalAABB();
}
// localBounds keeps no copy on the managed side. Both accessors go through the AABB pair above, so
// a change there also changes the property.
void SkinnedMeshRenderer::set_localBounds(Bounds value)
{
    SetLocalAABB(value);
}

// ---- SpriteRenderer ----

Vector2 SpriteRenderer::get_size()
{
    // Vector2 and Color follow the same rule as the larger structures: a getter passes a zeroed
    // local to be filled, and a setter passes the address of its parameter.
    Vector2 value{};
    RazezAraruz::SpriteRenderer::s_get_size_Injected(this, &value);
    return value;
}
void SpriteRenderer::set_size(Vector2 value)
{
    RazezAraruz::SpriteRenderer::s_set_size_Injected(this, &value);
}
Color SpriteRenderer::get_color()
{
    Color value{};
    RazezAraruz::SpriteRenderer::s_get_color_Injected(this, &value);
    return value;
}
void SpriteRenderer::set_color(Color value)
{
    RazezAraruz::SpriteRenderer::s_set_color_Injected(this, &value);
}

// ---- LineRenderer ----

Color LineRenderer::get_startColor()
{
    // The slot is called before anything is returned, so if it raises, the zeroed colour never
    // reaches the caller as if it were a real one.
    Color value{};
    RazezAraruz::LineRenderer::s_get_startColor_Injected(this, &value);
    return value;
}
void LineRenderer::set_startColor(Color value)
{
    RazezAraruz::LineRenderer::s_set_startColor_Injected(this, &value);
}
Color LineRenderer::get_endColor()
{
    Color value{};
    RazezAraruz::LineRenderer::s_get_endColor_Injected(this, &value);
    return value;
}
void LineRenderer::set_endColor(Color value)
{
    RazezAraruz::LineRenderer::s_set_endColor_Injected(this, &value);
}

// ---- SortingLayer ----

} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;

// The names and numbers repeat the C++ enum in CoreModuleRenderers.h by hand. Nothing here
// compares the two, so a value added or renumbered in one place must be changed in the other as
// well.
SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::ShadowCastingMode, "RazezAraruz.Rendering", "ShadowCastingMode",
                     kCoreModuleFileName)
{
    builder.Value("Off", 0);
    builder.Value("On", 1);
    builder.Value("TwoSided", 2);
    builder.Value("ShadowsOnly", 3);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::LightProbeUsage, "RazezAraruz.Rendering", "LightProbeUsage",
                     kCoreModuleFileName)
{
    builder.Value("Off", 0);
    builder.Value("BlendProbes", 1);
    builder.Value("UseProxyVolume", 2);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::ReflectionProbeUsage, "RazezAraruz.Rendering",
                     "ReflectionProbeUsage", kCoreModuleFileName)
{
    builder.Value("Off", 0);
    builder.Value("BlendProbes", 1);
    builder.Value("BlendProbesAndSkybox", 2);
    builder.Value("Simple", 3);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::MotionVectorGenerationMode, "RazezAraruz", "MotionVectorGenerationMode",
                     kCoreModuleFileName)
{
    builder.Value("Camera", 0);
    builder.Value("Object", 1);
    builder.Value("ForceNoMotion", 2);
}
// The numbers follow the names and not the position in the list: Bone2 is 2 and Bone4 is 4, with
// no entry for 3. Code that counts from 0 to 4 would therefore meet a value without a name.
SCRIPTING_VALUE_TYPE(RazezAraruz::SkinQuality, "RazezAraruz", "SkinQuality", kCoreModuleFileName)
{
    builder.Value("Auto", 0);
    builder.Value("Bone1", 1);
    builder.Value("Bone2", 2);
    builder.Value("Bone4", 4);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::LineTextureMode, "RazezAraruz", "LineTextureMode", kCoreModuleFileName)
{
    builder.Value("Stretch", 0);
    builder.Value("Tile", 1);
    builder.Value("DistributePerSegment", 2);
    builder.Value("RepeatPerSegment", 3);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::LineAlignment, "RazezAraruz", "LineAlignment", kCoreModuleFileName)
{
    builder.Value("View", 0);
    builder.Value("Local", 1);
}
// Registered under the namespace RazezAraruzInternal although the C++ enum lives in RazezAraruz. A
// lookup by managed name has to use the registered one.
SCRIPTING_VALUE_TYPE(RazezAraruz::LightmapType, "RazezAraruzInternal", "LightmapType", kCoreModuleFileName)
{
    builder.Value("StaticLightmap", 0);
    builder.Value("DynamicLightmap", 1);
}
using namespace RazezAraruz;

namespace RazezAraruz
{
// One member list serves three passes: the header includes it to declare the members, this include
// defines them, and the registration block below includes it again to register them. The mode
// macro is set just before each include. It is never undefined in this file, so the include has to
// clear it before the next type sets it again.
#define SCRIPTING_MEMBERS_DEFINE SortingLayer
#include "Managed/RazezAraruz.CoreModule/CoreModuleSortingLayer.members.inc"
} // namespace RazezAraruz

// Registered as a value type, in line with the header, where SortingLayer is a plain struct
// without the object base that the renderers have.
SCRIPTING_VALUE_TYPE(RazezAraruz::SortingLayer, "RazezAraruz", "SortingLayer", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSortingLayer.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Renderer
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderer.members.inc"
} // namespace RazezAraruz

// This block stands outside the namespace, so the using-declaration lets the member list use the
// bare name Renderer.
SCRIPTING_CLASS(RazezAraruz::Renderer, "RazezAraruz", "Renderer", kCoreModuleFileName)
{
    using RazezAraruz::Renderer;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderer.members.inc"
}
namespace RazezAraruz
{
// Bodies of MeshFilter's members.
auto MeshFilter::DontStripMeshFilter() -> void {}

// The accessors written out by hand earlier and DontStripMeshFilter, whose body is empty, stand
// beside what this pass generates. A member must be defined in only one of the two places, or the
// build fails with a duplicate definition.
#define SCRIPTING_MEMBERS_DEFINE MeshFilter
#include "Managed/RazezAraruz.CoreModule/CoreModuleMeshFilter.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::MeshFilter, "RazezAraruz", "MeshFilter", kCoreModuleFileName)
{
    using RazezAraruz::MeshFilter;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleMeshFilter.members.inc"
}
namespace RazezAraruz
{
// Bodies of MeshRenderer's members.
auto MeshRenderer::DontStripMeshRenderer() -> void {}

#define SCRIPTING_MEMBERS_DEFINE MeshRenderer
#include "Managed/RazezAraruz.CoreModule/CoreModuleMeshRenderer.members.inc"
} // namespace RazezAraruz

// In C++ this type derives from Renderer, so it inherits the material and lightmap accessors; its
// own list covers MeshRenderer's members.
SCRIPTING_CLASS(RazezAraruz::MeshRenderer, "RazezAraruz", "MeshRenderer", kCoreModuleFileName)
{
    using RazezAraruz::MeshRenderer;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleMeshRenderer.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE SkinnedMeshRenderer
#include "Managed/RazezAraruz.CoreModule/CoreModuleSkinnedMeshRenderer.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::SkinnedMeshRenderer, "RazezAraruz", "SkinnedMeshRenderer", kCoreModuleFileName)
{
    using RazezAraruz::SkinnedMeshRenderer;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSkinnedMeshRenderer.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE SpriteRenderer
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteRenderer.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::SpriteRenderer, "RazezAraruz", "SpriteRenderer", kCoreModuleFileName)
{
    using RazezAraruz::SpriteRenderer;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteRenderer.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE LineRenderer
#include "Managed/RazezAraruz.CoreModule/CoreModuleLineRenderer.members.inc"
} // namespace RazezAraruz

// The registered name and namespace are plain strings, so renaming the C++ type does not change
// them.
SCRIPTING_CLASS(RazezAraruz::LineRenderer, "RazezAraruz", "LineRenderer", kCoreModuleFileName)
{
    using RazezAraruz::LineRenderer;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleLineRenderer.members.inc"
}
