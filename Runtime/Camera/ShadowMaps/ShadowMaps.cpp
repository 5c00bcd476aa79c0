/*
 * Turns a light's culled casters into a scheduled shadow map render and supplies the values that
 * shaders later use to sample the map. PrepareShadowMap drives the first half: it waits for caster
 * culling, tells listeners about the visible casters, then fills one reference-counted
 * ShadowMapJobHeader with splits, nodes, size and format before handing it to the job. The size
 * must be set before the format, because choosing the format can halve the height. The remaining
 * functions split the caster work into jobs or compute biases, cascade, fade and offset vectors,
 * and they write shader keywords and builtin values, marking the builtins dirty after each write.
 */
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Camera/ShadowCasterCullJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

// A forward declaration is enough, since the type is only named in the callback signature and the
// pointer passed for it is null.
struct CullingCallbackData;

namespace
{
constexpr int32_t kShadowMapSizeLimit = 16384;
constexpr int32_t kShadowMapOtherLightSize = 128;
constexpr float kShadowVideoMemoryBudgetMB = 480.0f;
// Unused split slots grow by this factor so the boundaries stay strictly increasing.
constexpr float kShadowUnusedSplitGrowth = 1.01f;
// The format-usage bit of rendering (kFormatUsageRender is its mask).
constexpr int kRenderUsageBit = 3;

void SetKeyword(ShaderKeywordSet& set, int32_t keyword, bool on)
{
    // The low five bits pick the bit and the rest pick the word: keyword 37 is bit 5 of words[1].
    // A negative keyword would index before the array, so callers filter out -1 first.
    const uint32_t bit = 1u << (keyword & 31);
    uint32_t& word = set.words[keyword >> 5];
    word = on ? (word | bit) : (word & ~bit);
}

// A texel count from a float: NaN and negatives give 0, anything past the largest map is held there,
// so a bad extent or camera size never overflows the conversion.
int32_t TexelCount(float value)
{
    if (!(value > 0.0f))
        return 0;
    // The ceiling is 65536, four times the largest map, so an oversized request that is then
    // shifted down by 2 still reaches 16384.
    return value >= float(kShadowMapSizeLimit * 4) ? kShadowMapSizeLimit * 4 : int32_t(value);
}

// Bounds that no caster has grown are an inverted infinite box. One corner with all three axes
// still at its starting infinity is enough to count as empty, and so is a null pointer.
bool CasterBoundsEmpty(const MinMaxAABB* bounds)
{
    if (bounds == nullptr)
        return true;
    const float inf = std::numeric_limits<float>::infinity();
    const bool minEmpty = bounds->min.x == inf && bounds->min.y == inf && bounds->min.z == inf;
    const bool maxEmpty = bounds->max.x == -inf && bounds->max.y == -inf && bounds->max.z == -inf;
    return minEmpty || maxEmpty;
}
} // namespace

// Returns -1 when there is no registry, so a caller has to test the sign before using the result
// as a keyword index.
int32_t ShadowPackedDepthKeyword()
{
    // Looked up once per registry; code running without one (tools, bare tests) has no such variant.
    if (!IsShaderKeywordRegistryCreated())
        return -1;
    return ShaderKeywordGetOrCreate(kShadowPackedDepthKeywordName);
}

bool ShadowMapHasPackedDepth(const ShadowMapJobHeader& header)
{
    // The cube test matters because ChooseShadowMapFormat can also give a point light's cube map
    // the ARGB32 format, and this reports packed depth for 2D maps only.
    return !header.m_IsCube && header.m_ColorFormat == kRTFormatARGB32;
}

