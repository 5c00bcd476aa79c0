#pragma once
// The shadow map of one shadow-casting light in one camera's frame: the header PrepareShadowMap fills
// (size, formats, cascade layout and splits, the light's casters as render nodes), the cascade and
// cube-face records the shadow-map job computes from it, and the per-thread scratch records the
// caster drawing of RenderShadowMap works in.
//
// Ownership: the header is reference counted (atomic). PrepareShadowMap creates it with one
// reference for its caller and takes a second one for the shadow-map job, which a release job drops
// once the job's fence completes; whoever drops the last reference destroys it (the light's
// reference, the node queue and the caster arrays go with it) and frees it under its label
// (TempJobAlloc). Scratch records are counted the same way and belong to one RenderShadowMap call.
//
// Threads: PrepareShadowMap fills the header on the main thread before the job is scheduled; the
// job writes the caster ranges, material entries, light values, cascades, matrices and atlas fields;
// nothing reads them before the job fence completes. Scratch records are written only by their own
// drawing job.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class Material;
class Shader;

inline constexpr int kShadowMaxCascades = 4;
inline constexpr int kShadowSplitCount = kShadowMaxCascades + 1;
inline constexpr int kShadowCubeFaceCount = 6;
// A cascade record's cull radius before the job sets it.
inline constexpr float kShadowCascadeUnsetRadius = -1.0e9f;

// quality settings' "shadowProjection".
enum class ShadowProjection : int32_t
{
    kCloseFit = 0,
    kStableFit = 1,
};

// The depth-buffer format codes of a shadow map.
inline constexpr int32_t kShadowDepthFormat16 = 1;
inline constexpr int32_t kShadowDepthFormat24 = 2;

// One cascade of a directional light's map (the only record of other lights' maps). The job fills
// it; RenderShadowMap reads the valid flag, view, projection and texel sizes.
struct ShadowCascadeRecord
{
    bool valid = false;
    Matrix4x4f lightToWorld{};
    Matrix4x4f view{};
    Matrix4x4f projection{};
    Matrix4x4f viewProjection{};
    // World to shadow-map space before the atlas tile transform.
    Matrix4x4f worldToShadow{};
    Vector3f cullSphereCenter;
    float cullSphereRadius = kShadowCascadeUnsetRadius;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    float orthoNear = 0.0f;
    float orthoFar = 0.0f;
};

