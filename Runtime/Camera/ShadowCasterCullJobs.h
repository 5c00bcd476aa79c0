#pragma once
// Per-light shadow-caster culling jobs. For each shadow-casting light of a camera cull the light's
// caster culling parameters are prepared from the camera's shadow-culling context (the caster planes
// of ShadowCasterCulling.h), then each of the scene's five node lists that has nodes is culled in
// batches of at least kShadowCasterMinBatch nodes: the scene kernel over the batch's range, then the
// caster refinement of the light's type (a point light's sphere, a spot light's frustum, otherwise
// the caster test alone) with the camera's and the light's layer distances merged. A combine job
// closes the gaps between the batches' slices of the list's output (the indices stay ascending
// whatever the worker count) and joins their boxes; when the light wants caster bounds, a last job
// joins the lists' boxes into the light's.
//
// Memory: the record owns its outputs (dynamic arrays) and its job data (TempJobAlloc); its destructor
// completes the culling fence first.
//
// Threads: set-up and scheduling on the main thread. The batches of one list write disjoint slots of
// the list's output and their own box; the combine runs after them; the bounds job after every
// list's combine. The context, the node lists and the culling callback's data must stay alive and
// unchanged until the record's fence completes. Without a job system everything runs at once on the
// calling thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/SceneCullingJobs.h"
#include "Runtime/Camera/SceneCullingTypes.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

struct ShadowCullContext;

inline constexpr size_t kShadowCasterMinBatch = 4096;

enum class ShadowCasterLightType : int32_t
{
    kSpot = 0,
    kDirectional = 1,
    kPoint = 2,
    kArea = 3,
};

// What caster culling reads of a light; the caller fills it from the light's record.
struct ShadowCasterLight
{
    ShadowCasterLightType type = ShadowCasterLightType::kDirectional;
    // The light's forward axis (directional) and its position (others).
    Vector3f direction{0.0f, 0.0f, 1.0f};
    Vector3f position;
    // The range, or for an area light its derived range.
    float range = 10.0f;
    // cot(spot angle / 2).
    float spotCotangent = 1.0f;
    Matrix4x4f worldToLight{};
    uint32_t cullingMask = 0xFFFFFFFFu;
    // The light's per-layer shadow cull distances, 0 = none.
    float layerCullDistances[kSceneCullingLayerCount] = {};
    // ShadowCasterBakeFilter's answer: skip lightmapped casters.
    bool skipLightmappedCasters = false;
    bool wantsCasterBounds = false;
};

// What the caster culling reads of a shadowed light's record (its light data set), with the quality
// level's shadow-mask mode for the bake filter. The light always wants its caster bounds: an empty
// box tells the shadow map there is nothing to draw.
ShadowCasterLight MakeShadowCasterLight(const CulledLight& culled, int32_t shadowmaskMode);

// Whether a light's caster culling skips lightmapped casters: always for a light baked in any way
// (bake kind not 0); never without a baked-occlusion channel (-1); otherwise by shadow-mask mode: 0
// the cull results' flag, 1 yes, any other no.
bool ShadowCasterBakeFilter(int32_t bakeKind, int32_t occlusionMaskChannel, int32_t shadowMaskMode,
                            bool resultsFlag);

// The component-wise minimum of two tables of layer distances, where 0 means no limit.
void MergeShadowLayerDistances(const float* a, const float* b, float* out);

// The six planes of a spot light's frustum (facing inward): a perspective of the light's spot
// cotangent from near 1e-4 to its range, flipped to look down the light's +z, times its
// world-to-light matrix.
void BuildSpotLightCasterPlanes(const ShadowCasterLight& light, Plane planes[kShadowLightPlaneCount]);

struct ShadowCasterGroupJob;

// The casters handed to the occlusion queries of a camera's lights, collected once per camera over
// node lists 1 to 4: each node's list, its index and its box corners (min, max). Owned by the cull
// results; it completes its collection when freed and must outlive the records that query it.
struct ShadowCasterOcclusion
{
    ShadowCasterOcclusion() = default;
    ~ShadowCasterOcclusion();
    ShadowCasterOcclusion(const ShadowCasterOcclusion&) = delete;
    ShadowCasterOcclusion& operator=(const ShadowCasterOcclusion&) = delete;

