#pragma once
// CullResults: what one camera cull fills and one camera render reads. It holds the five visible
// lists over the scene's renderer nodes (the record node preparation takes, RenderNodeCullingOutput),
// the visible renderers that want "OnWillRenderObject", per renderer kind the visible renderers
// whose kind has culling callbacks, the culled lights and visible reflection probes, and the fences
// of the jobs still filling it.
//
// CullScene runs the cull in a fixed order: the scene culling jobs, the callback gathering jobs, the
// light stage, the probe stage, then (after both job sets completed) the "OnWillRenderObject"
// messages and the renderer update step. The lights and probes stages find nothing yet: there is no
// light manager and no reflection-probe manager on this floor, so no light or probe is ever culled.
//
// The five lists, in this fixed order: 0 the static renderers known to the occlusion data, 1 the
// dynamic renderers, 2 the scene's intermediate renderers, 3 the camera's own intermediate
// renderers, 4 unused (kept empty for a custom source).
//
// Memory: every per-cull array comes from TempJobAlloc; the visible and probe index arrays from
// DynamicArray. The first results alive on the main thread borrow the storage kept from the last
// such cull instead (the renderer label): the visible rooms, LOD results, light records and indices,
// callback lists and the callback gathering's job, so a steady frame's cull allocates nothing for
// them. The results own the shared scene made from them (GetSharedRendererScene).
//
// Threads: the results are made, culled, read and destroyed on the main thread. Jobs write them only
// until their fence completes, and every reader completes the fence first; destruction completes
// every fence. Culling callbacks and "OnWillRenderObject" run on the main thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/PerObjectLists.h"
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Camera/SceneCullingJobs.h"
#include "Runtime/Camera/SceneCullingTypes.h"
#include "Runtime/Camera/ShadowCasterCullJobs.h"
#include "Runtime/Graphics/SortingGroupEntry.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

class BaseRenderer;
class IntermediateRendererList;
class RendererRegistry;
struct SharedLightmapSettingsData;

// Callback gathering splits each visible list into ranges of at least this many renderers.
inline constexpr size_t kCullCallbackGatherMinRange = 500;
// List positions of the culling input.
enum class CullingList : int
{
    kStatic = 0,
    kDynamic = 1,
    kSceneIntermediate = 2,
    kCameraIntermediate = 3,
    kCustom = 4,
};

// The camera's values for level-of-detail selection.
struct LODParameters
{
    bool isOrthographic = false;
    Vector3f cameraPosition;
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    int32_t cameraPixelHeight = 0;
};

// What a camera (or any other culling viewer) hands to the cull: the scene culling parameters
// (planes, layer mask, scene mask, per-layer cull distances and mode, view position), its LOD
// parameters and culling matrix, and which stages it asks for.
struct CullingParameters
{
    SceneCullingParameters scene;
    LODParameters lodParameters;
    Matrix4x4f cullingMatrix{};
    // Whether culling involves occlusion data.
    bool isOcclusionCulling = false;
    bool cullLights = true;
    bool cullReflectionProbes = true;
    // The camera's values light culling reads beside the planes, matrix and masks above.
    LightCullingInput lights;
};

// The culling planes of a viewer: position and count planes (at most kMaxSceneCullingPlanes),
// the occlusion flag; no per-layer cull distances and the default scene mask (bit 63 only).
void SetCullingPlanes(CullingParameters& parameters, const Vector3f& position, bool isOcclusionCulling,
                      const Plane* planes, int planeCount);

// The camera values the culling callbacks are given.
struct CullingCamera
{
    int32_t m_CameraType = 1;
    Matrix4x4f worldToCamera{};
    Matrix4x4f localToWorld{};
    Vector3f m_Velocity;
    // The camera's value for LOD selection.
    float lodValue = 0.0f;
    float m_FarClipPlane = 1000.0f;
    bool flag = false;
};

// The small camera record handed to the per-kind culling callbacks (the camera's full culling
// record, with its shadow-culling values, is the camera side's own).
struct CullingCallbackData
{
    int32_t cameraType = 0;
    Matrix4x4f matrix{};
    Matrix4x4f worldToCamera{};
    Matrix4x4f localToWorld{};
    Vector3f velocity;
    float lodValue = 0.0f;
    float farClipPlane = 0.0f;
    uint8_t flag = 0;
};
void FillCameraCullingData(CullingCallbackData& data, const CullingCamera& camera, const Matrix4x4f& matrix);