// One (node, material) pair that has a usable shadow-caster pass.
struct ShadowCasterMaterialEntry
{
    int32_t subMeshIndex = 0;
    int32_t shaderPassIndex = 0;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

// One render node with at least one usable caster pass: its bounds, its index in the header's node
// queue, the cascades or cube faces it is visible in, and its material entries [first, end).
struct ShadowCasterRange
{
    // Free for the job's own use; the drawing never reads it.
    uint32_t userWord = 0;
    const AABB* nodeBounds = nullptr;
    int32_t nodeIndex = 0;
    // One bit per cascade or cube face; starts as cascade 0 only.
    uint32_t visibilityMask = 1;
    int32_t firstMaterialEntry = 0;
    int32_t endMaterialEntry = 0;
};

class ShadowMapJobHeader
    : public ThreadSharedObject<ShadowMapJobHeader, SharedObjectDeleteReleaseOp<ShadowMapJobHeader>>
{
public:
    // Takes a reference to light (may be null in tests); copies the context without its culling
    // record pointer. casterBounds is the light's visible-caster box from culling, not owned.
    ShadowMapJobHeader(MemLabelId label, const ShadowCullContext& context, SharedLightData* light,
                       const MinMaxAABB* casterBounds);
    virtual ~ShadowMapJobHeader();

    // Allocates (16-byte aligned) and constructs a header under label; null when no memory.
    static ShadowMapJobHeader* Create(MemLabelId label, const ShadowCullContext& context,
                                      SharedLightData* light, const MinMaxAABB* casterBounds);

    SharedLightData* m_Light = nullptr;
    const MinMaxAABB* m_CasterBounds = nullptr;
    ShadowProjection m_ProjectionMode = ShadowProjection::kCloseFit;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_IsCube = false;
    // 3 - the resolution level (0 at very high).
    int32_t m_ResolutionShift = 0;
    // The light's custom resolution; <= 0 none.
    int32_t m_CustomResolution = 0;
    float m_NearPlaneOffset = 0.0f;
    // Render-texture format of the map (kRTFormatShadowmap unless the device lacks native maps).
    int32_t m_ColorFormat = 3;
    int32_t m_DepthFormat = kShadowDepthFormat16;
    // The camera context's two matrices, saved only in stable-fit mode: its camera-to-world and its
    // standard projection.
    Matrix4x4f m_SavedCameraToWorld{};
    Matrix4x4f m_SavedProjection{};
    // The casters' box in light set-up; filled by the job.
    MinMaxAABB m_CasterBoundsInLight;
    ShadowCullContext m_CameraContext;
    dynamic_array<ShadowCasterRange> m_CasterRanges;
    dynamic_array<ShadowCasterMaterialEntry> m_CasterMaterials;

    // Copied from the light by the job.
    LightType m_LightType = LightType::kSpot;
    float m_LightRange = 0.0f;
    int32_t m_LightShadowType = 0; // 0 none, 1 hard, 2 soft
    float m_LightBias = 0.0f;
    float m_LightNormalBias = 0.0f;
    float m_LightShadowNearPlane = 0.0f;
    Vector3f m_LightPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_LightDirection{0.0f, 0.0f, 1.0f};

    // The light's shadow casters as render nodes.
    RenderNodeQueue m_NodeQueue;
    // Per cascade; an unused or invalid cascade keeps the no-shadow matrix (zero but m33 = 1 and,
    // with reversed depth, m23 = 1).
    Matrix4x4f m_WorldToShadow[kShadowMaxCascades] = {};
    JobFence m_JobFence;
    ShadowCascadeRecord m_Cascades[kShadowMaxCascades];
    // Centre and squared radius per cascade; (0, 0, 0, -inf) until the job sets them.
    Vector4f m_SplitSpheres[kShadowMaxCascades] = {};
    float m_SplitDistances[kShadowSplitCount] = {};
    float m_SplitFractions[kShadowSplitCount] = {};
    // Set by the job: 2 x 2 for four cascades, 2 x 1 for two, 1 x 1 otherwise; tiles are the map
    // size over them (integer division).
    int32_t m_AtlasColumns = 0;
    int32_t m_AtlasRows = 0;
    int32_t m_TileWidth = 0;
    int32_t m_TileHeight = 0;
    int32_t m_ProducedCascadeCount = 0;
    int32_t m_CascadeCount = 0;
    // Point light.
    Matrix4x4f m_FaceViews[kShadowCubeFaceCount] = {};
    Matrix4x4f m_FaceProjections[kShadowCubeFaceCount] = {};
    Vector3f m_FaceDirections[kShadowCubeFaceCount];
    // Spot light.
    Matrix4x4f m_SpotView{};
    Matrix4x4f m_SpotProjection{};

    bool m_CascadesEnabledForTier = false;
    bool m_BuildHasShadows = false;
    bool m_BuildHasSoftShadows = false;
    bool m_ReversedDepth = false;
    int32_t m_QualityShadows = 0; // 0 disabled, 1 hard only, 2 hard and soft
    float m_QualityShadowDistance = 0.0f;
};

// One caster-drawing job of RenderShadowMap: the ranges it draws for one group (cascade, cube face
// or the whole map), a copy of the loop's pass state and a property sheet of its own. The device
// runs it (Execute) after the set-up call has given it its header.
class ShadowMapJobHeaderScratch
    : public GfxDeviceAsyncCommand::ArgScratch,
      public ThreadSharedObject<ShadowMapJobHeaderScratch,
                                SharedObjectDeleteReleaseOp<ShadowMapJobHeaderScratch>>
{
public:
    explicit ShadowMapJobHeaderScratch(MemLabelId label);
    ~ShadowMapJobHeaderScratch() override;

    static ShadowMapJobHeaderScratch* Create(MemLabelId label);

    // Draws the group's ranges of the header (RenderShadowCastersJob); nothing without a header.
    void Execute() override;
    // Called after the device ran the job; nothing to do here.
    virtual void Finished() {}

    GlobalShaderPassState m_PassContext;
    ShaderPropertySheet m_Properties;
    dynamic_array<ShadowCasterRange> m_Ranges;
    bool m_DynamicBatching = false;
    // The cascade index, the cube face, or 0.
    int32_t m_GroupIndex = 0;
    // The header being drawn, set by the device's set-up call for the run.
    const ShadowMapJobHeader* m_Header = nullptr;
};
