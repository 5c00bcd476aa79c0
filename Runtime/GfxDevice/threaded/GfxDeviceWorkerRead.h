#pragma once
// What the worker's command files share: reading a command's fixed record inside an Execute
// function (GfxDeviceWorker::Execute*, whose reader and endRun it uses), and the conversions from
// the client's objects to the real device's.

#include <tuple>
#include <type_traits>

#include "Runtime/GfxDevice/threaded/GfxCommandConvert.h"
#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace GfxWorkerParts
{
// Ends the run: what follows in the stream cannot be read.
inline void StopRun(bool& endRun)
{
    endRun = true;
}
// Reads a data block of len bytes (persistent: the writer's pointer), hands it to use and gives its
// space back; ends the run when the stream failed.
template <class Use>
void WithDataBlock(GfxCommandReader& reader, bool& endRun, size_t len, bool persistent, Use use)
{
    const void* data = nullptr;
    if (!reader.ReadBufferData(len, persistent, data))
        return StopRun(endRun);
    use(data);
    reader.ReleaseBufferData();
}

template <class Object>
Object* ClientObject(void* pointer)
{
    return static_cast<Object*>(pointer);
}

// Client arguments as the real device takes them (render-surface wrappers become real records, state
// objects real states).
struct ToReal
{
    template <class T>
    auto operator()(T value) const
    {
        return GfxClientToReal(value);
    }
};

// Commands after which consumed space goes back to the writer at once (besides those with data blocks).
constexpr bool ReleasesAtOnce(GfxCommand command)
{
    switch (command)
    {
        case GfxCommand::ReleaseColorSurfaceTempMemory:
        case GfxCommand::ReleaseDepthSurfaceTempMemory:
        case GfxCommand::AssignColorSurfaceTempMemory:
        case GfxCommand::AssignDepthSurfaceTempMemory:
        case GfxCommand::SetRenderSurfaceScale:
        case GfxCommand::SetDynamicResolutionScale:
        case GfxCommand::FlushCommands:
        case GfxCommand::BeginProfileEvent:
        case GfxCommand::EndProfileEvent:
            return true;
        default:
            return false;
    }
}

// The wrapper's real record with the base fields recorded for it (null when it has no record).
inline RenderSurfaceBase* TakeSurfaceFields(void* wrapper, RenderSurfaceBase fields)
{
    RenderSurfaceBase* real = static_cast<GfxClientRenderSurface*>(wrapper)->real;
    if (real != nullptr)
        *real = fields;
    return real;
}

// The real device's back buffers into the client's back-buffer wrappers.
inline void StoreBackBuffers(GfxDevice& device, void* color, void* depth)
{
    if (color != nullptr)
        static_cast<GfxClientRenderSurface*>(color)->real = device.GetBackBufferColorSurface();
    if (depth != nullptr)
        static_cast<GfxClientRenderSurface*>(depth)->real = device.GetBackBufferDepthSurface();
}
// A naming command: the object, then the name (with its zero) of the length the record gives. False
// when the stream failed.
template <class Object, class Record>
bool ExecuteName(GfxDevice& device, void (GfxDevice::*operation)(Object, const char*), const Record& r,
                 GfxCommandReader& reader)
{
    const auto fields = GfxRecordFields(r);
    const int32_t length = std::get<1>(fields);
    const void* text = nullptr;
    if (length < 0 || !reader.ReadArray((size_t(length) + 3) & ~size_t(3), text))
        return false;
    const char* name = static_cast<const char*>(text);
    // The name ends with its zero, or it is not passed on.
    if (length == 0 || name[length - 1] != '\0')
        name = nullptr;
    (device.*operation)(ToReal{}(GfxCommandConvert<Object>(std::get<0>(fields))), name);
    return true;
}
} // namespace GfxWorkerParts