ShadowMapDeviceCaps GetShadowMapDeviceCaps(const GraphicsCaps& caps)
{
    ShadowMapDeviceCaps out;
    out.renderer = caps.renderer;
    out.maxRenderTextureSize = caps.maxRenderTextureSize;
    out.maxCubeMapSize = caps.maxCubeMapSize;
    out.videoMemoryMB = caps.videoMemoryMB;
    out.renderToCubemap = caps.hasRenderToCubemap;
    out.nativeShadowMaps = caps.hasNativeShadowMaps;
    out.nativeCubeShadowMaps = caps.hasNativeCubeShadowMaps;
    out.depthTextures = caps.hasNativeDepthTexture;
    out.openGLDepthConvention = caps.usesOpenGLDepthConvention;
    out.reversedDepth = caps.usesReverseZ;
    out.softShadows = caps.hasShadows;
    // These four flags ask whether the format can be rendered to, not merely sampled.
    // ChooseShadowMapFormat relies on them when it falls back from native shadow or depth formats.
    out.rgba8Renderable = GraphicsCapsIsFormatSupported(caps, kShadowGraphicsFormatRGBA8, kRenderUsageBit, 0);
    out.r32FloatRenderable =
        GraphicsCapsIsFormatSupported(caps, kShadowGraphicsFormatR32F, kRenderUsageBit, 0);
    out.rg32FloatRenderable =
        GraphicsCapsIsFormatSupported(caps, kShadowGraphicsFormatRG32F, kRenderUsageBit, 0);
    out.r16FloatRenderable =
        GraphicsCapsIsFormatSupported(caps, kShadowGraphicsFormatR16F, kRenderUsageBit, 0);
    return out;
}

// Rounds up by copying the highest set bit of value - 1 into every lower bit and adding 1: 1080
// becomes 2047, then 2048. Subtracting first keeps exact powers unchanged. Zero wraps to all ones
// and back to 0, which ChooseShadowMapSize then raises to its lower bound.
int32_t ShadowNextPowerOfTwo(int32_t value)
{
    uint32_t v = uint32_t(value) - 1u;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return int32_t(v + 1u);
}

// Gives the largest edge allowed for a light. A custom resolution is limited only by the device
// and the 16384 ceiling; otherwise a video memory budget applies too. A directional light at shift
// 0 with 512 MB and an 8192 device limit gets 4096, and at shift 1 it gets 2048.
int32_t MaxShadowMapSize(LightType lightType, int32_t customResolution, int32_t resolutionShift,
                         const ShadowMapDeviceCaps& caps)
{
    const int32_t deviceLimit =
        lightType == LightType::kPoint ? caps.maxCubeMapSize : caps.maxRenderTextureSize;
    const int32_t limit = std::min(deviceLimit, kShadowMapSizeLimit);
    if (customResolution > 0)
        return limit;
    const bool large = caps.videoMemoryMB >= kShadowVideoMemoryBudgetMB;
    int32_t budget = kShadowMapSizeLimit;
    switch (lightType)
    {
        case LightType::kSpot:
            budget = large ? 2048 : 1024;
            break;
        case LightType::kDirectional:
            if (resolutionShift == 0)
                budget = large ? 4096 : 2048;
            else
                budget = large ? 2048 : 1024;
            break;
        case LightType::kPoint:
            budget = large ? 1024 : 512;
            break;
        default:
            break;
    }
    return std::min(limit, budget);
}

