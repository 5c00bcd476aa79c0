#pragma once
// Render-node batching: how a run of render nodes that share one shader pass is submitted. Nodes of
// one static batch whose index ranges follow one another become one draw of several ranges; small
// meshes become a dynamic batch (transformed on worker jobs into one dynamic-VBO chunk, drawn once);
// everything else is drawn node by node through its own draw callback. A pass with the instancing
// path hands the whole run to its instanced draw.
//
// Threads: the main thread (or the thread that records rendering); the dynamic-batch jobs run on
// job workers and write only their share of the chunk. The nodes, meshes and their CPU data must stay
// unchanged until the device's geometry-job frame ends.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"

// Limits of dynamic batching and static-batch draws.
inline constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
inline constexpr uint32_t kDynamicBatchMaxMeshVertexAttributes = 900;
inline constexpr uint32_t kDynamicBatchMaxIndices = 32000;
inline constexpr uint32_t kDynamicBatchMaxVertices = 65536;
inline constexpr uint32_t kStaticBatchMaxIndices = 0x60000;
inline constexpr uint32_t kDynamicBatchMaxNodesPerJob = 88;
inline constexpr uint32_t kDynamicBatchMaxMeshesPerJob = 64;
inline constexpr uint32_t kDynamicBatchMinIndicesPerJob = 4000;

// What the render loop supplies for one run.
struct RenderNodeRunOptions
{
    bool dynamicBatching = true;
    // The pass's instanced draw of the whole run; when set, the run goes there.
    void (*drawInstanced)(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run,
                          size_t count, void* userData) = nullptr;
    // Applies the pass's shader state for a node (the run's first), and a node's own state before it is
    // drawn alone; either may be null.
    void (*applyPass)(GfxDevice& device, const RenderNode& node, void* userData) = nullptr;
    void (*applyNodeState)(GfxDevice& device, const RenderNode& node, void* userData) = nullptr;
    void* userData = nullptr;
    // Flags passed to a node's draw callback.
    uint32_t drawFlags = 0;
};

// The channel mask with its texture-coordinate and colour part (bits 3 to 11) made contiguous: every
// bit from the lowest set one to the highest set one.
uint32_t MakeContiguousChannelMask(uint32_t channelMask);

bool IsDynamicBatchingEligible(const BatchMesh& mesh, uint32_t channelMask, uint32_t vertexCount,
                               bool perDrawFlag);

// Submits a run of nodes of one pass (the render loop's batched-draw callback).
void RenderNodeRun(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run, size_t count,
                   uint32_t channelMask, const RenderNodeRunOptions& options);

// Draws consecutive static-batch parts of one mesh with the first node's matrix: submeshes whose index
// ranges follow one another merge into one range.
void DrawStaticBatchRange(GfxDevice& device, const Matrix4x4f& worldMatrix, const BatchMesh& mesh,
                          const RenderNode* nodes, const RenderNodeRunItem* items, size_t count);

// Builds and draws one dynamic batch of the items (all eligible, of one topology). Answers how many
// items from the first on it took (the caller draws the others); 0 when nothing could be batched.
size_t BuildDynamicBatch(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* items,
                         size_t count, uint32_t channelMask, uint32_t transformType);
