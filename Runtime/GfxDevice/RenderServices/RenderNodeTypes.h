#pragma once
// The render node (one per visible renderer and frame, kept in a render node queue) and the view of
// meshes that batching and instanced drawing read. The render node queue fills the nodes through the
// renderer kinds' callbacks (test fixtures fill them by hand); meshes are only pointed to.
//
// Threads: filled on the main thread before a run is drawn; batching jobs read them on workers until
// the frame's geometry jobs are ended, so they must not change in between.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GeometryJobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class ShaderPropertySheet;

// One submesh of a mesh: its index range (byte offset into 16-bit indices), topology, vertex range,
// and the triangle-list range drawn in its place where the topology cannot be drawn as is.
struct BatchSubMesh
{
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    GfxPrimitiveType topology = GfxPrimitiveType::Triangles;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t triangleFirstIndexByte = 0;
    uint32_t triangleIndexCount = 0;
};

// A mesh as batching sees it: submeshes, the CPU copies of its vertices and 16-bit indices (when kept),
// its GPU buffers and declaration, and the flags that allow or forbid batching.
struct BatchMesh
{
    const BatchSubMesh* subMeshes = nullptr;
    uint32_t subMeshCount = 0;
    DynamicBatchSource vertices;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    bool keepsVertexData = true;
    bool allowsBatching = true;
    bool excludedFromBatching = false;
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[4] = {};
    int32_t streamCount = 0;
    VertexDeclaration* declaration = nullptr;

    // Channels present in the vertex data (bit i: channel i).
    uint32_t ChannelMask() const
    {
        uint32_t mask = 0;
        for (uint32_t i = 0; i < 14; ++i)
            if ((vertices.channels.channels[i][3] & 7) != 0)
                mask |= 1u << i;
        return mask;
    }
};

struct RenderNode;
struct RenderNodeRunItem;
struct RenderNodeRunOptions;
class BaseRenderer;
struct SharedMaterialData;

// Draws one sub-mesh of a node alone (the render loop's per-node draw); the motion-vector draw has
// the same form.
using RenderNodeDrawCallback = void (*)(GfxDevice& device, const RenderNode& node, int32_t subMesh,
                                        uint32_t flags);
// Draws a run of nodes of one pass (RenderNodeRun's form).
using RenderNodeBatchedDrawCallback = void (*)(GfxDevice& device, const RenderNode* nodes,
                                               const RenderNodeRunItem* run, size_t count,
                                               uint32_t channelMask, const RenderNodeRunOptions& options);
// Called for each node when its queue is cleared (node array, index of the node).
using RenderNodeCleanupCallback = void (*)(RenderNode* nodes, int32_t index);

// Renderer kinds whose node carries a mesh (1 with its additional streams, 12 and above the mesh only).
inline constexpr int32_t kRendererKindMesh = 1;
inline constexpr int32_t kRendererKindFirstMeshOnly = 12;
// Node flags.
enum : uint32_t
{
    // Set by the mesh renderer when the node is not part of a static batch.
    kRenderNodeNotStaticBatched = 1u << 1,
    // The node must be drawn alone (no dynamic batching).
    kRenderNodeNoDynamicBatching = 1u << 2,
};
// Transform-type flag of a node whose scale is negative an odd number of times.
inline constexpr uint32_t kTransformOddNegativeScale = 1u << 2;

// The placement part of a renderer's data block, copied into its node as one block.
struct RendererTransformInfo
{
    Matrix4x4f worldMatrix;
    // The placement of the previous update, for motion vectors.
    Matrix4x4f previousWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    // Bit 0 uniform scale, bit 1 non-uniform scale, bit 2 odd negative scale.
    uint32_t transformType = 0;

    RendererTransformInfo()
    {
        Matrix4x4fSetIdentity(worldMatrix);
        Matrix4x4fSetIdentity(previousWorldMatrix);
    }
};

// The static-batch, sorting and lightmap part of a renderer's data block, copied as one block.
struct RendererDrawData
{
    uint16_t staticBatchFirstSubMesh = 0;
    // Non-zero: the renderer is part of a static batch.
    uint16_t staticBatchSubMeshCount = 0;
    // (sorting layer value x 65536 + sorting order) + 0x80008000, modulo 2^32.
    uint32_t sortingKey = 0x80008000u;
    // Bits 12-31 the sorting group (0xFFFFF: in none), bits 0-11 the order within it.
    uint32_t sortingGroup = 0xFFFFF000u;
    Vector4f lightmapST{1.0f, 1.0f, 0.0f, 0.0f};
    Vector4f lightmapSTDynamic{1.0f, 1.0f, 0.0f, 0.0f};
    // 0xFFFF: none.
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t lightmapIndexDynamic = 0xFFFF;
};

// A node's material entry. One material: the record itself (null for none), with bit 0 of word0
// clear, the record's first draw value in bits 1-31 of word0 and its second in word1. Several
// materials: entries points to one entry per material (in the queue's page memory), word0 is 1 and
// word1 0.
struct RenderNodeMaterialEntry
{
    union
    {
        SharedMaterialData* material = nullptr;
        RenderNodeMaterialEntry* entries;
    };
    uint32_t word0 = 0;
    uint32_t word1 = 0;

    bool IsArray() const { return (word0 & 1u) != 0; }
};

// One element of a node's per-material data: the material's record (one reference held) and its
// custom render queue (-1: the shader's queue applies).
struct RenderNodeMaterialData
{
    SharedMaterialData* material = nullptr;
    int32_t renderQueue = -1;
};