// Picks a power-of-two edge, either from the custom resolution or from how much of the screen the
// light covers, then applies the minimum and the cap. For a spot light on a 1920x1080 camera with
// extents 0.25 and 0.5, the larger side is 540, doubled to 1080, rounded to 2048, and shift 1
// leaves 1024.
int32_t ChooseShadowMapSize(const ShadowCullContext& cameraContext, LightType lightType,
                            const float screenExtent[2], int32_t resolutionShift, int32_t customResolution,
                            const ShadowMapDeviceCaps& caps)
{
    const float width = cameraContext.camera.pixelWidth;
    const float height = cameraContext.camera.pixelHeight;
    // Shifts past the int's width are held to it (a level outside 0..3 from data).
    const int32_t shift = std::clamp(resolutionShift, 0, 30);
    int32_t size = 0;
    int32_t lowerBound = 0;
    if (customResolution >= 1)
    {
        // Clamping before rounding keeps the result at or below 16384. The custom path ignores
        // both screen extent and resolution shift, so 1000 gives 1024 at every quality level.
        size = ShadowNextPowerOfTwo(std::min(customResolution, kShadowMapSizeLimit));
        if (lightType == LightType::kDirectional)
            lowerBound = 32;
        else if (lightType == LightType::kSpot || lightType == LightType::kPoint)
            lowerBound = 16;
    }
    else
    {
        switch (lightType)
        {
            case LightType::kSpot:
                size = ShadowNextPowerOfTwo(
                           TexelCount(2.0f * std::max(width * screenExtent[0], height * screenExtent[1]))) >>
                       shift;
                lowerBound = 16;
                break;
            case LightType::kDirectional:
                // Directional lights use the camera size rather than a screen extent. 1920 pixels
                // times 3.8 is 7296, which rounds up to 8192 before the shift; MaxShadowMapSize
                // then usually decides the result at shift 0.
                size = ShadowNextPowerOfTwo(TexelCount(float(TexelCount(std::max(width, height))) * 3.8f)) >>
                       shift;
                lowerBound = 32;
                break;
            case LightType::kPoint:
                size = ShadowNextPowerOfTwo(
                           TexelCount(std::max(width * screenExtent[0], height * screenExtent[1]))) >>
                       shift;
                lowerBound = 16;
                break;
            default:
                return kShadowMapOtherLightSize;
        }
    }
    // The minimum is returned without consulting the cap. It also catches a size of 0, which comes
    // from an empty or NaN extent or from a large shift.
    if (size < lowerBound)
        return lowerBound;
    return std::min(size, MaxShadowMapSize(lightType, customResolution, resolutionShift, caps));
}

void SetupShadowCascadeSplits(ShadowMapJobHeader& header, const ShadowCullContext& cameraContext,
                              LightType lightType, const ShadowMapSettings& settings)
{
    int32_t count = 1;
    if (lightType == LightType::kDirectional && !cameraContext.camera.orthographic)
        count = settings.useCascadedShadowMaps ? settings.shadowCascades : 1;
    // The quality settings give 1, 2 or 4; anything else is taken as one cascade.
    if (count != 2 && count != 4)
        count = 1;
    header.m_CascadeCount = count;

    const float nearPlane = cameraContext.camera.cameraNear;
    const float range = cameraContext.shadowRange;
    float* distances = header.m_SplitDistances;
    float* fractions = header.m_SplitFractions;
    distances[0] = nearPlane;
    fractions[0] = 0.0f;
    distances[count] = range;
    fractions[count] = 1.0f;
    if (count == 4)
    {
        fractions[1] = settings.shadowCascade4Split.x;
        fractions[2] = settings.shadowCascade4Split.y;
        fractions[3] = settings.shadowCascade4Split.z;
    }
    else if (count == 2)
    {
        fractions[1] = settings.shadowCascade2Split;
    }
    // The fractions apply to the span between the near plane and the shadow range, not to the
    // range itself, so they must be set before this loop.
    for (int32_t i = 1; i < count; ++i)
        distances[i] = nearPlane + (range - nearPlane) * fractions[i];
    for (int32_t i = count + 1; i < kShadowSplitCount; ++i)
    {
        distances[i] = distances[i - 1] * kShadowUnusedSplitGrowth;
        fractions[i] = fractions[i - 1] * kShadowUnusedSplitGrowth;
    }
}

// Writes the color format and cube flag, and returns false when the device can render none of the
// usable formats. It expects m_CascadeCount and m_Height to be set already, and must run once per
// header because the height is halved in place.
bool ChooseShadowMapFormat(ShadowMapJobHeader& header, LightType lightType, const ShadowMapDeviceCaps& caps)
{
    if (lightType == LightType::kPoint)
    {
        if (!caps.renderToCubemap)
            return false;
        // The order is the preference: native cube shadows, packed depth where the device prefers
        // it, then float formats. For 2D maps packed depth is instead the last resort, used when
        // neither native shadow maps nor depth textures exist.
        if (caps.nativeCubeShadowMaps)
            header.m_ColorFormat = kRTFormatShadowmap;
        else if (caps.prefersPackedDepth && caps.rgba8Renderable)
            header.m_ColorFormat = kRTFormatARGB32;
        else if (caps.r32FloatRenderable)
            header.m_ColorFormat = kShadowRTFormatRFloat;
        else if (caps.rg32FloatRenderable)
            header.m_ColorFormat = kShadowRTFormatRGFloat;
        else if (caps.r16FloatRenderable)
            header.m_ColorFormat = kShadowRTFormatRHalf;
        else
            return false;
        header.m_IsCube = true;
        return true;
    }
    const bool packedDepth = !caps.nativeShadowMaps && !caps.depthTextures;
    if (packedDepth && !caps.rgba8Renderable)
        return false;
    // Two cascades need half the area of four, so a 2048 square map becomes 2048 by 1024.
    if (header.m_CascadeCount == 2)
        header.m_Height /= 2;
    if (packedDepth)
        header.m_ColorFormat = kRTFormatARGB32;
    else
        header.m_ColorFormat = caps.nativeShadowMaps ? kRTFormatShadowmap : kRTFormatDepth;
    header.m_IsCube = false;
    return true;
}

