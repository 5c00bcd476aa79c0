#pragma once
// Shadow maps of shadow-casting lights: whether a light gets one and its size, formats, cascade
// layout and split distances (PrepareShadowMap, which then starts the shadow-map job), the drawing
// of the casters into a temporary render texture (RenderShadowMap), and the receiver parameters and
// keywords the render loops set while drawing the lit objects.
//
// Calling order per light and camera: the loop asks PrepareShadowMap; with a header it later calls
// RenderShadowMap; then, while drawing receivers, ClearShadowKeywords, SetShadowKeywords,
// SetCascadeReceiverParams (directional), ComputeLightShadowData and GetShadowFadeParams (the
// camera context's, ShadowCasterCullContext.h). The loop owns the header's first reference and
// releases it when it no longer reads the map's matrices.
//
// Threads: everything here runs on the main (render-recording) thread; the shadow-map job and the
// header release job run on job workers.

#include <cstdint>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowMaps/ShadowMapJobHeader.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class RenderTexture;
struct BuiltinShaderParamValues;
struct RenderNode;
struct SharedMaterialData;
struct GraphicsCaps;
struct ShaderKeywordSet;
struct LightCasterCullRecord;
struct SceneCullingInput;
class CommandBufferEventList;
struct CommandBufferPassContext;

// The built-in keywords the receivers' shadow variants are chosen with (bits of the pass keyword set).
enum ShadowKeyword : int32_t
{
    kShadowKeywordDepth = 5,          // "SHADOWS_DEPTH"
    kShadowKeywordScreen = 6,         // "SHADOWS_SCREEN"
    kShadowKeywordCube = 7,           // "SHADOWS_CUBE"
    kShadowKeywordSoft = 8,           // "SHADOWS_SOFT"
    kShadowKeywordSplitSpheres = 9,   // "SHADOWS_SPLIT_SPHERES"
    kShadowKeywordSingleCascade = 10, // "SHADOWS_SINGLE_CASCADE"
    kShadowKeywordSinglePassStereo = 27,
    kShadowKeywordStereoInstancing = 29,
    kShadowKeywordStereoMultiview = 30,
};

// The keyword the caster pass and the receivers of a 2D map with depth packed into 8-bit colour
// run with, beside "SHADOWS_DEPTH": the casters encode their depth, the receivers decode it.
inline constexpr const char* kShadowPackedDepthKeywordName = "SHADOWS_PACKED_DEPTH";
// Its index in the keyword registry (-1 without one).
int32_t ShadowPackedDepthKeyword();
// A 2D map whose depth is packed into colour (format 0 without a cube).
bool ShadowMapHasPackedDepth(const ShadowMapJobHeader& header);

// Built-in shader values the shadow code writes on the device.
enum ShadowBuiltinVector : int32_t
{
    kShadowVectorWorldSpaceLightPos0 = 34,
    kShadowVectorLightPositionRange = 42,
    kShadowVectorLightProjectionParams = 43,
    kShadowVectorShadowOffsets0 = 48, // four entries
    kShadowVectorLightShadowData = 52,
    kShadowVectorLightShadowBias = 53,
    kShadowVectorLightSplitsNear = 54,
    kShadowVectorLightSplitsFar = 55,
    kShadowVectorSplitSpheres0 = 56, // four entries
    kShadowVectorSplitSqRadii = 60,
    kShadowVectorCascadeScales = 61,
    kShadowVectorShadowFadeCenterAndType = 62, // "durez_ShadowFadeCenterAndType"
};
inline constexpr int32_t kShadowMatrixWorldToShadow0 = 6; // four entries

// Graphics formats a point light's map may be rendered in without native cube shadow maps, and the
// render-texture formats they give.
inline constexpr int32_t kShadowGraphicsFormatRGBA8 = 8;  // packed depth
inline constexpr int32_t kShadowGraphicsFormatR32F = 49;  // render-texture format 14
inline constexpr int32_t kShadowGraphicsFormatRG32F = 50; // render-texture format 12
inline constexpr int32_t kShadowGraphicsFormatR16F = 45;  // render-texture format 15
inline constexpr int32_t kShadowRTFormatRFloat = 14;
inline constexpr int32_t kShadowRTFormatRGFloat = 12;
inline constexpr int32_t kShadowRTFormatRHalf = 15;

