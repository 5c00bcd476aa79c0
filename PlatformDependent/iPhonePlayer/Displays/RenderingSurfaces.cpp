/*
 * Answers the application layer's questions about rendering settings and looks after the surfaces
 * it makes for displays. The setting queries read the loaded build, player and quality settings on
 * each call and fall back to fixed answers without them. The calls that create, destroy or draw to
 * surfaces work on the real device and log an error when there is none. A surface is created, made
 * the back buffer or blitted to, and should be passed to DurezDisplayDisconnected before
 * DurezDestroySurface, which does not look for remaining uses. The reported scale, wide-colour
 * flag, API source and listener are unlocked globals.
 */
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"

#include <algorithm>

#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/SurfacesGLES/SurfaceEntryPointsGLES.h"
#include "PlatformDependent/iPhonePlayer/SurfacesMetal/SurfaceEntryPointsMetal.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ActiveColorGamut.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
constexpr int32_t kLinearColorSpace = 1;
constexpr int32_t kMaxAntiAliasing = 4;

constexpr int32_t kFixedDpiScalingMode = 1;
constexpr float kNoContentScale = -1.0f;

DurezSelectedRenderingAPISource g_SelectedAPISource = nullptr;
// Stays above zero, because DurezSetScreenNativeScale replaces other values with 1.
float g_NativeScale = 1.0f;
bool g_WideColorDisplay = false;

// The engine's colour-gamut query asks the application layer's wide-colour display report as its
// operating-system check.
bool WideColorDisplay()
{
    return g_WideColorDisplay;
}
// The constructor registers the check during static initialisation. The check reads the flag when
// it is called, so a display reported later still counts.
struct InstallWideColorCheck
{
    InstallWideColorCheck() { SetColorGamutOperatingSystemCheck(&WideColorDisplay); }
} g_InstallWideColorCheck;
DurezDisplayDisconnectedListener g_DisconnectedListener = nullptr;

// Every full-screen mode counts as full screen, the unspecified -1 included; windowed (3) does not.
bool IsFullScreenMode(int32_t mode)
{
    return mode >= -1 && mode <= 2;
}

// Takes the device's thread ownership for a scope when another thread holds it.
class DeviceOwnershipScope
{
public:
    explicit DeviceOwnershipScope(GfxDevice& device) : m_Device(device)
    {
        // Remembers whether this scope took the ownership. If the calling thread already holds it,
        // the destructor must not release it, or the caller would lose it midway.
        m_Taken = !pthread_equal(GetRealGfxDeviceThreadOwnership(), pthread_self());
        if (m_Taken)
            m_Device.AcquireThreadOwnership();
    }
    ~DeviceOwnershipScope()
    {
        if (m_Taken)
            m_Device.ReleaseThreadOwnership();
    }
    // A copy would release the same ownership a second time.
    DeviceOwnershipScope(const DeviceOwnershipScope&) = delete;
    DeviceOwnershipScope& operator=(const DeviceOwnershipScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Taken = false;
};

void SetSingleTarget(GfxDevice& device, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    // A null colour gives a depth-only setup with no colour targets.
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    device.SetRenderTargets(setup);
}

bool TargetNames(GfxDevice& device, const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // Active surfaces are tested for null first, so a null colour or depth argument cannot match
    // an empty slot. Each active surface is compared with both arguments, whichever role it has.
    const RenderSurfaceBase* activeDepth = device.GetActiveRenderDepthSurface();
    if (activeDepth != nullptr && (activeDepth == color || activeDepth == depth))
        return true;
    for (int i = 0; i < device.GetActiveRenderTargetCount(); ++i)
    {
        const RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
        if (active != nullptr && (active == color || active == depth))
            return true;
    }
    return false;
}

DurezRenderingAPI APIOfRenderer(int32_t renderer)
{
    // Renderers outside these three become kNone, which DurezGetRenderingAPIs takes as the sign to
    // skip an entry.
    switch (renderer)
    {
        case 16:
            return DurezRenderingAPI::kMetal;
        case 11:
            return DurezRenderingAPI::kOpenGLES3;
        case 8:
            return DurezRenderingAPI::kOpenGLES2;
        default:
            return DurezRenderingAPI::kNone;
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
        // The capacity limits the entries looked at, not just those written, which also keeps the
        // writes inside the array. For a list of 16, 11, 8 and capacity 2, the result is 4, 3 and
        // the last entry is never reached.
        const size_t considered = std::min(build->m_GraphicsAPIs.size(), static_cast<size_t>(capacity));
        for (size_t i = 0; i < considered; ++i)
            if (DurezRenderingAPI api = APIOfRenderer(build->m_GraphicsAPIs[i]);
                api != DurezRenderingAPI::kNone)
                out[written++] = static_cast<int32_t>(api);
    }
    // Also reached without build settings. Slot 0 exists because the capacity was checked to be at
    // least 1.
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
    // An installed source has the final word: even kNone from it is returned without asking the
    // device.
    if (g_SelectedAPISource != nullptr)
        return g_SelectedAPISource();
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? APIOfRenderer(static_cast<int32_t>(device->GetRenderer()))
                             : DurezRenderingAPI::kNone;
}

void DurezFinishRendering()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishCommands();
}