// Sends every world position to one point with w 1, at depth 1 under reversed depth and 0
// otherwise. That is the near end of the depth range, so no caster can lie in front of the
// receiver.
Matrix4x4f NoShadowMatrix(bool reversedDepth)
{
    Matrix4x4f matrix{};
    matrix.Get(3, 3) = 1.0f;
    if (reversedDepth)
        matrix.Get(2, 3) = 1.0f;
    return matrix;
}

namespace
{
// Failing after construction: the header goes through its release.
ShadowMapJobHeader* DropHeader(ShadowMapJobHeader* header)
{
    // The failures that come here happen before the job's Retain, so this gives up the reference
    // held since creation.
    header->Release();
    return nullptr;
}
} // namespace

// Builds a view without copying: the result points into the record's index lists and the scene's
// node arrays, so both must outlive it. The counts are read here, which is why PrepareShadowMap
// completes the culling fence first.
RenderNodeCullingOutput ShadowCasterCullingOutput(const LightCasterCullRecord& record,
                                                  const SceneCullingInput& scene)
{
    static_assert(kCullingNodeListCount == kRenderNodeVisibleListCount, "one visible list per node list");
    RenderNodeCullingOutput output;
    for (int list = 0; list < kCullingNodeListCount; ++list)
    {
        const CullingNodeList& nodes = scene.lists[list];
        const VisibleIndexList& visible = record.visible[list];
        output.scenes[list].nodes = nodes.nodes;
        output.scenes[list].bounds = nodes.bounds;
        output.scenes[list].nodeCount = nodes.count;
        // The culling writes node indices; the preparation reads the same words as signed indices
        // and checks each against the scene's count.
        output.lists[list].indices = reinterpret_cast<const int32_t*>(visible.indices);
        output.lists[list].size = visible.indices != nullptr ? visible.count : 0;
        output.lists[list].capacity = output.lists[list].size;
    }
    return output;
}

// Gathers the visible renderers of one kind at a time and passes them to that kind's listeners in
// a single call. Kinds with no listener skip the scan entirely, and a kind with no visible
// renderer triggers no call.
void PrepareShadowCasterRenderers(const RenderNodeCullingOutput& casters)
{
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    for (int kind = 0; kind < kRendererTypeUsedCount; ++kind)
    {
        CallbackArray& array = callbacks[kGlobalCallbackRendererKindFirst + size_t(kind)];
        if (array.Count() == 0)
            continue;
        // The array lives for one kind only, so a callback must not keep the pointer it receives.
        dynamic_array<BaseRenderer*> renderers(kMemTempJobAlloc);
        for (int list = 0; list < kRenderNodeVisibleListCount; ++list)
        {
            const RenderNodeVisibleList& visible = casters.lists[list];
            const RenderNodeSceneInfo& scene = casters.scenes[list];
            if (visible.indices == nullptr || scene.nodes == nullptr)
                continue;
            for (size_t i = 0; i < visible.size; ++i)
            {
                const int32_t index = visible.indices[i];
                // An index outside the scene's node count is skipped; the sign is tested first
                // because a negative value would become huge as size_t.
                if (index < 0 || size_t(index) >= scene.nodeCount)
                    continue;
                BaseRenderer* renderer = scene.nodes[index].renderer;
                if (renderer != nullptr && int(renderer->GetRendererType()) == kind)
                    renderers.push_back(renderer);
            }
        }
        if (!renderers.empty())
            array.InvokeAllWith<BaseRenderer* const*, size_t, const CullingCallbackData*>(
                renderers.data(), renderers.size(), nullptr);
    }
}

