// Internal calls of RazezAraruz.XR.XRSettings over the VR device the engine has loaded (GetVRDevice):
// without a device every answer is 0 (false, 0 by 0, scale 0) and the descriptor is left as the
// caller gave it; with one, the device's own answers. A device without an eye-texture descriptor of
// its own gets the default eye texture descriptor: its eye size, the default colour format with a
// 24-bit depth buffer, one sample, two-dimensional, marked as an eye texture.

#include "Managed/RazezAraruz.VRModule/VRModule.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

namespace
{
RenderTextureDescriptor DefaultEyeTextureDesc(const IVRDevice& device)
{
    RenderTextureDescriptor descriptor;
    descriptor.width = device.GetEyeTextureWidth();
    descriptor.height = device.GetEyeTextureHeight();
    descriptor.flags |= kRTFlagEyeTexture;
    return descriptor;
}

bool XRSettings_get_enabled()
{
    const IVRDevice* device = GetVRDevice();
    return device != nullptr && device->IsEnabled();
}

int32_t XRSettings_get_eyeTextureWidth()
{
    const IVRDevice* device = GetVRDevice();
    return device != nullptr ? device->GetEyeTextureWidth() : 0;
}

int32_t XRSettings_get_eyeTextureHeight()
{
    const IVRDevice* device = GetVRDevice();
    return device != nullptr ? device->GetEyeTextureHeight() : 0;
}

void XRSettings_get_eyeTextureDesc_Injected(RenderTextureDescriptor* out)
{
    const IVRDevice* device = GetVRDevice();
    if (out == nullptr || device == nullptr)
        return;
    RenderTextureDescriptor descriptor;
    if (!device->GetEyeTextureDescriptor(descriptor))
        descriptor = DefaultEyeTextureDesc(*device);
    *out = descriptor;
}

float XRSettings_get_renderViewportScaleInternal()
{
    const IVRDevice* device = GetVRDevice();
    return device != nullptr ? device->GetViewportScale() : 0.0f;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES XRSettings
#include "Managed/RazezAraruz.VRModule/XRSettings.members.inc"
