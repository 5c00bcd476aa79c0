#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"

#include <algorithm>

#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
constexpr int32_t kLinearColorSpace = 1;
constexpr int32_t kWideColorGamut = 3;
constexpr int32_t kMaxAntiAliasing = 4;

constexpr int32_t kFixedDpiScalingMode = 1;
constexpr float kNoContentScale = -1.0f;

DurezSelectedRenderingAPISource g_SelectedAPISource = nullptr;
float g_NativeScale = 1.0f;
bool g_WideColorDisplay = false;

DurezRenderingAPI APIOfRenderer(int32_t renderer)
{
    switch (renderer)
    {
        case 16: return DurezRenderingAPI::kMetal;
        case 11: return DurezRenderingAPI::kOpenGLES3;
        case 8: return DurezRenderingAPI::kOpenGLES2;
        default: return DurezRenderingAPI::kNone;
    }
}
} // namespace

int32_t DurezGetRenderingAPIs(int32_t capacity, int32_t* out)
{
    if (capacity < 1 || out == nullptr)
        return 0;
    int32_t written = 0;
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        const size_t considered = std::min(build->m_GraphicsAPIs.size(), static_cast<size_t>(capacity));
        for (size_t i = 0; i < considered; ++i)
            if (DurezRenderingAPI api = APIOfRenderer(build->m_GraphicsAPIs[i]); api != DurezRenderingAPI::kNone)
                out[written++] = static_cast<int32_t>(api);
    }
    if (written == 0)
        out[written++] = static_cast<int32_t>(DurezRenderingAPI::kOpenGLES2);
    return written;
}

void DurezSetSelectedRenderingAPISource(DurezSelectedRenderingAPISource source)
{
    g_SelectedAPISource = source;
}

DurezRenderingAPI DurezGetSelectedRenderingAPI()
{
    if (g_SelectedAPISource != nullptr)
        return g_SelectedAPISource();
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? APIOfRenderer(static_cast<int32_t>(device->GetRenderer())) : DurezRenderingAPI::kNone;
}

void DurezFinishRendering()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishRendering();
}

void DurezGetTargetResolution(int32_t* width, int32_t* height)
{
    const ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    if (width != nullptr)
        *width = screen.GetRequestedWidth() > 0 ? screen.GetRequestedWidth() : screen.GetWidth();
    if (height != nullptr)
        *height = screen.GetRequestedHeight() > 0 ? screen.GetRequestedHeight() : screen.GetHeight();
}

float DurezGetContentScale()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->resolutionScalingMode != kFixedDpiScalingMode ||
        settings->targetPixelDensity < 1)
        return kNoContentScale;
    float factor = 1.0f;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        if (const QualitySetting* current = quality->GetCurrent())
            factor = current->resolutionScalingFixedDPIFactor;
    const float dpi = GetHostDevice().GetScreenDpi();
    const float target = static_cast<float>(settings->targetPixelDensity) * factor;
    if (!(dpi > target))
        return kNoContentScale;
    return target / dpi * g_NativeScale;
}

void DurezSetScreenNativeScale(float scale)
{
    g_NativeScale = scale > 0.0f ? scale : 1.0f;
}

int32_t DurezGetAntiAliasing(int32_t fallback)
{
    int32_t value = fallback;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        if (const QualitySetting* current = quality->GetCurrent())
            value = current->antiAliasing;
    return std::clamp(value, 0, kMaxAntiAliasing);
}

bool DurezUsesLinearColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetColorSpace() == kLinearColorSpace;
}

void DurezSetWideColorDisplay(bool wideColor)
{
    g_WideColorDisplay = wideColor;
}

bool DurezIsColorGamutSupported(int32_t gamut)
{
    return gamut == 0 || (gamut == kWideColorGamut && g_WideColorDisplay);
}

bool DurezUsesWideColorGamut()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    for (int32_t gamut : settings->m_ColorGamuts)
        if (DurezIsColorGamutSupported(gamut))
            return gamut == kWideColorGamut;
    return false;
}

bool DurezMetalFramebufferOnly()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->metalFramebufferOnly;
}

bool DurezDisableDepthAndStencilBuffers()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}

bool DurezPresentHookActive()
{
    return false;
}

void DurezPresentHookRun() {}

RenderSurfaceBase* DurezCreateOrUpdateSurface(RenderSurfaceBase* surface, bool isColor,
                                              const DurezSurfaceDescription& description)
{
    GfxDevice* device = RealGfxDevicePtr();
    if (device == nullptr)
    {
        ErrorString("DurezCreateOrUpdateSurface: there is no graphics device");
        return nullptr;
    }
    if (description.width < 0 || description.height < 0)
    {
        ErrorString("DurezCreateOrUpdateSurface: a surface cannot have a negative size");
        return nullptr;
    }
    if (surface == nullptr)
    {
        surface = device->AllocRenderSurface(isColor);
        if (surface == nullptr)
        {
            ErrorString("DurezCreateOrUpdateSurface: the device made no surface");
            return nullptr;
        }
    }
    else if (surface->textureID != kNoTextureID)
    {
        device->DeleteTexture(surface->textureID);
        surface->textureID = kNoTextureID;
    }
    surface->width = description.width;
    surface->height = description.height;
    surface->isBackBuffer = description.backBuffer ? 1 : 0;
    surface->flags = kDurezSystemSurfaceFlags;
    return surface;
}

void DurezDestroySurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    GfxDevice* device = RealGfxDevicePtr();
    if (device == nullptr)
    {
        ErrorString("DurezDestroySurface: there is no graphics device");
        return;
    }
    if (surface->textureID != kNoTextureID)
        device->DeleteTexture(surface->textureID);
    device->DeallocRenderSurface(surface);
}