// Light-event pass masks: cascades 0-3 (bits 6-9), a spot light, cube faces 0-5 (bits 0-5).
inline constexpr uint32_t kShadowPassMaskCascades = 0x3C0u;
inline constexpr uint32_t kShadowPassMaskSpot = 0x400u;
inline constexpr uint32_t kShadowPassMaskCube = 0x3Fu;
// At least this many caster ranges per caster-drawing job.
inline constexpr int32_t kShadowCasterRangesPerJob = 128;

// What the shadow code asks of the device, named by effect.
struct ShadowMapDeviceCaps
{
    GfxDeviceRenderer renderer = GfxDeviceRenderer::Null;
    int32_t maxRenderTextureSize = 0;
    int32_t maxCubeMapSize = 0;
    float videoMemoryMB = 0.0f;
    bool renderToCubemap = false;
    bool nativeShadowMaps = false;
    bool nativeCubeShadowMaps = false;
    // Depth render textures can be sampled: without comparison sampling a 2D map is a plain depth
    // texture the receivers compare themselves. Without either a 2D map is 8-bit colour with the
    // depth packed into its four channels (when that format can be rendered to).
    bool depthTextures = true;
    // Depth packed into 8-bit colour is preferred over float formats for cube maps.
    bool prefersPackedDepth = false;
    bool filteredShadowSampling = false;
    bool softShadows = true;
    // Soft shadows are off on the device (it also skips the soft normal-bias factor).
    bool softShadowsOff = false;
    // Clip-space depth runs -1..1.
    bool openGLDepthConvention = false;
    bool reversedDepth = false;
    // Graphics formats 8, 49, 50 and 45 can be rendered to.
    bool rgba8Renderable = false;
    bool r32FloatRenderable = false;
    bool rg32FloatRenderable = false;
    bool r16FloatRenderable = false;
};
ShadowMapDeviceCaps GetShadowMapDeviceCaps(const GraphicsCaps& caps);

// The quality level's, the graphics tier's and the build's shadow values.
struct ShadowMapSettings
{
    int32_t shadows = 0; // 0 disabled, 1 hard only, 2 hard and soft
    int32_t shadowResolution = 0;
    ShadowProjection shadowProjection = ShadowProjection::kStableFit;
    int32_t shadowCascades = 1;
    float shadowDistance = 0.0f;
    float shadowNearPlaneOffset = 0.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{0.06666667f, 0.2f, 0.46666667f};
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool buildHasShadows = true;
    bool buildHasSoftShadows = true;
    bool enableDynamicBatching = false;
    bool stereo = false;
};

// next-pow2 by bit smearing; 0 for 0.
int32_t ShadowNextPowerOfTwo(int32_t value);

// The largest map a light may get: the device limit for its kind (at most 16384), returned as it
// is with a custom resolution, else lowered to the video-memory budget.
int32_t MaxShadowMapSize(LightType lightType, int32_t customResolution, int32_t resolutionShift,
                         const ShadowMapDeviceCaps& caps);
// The map side in texels for a light seen by the camera: by type from the camera's pixel size and
// the light's screen extent (or the custom resolution), shifted, then held between the type's
// lower bound and MaxShadowMapSize (the lower bound wins).
int32_t ChooseShadowMapSize(const ShadowCullContext& cameraContext, LightType lightType,
                            const float screenExtent[2], int32_t resolutionShift, int32_t customResolution,
                            const ShadowMapDeviceCaps& caps);

// The cascade count (1, or the quality's count for a directional light seen in perspective with
// cascades on for the tier) and the split distances and fractions of the header, slots above the
// count growing by 1.01 each.
void SetupShadowCascadeSplits(ShadowMapJobHeader& header, const ShadowCullContext& cameraContext,
                              LightType lightType, const ShadowMapSettings& settings);

