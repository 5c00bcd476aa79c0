#pragma once
// RenderNodeQueue: the render nodes of one camera render (or one shadow or special pass), a flat
// array of RenderNode records and the page memory their variable data comes from. After culling,
// PrepareRenderNodes fills the array from the visible renderers in parallel jobs: each job walks its
// slice of the visible lists and calls, for each renderer, the node callback its kind registered
// (RegisterRendererTypeCallbacks). Kinds without callbacks are deferred to the main thread, where
// FinishRenderNodes asks each renderer to add its node itself (AddAsRenderNode). The render loops
// then read the nodes; clearing the queue runs the nodes' cleanup callbacks and releases the
// references they hold.
//
// Memory: nodes go into one array sized for the visible renderers (no allocation per node); node
// data comes from pages of at least 0x8000 bytes of the queue's page allocator ("RenderNodeQueue",
// 8192 pages at most). When no page can be had, the node asking is dropped: its references are
// released and the write index stays; the allocator's message is logged once until the pages are
// released.
//
// Threads: construction, preparation, finishing, clearing and the fences belong to the main thread.
// The job bodies run on job workers with one node-building cursor each (disjoint node ranges, own
// page cursor); the combine step runs once after them. The main thread calls FinishRenderNodes before
// reading the nodes.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RegistryNodeTypes.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/EnumFlags.h"

struct RenderNodePreparation;

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelId label);
    // Clears with memory release, then frees the fence list and every page.
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    size_t GetNodeCount() const { return m_Nodes.size(); }
    RenderNode* GetNodes() { return m_Nodes.data(); }
    const RenderNode* GetNodes() const { return m_Nodes.data(); }
    RenderNode& GetNode(size_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(size_t index) const { return m_Nodes[index]; }
    int32_t GetPreparedCount() const { return m_PreparedCount; }
    int32_t GetProjectorCount() const { return m_ProjectorCount; }

    dynamic_array<RenderNode> m_Nodes;
    PageAllocator m_PageAllocator;
    // Nodes written by the last preparation for the visible renderers, and projector nodes after them.
    int32_t m_PreparedCount = 0;
    int32_t m_ProjectorCount = 0;
    // Fences of work elsewhere that still touches the nodes (RenderNodeQueueAddFence).
    dynamic_array<JobFence> m_Fences;
    // Default-size pages a clear that keeps memory leaves with the page allocator for the next
    // preparation (0: every page is freed).
    size_t m_KeptPageLimit = 0;
};

// Runs each node's cleanup callback, releases the references the nodes hold (each once), then either
// empties the node array keeping its memory (keepMemory) or frees it, and releases every page (with
// keepMemory, up to the queue's kept-page limit of them stay with its allocator for reuse).
void RenderNodeQueueClear(RenderNodeQueue& queue, bool keepMemory);
// bytes rounded up to a multiple of 4 from the cursor (a node's custom data); null when no page can
// be had.
void* RenderNodeQueueAllocateData(PagedBuffer& pages, size_t bytes);
void RenderNodeQueueAddFence(RenderNodeQueue& queue, const JobFence& fence);
// Completes every non-empty fence, then empties the list (keeping its memory).
void RenderNodeQueueSyncFences(RenderNodeQueue& queue);

inline constexpr int kRenderNodeVisibleListCount = 5;
// At least this many renderers per preparation job, at most kJobMaxBatchCount jobs.
inline constexpr size_t kRenderNodeMinRenderersPerJob = 128;

// The scene a visible list indexes: its nodes and their bounds.
struct RenderNodeSceneInfo
{
    const AABB* bounds = nullptr;
    const RegistryNode* nodes = nullptr;
    size_t nodeCount = 0;
};

// One visible list: indices into its scene's nodes.
struct RenderNodeVisibleList
{
    const int32_t* indices = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

// The LOD groups' fades. Without a function every fade is 0. The function gets a node's LOD set
// (its 16-bit LOD group index), its group (flags bits 0-27) and its renderer's LOD mask.
struct RenderNodeLODData
{
    const void* data = nullptr;
    float (*computeLODFade)(const void* data, uint16_t lodSet, uint32_t lodGroup,
                            uint8_t rendererMask) = nullptr;
};
// The fade of a scene node: the LOD data's value for a node in a group whose fade mode is not
// none, else 0.
float RenderNodeLODFadeOf(const RenderNodeLODData& lod, const RegistryNode& sceneNode);

// What culling hands to node preparation: the five visible lists with their scenes and the LOD data.
struct RenderNodeCullingOutput
{
    RenderNodeSceneInfo scenes[kRenderNodeVisibleListCount];
    RenderNodeVisibleList lists[kRenderNodeVisibleListCount];
    RenderNodeLODData lodData;
};

enum class RenderNodePrepareFlags : uint32_t
{
    kNone = 0,
    // Append the projectors' nodes after the renderers' nodes.
    kAppendProjectors = 1u << 0,
    // Fill the nodes' probe data.
    kFillProbeData = 1u << 1,
};
ENGINE_ENUM_FLAGS(RenderNodePrepareFlags)

// A renderer position deferred to the main thread.
struct RenderNodeDeferredEntry
{
    int32_t list;
    int32_t position;
};

// The record the node callbacks are handed, one per job. A callback consumes one or more renderers
// of its kind from position (advancing it, never past end) and writes their nodes at writeIndex,
// advancing it.
struct RenderNodeCursor
{
    RenderNodeCursor() = default;
    RenderNodeCursor(const RenderNodeCursor&) = delete;
    RenderNodeCursor& operator=(const RenderNodeCursor&) = delete;

