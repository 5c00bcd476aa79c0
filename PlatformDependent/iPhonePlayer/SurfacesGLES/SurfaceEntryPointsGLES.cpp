#include "PlatformDependent/iPhonePlayer/SurfacesGLES/SurfaceEntryPointsGLES.h"

#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
GfxDeviceGLES* DeviceGLES()
{
    GfxDevice* device = RealGfxDevicePtr();
    if (device == nullptr)
        return nullptr;
    const GfxDeviceRenderer renderer = device->GetRenderer();
    if (renderer != GfxDeviceRenderer::OpenGLES20 && renderer != GfxDeviceRenderer::OpenGLES3)
        return nullptr;
    return dynamic_cast<GfxDeviceGLES*>(device);
}
} // namespace

bool DurezHasGLExtension(const char* name)
{
    GfxDeviceGLES* device = DeviceGLES();
    return name != nullptr && device != nullptr && HasGLExtension(device->Api().Entry(), name);
}

void DurezBindFramebuffer(int32_t target, uint32_t framebuffer)
{
    if (target != static_cast<int32_t>(GLFramebufferTarget::Draw) &&
        target != static_cast<int32_t>(GLFramebufferTarget::Read))
    {
        ErrorStringMsg("DurezBindFramebuffer: unknown framebuffer target %d", static_cast<int>(target));
        return;
    }
    if (GfxDeviceGLES* device = DeviceGLES())
        device->Api().BindFramebuffer(static_cast<GLFramebufferTarget>(target), framebuffer);
}

void DurezForgetGLTexture(uint32_t texture)
{
    if (GfxDeviceGLES* device = DeviceGLES())
        device->Api().UnbindTextureEverywhere(texture);
}