// The map's colour format and cube flag, and its height for two cascades (halved). False when the
// light's map cannot be made on the device: a point light's without cube targets or any allowed cube
// format, another light's without comparison sampling, depth textures or renderable 8-bit colour.
bool ChooseShadowMapFormat(ShadowMapJobHeader& header, LightType lightType, const ShadowMapDeviceCaps& caps);

// The no-shadow matrix of an unused or invalid cascade: zero but m33 = 1 and, with reversed depth,
// m23 = 1.
Matrix4x4f NoShadowMatrix(bool reversedDepth);

// What PrepareShadowMap reads of one visible shadow-casting light.
struct ShadowMapLightInput
{
    SharedLightData* light = nullptr;
    // The light's caster-culling record; its fence is completed and cleared first. May be null
    // when the casters were culled at once.
    LightCasterCullRecord* cullRecord = nullptr;
    // The light's visible-caster bounds from culling (kept by the header, not owned).
    const MinMaxAABB* casterBounds = nullptr;
    // The light's visible casters as the node preparation reads them. With both cullRecord and
    // casterScene given they are taken from the record's lists over that scene once its culling
    // completed, and this is not read.
    RenderNodeCullingOutput casters;
    const SceneCullingInput* casterScene = nullptr;
    // Projected screen extent in x and y, per eye.
    float screenExtent[2][2] = {};
};

// A light's visible casters as node preparation reads them: its culling record's visible lists over
// the scene's node lists. The record's culling must be complete.
RenderNodeCullingOutput ShadowCasterCullingOutput(const LightCasterCullRecord& record,
                                                  const SceneCullingInput& scene);

// The shadow-culling callbacks (kGlobalCallbackShadowCulling) are invoked with the light's visible
// casters and their scene data, once the light's caster culling completed.
using ShadowCullingCallback = void (*)(const RenderNodeCullingOutput* casters);
// Hands the casters of each renderer kind that has preparation callbacks registered
// (kGlobalCallbackRendererKindFirst + kind) to them, kind by kind, without camera data.
void PrepareShadowCasterRenderers(const RenderNodeCullingOutput& casters);

// Decides whether the light gets a shadow map and fills a header for it; null when it does not
// (empty caster bounds, no caster node, a cube map the device cannot make). With a header, the job
// (shadowMapJob, run with the header as data) is scheduled with the header's fence as output and a
// release job after it; without a job queue both run at once. The header comes back with one
// reference owned by the caller.
ShadowMapJobHeader* PrepareShadowMap(const ShadowCullContext& cameraContext, const ShadowMapLightInput& input,
                                     const ShadowMapSettings& settings, const ShadowMapDeviceCaps& caps,
                                     JobFunc shadowMapJob);

// Drops one reference of the header given as data (the job form of the release).
void ReleaseShadowMapJobHeader(void* header);

// How caster ranges are split over drawing jobs: jobsPerGroup jobs for each of groupCount groups,
// each job of a group taking rangesPerJob consecutive ranges and the group's last one the rest. A
// map without caster ranges or without a produced cascade has no job.
struct ShadowCasterJobSplit
{
    int32_t jobCount = 0;
    int32_t groupCount = 0;
    int32_t jobsPerGroup = 0;
    int32_t rangesPerJob = 0;
};
ShadowCasterJobSplit SplitShadowCasterJobs(const ShadowMapJobHeader& header, int32_t deviceParallelism);

// The per-draw constant and normal bias of a directional cascade: (constant, 1, normal x texel, 0).
Vector4f ShadowCascadeBias(const ShadowMapJobHeader& header, const ShadowCascadeRecord& cascade,
                           float projectionM22, const ShadowMapDeviceCaps& caps);

// One caster draw: sorted ascending by state key, then sort key.
struct ShadowDrawRecord
{
    uint32_t sortKey = 0;
    uint32_t stateKey = 0;
    int32_t rangeIndex = 0;
    int32_t materialIndex = 0;
};
static_assert(sizeof(ShadowDrawRecord) == 16, "a shadow draw record is four words");
inline constexpr uint32_t kShadowStateKeyTwoSided = 1u << 31;
inline constexpr uint32_t kShadowStateKeyNodeFlag = 1u << 7;
inline constexpr uint32_t kShadowStateKeyMaterialMask = 0x3FFFFF00u;