    const SceneCullingInput* input = nullptr;
    dynamic_array<uint32_t> lists{kMemTempJobAlloc};
    dynamic_array<uint32_t> nodes{kMemTempJobAlloc};
    dynamic_array<Vector3f> corners{kMemTempJobAlloc};
    JobFence prepareFence;
};

// One shadow-casting light's caster culling, one per light of the camera's cull.
struct LightCasterCullRecord
{
    LightCasterCullRecord() = default;
    // Completes the culling fence and frees the job data.
    ~LightCasterCullRecord();
    LightCasterCullRecord(const LightCasterCullRecord&) = delete;
    LightCasterCullRecord& operator=(const LightCasterCullRecord&) = delete;

    int32_t visibleLightIndex = -1;
    ShadowCasterLight light;
    // The camera's leading matrices.
    Matrix4x4f cameraToWorld{};
    Matrix4x4f cullingClipToWorld{};
    Matrix4x4f cullingWorldToClip{};
    Matrix4x4f worldToClip{};
    Matrix4x4f stereoWorldToClip[2] = {};
    // The light's caster culling parameters (planes, position, masks).
    SceneCullingParameters parameters;
    // The light's layer distances merged with the camera's, and the caster context reading them.
    float mergedLayerDistances[kSceneCullingLayerCount] = {};
    ShadowCasterCullingContext casterContext;
    // Per node list: the visible casters (final once the fence completes) and their storage.
    VisibleIndexList visible[kCullingNodeListCount];
    dynamic_array<uint32_t> storage[kCullingNodeListCount];
    // Per node list and joined, when bounds are wanted (the inverted empty box for no caster).
    MinMaxAABB groupBounds[kCullingNodeListCount];
    MinMaxAABB casterBounds;
    JobFence cullingFence;
    ShadowCasterGroupJob* jobs[kCullingNodeListCount] = {};
    // With occlusion culling: the light's query handle (released with the record), the casters it
    // was asked about and the fence of the query the batches wait for.
    void* occlusionQuery = nullptr;
    const ShadowCasterOcclusion* occlusion = nullptr;
    JobFence queryFence;
};

// The light's part of the set-up: masks, the caster planes from the context's second plane set
// (relative depths 1 and shadow range / projection far), the camera matrices and position, and the
// caster context for the light.
void SetupLightCasterCulling(LightCasterCullRecord& record, const ShadowCullContext& context,
                             const ShadowCasterLight& light);

// Culls one light's casters over the node lists (set up first). Nothing is scheduled when every list
// is empty: the record's fence becomes the dependency and its lists stay empty.
void ScheduleLightCasterCulling(LightCasterCullRecord& record, const SceneCullingInput& input,
                                JobFence dependency = JobFence());

// Set-up and scheduling for each of the lights known when the camera's light culling starts (the
// directional ones, on the main thread); nothing without lights or without any node. The jobs run
// after dependency (what fills the node lists).
//
// When the scene input uses occlusion culling, an occlusion interface with the shadow-caster queries
// is installed and occlusion is given, the casters' boxes are collected into it first, then each
// light gets a query handle and its query, and its batches take the query's visible casters in
// place of the plane test.
void CullShadowCastersForLights(LightCasterCullRecord* records, const ShadowCasterLight* lights, size_t count,
                                const ShadowCullContext& context, const SceneCullingInput& input,
                                JobFence dependency = JobFence(), ShadowCasterOcclusion* occlusion = nullptr);

// Job functions of the occlusion path: the collection of the casters (data: ShadowCasterOcclusion)
// and one light's query (data: LightCasterCullRecord).
void PrepareOcclusionShadowCasters(void* data);
void QueryOcclusionShadowCasters(void* data);
// The same for the lights [first, end) of the records that the light culling added (the local ones,
// from inside the light-culling job), of count records and lights in all; the records outside the
// range are left as they are. Nothing for an empty range or without any node; a range past the
// records is cut to them with an error.
void CullShadowCastersForLightRange(size_t first, size_t end, LightCasterCullRecord* records,
                                    const ShadowCasterLight* lights, size_t count,
                                    const ShadowCullContext& context, const SceneCullingInput& input,
                                    JobFence dependency = JobFence());
