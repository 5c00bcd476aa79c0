#pragma once
// Render nodes that draw procedural geometry: vertices already in one of the two built-in layouts.
// A prepare step fills a node, a draw callback draws one node through the device's dynamic vertex
// buffer, and a batch callback writes the vertices of a run of nodes into one dynamic-buffer chunk
// and draws it with one device call.
//
// Procedural vertices are either 24 bytes (position 3 floats, colour 4 bytes, texture coordinate 2
// floats: channel mask 25) or 52 bytes (position, normal 3 floats, tangent 4 floats, colour, texture
// coordinate: channel mask 31), the default stream-0 layouts of those channels. A node whose vertex
// bytes are zero or not a whole number of vertices draws nothing and logs an error.
//
// Batches bake every node's matrix into its vertices and draw with the identity matrix; nodes whose
// matrix mirrors (odd negative scale) or, with normals, scales non-uniformly are drawn alone, as are
// nodes of another layout, topology or per-draw state than the batch's first, and strips.
//
// The node's data (ProceduralNodeData) is the caller's and must outlive the node's draws; the
// vertices are only pointed to.
//
// Threads: the render thread (the main thread here).

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct Matrix4x4f;
struct PagedBuffer;
struct RenderNode;
struct RenderNodeRunItem;
struct RenderNodeRunOptions;
struct SharedMaterialData;

// The two procedural vertex layouts.
inline constexpr uint32_t kProceduralVertexStride = 24;
inline constexpr uint32_t kProceduralLitVertexStride = 52;
inline constexpr uint32_t kProceduralVertexChannels = 25;
inline constexpr uint32_t kProceduralLitVertexChannels = 31;

// Procedural geometry of one node: the vertex bytes (stride 24 or 52) and their topology.
struct ProceduralNodeData
{
    const uint8_t* vertices = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t vertexStride = kProceduralVertexStride;
    GfxPrimitiveType topology = GfxPrimitiveType::Triangles;
};

// The channel mask of a procedural stride (0 for any other stride).
uint32_t ProceduralVertexChannels(uint32_t vertexStride);
// The vertex count of the data, or 0 (with a logged error) when its stride is not one of the two
// layouts, it has no vertices, or its bytes are not a whole number of vertices.
uint32_t ProceduralNodeVertexCount(const ProceduralNodeData& data);

// Fills the node for procedural geometry: the matrix, the bounds of the vertices, the material and
// the callbacks. False (logged, nothing to draw) for bad vertex data.
bool PrepareProceduralNode(RenderNode& node, ProceduralNodeData& data, const Matrix4x4f& matrix,
                           SharedMaterialData* material, PagedBuffer& pages);
void ProceduralNodeDraw(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags);
void ProceduralNodeDrawBatched(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run,
                               size_t count, uint32_t channelMask, const RenderNodeRunOptions& options);
// Drops the node's material reference.
void ProceduralNodeCleanup(RenderNode* nodes, int32_t index);