// Sort key: outside a static batch, bits 0-15 the node centre's depth through the camera's culling
// view-projection (clip z / w held to 0..1, times 32767) and bits 16-23 the sub-mesh's low byte; in a
// static batch bits 0-15 the batch's first sub-mesh. Bits 24-31: the low byte of the node's 15-bit
// sorting value.
uint32_t ShadowCasterSortKey(const RenderNode& node, int32_t subMeshIndex, const Matrix4x4f& viewProjection);
// State key: bit 31 for a two-sided caster, bits 8-29 the material's 22-bit state key, bit 7 the
// node's no-dynamic-batching flag, bits 0-6 the high 7 bits of the sorting value.
uint32_t ShadowCasterStateKey(const RenderNode& node, const SharedMaterialData* material);
// Appends one record per material entry of the range (entries and nodes outside the arrays are
// skipped).
void AddShadowCasterDrawRecords(const ShadowCasterRange& range, int32_t rangeIndex,
                                const RenderNodeQueue& nodeQueue,
                                const dynamic_array<ShadowCasterMaterialEntry>& materialEntries,
                                const Matrix4x4f& viewProjection, dynamic_array<ShadowDrawRecord>& records);
// The records of the ranges whose word (words[i] when given, else the range's visibility mask) has
// bit `group`, sorted.
void CollectShadowDrawRecords(int32_t group, const ShadowCullContext& cameraContext,
                              const ShadowCasterRange* ranges, size_t rangeCount,
                              const dynamic_array<ShadowCasterMaterialEntry>& materialEntries,
                              const RenderNodeQueue& nodeQueue, const uint32_t* words,
                              dynamic_array<ShadowDrawRecord>& records);

// Why a caster ends the batch before it (0: it joins the batch).
enum class ShadowCasterBatchBreak : int32_t
{
    kNone = 0,
    // Another handedness, renderer-kind class or lighting mode, or a differing state key's low bits.
    kNodeState = 1,
    kNodeFlag = 5,
    kTwoSided = 9,
    kMaterial = 10,
    // Another lightmap entry where the batch keeps no per-batch light data.
    kLightmap = 12,
    // Light data the batch cannot share.
    kLightData = 13,
};
// Why a record whose state key is `current` ends a batch of state key `previous`, bits 0-6 left out:
// the two-sided bit first, then the material's bits, then the node flag, then anything else.
ShadowCasterBatchBreak ShadowCasterStateBreak(uint32_t previous, uint32_t current);

// What a caster batch keeps of its nodes' lighting.
struct ShadowCasterBatchLighting
{
    // Bits 0-1: the batch separates nodes by lighting mode; bits 4-5: its lighting mode; bit 6: the
    // light data last seen can share the batch.
    uint8_t flags = 0;
    // The lightmap entry the batch started with (both lightmap indices).
    uint32_t lightmapEntry = 0;
    // -1 when the batch keeps no per-batch light data; otherwise the light data it was started
    // with and the one last seen.
    int32_t lightDataSlot = -1;
    const RenderNodeLightProbeSample* batchLightData = nullptr;
    const RenderNodeLightProbeSample* lastLightData = nullptr;
};
inline constexpr uint8_t kShadowBatchModeMask = 0x03u;
inline constexpr uint8_t kShadowBatchLightingModeShift = 4;
inline constexpr uint8_t kShadowBatchLightDataCompatible = 1u << 6;
// A caster's lighting as the batch test reads it: its lightmap entry and its probe sample (null when
// it samples no probes).
struct ShadowCasterNodeLighting
{
    uint32_t lightmapEntry = 0;
    const RenderNodeLightProbeSample* lightData = nullptr;
};
ShadowCasterNodeLighting ShadowCasterLightingOf(const RenderNode& node);
// Whether a caster of the same state may continue the batch: kNodeState when the batch separates
// lighting modes and the node's (bits 1-2 of nodeFlags) differs; kNone for the batch's lightmap
// entry; else, with per-batch light data, the node's light data is recorded as the last seen (the
// compatible flag recomputed when it changes: compatible when null, else when it is the same probe
// sample as the batch's) and kNone or kLightData follows from the flag; kLightmap without.
ShadowCasterBatchBreak CheckShadowCasterBatchCompatible(ShadowCasterBatchLighting& batcher,
                                                        const ShadowCasterNodeLighting& lightingData,
                                                        uint32_t nodeFlags);

