/*
 * Keeps display state and passes changes on through virtual calls that the platform subclass
 * overrides. Resolution changes are two-step: a request is stored, and ApplyRequestedResolution
 * later fills its gaps and hands it over. Lock changes take effect at once, as both lock functions
 * end in UpdateEffectiveLock, which compares the result with the last applied value. The free
 * functions work on the manager they are given and do not consult the global pointer.
 */
#include "Runtime/Graphics/ScreenManager.h"

#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
ScreenManager* g_ScreenManager = nullptr;

// The player settings' autorotation flags in their order, as mask bits (orientation o is bit o - 1).
constexpr uint32_t kAutorotationBits[4] = {0x1u, 0x2u, 0x8u, 0x4u};
// The settings' orientation values 0..3 as orientation codes.
constexpr int32_t kOrientationForSetting[4] = {1, 2, 4, 3};
} // namespace

// Only the installed instance clears the global pointer, so destroying a copy leaves the installed
// manager in place.
ScreenManager::~ScreenManager()
{
    if (g_ScreenManager == this)
        g_ScreenManager = nullptr;
}

// Replaces all four values, so requests do not merge. After (800, 600, -1, -1), a request of (-1,
// -1, 1, -1) forgets the 800 by 600.
void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::ApplyRequestedResolution()
{
    // The hook runs ahead of the test, so it is called even with nothing requested, and a request
    // it stores is applied in this same call.
    BeforeApplyingResolution();
    if (m_RequestedWidth == kScreenKeepCurrent && m_RequestedHeight == kScreenKeepCurrent &&
        m_RequestedFullScreen == kScreenKeepCurrent && m_RequestedRefreshRate == kScreenKeepCurrent)
        return false;
    // Gaps are filled at the time of applying, not of requesting. A request of width 1280 alone on
    // a 1920 by 1080 screen sets 1280 by 1080.
    const int32_t width = m_RequestedWidth != kScreenKeepCurrent ? m_RequestedWidth : GetWidth();
    const int32_t height = m_RequestedHeight != kScreenKeepCurrent ? m_RequestedHeight : GetHeight();
    const int32_t fullScreen =
        m_RequestedFullScreen != kScreenKeepCurrent ? m_RequestedFullScreen : GetFullScreenMode();
    const int32_t refreshRate = m_RequestedRefreshRate != kScreenKeepCurrent
                                    ? m_RequestedRefreshRate
                                    : GetCurrentResolution().refreshRate;
    SetResolutionImmediate(width, height, fullScreen, refreshRate);
    // Cleared after the change, so a request stored during SetResolutionImmediate is dropped too.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate =
        kScreenKeepCurrent;
    return true;
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    return ScreenResolution{GetWidth(), GetHeight(), 0};
}

// Turns the kept values into the present ones, so the next apply sets this size even if the
// screen's size changes in between.
void ScreenManager::RequestResolutionAgain()
{
    const ScreenResolution current = GetCurrentResolution();
    RequestResolution(
        m_RequestedWidth != kScreenKeepCurrent ? m_RequestedWidth : current.width,
        m_RequestedHeight != kScreenKeepCurrent ? m_RequestedHeight : current.height,
        m_RequestedFullScreen != kScreenKeepCurrent ? m_RequestedFullScreen : GetFullScreenMode(),
        m_RequestedRefreshRate != kScreenKeepCurrent ? m_RequestedRefreshRate : current.refreshRate);
}

ScreenRect ScreenManager::GetScreenRect() const
{
    return ScreenRect{0.0f, 0.0f, float(GetWidth()), float(GetHeight())};
}

void ScreenManager::SetFocus(bool focus)
{
    m_Focus = focus;
    const bool saved = m_LockFlag;
    if (WantsLock() && m_RequestedLock != 1)
        SetLock(true);
    m_LockFlag = saved;
}

void ScreenManager::SetAutorotation(uint32_t mask, bool on)
{
    if (on)
        m_AutorotationMask |= mask;
    else
        m_AutorotationMask &= ~mask;
}

// Suppression hides the requested value without losing it. With 1 requested, setting bit 0x2
// applies 0, and clearing that bit applies 1 again.
void ScreenManager::UpdateEffectiveLock()
{
    const int32_t effective = m_LockSuppression != 0 ? 0 : m_RequestedLock;
    if (effective == m_EffectiveLock)
        return;
    // Stored before the platform call, so an ApplyLock override that reads GetLockValue sees the
    // new value.
    m_EffectiveLock = effective;
    ApplyLock(effective);
}

