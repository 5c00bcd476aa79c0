#pragma once
// The depth and replacement passes: a set of visible (render node, material) pairs drawn with
// another shader than the normal loops use.
//
// - The depth pass draws every opaque pair (render queue up to 2500) with the shadow-caster pass of
//   its sub-shader (chosen through an optional replacement shader and tag), into the camera's depth
//   texture. Pairs without a sub-shader or a shadow-caster pass are left out silently.
// - The replacement pass draws every pair whose shader matches a sub-shader of the replacement
//   shader by a tag with every pass of that sub-shader (no render-queue test); the camera's
//   depth-normals texture is one, with the tag "RenderType".
//
// Each pass is filled on the calling thread into a reference-counted pass object (the frame's shared
// scene is held for its life), its entries are sorted by a worker job (SortPassEntries) and the
// device then runs one chunk job per range of at least 256 entries, each chunk with its own batch
// renderer and its own copy of the caller's shader keywords. The device waits for the sort before
// the first chunk. Chunks read the pass only; on every device here they run on the calling thread
// before the Render function returns.
//
// Threads: the Render and Fill functions on the main thread; the pass objects' counts are atomic.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoopShaderHelpers.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class GfxDevice;
class Shader;
struct RenderNode;
struct ShaderKeywordSet;
struct GlobalShaderPassState;
struct SharedMaterialData;
struct SharedRendererScene;

// One pair of the depth pass. The two keys pack what decides batching so that the sort compares a
// few integers: materialKey bits 24-31 bits 1-8 of the shared material's sort identifier, bits 16-23
// the low 8 bits of the node's first sub-mesh, bits 0-15 the low 16 bits of its mesh identifier;
// shaderDepthKey bits 24-31 the sub-shader, bits 10-23 the low 14 bits of the mesh identifier (all
// ones for a node whose sub-mesh count is 0), bits 0-9 the top 10 bits of the depth value's float.
struct DepthPassEntry
{
    uint32_t materialKey = 0;
    uint32_t shaderDepthKey = 0;
    uint32_t nodeIndex = 0;
    uint32_t subShaderIndex = 0;
    // The replacement shader when one is given, else the material's.
    const Shader* shader = nullptr;
    uint32_t materialIndex = 0;
};

struct ReplacementPassEntry
{
    uint32_t materialKey = 0;
    uint32_t shaderDepthKey = 0;
    uint32_t nodeIndex = 0;
    // The replacement shader's matching sub-shader.
    uint32_t subShaderIndex = 0;
    const Shader* shader = nullptr;
    uint32_t materialIndex = 0;
    float lodFade = 0.0f;
    uint32_t sortingValue = 0x80008000u;
    uint32_t sortingGroupKey = 0xFFFFF000u;
    // The node's 16-bit order value (canvas batches; 0 for every other node).
    uint16_t batchOrder = 0;
};

inline constexpr int32_t kDepthPassLastQueue = 2500;
// Chunks hold at least this many entries (the unit of parallel work).
inline constexpr size_t kDepthPassChunkEntries = 256;
// Fewer chunks than this keep their pointer array on the stack.
inline constexpr int kDepthPassStackChunks = 125;
inline constexpr uint32_t kShaderDepthKeyNoSubMeshes = 0x3FFFu << 10;
// The built-in vector "durez_LightShadowBias".
inline constexpr int kBuiltinVectorLightShadowBias = 53;

// What the passes take from the frame beyond its nodes: the rendering camera's world-to-camera
// matrix, the quality level's shadow projection, the build's dynamic-batching switch and the device
// the chunks draw on (null: the current one).
struct DepthPassFrame
{
    Matrix4x4f worldToCameraMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    int32_t shadowProjection = 1;
    bool enableDynamicBatching = true;
    GfxDevice* device = nullptr;
};
// The frame with the current quality level's shadow projection.
DepthPassFrame MakeDepthPassFrame(const Matrix4x4f& worldToCamera, bool enableDynamicBatching);

class DepthPass final : public ThreadSharedObject<DepthPass, SharedObjectDeleteReleaseOp<DepthPass>>
{
public:
    // Takes a reference to the scene.
    DepthPass(MemLabelId label, SharedRendererScene& scene);
    ~DepthPass();
    // Drops the scene reference and frees the entries.
    void OnRelease();

    SharedRendererScene* scene = nullptr;
    dynamic_array<DepthPassEntry> entries;
    JobFence sortFence;
    Matrix4x4f worldToCameraMatrix;
    int32_t shadowProjection = 1;
    uint8_t dynamicBatching = 1;
    uint8_t instancing = 1;
};

class ReplacementPass final
    : public ThreadSharedObject<ReplacementPass, SharedObjectDeleteReleaseOp<ReplacementPass>>
{
public:
    ReplacementPass(MemLabelId label, SharedRendererScene& scene);
    ~ReplacementPass();
    void OnRelease();

    SharedRendererScene* scene = nullptr;
    dynamic_array<ReplacementPassEntry> entries;
    JobFence sortFence;
    Matrix4x4f worldToCameraMatrix;
    uint8_t dynamicBatching = 1;
};