// The per-kind culling callbacks of the global callbacks (one array per kind) take
// (BaseRenderer* const* renderers, size_t count, const CullingCallbackData* data).
using RendererCullingCallback = void (*)(BaseRenderer* const* renderers, size_t count,
                                         const CullingCallbackData* data);

// The per-camera geometry lists of the global callbacks, the next free named positions after the
// renderers' visibility list: once per camera after culling, before the render nodes are built, the
// geometry of the visible particle systems (kind 8), lines (kind 7) and trails (kind 6), each called
// (BaseRenderer* const* renderers, size_t count, const RendererGeometryContext* context).
inline constexpr size_t kGlobalCallbackParticleGeometry = kGlobalCallbackRenderersVisible + 1;
inline constexpr size_t kGlobalCallbackLineGeometry = kGlobalCallbackRenderersVisible + 2;
inline constexpr size_t kGlobalCallbackTrailGeometry = kGlobalCallbackRenderersVisible + 3;
static_assert(kGlobalCallbackTrailGeometry < kGlobalCallbackApplicationLifecycle,
              "the geometry callbacks and the application's life cycle share no callback array");
static_assert(kGlobalCallbackTrailGeometry < kGlobalCallbackCount, "the geometry lists have arrays");

// The camera values of the per-camera geometry callbacks.
struct RendererGeometryContext
{
    Matrix4x4f worldToCamera{};
    // The camera matrix whose row 2 gives view depth (negative in front of the camera).
    Matrix4x4f depthMatrix{};
    // The view's height at unit depth (perspective) or its whole height (orthographic), and the
    // depth scale (1).
    float projectionA = 1.0f;
    float projectionB = 1.0f;
    bool orthographic = false;
    // World position change over the last frame divided by that frame's time; 0 on the first.
    Vector3f cameraVelocity;
};
using RendererGeometryCallback = void (*)(BaseRenderer* const* renderers, size_t count,
                                          const RendererGeometryContext* context);

struct SharedRendererScene;
struct ShadowCullContext;
struct CullResultsKeptStorage;

struct CullResults
{
    CullResults();
    // Completes every fence first (CullResultsSyncFences), then releases the shared scene.
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    JobFence m_SceneFence;
    JobFence m_InputFence;
    JobFence m_LightFence;
    JobFence m_ShadowFence;
    // The input the scene culling jobs read and their view of the visible index arrays; after the
    // scene fence the lists' sizes and scenes are in m_Visible, the record node preparation reads.
    SceneCullingInput m_SceneInput;
    SceneCullingOutput m_SceneOutput;
    RenderNodeCullingOutput m_Visible;
    // The camera's LOD choice of this cull (ComputeCameraLODs): the scene culling reads its sets,
    // node preparation its fades (m_Visible.lodData points here).
    LODCameraResults m_LODs{kMemTempJobAlloc};
    // The occlusion query that gave list 0 (PrepareVisibleLists), released with the results.
    void* m_OcclusionQuery = nullptr;
    // The camera's occlusion context while its cull culls with occlusion (the scene input names it).
    SceneOcclusionView m_OcclusionView;
    JobFence m_GatherFence;
    dynamic_array<BaseRenderer*> m_WillRenderObject{kMemTempJobAlloc};
    dynamic_array<BaseRenderer*> m_CallbackRenderers[kRendererTypeUsedCount];
    CulledLights m_CulledLights;
    JobFence m_ProbeCullFence;
    JobFence m_ProbeBuildFence;
    bool m_IsComplete = false;
    dynamic_array<int32_t> m_VisibleLightIndices{kMemDynamicArray};
    // During the light stage: the camera's light-culling values, and the visible spot and point
    // records the extra-light callbacks add (CullExtraLight fills them), which join the culled
    // lights after the gathered visible lights of their type.
    LightCullingInput m_LightInput;
    dynamic_array<CulledLight> m_ExtraSpotLights{kMemTempJobAlloc};
    dynamic_array<CulledLight> m_ExtraPointLights{kMemTempJobAlloc};
    // The probe records of this cull and the indices of those inside the culling planes (their count
    // once m_ProbeCullFence completes; the array is trimmed to it by GetSharedRendererScene).
    ProbeCullingSnapshot m_ProbeSnapshot;
    dynamic_array<int32_t> m_VisibleProbeIndices{kMemDynamicArray};
    int32_t m_ProbeCullCount = 0;
    SharedRendererScene* m_SharedScene = nullptr;
    // The camera's shadow-culling context (BuildShadowCullContext), freed with the results. Built
    // before the cull, it asks the light culling for the caster culling of the shadowed lights.
    ShadowCullContext* m_ShadowCullContext = nullptr;
    // The quality level's shadow-mask mode, for the casters' bake filter.
    int32_t m_ShadowmaskMode = 0;
    // One caster-culling record per shadowed light of m_CulledLights (the light's shadowIndex), the
    // directional ones first; room for every gathered light, m_ShadowCasterRecordCount of them used.
    // The directional lights' culling is scheduled when the light culling starts, the local lights'
    // by the light-culling job that finds them. Each record completes its own fence when freed.
    // With occlusion culling, the casters the directional lights' occlusion queries are asked about.
    ShadowCasterOcclusion m_ShadowCasterOcclusion;
    std::unique_ptr<LightCasterCullRecord[]> m_ShadowCasterRecords;
    size_t m_ShadowCasterRecordCount = 0;
    dynamic_array<ShadowCasterLight> m_ShadowCasterLights{kMemTempJobAlloc};
    // The room the visible index lists point into, per list: kept while the results live (and
    // from one cull to the next with the kept storage), grown when a cull needs more.
    uint32_t* m_VisibleRoom[kCullingNodeListCount] = {};
    size_t m_VisibleRoomSize[kCullingNodeListCount] = {};
    // The storage kept from one camera cull to the next, while these results hold it (the first
    // results alive on the main thread take it): the lists above keep its storage, given back emptied
    // when the results are destroyed.
    CullResultsKeptStorage* m_Kept = nullptr;
};