// A value that arrives while changes are blocked is dropped, not kept for later.
void ScreenManagerSetLockValue(ScreenManager& screen, int32_t value)
{
    if (screen.IsLockChangeBlocked())
        return;
    screen.m_RequestedLock = value;
    screen.UpdateEffectiveLock();
}

// The bits are independent: with 0x1 and 0x2 set, clearing 0x1 still leaves the lock suppressed.
// Here too a blocked change is lost.
void ScreenManagerSetLockSuppression(ScreenManager& screen, uint32_t bits, bool clear)
{
    if (screen.IsLockChangeBlocked())
        return;
    if (clear)
        screen.m_LockSuppression &= ~bits;
    else
        screen.m_LockSuppression |= bits;
    screen.UpdateEffectiveLock();
}

// A false flag clears its bit, so all four bits are replaced whatever the mask held. The flags
// {true, false, true, false} give 0x1 | 0x8 = 0x9.
void ScreenManagerInitOrientationFromSettings(ScreenManager& screen, const bool autorotate[4])
{
    for (int i = 0; i < 4; ++i)
        screen.SetAutorotation(kAutorotationBits[i], autorotate[i]);
}

void ScreenManagerSetOrientationFromSetting(ScreenManager& screen, int32_t setting)
{
    if (setting >= 0 && setting < 4)
        screen.SetOrientation(kOrientationForSetting[setting]);
}

// The far edges are outside: at width 1920, x = 1919.5 is inside and x = 1920 is not. SetFocus
// runs on every call, even when the answer has not changed.
bool ScreenManagerUpdateInside(ScreenManager& screen, float x, float y)
{
    // NaN fails every comparison and so is outside.
    const bool inside =
        x >= 0.0f && y >= 0.0f && x < float(screen.GetWidth()) && y < float(screen.GetHeight());
    screen.SetFocus(inside);
    return inside;
}

ScreenRect ScreenManagerGetDisplayRect(const ScreenManager& screen, int32_t display)
{
    if (display == 0)
        return ScreenRect{0.0f, 0.0f, float(screen.GetWidth()), float(screen.GetHeight())};
    int32_t width = 0;
    int32_t height = 0;
    // A negative index is caught first, so the platform is not asked about it.
    if (display < 0 || !screen.GetExternalDisplaySize(display, width, height))
        return ScreenRect{0.0f, 0.0f, 0.0f, 0.0f};
    return ScreenRect{0.0f, 0.0f, float(width), float(height)};
}

namespace
{
// The texture still behind the reference (never loaded: it is not stored anywhere).
LowerResBlitTexture* FindLowerResBlitTexture(const PPtr<LowerResBlitTexture>& texture)
{
    // The cast to the derived type relies on the class check made here on the looked-up object.
    return static_cast<LowerResBlitTexture*>(CheckObjectClass(InstanceIDMapFind(texture.GetInstanceID()),
                                                              LowerResBlitTexture::GetClassRuntimeType()));
}
} // namespace

LowerResBlitTexture* ScreenManagerGetLowerResBlitTexture(ScreenManager& screen)
{
    if (LowerResBlitTexture* texture = FindLowerResBlitTexture(screen.m_LowerResBlitTexture))
        return texture;
    // Reached on the first request and again when the stored ID no longer leads to a texture.
    Object* object = ProduceObjectFromType(nullptr, LowerResBlitTexture::GetClassRuntimeType(), 0,
                                           kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
    {
        ErrorString("The screen manager's lower-resolution blit texture could not be made (its class is not "
                    "registered, or there are no object tables)");
        screen.m_LowerResBlitTexture = PPtr<LowerResBlitTexture>();
        return nullptr;
    }
    LowerResBlitTexture* texture = static_cast<LowerResBlitTexture*>(object);
    texture->Reset();
    texture->AwakeFromLoad(kAwakeAfterAddOrClone);
    screen.m_LowerResBlitTexture = PPtr<LowerResBlitTexture>::FromInstanceID(texture->GetInstanceID());
    texture->SetHideFlags(kLowerResBlitTextureHideFlags);
    return texture;
}

void ScreenManagerReleaseLowerResBlitTexture(ScreenManager& screen)
{
    // Looked up before the reference is cleared, because the lookup needs the stored ID. The
    // reference is then already empty while the object is being deleted.
    LowerResBlitTexture* texture = FindLowerResBlitTexture(screen.m_LowerResBlitTexture);
    screen.m_LowerResBlitTexture = PPtr<LowerResBlitTexture>();
    if (texture != nullptr)
        DeleteObjectInternal(texture);
}

// Stores the pointer without taking ownership; an instance that was installed before is not
// deleted.
void SetScreenManager(ScreenManager* screen)
{
    g_ScreenManager = screen;
}

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager;
}