// A node's light-probe sample: interpolation weights, the tetrahedron they come from (-1: none) and
// whether they were interpolated.
struct RenderNodeLightProbeSample
{
    float weights[4] = {};
    int32_t tetrahedronIndex = -1;
    uint8_t interpolated = 0;
};

// The per-frame snapshot of one renderer, the one record the render loops and batching read. It
// lives in a render node queue's node array and is copied there as a block; its variable data
// (material arrays, per-material data, custom data) lies in the queue's page memory. The renderer's
// transform and draw blocks come first (RenderNodeInitFromRenderer copies them).
struct RenderNode : RendererTransformInfo, RendererDrawData
{
    // The renderer's flags (bits 0-5 its kind); the probe-usage bits may be rewritten in the node.
    uint32_t rendererFlags = static_cast<uint32_t>(kRendererKindMesh);
    uint32_t renderingLayerMask = 0xFFFFFFFFu;
    // 1 on projector nodes, else 0.
    uint32_t projectorNode = 0;
    uint32_t layer = 0;
    int32_t materialCount = 0;
    // The geometry's identifier (the mesh's, the sprite's), 0 when the kind stores none.
    uint32_t geometryID = 0;
    float lodFade = 0.0f;
    // The renderer's LOD group's fade mode, and the levels of the group that list the renderer (bit i
    // for level i); both 0 without a group.
    uint8_t lodFadeMode = 0;
    uint8_t lodMask = 0;
    // Batching: whether the mesh draws with additional vertex streams, sprite values.
    bool hasAdditionalStreams = false;
    bool isSpriteRenderer = false;
    uint8_t spriteFlipX = 0;
    uint8_t spriteFlipY = 0;
    // Probe data.
    uint16_t lightProbeProxyVolumeIndex = 0xFFFF;
    int16_t reflectionProbes[2] = {-1, -1};
    // The node's 16-bit ordering value among nodes that sort alike: the emission number of a
    // canvas batch (batches of one canvas share their bounds and sorting data), 0 for other kinds.
    uint16_t sequence = 0;
    RenderNodeMaterialEntry materialEntry;
    AABB probeBlendBounds;
    RenderNodeLightProbeSample lightProbeSample;
    RenderNodeMaterialData* materialData = nullptr;
    void* customData = nullptr;
    RenderNodeDrawCallback draw = nullptr;
    RenderNodeDrawCallback drawMotionVectors = nullptr;
    RenderNodeBatchedDrawCallback drawBatched = nullptr;
    RenderNodeCleanupCallback cleanup = nullptr;
    // Node flags (kRenderNode...), set by the kind's callback.
    uint32_t flags = 0;
    int32_t rendererInstanceID = 0;
    BaseRenderer* renderer = nullptr;

    // What batching and instanced drawing read besides the fields above.
    const BatchMesh* mesh = nullptr;
    // -1 when the node is not part of a static batch.
    int32_t staticBatchIndex = -1;
    // The node's per-draw state: equal values draw alike; -1 is no valid state.
    int32_t perDrawState = 0;
    uint64_t keywordMask = 0;
    // Instanced drawing.
    int32_t batchingKey = 0;
    // With per-submesh sheets: the index of the first submesh of subMeshProperties.
    int32_t firstSubMesh = 0;
    // The node's one sheet (null for none, and with per-submesh sheets).
    const ShaderPropertySheet* properties = nullptr;
    // With per-submesh sheets: subMeshPropertyCount sheets (null entries allowed), indexed by
    // submesh - firstSubMesh, in the queue's page memory; each non-null entry holds one reference.
    const ShaderPropertySheet* const* subMeshProperties = nullptr;
    // A key of the one sheet's contents: equal keys hold equal values (0: no key, always with
    // per-submesh sheets).
    uint64_t propertiesKey = 0;
    float spriteColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // A bias of the node's sort distance (0 for most kinds).
    float sortingFudge = 0.0f;
    int32_t subMeshPropertyCount = 0;

    int32_t RendererKind() const { return static_cast<int32_t>(rendererFlags & 0x3Fu); }
    // The sheet a draw of subMesh applies over its material: the submesh's own with per-submesh
    // sheets (null for a submesh outside them), else the node's one sheet.
    const ShaderPropertySheet* PropertiesFor(int32_t subMesh) const
    {
        if (subMeshProperties == nullptr)
            return properties;
        const int64_t index = int64_t(subMesh) - firstSubMesh;
        return index >= 0 && index < subMeshPropertyCount ? subMeshProperties[index] : nullptr;
    }
    const BatchMesh* Mesh() const
    {
        const int32_t kind = RendererKind();
        return kind == kRendererKindMesh || kind >= kRendererKindFirstMeshOnly ? mesh : nullptr;
    }
};

// Bytes per node on a 64-bit host (480): the renderer's two matrices, two bounds, sorting and
// lightmap data (272), the material entry, probe data (the sequence in what was padding after it),
// four callbacks and the renderer (128), and the batching view with the per-submesh sheets' count
// (80, the count in what was tail padding). Growing it costs every visible renderer of every pass.
inline constexpr size_t kRenderNodeMaxBytes64 = 480;
static_assert(sizeof(void*) != 8 || sizeof(RenderNode) <= kRenderNodeMaxBytes64, "a render node grew");

// A run of (node, submesh) pairs that share one shader pass.
struct RenderNodeRunItem
{
    int32_t node = 0;
    int32_t subMesh = 0;
};