// Returns a header whose job is scheduled or already run, or null when there is nothing to draw or
// the device has no usable format. The caller receives one reference and has to release it.
// Listeners are called before the header exists, so they may have run even when the result is
// null.
ShadowMapJobHeader* PrepareShadowMap(const ShadowCullContext& cameraContext, const ShadowMapLightInput& input,
                                     const ShadowMapSettings& settings, const ShadowMapDeviceCaps& caps,
                                     JobFunc shadowMapJob)
{
    if (input.light == nullptr || shadowMapJob == nullptr)
        return nullptr;
    // The caster bounds are the culling jobs' output: they are read once those jobs completed.
    if (input.cullRecord != nullptr)
    {
        SyncFence(input.cullRecord->cullingFence);
        JobFenceClear(input.cullRecord->cullingFence);
    }
    // This test has to follow the fence, since the bounds are still being written until the
    // culling jobs finish. Leaving here also spares the callbacks and the header allocation.
    if (CasterBoundsEmpty(input.casterBounds))
        return nullptr;
    const RenderNodeCullingOutput casters =
        input.cullRecord != nullptr && input.casterScene != nullptr
            ? ShadowCasterCullingOutput(*input.cullRecord, *input.casterScene)
            : input.casters;
    GlobalCallbacksGet().shadowCullingCallbacks().InvokeAllWith<const RenderNodeCullingOutput*>(&casters);
    PrepareShadowCasterRenderers(casters);

    ShadowMapJobHeader* header =
        ShadowMapJobHeader::Create(kMemTempJobAlloc, cameraContext, input.light, input.casterBounds);
    if (header == nullptr)
        return nullptr;
    const SharedLightData& light = *input.light;
    const LightType lightType = static_cast<LightType>(light.m_Type);
    header->m_CustomResolution = light.m_Shadows.m_CustomResolution;
    // A light resolution of -1 means it follows the quality setting. The shift counts down from
    // level 3: level 3 keeps the full size, and level 0 shifts by 3, an eighth of it.
    const int32_t level =
        light.m_Shadows.m_Resolution == -1 ? settings.shadowResolution : light.m_Shadows.m_Resolution;
    header->m_ResolutionShift = 3 - level;

    SetupShadowCascadeSplits(*header, cameraContext, lightType, settings);
    header->m_ProjectionMode = settings.shadowProjection;
    if (settings.shadowProjection == ShadowProjection::kStableFit)
    {
        header->m_SavedCameraToWorld = cameraContext.camera.cameraToWorld;
        header->m_SavedProjection = cameraContext.camera.standardProjection;
    }
    const float inf = std::numeric_limits<float>::infinity();
    // The w component is later loaded as a squared radius, and no squared distance is below minus
    // infinity, so a sphere that is never filled in contains nothing.
    for (int32_t i = 0; i < kShadowMaxCascades; ++i)
        header->m_SplitSpheres[i] = Vector4f(0.0f, 0.0f, 0.0f, -inf);
    const Matrix4x4f noShadow = NoShadowMatrix(caps.reversedDepth);
    // Only slots past the cascade count are filled here; the receiver code uploads all the
    // matrices, so unused ones need a harmless value.
    for (int32_t i = header->m_CascadeCount; i < kShadowMaxCascades; ++i)
        header->m_WorldToShadow[i] = noShadow;

    header->m_CascadesEnabledForTier = settings.useCascadedShadowMaps;
    header->m_BuildHasShadows = settings.buildHasShadows;
    header->m_BuildHasSoftShadows = settings.buildHasSoftShadows;
    header->m_QualityShadows = settings.shadows;
    header->m_QualityShadowDistance = settings.shadowDistance;
    header->m_NearPlaneOffset = settings.shadowNearPlaneOffset;

    PrepareRenderNodesNow(casters, RenderNodePrepareFlags::kNone, header->m_NodeQueue);
    // Bounds can be non-empty while no node survives preparation, in which case no map is sized
    // and no job is started.
    if (header->m_NodeQueue.GetNodeCount() == 0)
        return DropHeader(header);

    header->m_DepthFormat = settings.prefer32BitShadowMaps ? kShadowDepthFormat24 : kShadowDepthFormat16;
    float extent[2] = {input.screenExtent[0][0], input.screenExtent[0][1]};
    if (settings.stereo)
    {
        // Both eyes share one map, so each axis takes the larger extent of the two.
        extent[0] = std::max(extent[0], input.screenExtent[1][0]);
        extent[1] = std::max(extent[1], input.screenExtent[1][1]);
    }
    const int32_t size = ChooseShadowMapSize(cameraContext, lightType, extent, header->m_ResolutionShift,
                                             header->m_CustomResolution, caps);
    // The map starts square, and both edges must be stored before ChooseShadowMapFormat, which may
    // halve the height.
    header->m_Width = size;
    header->m_Height = size;
    if (!ChooseShadowMapFormat(*header, lightType, caps))
        return DropHeader(header);

    header->m_ReversedDepth = caps.reversedDepth;
    // This second reference belongs to the job. Without it, a caller releasing the header early
    // could free it while the job is still using it.
    header->Retain();
    // With no job queue the work runs on the calling thread, and the job's reference is dropped as
    // soon as it returns.
    if (GetJobQueue() == nullptr)
    {
        shadowMapJob(header);
        ReleaseShadowMapJobHeader(header);
        return header;
    }
    ScheduleJobWithFence(header->m_JobFence, shadowMapJob, header);
    JobFence releaseFence;
    // Depending on m_JobFence makes the release run after the shadow map job, so the job's
    // reference covers its whole run.
    ScheduleJobWithFenceAndDependency(releaseFence, ReleaseShadowMapJobHeader, header, header->m_JobFence);
    return header;
}

