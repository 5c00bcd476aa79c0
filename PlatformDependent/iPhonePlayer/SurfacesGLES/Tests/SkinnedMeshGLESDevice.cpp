// The OpenGL ES side of the skinned mesh test, kept apart from the mesh headers (the device's vertex
// declaration names its own channel count).
#include "PlatformDependent/iPhonePlayer/SurfacesGLES/Tests/SkinnedMeshGLESDevice.h"

#include <cstring>

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

// Lets the test skip itself before a device is made, since the GPU path needs ES 3.
bool SkinnedTestDriverHeldToES2()
{
    return DriverHeldToES2();
}

// The frame begun here stays open for the test body; DestroySkinnedTestGLESDevice ends it before
// deleting the device.
GfxDevice* CreateSkinnedTestGLESDevice()
{
    auto* device = new GfxDeviceGLES();
    if (!device->Init(DriverLevel(), 16, 16))
    {
        delete device;
        return nullptr;
    }
    device->BeginFrame();
    return device;
}

void DestroySkinnedTestGLESDevice(GfxDevice* device)
{
    if (device == nullptr)
        return;
    device->EndFrame();
    // The cast holds for devices from CreateSkinnedTestGLESDevice, which makes a GfxDeviceGLES.
    delete static_cast<GfxDeviceGLES*>(device);
}

std::vector<float> ReadSkinnedTestBuffer(GfxBuffer* buffer)
{
    // One float per 4 bytes, so 84 bytes give 21. Without storage or a mapping the -999 filling
    // comes back, which a comparison with real vertices shows up.
    std::vector<float> out(buffer->desc.size / 4, -999.0f);
    DataBufferGLES* storage = static_cast<BufferGLES*>(buffer)->dataBuffer;
    if (storage == nullptr)
        return out;
    const void* mapped = storage->Map(0, buffer->desc.size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return out;
    // Copied out before Unmap, which ends the mapped pointer's validity.
    std::memcpy(out.data(), mapped, out.size() * 4);
    storage->Unmap();
    return out;
}
