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
GfxDeviceEventHook g_DeviceEventHook = nullptr;
GfxPluginRenderEventHook g_PluginRenderEventHook = nullptr;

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
        // The event goes to every plug-in; the dispatch brackets each plug-in's call itself.
        if (g_PluginRenderEventHook != nullptr)
        {
            g_PluginRenderEventHook(eventId);
            return;
        }
        ErrorStringMsg("InsertPluginEvent: null callback for event %d; nothing is called", eventId);
        return;
    }
    BeginPluginRendering();
    callback(eventId);
    EndPluginRendering();
}

void SetGfxPluginRenderEventHook(GfxPluginRenderEventHook hook)
{
    g_PluginRenderEventHook = hook;
}

GfxPluginRenderEventHook GetGfxPluginRenderEventHook()
{
    return g_PluginRenderEventHook;
}

void SetGfxDeviceEventHook(GfxDeviceEventHook hook)
{
    g_DeviceEventHook = hook;
}

GfxDeviceEventHook GetGfxDeviceEventHook()
{
    return g_DeviceEventHook;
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
    if (g_DeviceEventHook != nullptr)
        g_DeviceEventHook(renderer, GfxDeviceEventType::kInitialize);
    return true;
}

void DestroyGfxDevice()
{
    if (g_CurrentDevice == nullptr)
        return;
    if (g_DeviceEventHook != nullptr)
        g_DeviceEventHook(g_CurrentDevice->GetRenderer(), GfxDeviceEventType::kShutdown);
    // Checked again: a handler reached through the hook may have destroyed the device itself.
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
