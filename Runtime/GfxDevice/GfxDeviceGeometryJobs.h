#pragma once
// The device base's geometry-job machinery and dynamic batching (the operations are GfxDevice's own,
// GeometryJobTypes.h gives their records), with the helpers around them: the vertex copy of dynamic
// batches (AppendVertices, through the mesh vertex transformer the mesh layer installs) and the
// default vertex streams for meshes without normals or colours.
//
// Threads: everything here runs on the device's thread, but for the transformer, which geometry jobs
// call on worker threads (it reads only its source and writes only its destination).

#include <cstdint>

#include "Runtime/GfxDevice/GeometryJobTypes.h"

class GfxDevice;
struct DynamicVBODrawParams;
struct GfxDeviceStats;
struct Matrix4x4f;

// The counts of one dynamic batch and its checks, kept by the device that fills the batch and by a
// device client that hands the batch on (so both count the same statistics and refuse the same
// meshes).
struct DynamicBatchTally
{
    double startTime = 0.0;
    uint32_t sourceVertexCount = 0;
    uint32_t expectedIndexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    uint32_t meshCount = 0;
    GfxPrimitiveType topology = GfxPrimitiveType::Triangles;

    // Starts a batch (counts cleared); false (logged) when vertexCount vertices of vertexStride
    // bytes cannot be batched.
    bool Begin(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology);
    // Whether a mesh's range fits the batch and its source (logged when not); addedIndices receives
    // the indices it adds (joins and the odd-strip repeat included).
    bool Accepts(const DynamicBatchSource& source, uint32_t firstVertex, uint32_t vertexCount,
                 const uint16_t* indices, uint32_t indexCount, uint32_t& addedIndices) const;
    void Add(uint32_t vertices, uint32_t indices)
    {
        vertexCount += vertices;
        indexCount += indices;
        ++meshCount;
    }
    // The ended batch into the frame statistics.
    void Count(GfxDeviceStats& stats) const;
};

// Copies vertexCount vertices of source from firstVertex on into dst, in the default stream-0 layout
// of channelMask (BuildDefaultVertexChannelsInfo), positions transformed by matrix and normals and
// tangents by its upper 3x3 (renormalised). Answers vertexCount, or 0 (nothing written) when the
// range is not inside the source or the source has no data.
using MeshVertexTransformFunc = uint32_t (*)(uint8_t* dst, uint32_t channelMask,
                                             const DynamicBatchSource& source, uint32_t firstVertex,
                                             uint32_t vertexCount, const Matrix4x4f& matrix);
// The mesh layer's transformer; null restores the built-in one (float, half, 8- and 16-bit normalised
// source channels; a channel the source lacks is written as zeros, a colour as white). Set before rendering
// starts.
void SetMeshVertexTransformer(MeshVertexTransformFunc transformer);
uint32_t AppendVertices(uint8_t* dst, uint32_t channelMask, const DynamicBatchSource& source,
                        uint32_t firstVertex, uint32_t vertexCount, const Matrix4x4f& matrix);
uint32_t TransformMeshVerticesDefault(uint8_t* dst, uint32_t channelMask, const DynamicBatchSource& source,
                                      uint32_t firstVertex, uint32_t vertexCount, const Matrix4x4f& matrix);

// Vertex kinds of the default streams: 16-byte vertices (00 00 FF 00 FF 00 00 FF FF FF FF FF 00 00 00 00)
// and 28-byte ones (floats 0, 0, -1, 1, 0, 0, -1).
inline constexpr int kDefaultVertexStreamKinds = 2;
inline constexpr uint32_t kDefaultVertexStride[kDefaultVertexStreamKinds] = {16, 28};
// Makes both default streams for one vertex (GetDefaultVertexBuffer grows them on demand).
void CreateDefaultVertexBuffers(GfxDevice& device);
// Deletes the default streams through the device (DestroyGfxDevice, before the device goes).
void ReleaseDefaultVertexBuffers(GfxDevice& device);

// Primitives drawn by indexCount indices of a topology (triangles n / 3, strip n - 2, quads n / 4 * 2,
// lines n / 2, line strip n - 1, points n; never below 0).
uint64_t PrimitiveCountForIndices(GfxPrimitiveType topology, uint32_t indexCount);

// The geometry-job state of a device (its table, fences, pending dynamic-VBO job, batch and default
// streams), made on first use and freed by the base destructor.
struct GfxGeometryJobState;
void DestroyGeometryJobState(GfxGeometryJobState* state);
// Tests: whether the fence is still pending, and the table's entry count.
bool IsGeometryJobFencePending(GfxDevice& device, GeometryJobFence fence);
// The chunk form of DrawDynamicVBOGeometryJobChunk: draws a chunk by its handle (chunkOut of the
// scheduling call) as byte-based draws of vertices in the default stream-0 layout of channelMask, so
// several groups of jobs can each keep their chunk until the frame ends. When it is the pending
// chunk its jobs are waited for and it is submitted first. A stale or unknown handle draws nothing
// (logged by the buffer). The device's thread.
void DrawDynamicVBOGeometryJobChunk(GfxDevice& device, const DynamicVBOChunkHandle& chunk,
                                    uint32_t channelMask, const DynamicVBODrawParams* draws,
                                    uint32_t drawCount);
uint32_t GetGeometryJobTableSize(GfxDevice& device);