// Has the job function signature, so the same code serves as the scheduled release and the direct
// call.
void ReleaseShadowMapJobHeader(void* header)
{
    if (header != nullptr)
        static_cast<ShadowMapJobHeader*>(header)->Release();
}

// Works out how many jobs draw the casters: one group per cube face, per produced cascade, or a
// single group otherwise. It uses m_ProducedCascadeCount rather than the requested m_CascadeCount.
// With no work it returns the default split.
ShadowCasterJobSplit SplitShadowCasterJobs(const ShadowMapJobHeader& header, int32_t deviceParallelism)
{
    ShadowCasterJobSplit split;
    const int32_t ranges = int32_t(header.m_CasterRanges.size());
    int32_t groups = 1;
    if (header.m_IsCube)
        groups = kShadowCubeFaceCount;
    else if (header.m_LightType == LightType::kDirectional)
        groups = std::clamp(header.m_ProducedCascadeCount, 0, kShadowMaxCascades);
    // Without a caster range or a produced cascade there is nothing to split (and nothing to divide by).
    if (ranges == 0 || groups == 0)
        return split;
    // Rounds the job count up so that a partly filled job still counts, caps it at the device's
    // parallelism, and keeps at least 1 so that the division below is valid even for a parallelism
    // of 0.
    const int32_t perGroup = std::max(
        1, std::min(deviceParallelism, (ranges + kShadowCasterRangesPerJob - 1) / kShadowCasterRangesPerJob));
    split.groupCount = groups;
    split.jobsPerGroup = perGroup;
    split.jobCount = perGroup * groups;
    // The division rounds down: 10 ranges over 4 jobs gives 2, so rangesPerJob times jobsPerGroup
    // can be less than the total.
    split.rangesPerJob = ranges / perGroup;
    return split;
}

