#pragma once
// The compute buffer's record as the device sees it: its type bits, element count and stride, its
// compute-buffer identity and the device buffer behind it. The buffer's life and its global list
// are the engine's (Runtime/Shaders/ComputeBuffer.h); devices read the record only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum ComputeBufferType : uint32_t
{
    kComputeBufferDefault = 0,
    kComputeBufferRaw = 1,
    kComputeBufferAppend = 2,
    kComputeBufferCounter = 4,
    kComputeBufferIndirectArguments = 0x100,
};

struct ComputeBuffer
{
    uint32_t count = 0;
    uint32_t stride = 0;
    ComputeBufferID bufferID = 0;
    uint32_t type = kComputeBufferDefault;
    GfxBuffer* gpuBuffer = nullptr;
    ComputeBuffer* previous = nullptr; // the global list
    ComputeBuffer* next = nullptr;
};
