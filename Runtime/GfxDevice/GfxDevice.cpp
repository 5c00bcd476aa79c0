#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
GfxDevice* g_CurrentDevice = nullptr;
bool g_ReportedMissing = false;

void FillCaps(GfxDeviceRenderer renderer)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps = GraphicsCaps();
    caps.hasDevice = true;
    caps.renderer = renderer;
    // What the null device claims: enough for any content, since it draws nothing.
    caps.maxTextureSize = 16384;
    caps.maxRenderTargets = 8;
}
} // namespace

void GfxDevice::InsertPluginEvent(GfxPluginEventCallback callback, int eventId)
{
    if (callback == nullptr)
    {
        ErrorStringMsg("InsertPluginEvent: null callback for event %d; nothing is called", eventId);
        return;
    }
    BeginPluginRendering();
    callback(eventId);
    EndPluginRendering();
}

bool InitializeGfxDevice(GfxDeviceRenderer renderer)
{
    if (g_CurrentDevice != nullptr)
    {
        ErrorString("InitializeGfxDevice: a graphics device exists already");
        return false;
    }
    switch (renderer)
    {
        case GfxDeviceRenderer::Null:
            g_CurrentDevice = NEW_WITH_LABEL(GfxDeviceNull, kMemGfxDevice)();
            break;
    }
    if (g_CurrentDevice == nullptr)
        return false;
    FillCaps(renderer);
    g_ReportedMissing = false;
    return true;
}

void DestroyGfxDevice()
{
    if (g_CurrentDevice == nullptr)
        return;
    // Declarations belong to the device that made them.
    ReleaseStaticVertexDeclarations();
    GfxDevice* device = g_CurrentDevice;
    g_CurrentDevice = nullptr;
    DeleteWithLabel(device, kMemGfxDevice);
    GetGraphicsCaps() = GraphicsCaps();
}

bool IsGfxDeviceCreated()
{
    return g_CurrentDevice != nullptr;
}

GfxDevice* GetGfxDevicePtr()
{
    return g_CurrentDevice;
}

GfxDevice& GetGfxDevice()
{
    if (g_CurrentDevice != nullptr)
        return *g_CurrentDevice;
    if (!g_ReportedMissing)
    {
        g_ReportedMissing = true;
        ErrorString("GetGfxDevice: no graphics device has been created; answering an inert null device");
    }
    static GfxDeviceNull standIn;
    return standIn;
}

void AsyncUploadTimeSlicedUpdate(int timeSliceMs, int bufferSizeMB)
{
    if (timeSliceMs < 0 || bufferSizeMB < 0)
    {
        ErrorStringMsg(
            "AsyncUploadTimeSlicedUpdate: time slice %d ms and buffer size %d MB must not be negative",
            timeSliceMs, bufferSizeMB);
        return;
    }
    if (g_CurrentDevice != nullptr)
        g_CurrentDevice->AsyncResourceUpload(timeSliceMs, bufferSizeMB);
}