// Returns the constant bias in x and the normal bias in z, the latter scaled by the cascade's
// larger texel edge so that coarser cascades are pushed further. A normal bias of 0.4 with texels
// of 0.05 by 0.04 gives 0.02, or 0.073 when soft shadows apply the 3.65 factor.
Vector4f ShadowCascadeBias(const ShadowMapJobHeader& header, const ShadowCascadeRecord& cascade,
                           float projectionM22, const ShadowMapDeviceCaps& caps)
{
    const float constantBias = -(header.m_LightBias * projectionM22);
    float normalBias = header.m_LightNormalBias;
    const bool soft = header.m_LightShadowType == 2 && caps.softShadows && header.m_CascadesEnabledForTier &&
                      header.m_BuildHasShadows && header.m_BuildHasSoftShadows;
    // The larger bias needs every soft shadow condition to hold: light, device, tier, build and
    // quality. One that is off leaves the normal bias unscaled.
    if (soft && header.m_QualityShadowDistance > 0.0f && header.m_QualityShadows > 1 && !caps.softShadowsOff)
        normalBias *= 3.65f;
    return Vector4f(constantBias, 1.0f, normalBias * std::max(cascade.texelSizeX, cascade.texelSizeY), 0.0f);
}

// Loads the per-cascade values that receivers use to pick and sample a cascade. All slots are
// written whatever cascadeCount is, so the arrays must be full, including the filler splits and
// matrices.
void SetCascadeReceiverParams(GfxDevice& device, const Matrix4x4f worldToShadow[kShadowMaxCascades],
                              int32_t cascadeCount, const float splitDistances[kShadowSplitCount],
                              const Vector4f splitSpheres[kShadowMaxCascades],
                              GlobalShaderPassState& passContext)
{
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // Starts at 1, so the matrix slot of cascade 0 is left untouched here.
    for (int32_t i = 1; i < kShadowMaxCascades; ++i)
        builtins.matrices[kShadowMatrixWorldToShadow0 + i] = worldToShadow[i];
    builtins.vectors[kShadowVectorLightSplitsNear] =
        Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]);
    // The far distances are the near ones moved along by one, which is why four cascades need five
    // boundaries.
    builtins.vectors[kShadowVectorLightSplitsFar] =
        Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]);
    for (int32_t i = 0; i < kShadowMaxCascades; ++i)
        builtins.vectors[kShadowVectorSplitSpheres0 + i] = splitSpheres[i];
    builtins.vectors[kShadowVectorSplitSqRadii] =
        Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w);
    // The cascades' scales relative to cascade 0, from the length of each matrix's first column.
    auto columnLength = [&](int32_t i)
    {
        const Matrix4x4f& m = worldToShadow[i];
        return std::sqrt(m.m_Data[0] * m.m_Data[0] + m.m_Data[1] * m.m_Data[1] + m.m_Data[2] * m.m_Data[2]);
    };
    const float first = columnLength(0) + 1e-6f;
    float scales[kShadowMaxCascades] = {1.0f, 0.0f, 0.0f, 0.0f};
    // A cascade covering twice the width has half the matrix scale, so lengths 0.1 and 0.05 give
    // 2. The small term avoids dividing by zero for an unused cascade, whose first column is zero;
    // its scale comes out very large, about 100000 here.
    for (int32_t i = 1; i < kShadowMaxCascades; ++i)
        scales[i] = first / (columnLength(i) + 1e-6f);
    builtins.vectors[kShadowVectorCascadeScales] = Vector4f(scales[0], scales[1], scales[2], scales[3]);
    builtins.dirty = 1;
    SetKeyword(passContext.keywords, kShadowKeywordSingleCascade, cascadeCount < 2);
}