// The light's command buffers run at its shadow events, with the pass context they run in.
struct ShadowMapLightEvents
{
    const CommandBufferEventList* events = nullptr;
    CommandBufferPassContext* passContext = nullptr;
};

// Draws the header's casters into a temporary render texture (the caller releases it to the pool)
// and answers it; null when no texture could be had or created. Waits for the header's job first.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, GlobalShaderPassState& passContext,
                               uint32_t renderTargetFlags, const ShadowMapSettings& settings,
                               const ShadowMapDeviceCaps& caps, const ShadowMapLightEvents& events);

// A cube face's visibility words: 1 for a range whose node bounds are not outside any of the face
// frustum's four side planes (near and far are not tested), else 0 (also without bounds).
void ComputeShadowFaceWords(const Matrix4x4f& faceViewProjection, const ShadowCasterRange* ranges,
                            size_t count, uint32_t* words);

// Copies the loop's pass state into each scratch, without the stereo instancing and multiview keywords.
void InitShadowCasterScratches(ShadowMapJobHeaderScratch* const* scratches, int32_t count,
                               const GlobalShaderPassState& passContext);

// The device job of one scratch record: draws its group's ranges of the header.
void RenderShadowCastersJob(ShadowMapJobHeaderScratch& scratch, const ShadowMapJobHeader& header);

// Receivers of a directional light's cascades: the world-to-shadow matrices of cascades 1-3, the
// split distances, spheres and squared radii, the cascade scales, and "SHADOWS_SINGLE_CASCADE" on
// exactly when fewer than two cascades are used.
void SetCascadeReceiverParams(GfxDevice& device, const Matrix4x4f worldToShadow[kShadowMaxCascades],
                              int32_t cascadeCount, const float splitDistances[kShadowSplitCount],
                              const Vector4f splitSpheres[kShadowMaxCascades],
                              GlobalShaderPassState& passContext);
// "_LightShadowData": (1 - strength, far / range, 1 / (0.2 range), -(fade - 0.2 range) / (0.2 range))
// when fadeDistance > 0, else (1 - strength, +inf, 0, 1).
Vector4f ComputeLightShadowData(float cameraFar, float shadowStrength, float range, float fadeDistance);
// Loads "durez_ShadowFadeCenterAndType" into the built-ins from the camera's shadow-culling context
// (GetShadowFadeParams: the cull sphere's centre and 1 in stable fit, the fade centre and 0 otherwise)
// and marks them dirty.
void LoadShadowFadeVector(BuiltinShaderParamValues& builtins, const ShadowCullContext& cameraContext);
// The four soft-filter taps of a shadow texture of width x height texels: half a texel each way,
// (-0.5/w, -0.5/h), (0.5/w, -0.5/h), (-0.5/w, 0.5/h), (0.5/w, 0.5/h) (all zero for an empty size).
void ComputeShadowOffsets(int32_t width, int32_t height, Vector4f offsets[4]);
// A point light's "_LightPositionRange" (position, 1 / range) and "_LightProjectionParams" (the cube
// faces' projection over 1.01 x range from max(shadow near plane, min(0.01 range, 0.1)), the bias,
// 0.97); finite for a zero range.
void ComputePointShadowParams(const Vector3f& position, float range, float shadowNearPlane, float shadowBias,
                              Vector4f& positionRange, Vector4f& projectionParams);
// The same written into "_ShadowOffsets0-3" of the built-in values (marked dirty).
void SetShadowOffsets(BuiltinShaderParamValues& builtins, int32_t width, int32_t height);
// Clears the six shadow keywords.
void ClearShadowKeywords(GlobalShaderPassState& passContext);
// Sets the shadow keywords of a light's receivers.
void SetShadowKeywords(GlobalShaderPassState& passContext, LightType lightType, int32_t lightShadowType,
                       bool splitSpheres, bool screenSpace, bool softAllowed);