// Brings used results back to what new ones hold, for the next cull into them: what destruction
// releases is released (fences completed, the shared scene, occlusion query and view, the caster
// culling), every value reset and every list emptied; storage (and kept storage) stays with them.
void ResetCullResults(CullResults& results);

// Frees the caster-culling records (completing their jobs) and the shadow-culling context.
void ForgetShadowCasterCulling(CullResults& results);

// Completes the scene, input, shadow, light, gathering and both probe fences.
void CullResultsSyncFences(CullResults& results);

// The culling input from the registry's static and dynamic nodes (the renderers brought up to date
// first: RendererRegistryPrepareForCull) and the intermediate renderer lists (either may be null),
// and room in the visible lists for every node of each.
void PrepareCullingInput(CullResults& results, const RendererRegistry& registry,
                         const IntermediateRendererList* sceneIntermediate,
                         const IntermediateRendererList* cameraIntermediate);
// Before the cull's lists are allocated: forgets (releases) an earlier occlusion query; with one,
// list 0 gets room for the query's visible count and the query's visible static nodes, and the
// results keep the query. Without, list 0 is left to the scene culling jobs. False, with an error,
// when the query cannot be read (no occlusion interface) or its list cannot be had.
bool PrepareVisibleLists(CullResults& results, void* occlusionQuery);
// Room for sizes[i] visible indices in list i (TempJobAlloc, 16-byte aligned), replacing what the
// list had; list 0 is kept when an occlusion query filled it. False, with an error, when the memory
// cannot be had.
bool AllocateVisibleLists(CullResults& results, const size_t (&sizes)[kCullingNodeListCount]);

// The cull, in its fixed order (header). The parameters stay alive and unchanged until it returns.
void CullScene(const CullingParameters& parameters, CullResults& results);
// The light stage of CullScene alone: the gathered lights culled against the parameters' planes in
// jobs, into results.m_CulledLights and the visible light indices. The extra-light callbacks run
// once the gathered lights are culled, before the records are built; their records follow the
// gathered visible ones of their type, and each extends the visible indices past the gathered ones.
void CullLights(const CullingParameters& parameters, CullResults& results);

// Runs the three per-camera geometry lists with the cull's visible renderers of their kinds (once
// the gathering is complete); a list with nothing registered or no visible renderer is skipped.
void InvokeRendererGeometryCallbacks(CullResults& results, const RendererGeometryContext& context);