    RenderNode* nodes = nullptr;
    int32_t writeIndex = 0;
    int32_t list = 0;
    int32_t position = 0;
    PagedBuffer pages;
    const int32_t* indices = nullptr;
    int32_t end = 0;
    RenderNodeSceneInfo scene;
    dynamic_array<RenderNodeDeferredEntry> deferred{kMemTempJobAlloc};
    RenderNodePreparation* context = nullptr;
};

// The scene node and renderer at the cursor's position.
const RegistryNode& RenderNodeCursorSceneNode(const RenderNodeCursor& cursor);
BaseRenderer* RenderNodeCursorRenderer(const RenderNodeCursor& cursor);
// The end of the run of renderers of the kind at the cursor's position (a kind's callback takes the
// run from the position to there).
int32_t RenderNodeCursorRunEnd(const RenderNodeCursor& cursor);
// The preparation's state of the kind (made by its create-job-state function), or null.
void* RenderNodeCursorJobState(const RenderNodeCursor& cursor, RendererType type);
// The preparation's light-probe context, and whether the frame fills probe data.
const LightProbeContext* RenderNodeCursorLightProbeContext(const RenderNodeCursor& cursor);
bool RenderNodeCursorFillsProbeData(const RenderNodeCursor& cursor);
RenderNodeQueue& RenderNodeCursorQueue(const RenderNodeCursor& cursor);
// The LOD groups' fades of the preparation.
const RenderNodeLODData& RenderNodeCursorLODData(const RenderNodeCursor& cursor);

using RenderNodeCallback = void (*)(RenderNodeCursor& cursor);
using RenderNodeCreateJobStateFunc = void* (*)();
using RenderNodeDestroyJobStateFunc = void (*)(void* state);

// The kind's table entry. A kind registers both node callbacks or none (one alone is refused with an
// error); null everything to unregister. The job callback runs on workers, the main-thread callback
// on the main thread for the renderers deferred there.
bool RegisterRendererTypeCallbacks(RendererType type, RenderNodeCallback mainThread, RenderNodeCallback job,
                                   RenderNodeCreateJobStateFunc createJobState,
                                   RenderNodeDestroyJobStateFunc destroyJobState);

// The defaults for kinds without callbacks. Both consume the run of renderers of the kind at the
// position. The job one defers every renderer whose scene node is not marked "no render node"; the
// main-thread one asks each renderer to add its node (AddAsRenderNode) with its LOD fade.
void DefaultDeferRenderNodes(RenderNodeCursor& cursor);
void DefaultAddRenderNodes(RenderNodeCursor& cursor);
// Appends the cursor's (list, position) to its deferred list.
void DeferRenderNode(RenderNodeCursor& cursor);

// Sizes the node array for the visible renderers, splits them into jobs and schedules the jobs and
// their combine step (after dependency when it is not empty). Null, scheduling nothing, when the
// lists are empty. Without a job queue the jobs run at once on the calling thread.
RenderNodePreparation* PrepareRenderNodes(RenderNodeQueue& queue, const RenderNodeCullingOutput& visible,
                                          RenderNodePrepareFlags flags, JobFence dependency);
// Completes the jobs, adds the deferred renderers' nodes after the compacted job nodes, sizes the
// node array and destroys the preparation. True when the node count differs from the prepared count
// before; a null preparation answers false.
bool FinishRenderNodes(RenderNodePreparation* preparation);
// PrepareRenderNodes without a dependency, then FinishRenderNodes at once.
bool PrepareRenderNodesNow(const RenderNodeCullingOutput& visible, RenderNodePrepareFlags flags,
                           RenderNodeQueue& queue);

// The number of jobs a preparation of count renderers uses with the job queue's workers.
int RenderNodeJobCount(size_t count);
