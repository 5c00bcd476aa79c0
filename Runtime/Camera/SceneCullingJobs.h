#pragma once
// Scene culling as jobs: the five node lists of a culling input are each split into batches that
// cull on worker threads into their own slice of the list's output, then a combine job closes the
// gaps between the slices, so the visible indices come out ascending whatever the worker count. The
// occlusion query of the static scene runs as a job group of one or six parts.
//
// Each batch ends with the final filter (RemoveShadowOnlyRecords: nodes that only cast shadows are
// never in a view's visible lists), then the input's custom cull callback.
//
// Batches: a list of n nodes takes min(ceil(n / 256), workers, 16) batches (ConfigureCullListBatches),
// one without workers and one for list 0 when occlusion culling is on (its visibility is the
// occlusion query's alone).
//
// The occlusion module (query states, partial queries, the merge) is installed by the renderer
// components (the software occlusion of Runtime/Graphics/Renderers/SoftwareOcclusion.h); without one
// occlusion culling stays off. A camera that culls with occlusion hands its SceneOcclusionView as
// the query context.
//
// Threads: scheduling on the main thread; the batches and combines on workers (or on the calling
// thread without a job system). The caller keeps the input, parameters and outputs alive and
// unchanged until the out fence completes.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/SceneCullingTypes.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct Sphere;

inline constexpr int kCullingNodeListCount = 5;
inline constexpr size_t kCullListMinimumBatchSize = 256;
inline constexpr int kOcclusionQueryMaxParts = 6;
// Side lists of nodes kept out of occlusion tests stay on the stack below this many entries.
inline constexpr size_t kCullListSideStackEntries = 500;

struct CullingNodeList
{
    const RegistryNode* nodes = nullptr;
    const AABB* bounds = nullptr;
    size_t count = 0;
};

// Called by each batch with its list index and its visible indices, which it may filter in place.
using CustomCullCallback = void (*)(void* userData, int listIndex, VisibleIndexList& visible);

struct SceneCullingInput
{
    CullingNodeList lists[kCullingNodeListCount];
    bool useOcclusion = false;
    void* occlusionQueryContext = nullptr;
    CustomCullCallback customCull = nullptr;
    void* customCullUserData = nullptr;
    // List 0's visible indices were given by an occlusion query before the cull: its output is kept
    // as it is and no job culls the list.
    bool staticVisibleGiven = false;
};

// One output per list; indices must have room for the list's count.
struct SceneCullingOutput
{
    VisibleIndexList visible[kCullingNodeListCount];
};

// The occlusion module. The query state from acquireQueryState belongs to its context.
struct SceneOcclusionInterface
{
    void* (*acquireQueryState)(void* context) = nullptr;
    void* (*cloneQueryState)(void* state) = nullptr;
    void (*releaseQueryState)(void* state) = nullptr;
    // Keeps the listed nodes that are not occluded (in place, order kept).
    void (*cullList)(void* state, const RegistryNode* nodes, const AABB* bounds,
                     VisibleIndexList& list) = nullptr;
    // The visible static nodes from the query's results.
    void (*buildStaticVisibleList)(void* state, const CullingNodeList& list, VisibleIndexList& out) = nullptr;
    // Part part of partCount of the static scene's query; non-zero reports a failure.
    int32_t (*queryPart)(void* state, int part, int partCount) = nullptr;
    // Merges the parts' results into the visibility output.
    void (*mergeParts)(void* visibility, void* const* states, int count) = nullptr;
    // A finished occlusion query: how many static nodes it found visible, writing them (at most the
    // list's capacity, ascending), and its release.
    size_t (*queryVisibleCount)(void* query) = nullptr;
    void (*fillQueryVisibleList)(void* query, VisibleIndexList& out) = nullptr;
    void (*releaseQuery)(void* query) = nullptr;
    // Shadow casters: a new query handle for one light of a camera's cull (from the context), the
    // query over the casters' boxes (corner pairs min, max of the given node indices of lists 1 to 4)
    // with the light's culling parameters, the visible casters of a node range [start, end) of a list
    // (ascending, appended to out within its capacity), and the handle's release.
    void* (*newShadowCasterQuery)(void* context) = nullptr;
    void (*queryShadowCasters)(void* query, const SceneCullingParameters& light, const uint32_t* listIndices,
                               const uint32_t* nodeIndices, const Vector3f* corners,
                               size_t boxCount) = nullptr;
    void (*visibleShadowCasters)(void* query, int listIndex, size_t start, size_t end,
                                 VisibleIndexList& out) = nullptr;
    void (*releaseShadowCasterQuery)(void* query) = nullptr;
    // Culling groups: clears visibleBit in the state of each sphere of [0, count) the query state
    // finds occluded (the others are left as they are).
    void (*cullSpheres)(void* state, const Sphere* spheres, size_t count, uint8_t* states,
                        uint8_t visibleBit) = nullptr;
};
// The installed table, or null.
const SceneOcclusionInterface* GetSceneOcclusionInterface();

// A camera's query context: its view, the input and parameters of its cull (the occluders are the
// input's renderers this view draws), and the query state the module made for it, which stays the
// context's until ReleaseSceneOcclusionView (or the next acquisition) releases it.
struct SceneOcclusionView
{
    Matrix4x4f worldToClip;
    Matrix4x4f worldToCamera;
    const SceneCullingInput* input = nullptr;
    const SceneCullingParameters* parameters = nullptr;
    void* queryState = nullptr;
};
// Releases the view's query state through the installed module (nothing without a state).
void ReleaseSceneOcclusionView(SceneOcclusionView& view);
// The table must outlive its installation; null removes it.
void SetSceneOcclusionInterface(const SceneOcclusionInterface* occlusion);

// The batches of a list (at least one record's room per batch, kJobMaxBatchCount at most); the
// count of records written, 0 for an empty list.
int ConfigureCullListBatches(JobBatchRange* ranges, int listIndex, size_t count, bool occlusionOn);

// Culls every non-empty list into its output; out fence completes when all outputs are final.
void ScheduleCullListJobs(JobFence& outFence, JobFence dependency, const SceneCullingInput& input,
                          const SceneCullingParameters& parameters, SceneCullingOutput& output);

// Appends the source indices to the destination (room given) and sorts it ascending.
void MergeSortedIndices(VisibleIndexList& destination, const VisibleIndexList& source);

struct OcclusionQueryParameters
{
    void* queryState = nullptr;
    bool singlePart = false;
};
struct OcclusionVisibilityOutput
{
    void* visibility = nullptr;
    bool usable = true;
};
// One part with fewer than three workers or a single-part request, else six; a failing part marks
// the output unusable and nothing is merged.
void ScheduleOcclusionQueryJobs(JobFence& outFence, const OcclusionQueryParameters& parameters,
                                OcclusionVisibilityOutput& output);
int OcclusionQueryPartCount(const OcclusionQueryParameters& parameters);

int CountNonEmptyNodeLists(const CullingNodeList (&lists)[kCullingNodeListCount]);