// Packs shadow strength and a linear fade. With range and fadeDistance both 100, the band is 20, z
// is 0.05 and w is -4, so z times distance plus w is 0 at 80 and 1 at 100.
Vector4f ComputeLightShadowData(float cameraFar, float shadowStrength, float range, float fadeDistance)
{
    const float x = 1.0f - shadowStrength;
    if (fadeDistance > 0.0f && range > 0.0f)
    {
        const float band = 0.2f * range;
        return Vector4f(x, cameraFar / range, 1.0f / band, -(fadeDistance - band) / band);
    }
    // With no range or fade distance the slope is 0 and the offset 1, so the fade term stays at 1
    // for every distance and nothing is divided by zero.
    return Vector4f(x, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
}

void LoadShadowFadeVector(BuiltinShaderParamValues& builtins, const ShadowCullContext& cameraContext)
{
    Vector4f centerAndType;
    float distance = 0.0f;
    float fadeRadius = 0.0f;
    // All three outputs are required by the call, but only the center and type vector is uploaded.
    GetShadowFadeParams(cameraContext, centerAndType, distance, fadeRadius);
    builtins.vectors[kShadowVectorShadowFadeCenterAndType] = centerAndType;
    builtins.dirty = 1;
}

// Gives the four half-texel corner offsets around a sample. A 1024 edge gives about 0.000488, and
// an edge of zero or less gives 0 instead of a division by zero.
void ComputeShadowOffsets(int32_t width, int32_t height, Vector4f offsets[4])
{
    const float x = width > 0 ? 0.5f / float(width) : 0.0f;
    const float y = height > 0 ? 0.5f / float(height) : 0.0f;
    offsets[0] = Vector4f(-x, -y, 0.0f, 0.0f);
    offsets[1] = Vector4f(x, -y, 0.0f, 0.0f);
    offsets[2] = Vector4f(-x, y, 0.0f, 0.0f);
    offsets[3] = Vector4f(x, y, 0.0f, 0.0f);
}

// Builds terms that turn a distance d into depth as y / d - x, which is 0 at the near plane and 1
// at the widened range. Range 10 with near 0.2 gives a far of 10.1, x about -1.0202 and y about
// -0.2040.
void ComputePointShadowParams(const Vector3f& position, float range, float shadowNearPlane, float shadowBias,
                              Vector4f& positionRange, Vector4f& projectionParams)
{
    const float widened = 1.01f * range;
    // The near plane never drops below 1% of the range, and that floor itself stops at 0.1,
    // reached at range 10.
    const float nearPlane = std::max(shadowNearPlane, std::min(0.01f * range, 0.1f));
    const float depth = nearPlane - widened;
    positionRange = Vector4f(position.x, position.y, position.z, range > 0.0f ? 1.0f / range : 0.0f);
    // Near and far coincide when, for example, both range and near plane are 0; the projection
    // terms are then zeroed rather than divided.
    projectionParams = depth != 0.0f
                           ? Vector4f(widened / depth, widened * nearPlane / depth, shadowBias, 0.97f)
                           : Vector4f(0.0f, 0.0f, shadowBias, 0.97f);
}

void SetShadowOffsets(BuiltinShaderParamValues& builtins, int32_t width, int32_t height)
{
    // Writes four vectors starting at the first slot, so the four offset slots must stay adjacent
    // in the builtin array.
    ComputeShadowOffsets(width, height, &builtins.vectors[size_t(kShadowVectorShadowOffsets0)]);
    builtins.dirty = 1;
}

void ClearShadowKeywords(GlobalShaderPassState& passContext)
{
    // Relies on the shadow keyword values being contiguous from kShadowKeywordDepth to
    // kShadowKeywordSingleCascade. The packed depth keyword is looked up at run time, so it is
    // cleared separately, and only if it exists.
    for (int32_t keyword = kShadowKeywordDepth; keyword <= kShadowKeywordSingleCascade; ++keyword)
        SetKeyword(passContext.keywords, keyword, false);
    const int32_t packedKeyword = ShadowPackedDepthKeyword();
    if (packedKeyword >= 0)
        SetKeyword(passContext.keywords, packedKeyword, false);
}

// Turns on exactly one of the screen, cube and depth keywords, with screen space winning even for
// point lights. The single-cascade and packed depth keywords are not touched here.
void SetShadowKeywords(GlobalShaderPassState& passContext, LightType lightType, int32_t lightShadowType,
                       bool splitSpheres, bool screenSpace, bool softAllowed)
{
    ShaderKeywordSet& set = passContext.keywords;
    SetKeyword(set, kShadowKeywordSoft, softAllowed && lightShadowType == 2);
    SetKeyword(set, kShadowKeywordSplitSpheres,
               splitSpheres && lightShadowType != 0 && lightType == LightType::kDirectional);
    const bool cube = !screenSpace && lightType == LightType::kPoint;
    SetKeyword(set, kShadowKeywordScreen, screenSpace);
    SetKeyword(set, kShadowKeywordCube, cube);
    SetKeyword(set, kShadowKeywordDepth, !screenSpace && !cube);
}
