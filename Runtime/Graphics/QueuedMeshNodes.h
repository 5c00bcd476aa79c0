#pragma once
// Render nodes that draw a queued mesh: a mesh, one of its sub-meshes, a matrix and a material handed
// to the renderer from outside a renderer component. A prepare step fills a node; the node's draw
// callback draws the sub-mesh from the mesh's device buffers with the node's matrix.
//
// The node's data (QueuedMeshNodeData) is the caller's and must outlive the node's draws; it holds
// one reference to the mesh's shared records, dropped by the node's cleanup.
//
// Threads: the render thread (the main thread here).

#include <cstdint>

#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

class GfxDevice;
class Mesh;
struct Matrix4x4f;
struct PagedBuffer;
struct RenderNode;
struct SharedMaterialData;

// What a queued-mesh node draws: one reference to the mesh's shared records and the sub-mesh.
struct QueuedMeshNodeData
{
    MeshDrawRecord record;
    int32_t subMesh = 0;
};

// Fills the node for a queued mesh: the matrix, the mesh's bounds, the material (one reference), the
// data (one reference to the mesh's records) and the callbacks. False, with the node left drawing
// nothing, for a mesh without sub-meshes; the sub-mesh is clamped to the last one.
bool PrepareQueuedMeshNode(RenderNode& node, QueuedMeshNodeData& data, Mesh& mesh, int32_t subMesh,
                           const Matrix4x4f& matrix, SharedMaterialData* material, PagedBuffer& pages);
// Draws the node's queued sub-mesh (the loop's sub-mesh index names the material slot, which is 0).
void QueuedMeshNodeDraw(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags);
// Drops the node's references (mesh records, material).
void QueuedMeshNodeCleanup(RenderNode* nodes, int32_t index);
