// Internal calls of RazezAraruz.Rendering.AsyncGPUReadback and its request value type, over the
// engine's read-back manager (AsyncReadbackManager.h), and the delegate hooks the manager calls
// through, installed when the scripting bridge starts.
//
// A request crosses as the manager's handle (the node and the version it had when made). A handle
// whose node has been recycled since is stale: it reads as done with an error and has no data. The
// callbacks are RazezAraruz.Rendering.AsyncGPUReadbackCallback delegates: held by a strong GC handle
// while their copy is in flight and invoked ("Invoke", the request by value) when it ends; a managed
// exception a callback raises is logged and goes no further.
//
// Threads: main thread (the managed caller's).

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "ScriptingRuntime/CoreClasses.h"

namespace
{
// ---- The delegate hooks ----

void* HoldDelegate(void* delegate)
{
    ScriptingGCHandle* record = NEW_WITH_LABEL(ScriptingGCHandle, kMemScriptingNativeRuntime)();
    AcquireStrongGCHandle(*record, static_cast<ScriptingObjectPtr>(delegate));
    return record;
}
void* DelegateOfHandle(void* handle)
{
    return handle != nullptr ? GetGCHandleTarget(*static_cast<ScriptingGCHandle*>(handle)) : nullptr;
}
void ReleaseDelegate(void* handle)
{
    if (handle == nullptr)
        return;
    ScriptingGCHandle* record = static_cast<ScriptingGCHandle*>(handle);
    ReleaseGCHandle(*record);
    DeleteWithLabel(record, kMemScriptingNativeRuntime);
}
// The managed request has the handle's layout: the node pointer, then the 32-bit version.
void InvokeDelegate(void* delegate, const AsyncGPUReadbackRequest& request)
{
    if (delegate == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInitForMethodName(invocation, static_cast<ScriptingObjectPtr>(delegate), "Invoke");
    AsyncGPUReadbackRequest argument = request;
    ScriptingArgumentsAddStruct(invocation.arguments, &argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception); // logged there
}
void InvokeHeldDelegate(void* handle, const AsyncGPUReadbackRequest& request)
{
    InvokeDelegate(DelegateOfHandle(handle), request);
    ReleaseDelegate(handle);
}

const AsyncReadbackCallbackHooks kCallbackHooks{&HoldDelegate, &DelegateOfHandle, &ReleaseDelegate,
                                                &InvokeDelegate, &InvokeHeldDelegate};

void InstallAsyncReadbackCallbackHooks()
{
    SetAsyncReadbackCallbackHooks(&kCallbackHooks);
}

// ---- Requests ----

void Store(AsyncGPUReadbackRequest* out, const AsyncGPUReadbackRequest& request)
{
    if (out != nullptr)
        *out = request;
}

void AsyncGPUReadback_RequestBuffer(ScriptingObjectPtr buffer, int32_t size, int32_t offset,
                                    AsyncGPUReadbackRequest* out)
{
    AsyncReadbackManager* manager = GetAsyncReadbackManager();
    const ComputeBuffer* native = static_cast<const ComputeBuffer*>(OwnedPtrOfManagedObject(buffer));
    AsyncReadbackBufferSource source;
    if (native != nullptr)
        source = {native->gpuBuffer, uint32_t(native->bufferID), native->count, native->stride};
    Store(out, manager != nullptr ? manager->RequestBuffer(native != nullptr ? &source : nullptr,
                                                           uint32_t(size), uint32_t(offset))
                                  : AsyncGPUReadbackRequest());
}
void AsyncGPUReadback_RequestTexture(ScriptingObjectPtr texture, int32_t mipIndex, int32_t x, int32_t width,
                                     int32_t y, int32_t height, int32_t z, int32_t depth, int32_t format,
                                     AsyncGPUReadbackRequest* out)
{
    AsyncReadbackManager* manager = GetAsyncReadbackManager();
    Texture* native = ObjectArgumentOfClass<Texture>(texture);
    Store(out, manager != nullptr ? manager->RequestTexture(native, uint32_t(mipIndex), uint32_t(x),
                                                            uint32_t(width), uint32_t(y), uint32_t(height),
                                                            uint32_t(z), uint32_t(depth), format)
                                  : AsyncGPUReadbackRequest());
}

// ---- The request's queries ----

AsyncGPUReadbackRequest RequestOf(const AsyncGPUReadbackRequest* request)
{
    return request != nullptr ? *request : AsyncGPUReadbackRequest();
}

// The live record of a handle, null when it is stale or null.
const AsyncReadbackRecord* RecordOf(const AsyncGPUReadbackRequest* request)
{
    const AsyncGPUReadbackRequest handle = RequestOf(request);
    return handle.IsValid() ? &handle.node->record : nullptr;
}

void AsyncGPUReadbackRequest_SetCallback(AsyncGPUReadbackRequest* request, ScriptingObjectPtr callback)
{
    if (AsyncReadbackManager* manager = GetAsyncReadbackManager())
        manager->FinishRequest(RequestOf(request), callback);
    else
        AsyncReadbackInvokeCallback(AsyncGPUReadbackRequest(), callback);
}
bool AsyncGPUReadbackRequest_IsDone(AsyncGPUReadbackRequest* request)
{
    const AsyncReadbackRecord* record = RecordOf(request);
    return record == nullptr || record->GetState() != kAsyncReadbackInFlight;
}
bool AsyncGPUReadbackRequest_HasError(AsyncGPUReadbackRequest* request)
{
    const AsyncReadbackRecord* record = RecordOf(request);
    return record == nullptr || (record->GetState() != kAsyncReadbackInFlight && record->GetState() != 0);
}
int32_t AsyncGPUReadbackRequest_GetLayerDataSize(AsyncGPUReadbackRequest* request)
{
    const AsyncReadbackRecord* record = RecordOf(request);
    return record != nullptr ? int32_t(record->layerDataSize) : 0;
}
int32_t AsyncGPUReadbackRequest_GetLayerCount(AsyncGPUReadbackRequest* request)
{
    const AsyncReadbackRecord* record = RecordOf(request);
    if (record == nullptr || record->layerDataSize == 0)
        return 0;
    return int32_t(record->destinationSize / record->layerDataSize);
}
// Brings the request's state up to date with the device (waiting for the copy when asked).
void AsyncGPUReadbackRequest_Update(AsyncGPUReadbackRequest* request, bool wait)
{
    const AsyncReadbackRecord* record = RecordOf(request);
    if (record != nullptr && record->data != nullptr && record->GetState() == kAsyncReadbackInFlight &&
        IsGfxDeviceCreated())
        GetGfxDevice().UpdateAsyncReadbackData(record->data, wait);
}
// The bytes of one layer as a new byte[]; a request without data (in flight, failed or stale) raises
// InvalidOperationException, a layer outside the request ArgumentException.
ScriptingArrayPtr AsyncGPUReadbackRequest_GetData(AsyncGPUReadbackRequest* request, int32_t layer)
{
    const AsyncReadbackRecord* record = RecordOf(request);
    if (record == nullptr || record->GetState() != 0 || record->destination == nullptr)
        ThrowManagedException(
            NewInvalidOperationException("%s", "Cannot access the data as it is not available"));
    const int32_t layers = AsyncGPUReadbackRequest_GetLayerCount(request);
    if (layer < 0 || layer >= layers)
        ThrowManagedException(NewArgumentException(
            "Layer index is out of range (%d, the request has %d layers)", layer, layers));
    return NativeBlockToManagedArray(scripting::ByteClass(),
                                     record->destination + size_t(layer) * record->layerDataSize,
                                     record->layerDataSize, 1);
}
} // namespace

REGISTER_INTERNAL_CALLS(InstallAsyncReadbackCallbackHooks);

#define SCRIPTING_MEMBERS_ENTRIES AsyncGPUReadback
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadback.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AsyncGPUReadbackRequest
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadbackRequest.members.inc"
