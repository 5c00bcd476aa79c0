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
    bool get_enabled();
    void set_enabled(bool value);
    Rendering::ShadowCastingMode get_shadowCastingMode();
    void set_shadowCastingMode(Rendering::ShadowCastingMode value);
    bool get_receiveShadows();
    void set_receiveShadows(bool value);
    MotionVectorGenerationMode get_motionVectorGenerationMode();
    void set_motionVectorGenerationMode(MotionVectorGenerationMode value);
    Rendering::LightProbeUsage get_lightProbeUsage();
    void set_lightProbeUsage(Rendering::LightProbeUsage value);
    Rendering::ReflectionProbeUsage get_reflectionProbeUsage();
    void set_reflectionProbeUsage(Rendering::ReflectionProbeUsage value);
    scripting::String* get_sortingLayerName();
    void set_sortingLayerName(scripting::String* value);
    std::int32_t get_sortingLayerID();
    void set_sortingLayerID(std::int32_t value);
    std::int32_t get_sortingOrder();
    void set_sortingOrder(std::int32_t value);
    bool get_isPartOfStaticBatch();
    GameObject* get_lightProbeProxyVolumeOverride();
    void set_lightProbeProxyVolumeOverride(GameObject* value);
    Transform* get_probeAnchor();
    void set_probeAnchor(Transform* value);

    // material and materials make the renderer's own copies on first read; the shared forms never
    // copy. Both setters use the same call.
    Material* get_material();
    void set_material(Material* value);
    Material* get_sharedMaterial();
    void set_sharedMaterial(Material* value);
    scripting::Array* get_materials(); // Material[], a fresh array
    void set_materials(scripting::Array* value);
    scripting::Array* get_sharedMaterials(); // Material[], a fresh array
    void set_sharedMaterials(scripting::Array* value);

    std::int32_t get_lightmapIndex();
    void set_lightmapIndex(std::int32_t value);
    std::int32_t get_realtimeLightmapIndex();
    void set_realtimeLightmapIndex(std::int32_t value);
    Vector4 get_lightmapScaleOffset();
    void set_lightmapScaleOffset(Vector4 value);
    Vector4 get_realtimeLightmapScaleOffset();
    void set_realtimeLightmapScaleOffset(Vector4 value);

    Vector4 GetLightmapST(LightmapType lightmapType);
    void SetLightmapST(Vector4 value, LightmapType lightmapType);
    void SetStaticLightmapST(Vector4 value);
};

struct MeshFilter : Component
{
    SCRIPTING_OBJECT(MeshFilter, Component)
    Object* get_sharedMesh();
    void set_sharedMesh(Object* value);
    // The filter's own instance of its mesh, made on first read.
    Object* get_mesh();
    void set_mesh(Object* value);
    void DontStripMeshFilter() {}
};

struct MeshRenderer : Renderer
{
    SCRIPTING_OBJECT(MeshRenderer, Renderer)
    Object* get_additionalVertexStreams();
    void set_additionalVertexStreams(Object* value);
    void DontStripMeshRenderer() {}
};

struct SkinnedMeshRenderer : Renderer
{
    SCRIPTING_OBJECT(SkinnedMeshRenderer, Renderer)
    SkinQuality get_quality();
    void set_quality(SkinQuality value);
    bool get_updateWhenOffscreen();
    void set_updateWhenOffscreen(bool value);
    Transform* get_rootBone();
    void set_rootBone(Transform* value);
    scripting::Array* get_bones(); // Transform[], new on every read
    void set_bones(scripting::Array* value);
    Object* get_sharedMesh();
    void set_sharedMesh(Object* value);
    bool get_skinnedMotionVectors();
    void set_skinnedMotionVectors(bool value);
    float GetBlendShapeWeight(std::int32_t index);
    void SetBlendShapeWeight(std::int32_t index, float value);
    Bounds GetLocalAABB();
    void SetLocalAABB(Bounds value);
    Bounds get_localBounds();
    void set_localBounds(Bounds value);
};

struct SpriteRenderer : Renderer
{
    SCRIPTING_OBJECT(SpriteRenderer, Renderer)
    Sprite* get_sprite();
    void set_sprite(Sprite* value);
    bool get_flipX();
    void set_flipX(bool value);
    bool get_flipY();
    void set_flipY(bool value);
    Vector2 get_size();
    void set_size(Vector2 value);
    Color get_color();
    void set_color(Color value);
};

struct LineRenderer : Renderer
{
    SCRIPTING_OBJECT(LineRenderer, Renderer)
    float get_startWidth();
    void set_startWidth(float value);
    float get_endWidth();
    void set_endWidth(float value);
    float get_widthMultiplier();
    void set_widthMultiplier(float value);
    std::int32_t get_numCornerVertices();
    void set_numCornerVertices(std::int32_t value);
    std::int32_t get_numCapVertices();
    void set_numCapVertices(std::int32_t value);
    bool get_useWorldSpace();
    void set_useWorldSpace(bool value);
    bool get_loop();
    void set_loop(bool value);
    std::int32_t get_positionCount();
    void set_positionCount(std::int32_t value);
    LineTextureMode get_textureMode();
    void set_textureMode(LineTextureMode value);
    LineAlignment get_alignment();
    void set_alignment(LineAlignment value);
    Color get_startColor();
    void set_startColor(Color value);
    Color get_endColor();
    void set_endColor(Color value);
    // A copy of the line's colour ramp (changing it changes nothing until assigned back).
    Gradient* get_colorGradient();
    void set_colorGradient(Gradient* value);
    // Caller-owned Vector3[] arrays: no allocation per call.
    std::int32_t GetPositions(scripting::Array* positions);
    void SetPositions(scripting::Array* positions);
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
