#pragma once
// The records of the device's geometry jobs and of dynamic batching.
//
// A geometry job is a job-system job that writes vertices and indices straight into memory the
// device mapped for it: ranges of its buffers (ScheduleGeometryJobs), scratch memory uploaded into
// a compute buffer afterwards (ScheduleComputeBufferJobs), or a chunk of the dynamic vertex buffer
// shared by a group of jobs (ScheduleDynamicVBOGeometryJob). Each job of the first two kinds is
// named by a geometry-job fence, a handle of the device's fence table (an 8-bit generation over a
// 24-bit index) that CreateGeometryJobFence hands out and EndGeometryJob returns; 0 is no fence.
//
// Threads: the records are filled on the device's thread; a job reads only its own record and
// writes only the memory the record points to. A record given to a scheduling call stays alive and
// unchanged until the job has been ended (EndGeometryJob, EndGeometryJobFrame).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"

using GeometryJobFence = uint32_t;
inline constexpr GeometryJobFence kNoGeometryJobFence = 0;

// What one geometry job works with: the memory to write (null and 0 bytes when nothing was mapped;
// the job then writes nothing) and the caller's own data.
struct GeometryJobData;
using GeometryJobFunc = void (*)(GeometryJobData* job);
struct GeometryJobData
{
    // Set by the scheduling call: the function the job runs.
    GeometryJobFunc function = nullptr;
    void* vertexData = nullptr;
    uint32_t vertexBytes = 0;
    void* indexData = nullptr;
    uint32_t indexBytes = 0;
    void* userData = nullptr;
};
// Called on the device's thread after a job was scheduled, with the job's fence.
using GeometryJobPostScheduleFunc = void (*)(const JobFence& fence, GeometryJobData* job);

// One job of ScheduleGeometryJobs: the fence naming it, the buffer ranges to map (a null buffer or
// 0 bytes maps nothing), and its record, whose pointers the device fills before the job runs.
struct GeometryJobInstruction
{
    GeometryJobFence fence = kNoGeometryJobFence;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexBytes = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexBytes = 0;
    GeometryJobData* job = nullptr;
};

// One job of ScheduleComputeBufferJobs: the job writes scratchBytes of scratch memory (its record's
// vertex pointer, 16-byte aligned), which EndGeometryJob uploads into the compute buffer.
struct ComputeBufferJobInstruction
{
    GeometryJobFence fence = kNoGeometryJobFence;
    ComputeBufferID buffer = 0;
    uint32_t scratchBytes = 0;
    GeometryJobData* job = nullptr;
};

// One job's share of a dynamic-VBO chunk: the counts and strides it asks for, and where it writes
// (filled by the device; null when it asked for nothing or no chunk was granted). Each share's
// vertices start at a multiple of its own stride, its indices at a multiple of the index size.
struct DynamicVBOGeometryJobEntry
{
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexStride = 0;
    uint32_t indexStride = 2;
    void* vertexData = nullptr;
    void* indexData = nullptr;
    // Filled by the device: where the share starts in the chunk, in vertices of the chunk's stride
    // and in indices.
    uint32_t chunkFirstVertex = 0;
    uint32_t chunkFirstIndex = 0;
};

// The vertices a dynamic batch copies from: a mesh's CPU-side vertex data with its layout (stream
// 0 only) and the vertex count it holds.
struct DynamicBatchSource
{
    const uint8_t* vertexData = nullptr;
    uint32_t vertexStride = 0;
    uint32_t vertexCount = 0;
    VertexChannelsInfo channels;
};
