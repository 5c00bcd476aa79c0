/*
 * Keeps the screen's requested and current size and orientation, and passes size changes on to the
 * host screen. Requests are only recorded; they take effect when SetScreenSizeAndOrientation
 * reports the actual screen, which settles the orientation, turns the requested size to match and
 * makes it current. The free functions and the binding table work on the one manager from
 * GetScreenManagerIPhone, so the application layer and the script bindings see the same state.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"

#include <utility>

#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/iPhonePlayer/Displays/DisplayTable.h"
#include "Runtime/Misc/ScreenBindingServices.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
constexpr int32_t kUnknown = 0;
constexpr int32_t kPortrait = 1;
constexpr int32_t kPortraitUpsideDown = 2;
constexpr int32_t kLandscapeLeft = 3;
constexpr int32_t kLandscapeRight = 4;
constexpr int32_t kAutoRotation = 5;

bool IsPortrait(int32_t orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

bool IsLandscape(int32_t orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}
} // namespace

// Swaps the requested sides when they contradict the orientation: 1920x1080 under portrait becomes
// 1080x1920. Unknown and auto rotation match neither test and leave the size alone, as does a size
// with a side below 1.
void ScreenManagerIPhone::AlignRequestedResolution(int32_t orientation)
{
    if (m_RequestedWidth < 1 || m_RequestedHeight < 1)
        return;
    if ((IsPortrait(orientation) && m_RequestedHeight < m_RequestedWidth) ||
        (IsLandscape(orientation) && m_RequestedWidth < m_RequestedHeight))
        std::swap(m_RequestedWidth, m_RequestedHeight);
}

void ScreenManagerIPhone::PushCurrentSize() const
{
    HostScreen* screen = GetHostScreenPtr();
    if (screen == nullptr || m_CurrentWidth < 1 || m_CurrentHeight < 1)
        return;
    // An unchanged size is not requested again, and the pending one is applied only if the host
    // accepted it.
    if (screen->GetWidth() == m_CurrentWidth && screen->GetHeight() == m_CurrentHeight)
        return;
    if (screen->RequestResolution(m_CurrentWidth, m_CurrentHeight))
        screen->ApplyPendingResolution();
}

void ScreenManagerIPhone::GetSupportedResolutions(std::vector<ScreenResolution>& out) const
{
    out.clear();
    const HostScreen* screen = GetHostScreenPtr();
    // The host screen's size is preferred; the manager's own is used only without a host. The list
    // has one entry at most, and none while the size is not positive.
    const int32_t width = screen != nullptr ? screen->GetWidth() : m_CurrentWidth;
    const int32_t height = screen != nullptr ? screen->GetHeight() : m_CurrentHeight;
    if (width > 0 && height > 0)
        out.push_back(ScreenResolution{width, height, kRefreshRate});
}

void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    // A pending orientation decides the alignment, since the size will be used with it; otherwise
    // the current one does.
    AlignRequestedResolution(m_RequestPending ? m_RequestedOrientation : m_CurrentOrientation);
}

void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, int32_t fullScreen,
                                            int32_t refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    // A side marked kScreenKeepCurrent is replaced by the present one, so the marker is never
    // stored as a size.
    RequestResolution(width != kScreenKeepCurrent ? width : GetWidth(),
                      height != kScreenKeepCurrent ? height : GetHeight());
}

void ScreenManagerIPhone::SetResolutionImmediate(int32_t width, int32_t height, int32_t, int32_t)
{
    RequestResolution(width, height);
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return ScreenResolution{m_CurrentWidth, m_CurrentHeight, kRefreshRate};
}

bool ScreenManagerIPhone::GetExternalDisplaySize(int32_t display, int32_t& width, int32_t& height) const
{
    // Numbers below 1 are not external displays. When there is no entry or no color surface, the
    // outputs stay untouched.
    const DisplayEntry* entry = display >= 1 ? DurezGetDisplay(display) : nullptr;
    if (entry == nullptr || entry->colorSurface == nullptr)
        return false;
    width = entry->colorSurface->width;
    height = entry->colorSurface->height;
    return true;
}

void ScreenManagerIPhone::RequestOrientation(int32_t orientation)
{
    m_RequestedOrientation = orientation;
    m_AutorotationRequested = orientation == kAutoRotation;
    m_RequestPending = true;
    // Aligns a size requested earlier, so size and orientation may be requested in either order.
    AlignRequestedResolution(orientation);
}

void ScreenManagerIPhone::ApplyOrientationDefaults(int32_t defaultScreenOrientation, bool portrait,
                                                   bool portraitUpsideDown, bool landscapeLeft,
                                                   bool landscapeRight)
{
    // The permitted orientations are set before the request is made.
    ApplyEnabledOrientations(portrait, portraitUpsideDown, landscapeLeft, landscapeRight);
    // This is the settings' numbering, where 4 means auto rotation; in the constants above, 4 is
    // landscape right.
    if (defaultScreenOrientation == 4)
        RequestOrientation(kAutoRotation);
    else
        RequestDefaultOrientation(defaultScreenOrientation);
}

void ScreenManagerIPhone::ApplyEnabledOrientations(bool portrait, bool portraitUpsideDown, bool landscapeLeft,
                                                   bool landscapeRight)
{
    // Landscape right comes before landscape left here, the reverse of the parameters but the same
    // order as kRequestFor below.
    const bool autorotate[4] = {portrait, portraitUpsideDown, landscapeRight, landscapeLeft};
    ScreenManagerInitOrientationFromSettings(*this, autorotate);
}

void ScreenManagerIPhone::RequestDefaultOrientation(int32_t defaultScreenOrientation)
{
    // Indexed by the setting: 2 requests kLandscapeRight and 3 requests kLandscapeLeft. A value
    // outside 0 to 3 makes no request.
    constexpr int32_t kRequestFor[] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
    if (defaultScreenOrientation >= 0 && defaultScreenOrientation < 4)
        RequestOrientation(kRequestFor[defaultScreenOrientation]);
}

// Changes nothing but prints a message; orientation changes go through RequestOrientation.
void ScreenManagerIPhone::SetScreenOrientation(int32_t)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

int32_t ScreenManagerIPhone::SetScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation)
{
    m_ReportedWidth = width;
    m_ReportedHeight = height;
    m_CurrentOrientation = orientation;
    // An unknown orientation is recorded together with the reported size, but the current and
    // requested sizes stay as they were.
    if (orientation == kUnknown)
        return kUnknown;
    // The reported shape wins over the reported orientation: 1920x1080 with portrait becomes
    // landscape left, and 1080x1920 with landscape left becomes portrait upside down. A square
    // screen keeps what was reported.
    if (height < width && IsPortrait(orientation))
        orientation = orientation == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (width < height && IsLandscape(orientation))
        orientation = orientation == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    m_CurrentOrientation = orientation;
    // Must come after the correction above and before the size is taken. With 1280x720 requested
    // and a 1080x1920 portrait screen reported, the request turns to 720x1280 and becomes the
    // current size; without a request, the reported size does.
    AlignRequestedResolution(orientation);
    m_CurrentWidth = m_RequestedWidth > 0 ? m_RequestedWidth : width;
    m_CurrentHeight = m_RequestedHeight > 0 ? m_RequestedHeight : height;
    PushCurrentSize();
    return orientation;
}

void ScreenManagerIPhone::SetSafeArea(float x, float y, float width, float height)
{
    m_SafeArea = ScreenSafeArea{x, y, width, height};
}

// Replaces the current size only; the requested size remains and wins again at the next
// SetScreenSizeAndOrientation.
void ScreenManagerIPhone::SetCurrentScreenSize(int32_t width, int32_t height)
{
    m_CurrentWidth = width;
    m_CurrentHeight = height;
    PushCurrentSize();
}

int32_t ScreenManagerIPhone::GetRequestedOrientation() const
{
    return m_RequestPending ? m_RequestedOrientation : m_CurrentOrientation;
}

bool ScreenManagerIPhone::IsOrientationEnabled(int32_t orientation) const
{
    // Orientation n is bit n - 1 of the mask, so 3 tests bit 2. The range keeps the shift between
    // 0 and 31, as a 32-bit shift requires.
    if (orientation < 1 || orientation > 32)
        return false;
    return (GetAutorotationMask() >> (orientation - 1)) & 1u;
}

// Drops the request, so GetRequestedOrientation answers the current orientation again;
// m_AutorotationRequested is left as it was.
void ScreenManagerIPhone::ClearOrientationRequest()
{
    m_RequestPending = false;
    m_RequestedOrientation = kUnknown;
}

ScreenManagerIPhone& GetScreenManagerIPhone()
{
    // Constructed on the first call, which C++ makes thread-safe for a local static; the manager's
    // later calls take no lock here.
    static ScreenManagerIPhone screen;
    return screen;
}

int32_t DurezSetScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation)
{
    return GetScreenManagerIPhone().SetScreenSizeAndOrientation(width, height, orientation);
}

void DurezSetSafeArea(float x, float y, float width, float height)
{
    GetScreenManagerIPhone().SetSafeArea(x, y, width, height);
}

void SetCurrentScreenSize(int32_t width, int32_t height)
{
    GetScreenManagerIPhone().SetCurrentScreenSize(width, height);
}

int32_t DurezGetRequestedOrientation()
{
    return GetScreenManagerIPhone().GetRequestedOrientation();
}

bool DurezIsOrientationEnabled(int32_t orientation)
{
    return GetScreenManagerIPhone().IsOrientationEnabled(orientation);
}

bool DurezHasOrientationRequest()
{
    return GetScreenManagerIPhone().HasOrientationRequest();
}

bool DurezIsAutorotationRequested()
{
    return GetScreenManagerIPhone().IsAutorotationRequested();
}

void DurezClearOrientationRequest()
{
    GetScreenManagerIPhone().ClearOrientationRequest();
}

bool DurezIsIdleTimerEnabled()
{
    return GetScreenManagerIPhone().IsIdleTimerEnabled();
}

void DurezSetIdleTimerEnabled(bool enabled)
{
    GetScreenManagerIPhone().SetIdleTimerEnabled(enabled);
}

namespace
{
bool CurrentResolution(int32_t& width, int32_t& height, int32_t& refreshRate)
{
    const ScreenResolution resolution = GetScreenManagerIPhone().GetCurrentResolution();
    // Before a size is known, the answer is false and the outputs keep their values.
    if (resolution.width <= 0 || resolution.height <= 0)
        return false;
    width = resolution.width;
    height = resolution.height;
    refreshRate = resolution.refreshRate;
    return true;
}

bool SafeArea(float& x, float& y, float& width, float& height)
{
    const ScreenSafeArea area = GetScreenManagerIPhone().GetSafeArea();
    // Written as a negated comparison so that a NaN side is rejected along with zero and negative
    // ones.
    if (!(area.width > 0.0f) || !(area.height > 0.0f))
        return false;
    x = area.x;
    y = area.y;
    width = area.width;
    height = area.height;
    return true;
}

// Filled by position, so the entries must follow the field order of ScreenBindingServices. The
// table has static storage because its address is handed out on installation.
const ScreenBindingServices kScreenManagerBindings = {
    [](int32_t orientation) { GetScreenManagerIPhone().RequestOrientation(orientation); },
    [](uint32_t bits, bool enabled) { GetScreenManagerIPhone().SetOrientationEnabled(bits, enabled); },
    [](int32_t orientation) { return GetScreenManagerIPhone().IsOrientationEnabled(orientation); },
    &CurrentResolution,
    &SafeArea,
};
} // namespace

void InstallScreenManagerBindings()
{
    InstallScreenBindingServices(&kScreenManagerBindings);
    SetScreenManager(&GetScreenManagerIPhone());
}

void UninstallScreenManagerBindings()
{
    InstallScreenBindingServices(nullptr);
    ScreenManagerReleaseLowerResBlitTexture(GetScreenManagerIPhone());
    // Withdraws the manager only if it is still the registered one, so another that has taken its
    // place stays.
    if (GetScreenManagerPtr() == &GetScreenManagerIPhone())
        SetScreenManager(nullptr);
}
