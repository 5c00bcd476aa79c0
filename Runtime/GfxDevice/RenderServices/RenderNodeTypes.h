#pragma once
// The views of render nodes and meshes that batching and instanced drawing read. The render loops own
// the nodes (one per visible renderer and frame) and the meshes; these records only point into them,
// and the loops fill them (test fixtures fill them by hand).
//
// Threads: filled on the main thread before a run is drawn; batching jobs read them on workers until
// the frame's geometry jobs are ended, so they must not change in between.

#include <cstdint>

#include "Runtime/GfxDevice/GeometryJobTypes.h"
#include "Runtime/Math/Matrix4x4.h"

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
// Draws one node alone (the render loop's per-node draw).
using RenderNodeDrawCallback = void (*)(GfxDevice& device, const RenderNode& node, int32_t subMesh,
                                        uint32_t flags);

// Renderer kinds whose node carries a mesh (1 with its additional streams, 12 and above the mesh only).
inline constexpr int32_t kRendererKindMesh = 1;
inline constexpr int32_t kRendererKindFirstMeshOnly = 12;
// Node flags.
enum : uint32_t
{
    // The node must be drawn alone (no dynamic batching).
    kRenderNodeNoDynamicBatching = 1u << 2,
};
// Transform-type flag of a node whose scale is negative an odd number of times.
inline constexpr uint32_t kTransformOddNegativeScale = 1u << 2;

struct RenderNode
{
    Matrix4x4f worldMatrix;
    uint32_t transformType = 0;
    int32_t rendererKind = kRendererKindMesh;
    const BatchMesh* mesh = nullptr;
    bool hasAdditionalStreams = false;
    // -1 when the node is not part of a static batch.
    int32_t staticBatchIndex = -1;
    uint32_t flags = 0;
    // The node's per-draw state: equal values draw alike; -1 is no valid state.
    int32_t perDrawState = 0;
    uint64_t keywordMask = 0;
    RenderNodeDrawCallback draw = nullptr;
    // Instanced drawing.
    int32_t batchingKey = 0;
    float lodFade = 0.0f;
    const ShaderPropertySheet* properties = nullptr;
    // With per-submesh sheets: the sheets, indexed by submesh - firstSubMesh.
    const ShaderPropertySheet* const* subMeshProperties = nullptr;
    int32_t firstSubMesh = 0;
    // A key of the sheet's contents: equal keys hold equal values.
    uint64_t propertiesKey = 0;
    // The renderer (context of messages) and its sprite values when it is a sprite renderer.
    const void* renderer = nullptr;
    bool isSpriteRenderer = false;
    uint8_t spriteFlipX = 0;
    uint8_t spriteFlipY = 0;
    float spriteColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    RenderNode() { Matrix4x4fSetIdentity(worldMatrix); }
    const BatchMesh* Mesh() const
    {
        return rendererKind == kRendererKindMesh || rendererKind >= kRendererKindFirstMeshOnly ? mesh
                                                                                               : nullptr;
    }
};

// A run of (node, submesh) pairs that share one shader pass.
struct RenderNodeRunItem
{
    int32_t node = 0;
    int32_t subMesh = 0;
};