void DurezGetTargetResolution(int32_t* width, int32_t* height)
{
    const ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    // Each dimension falls back separately: a request of 0 x 720 on a 1920 x 1080 screen gives
    // 1920 x 720. Either pointer may be null when only the other value is wanted.
    if (width != nullptr)
        *width = screen.GetRequestedWidth() > 0 ? screen.GetRequestedWidth() : screen.GetWidth();
    if (height != nullptr)
        *height = screen.GetRequestedHeight() > 0 ? screen.GetRequestedHeight() : screen.GetHeight();
}

float DurezGetContentScale()
{
    return DurezGetContentScale(g_NativeScale);
}

float DurezGetContentScale(float nativeScale)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->resolutionScalingMode != kFixedDpiScalingMode ||
        settings->targetPixelDensity < 1)
        return kNoContentScale;
    // Without quality settings or a current level, the density is used unscaled.
    float factor = 1.0f;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        if (const QualitySetting* current = quality->GetCurrent())
            factor = current->resolutionScalingFixedDPIFactor;
    const float dpi = GetHostDevice().GetScreenDpi();
    const float target = static_cast<float>(settings->targetPixelDensity) * factor;
    // Written as a negation so that a NaN DPI also ends here. Equal values give no scale either,
    // so this mode never enlarges the resolution.
    if (!(dpi > target))
        return kNoContentScale;
    // A density of 200 with factor 0.5 gives a target of 100; at 400 DPI and native scale 2 the
    // result is 100 / 400 x 2 = 0.5.
    return target / dpi * nativeScale;
}

void DurezSetScreenNativeScale(float scale)
{
    // Zero, negative and NaN scales all fail the comparison and become 1.
    g_NativeScale = scale > 0.0f ? scale : 1.0f;
}

int32_t DurezGetAntiAliasing(int32_t fallback)
{
    int32_t value = fallback;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        if (const QualitySetting* current = quality->GetCurrent())
            value = current->antiAliasing;
    // The clamp covers the fallback too: a fallback of 8 comes back as 4, and -1 as 0.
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
    // The cached gamut may have been chosen under the old flag. Dropping it after the flag is
    // stored makes the next query decide with the new value.
    ResetActiveColorGamutCache();
}

bool DurezIsColorGamutSupported(int32_t gamut)
{
    return PlatformSupportsColorGamut(gamut);
}

bool DurezUsesWideColorGamut()
{
    return IsActiveColorGamutWide();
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
    // Refused before anything is allocated or deleted, so a surface passed in keeps its texture
    // and size. Zero is accepted.
    if (description.width < 0 || description.height < 0)
    {
        ErrorString("DurezCreateOrUpdateSurface: a surface cannot have a negative size");
        return nullptr;
    }
    // isColor matters only for a new surface; an existing one keeps its kind and its address, so
    // pointers to it remain good after an update.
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
        // Cleared so that a later update or DurezDestroySurface does not delete the same texture
        // again.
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
    // The texture and the platform part are released first because both are reached through the
    // record, which is freed last.
    if (surface->textureID != kNoTextureID)
        device->DeleteTexture(surface->textureID);
    // The platform part goes with the record: a surface over the application layer's buffers holds
    // device storage and framebuffer records that would otherwise outlive it.
    device->DestroyRenderSurfacePlatform(surface);
    device->DeallocRenderSurface(surface);
}

void DurezSetBackBufferTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* device = RealGfxDevicePtr();
    if (device == nullptr)
    {
        ErrorString("DurezSetBackBufferTarget: there is no graphics device");
        return;
    }
    // The OpenGL ES path is tried first; the device's own back-buffer description is set only when
    // that path returns false.
    if (!DurezGLESSetBackBuffer(color, depth))
        device->SetBackBufferColorDepthSurface(color, depth);
}

void DurezRecreateMainSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* device = RealGfxDevicePtr();
    // The colour surface is required because the screen size is read from it below; depth may be
    // null.
    if (device == nullptr || color == nullptr)
    {
        ErrorString("DurezRecreateMainSurface: needs a graphics device and the main colour surface");
        return;
    }
    // Held until the function returns, so the back buffer, the screen size and the render target
    // all change under one ownership.
    DeviceOwnershipScope ownership(*device);
    DurezSetBackBufferTarget(color, depth);
    GetScreenManagerIPhone().SetCurrentScreenSize(color->width, color->height);
    SetSingleTarget(*device, color, depth);
}

void DurezBlitToBackbuffer(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* device = RealGfxDevicePtr();
    if (device == nullptr || color == nullptr)
    {
        ErrorString("DurezBlitToBackbuffer: needs a graphics device and the display's colour surface");
        return;
    }
    // When an OpenGL ES device is present it decides every later choice here; Metal is used only
    // without one.
    const bool gles = DurezHasGLESDevice();
    if (!gles && !DurezHasMetalDevice())
    {
        ErrorString("DurezBlitToBackbuffer: the current graphics device has no blit for display surfaces");
        return;
    }
    // The size check also protects the divisions for the texel size below.
    if (source == nullptr || source->width <= 0 || source->height <= 0)
    {
        ErrorString("DurezBlitToBackbuffer: the source surface has no texture to draw");
        return;
    }
    // The source is drawn through the screen manager's blit texture, which then stands for it (its
    // size and texel size are the source's) wherever materials sample it.
    ScreenManager* screen = GetScreenManagerPtr();
    LowerResBlitTexture* blit = screen != nullptr ? ScreenManagerGetLowerResBlitTexture(*screen) : nullptr;
    if (blit == nullptr)
    {
        ErrorString("DurezBlitToBackbuffer: there is no lower-resolution blit texture to draw through");
        return;
    }
    // Binding comes before any other change, so a failure leaves the blit texture's size and the
    // current render target as they were. Metal skips this step and is handed the source directly.
    if (gles && !DurezGLESBindBlitTexture(blit->GetTextureID(), source))
        return;
    blit->SetSize(source->width, source->height);
    // Metal's image is upside down against OpenGL ES's: its rows run the other way.
    const float rowDirection = gles ? 1.0f : -1.0f;
    // A 640 x 320 source gives 1/640 across, and 1/320 down on OpenGL ES or -1/320 on Metal.
    blit->SetStoredTexelSize(1.0f / float(source->width), rowDirection / float(source->height));
    // Must precede the draw: the OpenGL ES call below is given only a texture ID, so its
    // destination is the target set here.
    SetSingleTarget(*device, color, depth);
    // The screen manager can be used without a check in the Metal branch, since a blit texture was
    // obtained only through a non-null one.
    if (gles)
        DurezGLESDrawBlitTexture(blit->GetTextureID());
    else
        DurezMetalBlitSurface(source, color, IsFullScreenMode(screen->GetFullScreenMode()));
}

void DurezDisplayDisconnected(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color == nullptr && depth == nullptr)
        return;
    if (GfxDevice* device = RealGfxDevicePtr())
    {
        // Pending GPU work is finished before the target is switched, while the surfaces still
        // exist.
        DurezGLESFinish();
        // The target changes only if it names one of these surfaces, so drawing to another display
        // is not disturbed.
        if (TargetNames(*device, color, depth))
            SetSingleTarget(*device, device->GetBackBufferColorSurface(),
                            device->GetBackBufferDepthSurface());
    }
    // Runs even without a device, since cameras can still hold these pointers. The surfaces are
    // not freed here; that is left to the caller, after the listener has been told.
    CamerasForgetDisconnectedSurfaces(color, depth);
    if (g_DisconnectedListener != nullptr)
        g_DisconnectedListener(color, depth);
}

void DurezSetDisplayDisconnectedListener(DurezDisplayDisconnectedListener listener)
{
    // There is one slot: a new listener replaces the previous one, and null removes it.
    g_DisconnectedListener = listener;
}
