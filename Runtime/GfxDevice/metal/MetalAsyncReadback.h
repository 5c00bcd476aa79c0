#pragma once
// Asynchronous readback on the Metal device: the device copies a texture region or a buffer range
// into a staging buffer on the GPU, commits at once, and the command buffer's completion handler
// converts the bytes into the record's CPU storage, copies them into the request's destination (as
// far as its size allows) and marks it done. Status: 1 pending, 0 done,
// 0x7FFFFFFF not served (also the status of a record never requested). A request whose region lies
// outside its resource, or whose format has no byte size, is not served and does no GPU work.
//
// Threads: requests, waits and deletes on the device thread; the completion handler on the kit's
// GPU thread writes the storage and then the status (release); the device thread reads the status
// (acquire). Deleting a pending record waits for its copy first.

#include <cstdint>
#include <vector>

#include "Metal/Metal.h"
#include "Runtime/GfxDevice/GfxAsyncReadback.h"

struct AsyncReadbackDataMetal : GfxAsyncReadbackData
{
    ~AsyncReadbackDataMetal() override = default;
    int32_t Status() const { return __atomic_load_n(&status, __ATOMIC_ACQUIRE); }
    void SetStatus(int32_t value) { __atomic_store_n(&status, value, __ATOMIC_RELEASE); }

    GfxAsyncReadbackRequest request;
    // The CPU storage: each slice's rows tightly packed in the requested format.
    std::vector<uint8_t> data;
    mtl::CommandBuffer commandBuffer; // the command buffer that carries the copy
};

// The readback status of a record for a status query: waits (yielding) when asked to.
int32_t MetalWaitReadback(AsyncReadbackDataMetal* record, bool wait);
