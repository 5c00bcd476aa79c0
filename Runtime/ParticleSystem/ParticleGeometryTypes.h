#pragma once
// The records the particle renderer's per-camera geometry step shares with its jobs and its render
// nodes: the mesh set of mesh particles and the per-renderer frame block a node copies. Types only,
// so the renderer's header can hold its frame block by value.
//
// Threads: filled on the main thread; a geometry job reads the copy in its job data only, and a
// render node reads the copy taken when it was built.

#include <cstdint>

#include "Runtime/GfxDevice/GeometryJobTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"

class GfxDevice;
struct SharedMeshData;

inline constexpr int kMeshParticleMaxMeshes = 4;
// Particle quads are drawn in chunks of at most this many quads, all over one shared index block.
inline constexpr uint32_t kParticleQuadsPerChunk = 16384;
// Trail vertices: plain and with lighting data.
inline constexpr uint32_t kParticleTrailVertexSize = 24;
inline constexpr uint32_t kParticleLitTrailVertexSize = 52;
// An instance record of mesh particles without custom streams: the 3 x 4 transform, the colour and
// the sheet frame.
inline constexpr uint32_t kMeshParticleInstanceRecordBytes = 56;

enum class MeshParticleIndexFormat : uint32_t
{
    k16Bit = 0,
    k32Bit = 1,
};

// One mesh of a mesh-particle renderer as its writers read it. The vertex data is acquired for the
// job and released after it (null when the record is unused).
struct MeshParticleSource
{
    MeshParticleIndexFormat indexFormat = MeshParticleIndexFormat::k16Bit;
    uint32_t indexCount = 0;
    const void* indexData = nullptr;
    uint32_t instanceCount = 0;
    SharedMeshData* vertexData = nullptr;
};

struct MeshParticleSet
{
    uint32_t meshCount = 0;
    MeshParticleSource meshes[kMeshParticleMaxMeshes];
    // The renderer's mesh geometry this frame; a total index count of 0 draws nothing.
    uint32_t totalVertexCount = 0;
    uint32_t totalIndexCount = 0;
    // 32-bit when any mesh needs it.
    MeshParticleIndexFormat indexFormat = MeshParticleIndexFormat::k16Bit;
    float uvShift[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    uint32_t instanceStride = 0;
    uint8_t usesMeshColors = 0;
    uint8_t instanced = 0;
};

// The renderer's per-frame block: where its geometry lies in this camera's chunk and what a node
// draws from it. Counts of 0 draw nothing.
struct ParticleNodeData
{
    JobFence geometryFence;
    // The chunk the camera's particle rows were written into.
    DynamicVBOChunkHandle chunk;
    // The chunk's one index size (4 when a mesh row of the camera needs 32-bit indices, else 2).
    uint32_t chunkIndexSize = 2;
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
    uint32_t particleCount = 0;
    // Of the mesh set: from the mesh count to the instanced byte (vertex data not held).
    MeshParticleSet meshSet;
    // The vertex layout of the renderer's particles (channel mask of the default stream-0 layout).
    uint32_t vertexChannelMask = 0;
    uint32_t vertexStride = 0;
    // The trail strip: its chunk (a triangle strip of 24- or 52-byte vertices, trailLighting set
    // for the latter), its byte offset there and its vertex count.
    JobFence trailFence;
    DynamicVBOChunkHandle trailChunk;
    uint32_t trailVertexCount = 0;
    uint32_t trailVertexOffset = 0;
    uint8_t trailLighting = 0;
    // The instance data of instanced mesh particles: the renderer's buffer (0 for none) and the
    // geometry-job fence whose end uploads this frame's records into it (0 for none).
    ComputeBufferID instanceBuffer = 0;
    GeometryJobFence instanceUpload = kNoGeometryJobFence;
};

// The instance buffer of a renderer drawing mesh particles instanced: count records of stride bytes
// on the device that made it. Kept between frames; replaced when too small or of another stride.
struct ParticleInstanceBuffer
{
    GfxDevice* device = nullptr;
    ComputeBufferID id = 0;
    GfxBuffer* buffer = nullptr;
    uint32_t count = 0;
    uint32_t stride = 0;
};