// The two sort orders (the first differing key decides).
struct DepthPassEntryLess
{
    bool operator()(const DepthPassEntry& a, const DepthPassEntry& b) const;
};
struct ReplacementPassEntryLess
{
    bool operator()(const ReplacementPassEntry& a, const ReplacementPassEntry& b) const;
};

// The node's material in slot index: its one material or its array's entry; null past its count.
SharedMaterialData* RenderNodeMaterialAt(const RenderNode& node, uint32_t index);

// The sub-shader a material draws with for a replacement pair: the material's own tag value for the
// pair's key when the material overrides it, else its shader's (SelectReplacementSubShader).
int32_t FindReplacementSubShader(const SharedMaterialData& material, const ReplacementShader& replacement);
// The pair's render queue: the node's custom queue for it when not negative, else its material's.
int32_t DepthPassRenderQueue(const RenderNode& node, uint32_t materialIndex,
                             const SharedMaterialData& material);

// The chunks of a pass of n entries on a device that runs `deviceJobs` asynchronous jobs:
// min(deviceJobs, n / 256 + 1) chunks (at least one) of n / count entries, the last taking the rest.
struct PassChunk
{
    size_t first = 0;
    size_t count = 0;
};
int PassChunkCount(size_t entryCount, int deviceJobs);
PassChunk PassChunkAt(size_t entryCount, int chunkCount, int index);

// Creation (the frame's values copied, an empty entry array).
DepthPass* CreateDepthPass(SharedRendererScene& scene, const DepthPassFrame& frame, bool noDynamicBatching);
ReplacementPass* CreateReplacementPass(SharedRendererScene& scene, const DepthPassFrame& frame);

// Filling. The scene forms take every node of the scene's node queue (the depth pass skips nodes
// with both culling bits 6 and 7); z is the node's camera-space z from its bounds centre. The queue
// forms take the queue's pairs, with the bits of each entry's sort distance as the depth value.
void FillDepthPassFromScene(DepthPass& pass, const ReplacementShader& replacement);
void FillDepthPassFromQueue(DepthPass& pass, const dynamic_array<RenderQueueEntry>& queue,
                            const ReplacementShader& replacement);
// Answers whether the pair was added.
bool AddDepthPassEntry(DepthPass& pass, const ReplacementShader& replacement, uint32_t nodeIndex,
                       const RenderNode& node, uint32_t materialIndex, float z);
void FillReplacementPassFromScene(ReplacementPass& pass, const ReplacementShader& replacement);
void FillReplacementPassFromQueue(ReplacementPass& pass, const dynamic_array<RenderQueueEntry>& queue,
                                  const ReplacementShader& replacement);
bool AddReplacementPassEntry(ReplacementPass& pass, const ReplacementShader& replacement, uint32_t nodeIndex,
                             const RenderNode& node, uint32_t materialIndex, float z);

// The chunk jobs: entries [first, first + count) of the sorted pass drawn on the device with the
// chunk's own keyword set.
void DepthPassJob(GfxDevice& device, ShaderKeywordSet& keywords, const DepthPass& pass, size_t first,
                  size_t count);
void ReplacementPassJob(GfxDevice& device, ShaderKeywordSet& keywords, const ReplacementPass& pass,
                        size_t first, size_t count);

// Sort, chunks and the device's asynchronous execute; then the creator's reference is dropped.
void ExecuteDepthPass(DepthPass* pass, const GlobalShaderPassState& passState, GfxDevice& device);
void ExecuteReplacementPass(ReplacementPass* pass, const GlobalShaderPassState& passState, GfxDevice& device);

// The four entry points. Nothing happens for a null or empty scene, or an empty queue.
void RenderDepthPassForScene(SharedRendererScene* scene, const ReplacementShader& replacement,
                             bool noDynamicBatching, const GlobalShaderPassState& passState,
                             const DepthPassFrame& frame);
void RenderDepthPassForQueue(const dynamic_array<RenderQueueEntry>& queue, SharedRendererScene* scene,
                             const ReplacementShader& replacement, bool noDynamicBatching,
                             const GlobalShaderPassState& passState, const DepthPassFrame& frame);
// The tag name becomes a tag identifier (none for null or ""); a null shader draws nothing.
void RenderReplacementPassForScene(SharedRendererScene* scene, const Shader* replacement, const char* tagName,
                                   const GlobalShaderPassState& passState, const DepthPassFrame& frame);
void RenderReplacementPassForQueue(const dynamic_array<RenderQueueEntry>& queue, SharedRendererScene* scene,
                                   const ReplacementShader& replacement,
                                   const GlobalShaderPassState& passState, const DepthPassFrame& frame);
