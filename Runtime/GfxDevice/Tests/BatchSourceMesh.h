#pragma once
// A source mesh for dynamic batching tests: vertex v at (v, 2v, -v) with colour (v, 10, 20, 255),
// position (3 floats) and colour (4 bytes), 16 bytes each; and a geometry job for the job tests.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/GfxDevice/GeometryJobTypes.h"

struct BatchSourceMesh
{
    explicit BatchSourceMesh(uint32_t count)
    {
        bytes.resize(size_t(count) * 16);
        for (uint32_t v = 0; v < count; ++v)
        {
            const float p[3] = {float(v), float(v) * 2.0f, -float(v)};
            std::memcpy(&bytes[v * 16], p, 12);
            const uint8_t c[4] = {uint8_t(v), 10, 20, 255};
            std::memcpy(&bytes[v * 16 + 12], c, 4);
        }
        source.vertexData = bytes.data();
        source.vertexStride = 16;
        source.vertexCount = count;
        uint8_t* position = source.channels.channels[0];
        position[0] = 0, position[1] = 0, position[2] = uint8_t(VertexFormat::kFloat), position[3] = 3;
        uint8_t* colour = source.channels.channels[3];
        colour[0] = 0, colour[1] = 12, colour[2] = uint8_t(VertexFormat::kColor), colour[3] = 4;
    }
    // The source points into the bytes.
    BatchSourceMesh(const BatchSourceMesh&) = delete;
    BatchSourceMesh& operator=(const BatchSourceMesh&) = delete;
    std::vector<uint8_t> bytes;
    DynamicBatchSource source;
};
// The channels of the mesh: position and colour.
inline constexpr uint32_t kBatchPositionColor = (1u << 0) | (1u << 3);

// A geometry job that fills what it was given with its user value, byte by byte (the indices with
// that value plus one).
inline void FillGeometryJob(GeometryJobData* job)
{
    const uint8_t value = uint8_t(reinterpret_cast<uintptr_t>(job->userData));
    if (job->vertexData != nullptr)
        std::memset(job->vertexData, value, job->vertexBytes);
    if (job->indexData != nullptr)
        std::memset(job->indexData, value + 1, job->indexBytes);
}
