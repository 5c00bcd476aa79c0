#pragma once
// The renderer components (CoreModuleRenderers.cpp): Renderer with its material slots, shadow, probe,
// sorting and lightmap members; MeshFilter, MeshRenderer, SkinnedMeshRenderer; SpriteRenderer and
// LineRenderer; SortingLayer's value lookup. Every member forwards to its internal call; the managed
// side adds the property names, the choice of lightmap slot (static 0, real-time 1) and the local
// copies of the structures that travel by reference. The natives come with the rendering subsystems:
// until they are registered, a member raises MissingMethodException naming its call at first use.
//
// Meshes travel as RazezAraruz.Object wrappers here (the Mesh class has no members yet).
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Material;

namespace Rendering
{
enum class ShadowCastingMode : std::int32_t
{
    Off = 0,
    On = 1,
    TwoSided = 2,
    ShadowsOnly = 3,
};
enum class LightProbeUsage : std::int32_t
{
    Off = 0,
    BlendProbes = 1,
    UseProxyVolume = 2,
};
enum class ReflectionProbeUsage : std::int32_t
{
    Off = 0,
    BlendProbes = 1,
    BlendProbesAndSkybox = 2,
    Simple = 3,
};
} // namespace Rendering

enum class MotionVectorGenerationMode : std::int32_t
{
    Camera = 0,
    Object = 1,
    ForceNoMotion = 2,
};
enum class SkinQuality : std::int32_t
{
    Auto = 0,
    Bone1 = 1,
    Bone2 = 2,
    Bone4 = 4,
};
enum class LineTextureMode : std::int32_t
{
    Stretch = 0,
    Tile = 1,
    DistributePerSegment = 2,
    RepeatPerSegment = 3,
};
enum class LineAlignment : std::int32_t
{
    View = 0,
    Local = 1,
};
// RazezAraruzInternal.LightmapType: which of the renderer's two lightmap slots.
enum class LightmapType : std::int32_t
{
    StaticLightmap = 0,
    DynamicLightmap = 1,
};

struct Renderer : Component
{
    SCRIPTING_OBJECT(Renderer, Component)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderer.members.inc"

    // Material[], a fresh array
    // Material[], a fresh array

    Vector4 GetLightmapST(LightmapType lightmapType);
    void SetLightmapST(Vector4 value, LightmapType lightmapType);
    void SetStaticLightmapST(Vector4 value);
};

struct MeshFilter : Component
{
    SCRIPTING_OBJECT(MeshFilter, Component)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleMeshFilter.members.inc"
};

struct MeshRenderer : Renderer
{
    SCRIPTING_OBJECT(MeshRenderer, Renderer)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleMeshRenderer.members.inc"
};

struct SkinnedMeshRenderer : Renderer
{
    SCRIPTING_OBJECT(SkinnedMeshRenderer, Renderer)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSkinnedMeshRenderer.members.inc"
    // Transform[], new on every read
    Bounds GetLocalAABB();
    void SetLocalAABB(Bounds value);
};

struct SpriteRenderer : Renderer
{
    SCRIPTING_OBJECT(SpriteRenderer, Renderer)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteRenderer.members.inc"
};

struct LineRenderer : Renderer
{
    SCRIPTING_OBJECT(LineRenderer, Renderer)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleLineRenderer.members.inc"
};

// The sorting layer lookup (a value type of which only this static exists here).
struct SortingLayer
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSortingLayer.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::ShadowCastingMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::LightProbeUsage)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::ReflectionProbeUsage)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::MotionVectorGenerationMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SkinQuality)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::LineTextureMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::LineAlignment)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::LightmapType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SortingLayer)
