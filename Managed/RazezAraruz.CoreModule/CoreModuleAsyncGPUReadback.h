#pragma once
// RazezAraruz.Rendering.AsyncGPUReadback (CoreModuleAsyncGPUReadback.cpp): asynchronous read-back of a
// compute buffer range or a texture region into CPU memory. A request is a small value (the engine's
// handle); its callback runs once, during the frame's read-back update in which the copy is seen to
// have ended (at once when the request could not be made, with a null request), and its data stays
// readable until the next update. A request kept past that update is stale: done, with an error.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct ComputeBuffer;

namespace Rendering
{
struct AsyncGPUReadbackRequest
{
    void* m_Ptr;
    std::int32_t m_Version;

    bool get_done();
    bool get_hasError();
    std::int32_t get_layerCount();
    std::int32_t get_layerDataSize();
    // Asks the device about the copy now; WaitForCompletion blocks until it ends.
    void Update();
    void WaitForCompletion();
    // The bytes of one layer (InvalidOperationException while not done or after an error,
    // ArgumentException for a layer the request does not have).
    scripting::Array* GetData(std::int32_t layer); // byte[]
};
static_assert(sizeof(AsyncGPUReadbackRequest) == 16, "a node pointer and a 32-bit version");

// The callback: Invoke(AsyncGPUReadbackRequest).
struct AsyncGPUReadbackCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(AsyncGPUReadbackCallback, scripting::MulticastDelegate)
    void Invoke(AsyncGPUReadbackRequest request);
};

struct AsyncGPUReadback : scripting::Object
{
    SCRIPTING_OBJECT(AsyncGPUReadback, scripting::Object)
    // The whole buffer; size bytes from offset.
    static AsyncGPUReadbackRequest Request(ComputeBuffer* src, AsyncGPUReadbackCallback* callback);
    static AsyncGPUReadbackRequest Request(ComputeBuffer* src, std::int32_t size, std::int32_t offset,
                                           AsyncGPUReadbackCallback* callback);
    // The whole mip in the texture's own layout as RGBA32 (format 4); a region in a format.
    static AsyncGPUReadbackRequest Request(Texture* src, std::int32_t mipIndex,
                                           AsyncGPUReadbackCallback* callback);
    static AsyncGPUReadbackRequest Request(Texture* src, std::int32_t mipIndex, std::int32_t x,
                                           std::int32_t width, std::int32_t y, std::int32_t height,
                                           std::int32_t z, std::int32_t depth, std::int32_t dstFormat,
                                           AsyncGPUReadbackCallback* callback);
};
} // namespace Rendering
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::AsyncGPUReadbackRequest)