// The batches callback gathering splits a list of count renderers into; the count of records.
int ConfigureCallbackGatherRanges(JobBatchRange* ranges, size_t count);

// What the cull asks of renderers beyond BaseRenderer, installed by the renderer layer: the message
// "OnWillRenderObject" to a renderer's game object, and the renderer update step (bring the
// registry's matrices and bounds up to date with the transform changes).
struct CullResultsHooks
{
    void (*sendWillRenderObject)(BaseRenderer& renderer) = nullptr;
    void (*updateRenderers)(RendererRegistry& registry) = nullptr;
};
// The table must outlive its installation; null removes it.
void SetCullResultsHooks(const CullResultsHooks* hooks);

// Sends "OnWillRenderObject" to each renderer in order while the registry defers changes (which also
// refuses new intermediate renderers).
void SendWillRenderObject(const dynamic_array<BaseRenderer*>& renderers);
// Runs each kind's culling callbacks (registration order) with its non-empty list.
void InvokeCullingCallbacks(const dynamic_array<BaseRenderer*> (&lists)[kRendererTypeUsedCount],
                            const CullingCallbackData& data);

// A render's thread-shared snapshot of the results: the node queues and copies of the culled lights
// and probes. Reference-counted (starts at 1); the release that reaches 0 destroys it (or, for the
// kept scene, empties it for the next render).
struct SharedRendererScene
{
    explicit SharedRendererScene(MemLabelId label);
    // Completes the first queue's fences and the per-object culling fences, drops the lightmap
    // settings reference.
    ~SharedRendererScene();
    SharedRendererScene(const SharedRendererScene&) = delete;
    SharedRendererScene& operator=(const SharedRendererScene&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    RenderNodeQueue m_NodeQueue;
    RenderNodeQueue m_SecondNodeQueue;
    CulledLights m_CulledLights;
    int32_t m_VisibleProbeCount = 0;
    // The visible probes (records and boxes) the nodes' probe blending chooses from.
    dynamic_array<VisibleProbeEntry> m_VisibleProbes{kMemTempJobAlloc};
    JobFence m_PerObjectLightFence;
    JobFence m_PerObjectProbeFence;
    // Every node's lights and reflection probes, final once the fences above complete.
    PerObjectLightLists m_PerObjectLights;
    PerObjectProbeLists m_PerObjectProbes;
    // The probe cull's snapshot (bounds, records, default blend data) the visible probes index.
    dynamic_array<ReflectionProbeBounds> m_ProbeSnapshotBounds{kMemTempJobAlloc};
    dynamic_array<ReflectionProbeRecord> m_ProbeSnapshotRecords{kMemTempJobAlloc};
    ReflectionProbeBlendData m_DefaultProbeBlendData;
    // The light-probe proxy volumes' render records of the frame, in the manager's order.
    dynamic_array<LightProbeProxyVolumeRenderData> m_LightProbeProxyVolumes{kMemTempJobAlloc};
    // The frame's sorting-group entries.
    dynamic_array<SortingGroupEntry> m_SortingGroups{kMemTempJobAlloc};
    // The scene's light probes, searched from each node's hint.
    LightProbeContext m_LightProbeContext;
    // The current lightmap settings' shared record (one reference held; null without settings) and
    // whether it has baked lightmaps.
    SharedLightmapSettingsData* m_LightmapSettings = nullptr;
    bool m_HasLightmaps = false;
    // The scene kept from one render to the next (GetSharedRendererScene's): the release that
    // reaches 0 empties it (as destruction would, its lists keeping their storage) and keeps it for
    // the next render instead of destroying it.
    bool m_Kept = false;
};

// The results' shared scene, made on first request with its first queue filled from the visible
// lists (projector nodes and probe data); the per-object light lists (for the rendering path) and
// probe lists of its nodes are then scheduled. It copies the culled lights, the visible probes and
// the probe snapshot, the proxy volumes' records and the sorting-group entries, sets up the
// light-probe context and holds the current lightmap settings' shared record.
SharedRendererScene* GetSharedRendererScene(CullResults& results, int32_t renderingPath = 1);
// Node preparation from the results' visible lists.
bool PrepareRenderNodesNow(const CullResults& results, RenderNodePrepareFlags flags, RenderNodeQueue& queue);
