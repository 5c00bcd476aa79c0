// RazezAraruz.Rendering.AsyncGPUReadback over its internal calls (one row each in its member tables).

#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadback.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Rendering
{
namespace
{
// RGBA32: what a whole-mip request reads into.
constexpr std::int32_t kWholeMipFormat = 4;

// A request that could be made keeps the callback until its copy ends; one that could not gets it
// now with the null request.
AsyncGPUReadbackRequest WithCallback(AsyncGPUReadbackRequest request, AsyncGPUReadbackCallback* callback)
{
    // With no callback nothing is attached, and the caller has to follow the request itself
    // through done, Update or WaitForCompletion.
    if (callback != nullptr)
        AsyncGPUReadbackRequest::s_SetCallback_Injected(&request, callback);
    // The parameter is this function's own copy, so the value handed back is the same one whose
    // address the internal call received.
    return request;
}
} // namespace

bool AsyncGPUReadbackRequest::get_done()
{
    return s_IsDone_Injected(this);
}
bool AsyncGPUReadbackRequest::get_hasError()
{
    return s_HasError_Injected(this);
}
std::int32_t AsyncGPUReadbackRequest::get_layerCount()
{
    return s_GetLayerCount_Injected(this);
}
std::int32_t AsyncGPUReadbackRequest::get_layerDataSize()
{
    return s_GetLayerDataSize_Injected(this);
}
// Shares one internal call with WaitForCompletion. The flag is the only difference between them:
// false here, true there, where the caller wants to block until the copy ends.
void AsyncGPUReadbackRequest::Update()
{
    s_Update_Injected(this, false);
}
void AsyncGPUReadbackRequest::WaitForCompletion()
{
    s_Update_Injected(this, true);
}
// The layer index goes through unchecked, so any range check is up to the internal call. The
// result is a byte[].
scripting::Array* AsyncGPUReadbackRequest::GetData(std::int32_t layer)
{
    return s_GetData_Injected(this, layer);
}

void AsyncGPUReadbackCallback::Invoke(AsyncGPUReadbackRequest request)
{
    // A value-type argument is passed as its address. The request is a by-value parameter, so that
    // address stays valid until the delegate call returns.
    void* arguments[] = {&request};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

AsyncGPUReadbackRequest AsyncGPUReadback::Request(ComputeBuffer* src, AsyncGPUReadbackCallback* callback)
{
    // A null buffer, or one whose native pointer is null, is not asked for its count; it goes on
    // with size 0, and the internal call decides what becomes of the request.
    const std::int32_t size = src != nullptr && src->m_Ptr != nullptr ? src->get_count() : 0;
    return Request(src, size, 0, callback);
}
AsyncGPUReadbackRequest AsyncGPUReadback::Request(ComputeBuffer* src, std::int32_t size, std::int32_t offset,
                                                  AsyncGPUReadbackCallback* callback)
{
    // Starts as the null request, so that is what the caller and the callback get if the internal
    // call does not fill it in.
    AsyncGPUReadbackRequest request{};
    s_RequestBuffer_Injected(src, size, offset, &request);
    return WithCallback(request, callback);
}
AsyncGPUReadbackRequest AsyncGPUReadback::Request(Texture* src, std::int32_t mipIndex,
                                                  AsyncGPUReadbackCallback* callback)
{
    // Each mip level halves the size, but never below one texel: a width of 256 at mip 3 gives 32,
    // a width of 5 at mip 3 gives 0 and so 1. The clamp is there because shifting a 32-bit integer
    // by a negative count or by 32 and more is undefined.
    const std::int32_t width =
        src != nullptr ? std::max(1, src->get_width() >> std::clamp(mipIndex, 0, 31)) : 0;
    const std::int32_t height =
        src != nullptr ? std::max(1, src->get_height() >> std::clamp(mipIndex, 0, 31)) : 0;
    // The mip index is passed on as the caller gave it; only the shifts above use the clamped one.
    // The region starts at 0, 0, 0 with a depth of 1, so just the first slice is read.
    return Request(src, mipIndex, 0, width, 0, height, 0, 1, kWholeMipFormat, callback);
}
AsyncGPUReadbackRequest AsyncGPUReadback::Request(Texture* src, std::int32_t mipIndex, std::int32_t x,
                                                  std::int32_t width, std::int32_t y, std::int32_t height,
                                                  std::int32_t z, std::int32_t depth, std::int32_t dstFormat,
                                                  AsyncGPUReadbackCallback* callback)
{
    AsyncGPUReadbackRequest request{};
    s_RequestTexture_Injected(src, mipIndex, x, width, y, height, z, depth, dstFormat, &request);
    return WithCallback(request, callback);
}
} // namespace RazezAraruz::Rendering

using RazezAraruz::kCoreModuleFileName;

using namespace RazezAraruz;

using namespace RazezAraruz::Rendering;

namespace RazezAraruz::Rendering
{
// The same member list is included three times: in the header to declare the members, here to
// define them, and in the registration below to describe them to the runtime. A new member is
// therefore one row in that list.
#define SCRIPTING_MEMBERS_DEFINE AsyncGPUReadbackRequest
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadbackRequest.members.inc"
} // namespace RazezAraruz::Rendering

SCRIPTING_VALUE_TYPE(RazezAraruz::Rendering::AsyncGPUReadbackRequest, "RazezAraruz.Rendering",
                     "AsyncGPUReadbackRequest", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadbackRequest.members.inc"
}
namespace RazezAraruz::Rendering
{
#define SCRIPTING_MEMBERS_DEFINE AsyncGPUReadbackCallback
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadbackCallback.members.inc"
} // namespace RazezAraruz::Rendering

SCRIPTING_CLASS(RazezAraruz::Rendering::AsyncGPUReadbackCallback, "RazezAraruz.Rendering",
                "AsyncGPUReadbackCallback", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadbackCallback.members.inc"
}
namespace RazezAraruz::Rendering
{
#define SCRIPTING_MEMBERS_DEFINE AsyncGPUReadback
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadback.members.inc"
} // namespace RazezAraruz::Rendering

SCRIPTING_CLASS(RazezAraruz::Rendering::AsyncGPUReadback, "RazezAraruz.Rendering", "AsyncGPUReadback",
                kCoreModuleFileName)
{
    using RazezAraruz::ComputeBuffer;
    using RazezAraruz::Texture;
    using RazezAraruz::Rendering::AsyncGPUReadbackCallback;
    using RazezAraruz::Rendering::AsyncGPUReadbackRequest;
    // Sealed and abstract together are how the runtime's metadata marks a static class: it can be
    // neither instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadback.members.inc"
}
