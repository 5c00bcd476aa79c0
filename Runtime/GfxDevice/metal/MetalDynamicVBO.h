#pragma once
// MetalDynamicVBO: the Metal device's dynamic vertex buffer. It has no buffers of its own: each
// chunk's vertex and index memory is an aligned range of the device's general scratch buffer, good
// for the frame it was taken in. Chunk numbers restart at 1 every frame and handles carry the frame
// stamp with the top bit set; a handle of another frame names no chunk. Draw ranges are checked
// against what was submitted before anything is drawn.
//
// Thread: the thread that executes device commands.

#include <cstdint>
#include <vector>

#include "Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

class GfxDeviceMetal;

struct MetalDynamicAllocation
{
    mtl::Buffer buffer;
    uint8_t* contents = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t frame = 0;
};

struct MetalDynamicChunk
{
    bool indexed = false;
    bool submitted = false;
    uint32_t vertexStride = 0;
    uint32_t indexSize = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t primitiveMode = -1;
    MetalDynamicAllocation vertex;
    MetalDynamicAllocation index;
};

class MetalDynamicVBO final : public DynamicVBO
{
public:
    MetalDynamicVBO(GfxDeviceMetal& device, MetalScratchBuffer& scratch);
    ~MetalDynamicVBO() override;

    void NewFrame(uint32_t frameNumber) override;
    bool AcquireChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount,
                      int renderMode, DynamicVBOChunkHandle* handle) override;
    void SubmitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;
    void RenderChunk(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                     const DynamicVBODrawRange* ranges, uint32_t rangeCount) override;

    uint32_t FrameStamp() const { return m_Stamp; }
    size_t ChunkCount() const { return m_Chunks.size(); }

private:
    MetalDynamicChunk* Chunk(const DynamicVBOChunkHandle& handle);
    uint8_t* Allocate(uint64_t bytes, uint32_t alignment, MetalDynamicAllocation& out);

    GfxDeviceMetal& m_Device;
    MetalScratchBuffer& m_Scratch;
    std::vector<MetalDynamicChunk> m_Chunks;
    uint32_t m_Stamp = 0x80000000u;
};
