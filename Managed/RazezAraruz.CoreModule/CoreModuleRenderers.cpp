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
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Runtime/Definitions/LineRendererCalls.h"
#include "Runtime/Definitions/MeshFilterCalls.h"
#include "Runtime/Definitions/RendererCalls.h"
#include "Runtime/Definitions/SkinnedMeshRendererCalls.h"
#include "Runtime/Definitions/SpriteRendererCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// A property over its get_ and set_ calls of the given texts, declared by DECLARE
// (SCRIPTING_LATER_INTERNAL_CALL while the native comes later, SCRIPTING_INTERNAL_CALL once a binding
// registers it).
#define CORE_PROPERTY_OVER(DECLARE, Class, Type, Name, GetText, SetText)                                     \
    namespace                                                                                                \
    {                                                                                                        \
    DECLARE(g_##Class##_get_##Name, GetText, Type(Class*));                                                  \
    DECLARE(g_##Class##_set_##Name, SetText, void(Class*, Type));                                            \
    }                                                                                                        \
    Type Class::get_##Name()                                                                                 \
    {                                                                                                        \
        return g_##Class##_get_##Name(this);                                                                 \
    }                                                                                                        \
    void Class::set_##Name(Type value)                                                                       \
    {                                                                                                        \
        g_##Class##_set_##Name(this, value);                                                                 \
    }
// A property whose natives come later: "RazezAraruz.<Class>::get_<Name>()" and
// "RazezAraruz.<Class>::set_<Name>(<ParamText>)".
#define CORE_FORWARD_PROPERTY(Class, Type, Name, ParamText)                                                  \
    CORE_PROPERTY_OVER(SCRIPTING_LATER_INTERNAL_CALL, Class, Type, Name,                                     \
                       "RazezAraruz." #Class "::get_" #Name "()",                                            \
                       "RazezAraruz." #Class "::set_" #Name "(" ParamText ")")

// A property whose value travels by reference: get_<Name>_Injected fills a zeroed local, the setter
// passes the address of its copy.
#define CORE_INJECTED_PROPERTY(Class, Type, Name, TypeText)                                                  \
    namespace                                                                                                \
    {                                                                                                        \
    SCRIPTING_LATER_INTERNAL_CALL(g_##Class##_get_##Name,                                                    \
                                  "RazezAraruz." #Class "::get_" #Name "_Injected(" TypeText "&)",           \
                                  void(Class*, Type*));                                                      \
    SCRIPTING_LATER_INTERNAL_CALL(g_##Class##_set_##Name,                                                    \
                                  "RazezAraruz." #Class "::set_" #Name "_Injected(" TypeText "&)",           \
                                  void(Class*, Type*));                                                      \
    }                                                                                                        \
    Type Class::get_##Name()                                                                                 \
    {                                                                                                        \
        Type value{};                                                                                        \
        g_##Class##_get_##Name(this, &value);                                                                \
        return value;                                                                                        \
    }                                                                                                        \
    void Class::set_##Name(Type value)                                                                       \
    {                                                                                                        \
        g_##Class##_set_##Name(this, &value);                                                                \
    }

// ---- Renderer ----

// Bound: their texts are shared with the bindings (Runtime/Definitions/RendererCalls.h).
#define CORE_RENDERER_PROPERTY(Type, Name)                                                                   \
    CORE_PROPERTY_OVER(SCRIPTING_INTERNAL_CALL, Renderer, Type, Name, icall::Renderer::get_##Name,           \
                       icall::Renderer::set_##Name)
CORE_RENDERER_PROPERTY(bool, enabled)
CORE_RENDERER_PROPERTY(Rendering::ShadowCastingMode, shadowCastingMode)
CORE_RENDERER_PROPERTY(bool, receiveShadows)
CORE_RENDERER_PROPERTY(MotionVectorGenerationMode, motionVectorGenerationMode)
CORE_RENDERER_PROPERTY(Rendering::LightProbeUsage, lightProbeUsage)
CORE_RENDERER_PROPERTY(Rendering::ReflectionProbeUsage, reflectionProbeUsage)
CORE_RENDERER_PROPERTY(scripting::String*, sortingLayerName)
CORE_RENDERER_PROPERTY(std::int32_t, sortingLayerID)
CORE_RENDERER_PROPERTY(std::int32_t, sortingOrder)
CORE_RENDERER_PROPERTY(GameObject*, lightProbeProxyVolumeOverride)
CORE_RENDERER_PROPERTY(Transform*, probeAnchor)
#undef CORE_RENDERER_PROPERTY

void Renderer::set_sharedMaterial(Material* value)
{
    RazezAraruz::Renderer::s_SetMaterial(this, value);
}
void Renderer::set_sharedMaterials(scripting::Array* value)
{
    RazezAraruz::Renderer::s_SetMaterialArray(this, scripting::AsArrayOf<Material>(value));
}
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
void Renderer::set_realtimeLightmapIndex(std::int32_t value)
{
    RazezAraruz::Renderer::s_SetLightmapIndex(this, value, LightmapType::DynamicLightmap);
}
Vector4 Renderer::get_lightmapScaleOffset()
{
    return GetLightmapST(LightmapType::StaticLightmap);
}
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
Vector4 Renderer::GetLightmapST(LightmapType lightmapType)
{
    Vector4 value{};
    RazezAraruz::Renderer::s_GetLightmapST_Injected(this, lightmapType, &value);
    return value;
}
void Renderer::SetLightmapST(Vector4 value, LightmapType lightmapType)
{
    RazezAraruz::Renderer::s_SetLightmapST_Injected(this, &value, lightmapType);
}
void Renderer::SetStaticLightmapST(Vector4 value)
{
    RazezAraruz::Renderer::s_SetStaticLightmapST_Injected(this, &value);
}

// ---- MeshFilter, MeshRenderer ----

// Bound: their texts are shared with the bindings (Runtime/Definitions/MeshFilterCalls.h).
#define CORE_BOUND_PROPERTY(Class, Type, Name)                                                               \
    CORE_PROPERTY_OVER(SCRIPTING_INTERNAL_CALL, Class, Type, Name, icall::Class::get_##Name,                 \
                       icall::Class::set_##Name)

CORE_BOUND_PROPERTY(MeshFilter, Object*, sharedMesh)
CORE_BOUND_PROPERTY(MeshFilter, Object*, mesh)
CORE_BOUND_PROPERTY(MeshRenderer, Object*, additionalVertexStreams)
#undef CORE_BOUND_PROPERTY

// ---- SkinnedMeshRenderer ----

// Bound: their texts are shared with the bindings (Runtime/Definitions/SkinnedMeshRendererCalls.h).
#define CORE_SKINNED_PROPERTY(Type, Name)                                                                    \
    CORE_PROPERTY_OVER(SCRIPTING_INTERNAL_CALL, SkinnedMeshRenderer, Type, Name,                             \
                       icall::SkinnedMeshRenderer::get_##Name, icall::SkinnedMeshRenderer::set_##Name)
CORE_SKINNED_PROPERTY(SkinQuality, quality)
CORE_SKINNED_PROPERTY(bool, updateWhenOffscreen)
CORE_SKINNED_PROPERTY(Transform*, rootBone)
CORE_SKINNED_PROPERTY(scripting::Array*, bones)
CORE_SKINNED_PROPERTY(Object*, sharedMesh)
CORE_SKINNED_PROPERTY(bool, skinnedMotionVectors)
#undef CORE_SKINNED_PROPERTY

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
void SkinnedMeshRenderer::set_localBounds(Bounds value)
{
    SetLocalAABB(value);
}

// ---- SpriteRenderer ----

// Bound: their texts are shared with the bindings (Runtime/Definitions/SpriteRendererCalls.h).
#define CORE_BOUND_PROPERTY(Class, Type, Name)                                                               \
    CORE_PROPERTY_OVER(SCRIPTING_INTERNAL_CALL, Class, Type, Name, icall::Class::get_##Name,                 \
                       icall::Class::set_##Name)
#define CORE_BOUND_INJECTED_PROPERTY(Class, Type, Name)                                                      \
    namespace                                                                                                \
    {                                                                                                        \
    SCRIPTING_INTERNAL_CALL(g_##Class##_get_##Name, icall::Class::get_##Name##_Injected,                     \
                            void(Class*, Type*));                                                            \
    SCRIPTING_INTERNAL_CALL(g_##Class##_set_##Name, icall::Class::set_##Name##_Injected,                     \
                            void(Class*, Type*));                                                            \
    }                                                                                                        \
    Type Class::get_##Name()                                                                                 \
    {                                                                                                        \
        Type value{};                                                                                        \
        g_##Class##_get_##Name(this, &value);                                                                \
        return value;                                                                                        \
    }                                                                                                        \
    void Class::set_##Name(Type value)                                                                       \
    {                                                                                                        \
        g_##Class##_set_##Name(this, &value);                                                                \
    }

CORE_BOUND_PROPERTY(SpriteRenderer, Sprite*, sprite)
CORE_BOUND_PROPERTY(SpriteRenderer, bool, flipX)
CORE_BOUND_PROPERTY(SpriteRenderer, bool, flipY)
CORE_BOUND_INJECTED_PROPERTY(SpriteRenderer, Vector2, size)
CORE_BOUND_INJECTED_PROPERTY(SpriteRenderer, Color, color)

// ---- LineRenderer ----

// Bound: their texts are shared with the bindings (Runtime/Definitions/LineRendererCalls.h).
CORE_BOUND_PROPERTY(LineRenderer, float, startWidth)
CORE_BOUND_PROPERTY(LineRenderer, float, endWidth)
CORE_BOUND_PROPERTY(LineRenderer, float, widthMultiplier)
CORE_BOUND_PROPERTY(LineRenderer, std::int32_t, numCornerVertices)
CORE_BOUND_PROPERTY(LineRenderer, std::int32_t, numCapVertices)
CORE_BOUND_PROPERTY(LineRenderer, bool, useWorldSpace)
CORE_BOUND_PROPERTY(LineRenderer, bool, loop)
CORE_BOUND_PROPERTY(LineRenderer, std::int32_t, positionCount)
CORE_BOUND_PROPERTY(LineRenderer, LineTextureMode, textureMode)
CORE_BOUND_PROPERTY(LineRenderer, LineAlignment, alignment)
CORE_BOUND_INJECTED_PROPERTY(LineRenderer, Color, startColor)
CORE_BOUND_INJECTED_PROPERTY(LineRenderer, Color, endColor)
#undef CORE_BOUND_INJECTED_PROPERTY
#undef CORE_BOUND_PROPERTY

// ---- SortingLayer ----

#undef CORE_INJECTED_PROPERTY
#undef CORE_FORWARD_PROPERTY
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;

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
SCRIPTING_VALUE_TYPE(RazezAraruz::LightmapType, "RazezAraruzInternal", "LightmapType", kCoreModuleFileName)
{
    builder.Value("StaticLightmap", 0);
    builder.Value("DynamicLightmap", 1);
}
using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE SortingLayer
#include "Managed/RazezAraruz.CoreModule/CoreModuleSortingLayer.members.inc"
} // namespace RazezAraruz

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

SCRIPTING_CLASS(RazezAraruz::LineRenderer, "RazezAraruz", "LineRenderer", kCoreModuleFileName)
{
    using RazezAraruz::LineRenderer;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleLineRenderer.members.inc"
}
