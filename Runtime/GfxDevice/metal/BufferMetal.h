#pragma once
// BufferMetal: the Metal device's vertex, index and compute buffers. Storage is a region of the
// buffer's own scratch ring; a buffer written while the GPU may still read it (its stamp is not
// older than the last completed frame) takes a fresh region with the old contents copied over, so
// the CPU never waits and a draw already recorded keeps what it saw. Compute buffers carry a hidden
// 32-bit counter word before their data. Before the CPU reads contents the GPU wrote, or
// overwrites contents the GPU uses, it waits for the command buffers recorded here.
//
// Thread: the thread that executes device commands.

#include <cstdint>
#include <string>

#include "Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

class GfxDeviceMetal;

inline constexpr uint32_t kMetalBufferComputeMask = 0x7Cu;
inline constexpr uint32_t kMetalBufferCounterMask = 0x30u;

struct BufferMetal : GfxBuffer
{
    ~BufferMetal();

    // The current region.
    mtl::Buffer buffer;
    uint8_t* contents = nullptr;
    size_t offset = 0;
    size_t length = 0;
    uint32_t frame = 0; // the frame counter of the last CPU write or GPU use
    MetalScratchBuffer* ring = nullptr;
    int64_t mappedOffset = -1;
    int64_t mappedSize = -1;
    bool modified = false;
    std::string name;
    bool reallocating = false;
    bool isStatic = false;
    uint32_t counterOffset = 0;
    mtl::CommandBuffer lastGpuWrite;
    mtl::CommandBuffer lastGpuUse;
    bool pendingInCurrentCommands = false;
    bool hasCounter = false;
    uint32_t size = 0; // bytes, the counter included

    bool IsCompute() const { return (desc.target & kMetalBufferComputeMask) != 0; }
    // Gives up the region, the ring, the waits, and the compute-buffer map entry.
    void ReleaseStorage(GfxDeviceMetal* device);
    // Labels the current Metal buffer with the name (nothing for an empty name).
    void ApplyName();
    void WaitForGpuWrite(GfxDeviceMetal& device);
    void WaitForGpuUse(GfxDeviceMetal& device);
};

// Sets up the buffer's storage and uploads `data` (null: none).
void MetalBufferInit(GfxDeviceMetal& device, BufferMetal& buffer, const void* data, bool dynamic);
// The CPU address of [offset, offset + size) (size 0: to the end); a fresh region when the GPU may
// still read the current one.
uint8_t* MetalBufferMap(GfxDeviceMetal& device, BufferMetal& buffer, size_t offset, size_t size);
void MetalBufferUpload(GfxDeviceMetal& device, BufferMetal& buffer, const void* data, size_t size);
// Waits for a command buffer the buffer depends on, committing the device's current one first when
// it is that one.
void MetalWaitForCommandBuffer(GfxDeviceMetal& device, BufferMetal& buffer,
                               mtl::CommandBuffer& commandBuffer);
