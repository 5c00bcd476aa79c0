#pragma once
// ScreenManager: the base of the platform's screen manager. It keeps the resolution scripts request
// until the platform applies it, the orientation settings taken from the player settings, a cursor
// lock value with a suppression mask, a focus flag and the lower-resolution blit texture. The
// platform subclass (ScreenManagerIPhone) replaces the operations that touch the device; the base's
// forms do nothing or answer fixed values.
//
// The blit texture is an engine object like any other: the screen manager holds it by instance ID,
// so after the engine's clean-up destroyed every object the next request makes a new one instead of
// reaching a destroyed texture.
//
// One global instance: the player's start-up installs the platform subclass (SetScreenManager) and
// its shutdown removes it; GetScreenManagerPtr answers null in between.
//
// Orientation codes: 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right. The
// autorotation mask has bit o - 1 for orientation o.
//
// Threads: main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"

class LowerResBlitTexture;

struct ScreenResolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

using ScreenRect = Rectf;

// "keep the current value" in a resolution request.
inline constexpr int32_t kScreenKeepCurrent = -1;

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager();
    // A plain value: copies carry the requests and settings (the platform's tests reset it so).
    ScreenManager(const ScreenManager&) = default;
    ScreenManager& operator=(const ScreenManager&) = default;

    // ---- Resolution ----
    // Stores the request (kScreenKeepCurrent keeps that value).
    virtual void RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate);
    // Runs the hook; false when nothing is requested. Otherwise each kept value becomes the current
    // one, the resolution is set now with the four values, the request is cleared and the answer true.
    virtual bool ApplyRequestedResolution();
    virtual void BeforeApplyingResolution() {}
    // The platform's change of resolution (nothing in the base).
    virtual void SetResolutionImmediate(int32_t, int32_t, int32_t, int32_t) {}
    virtual void GetSupportedResolutions(std::vector<ScreenResolution>& out) const { out.clear(); }
    // (width, height, refresh rate 0) in the base.
    virtual ScreenResolution GetCurrentResolution() const;
    // Each kept value of the request replaced by the current one, then requested again.
    void RequestResolutionAgain();
    virtual int32_t GetFullScreenMode() const { return m_FullScreenMode; }

    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // (0, 0, width, height).
    virtual ScreenRect GetScreenRect() const;
    // The size of display n other than the main one (n >= 1) from the platform's display record;
    // false when there is no such display (none in the base).
    virtual bool GetExternalDisplaySize(int32_t /*display*/, int32_t& /*width*/, int32_t& /*height*/) const
    {
        return false;
    }

    // ---- Cursor lock and focus ----
    virtual bool WantsLock() const { return true; }
    // The platform's lock call (nothing in the base).
    virtual void SetLock(bool) {}
    // True while the platform refuses lock changes.
    virtual bool IsLockChangeBlocked() const { return false; }
    // The platform's application of the effective lock value (nothing in the base).
    virtual void ApplyLock(int32_t) {}
    virtual bool HasFocus() const { return m_Focus; }
    // Stores the flag; asks for the lock when the lock is wanted and not requested as 1.
    virtual void SetFocus(bool focus);

    // ---- Orientation ----
    virtual void SetOrientation(int32_t orientation) { m_Orientation = orientation; }
    int32_t GetOrientation() const { return m_Orientation; }
    // Sets the mask's bits (on) or clears them.
    virtual void SetAutorotation(uint32_t mask, bool on);
    uint32_t GetAutorotationMask() const { return m_AutorotationMask; }

    // ---- What the base keeps ----
    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }
    int32_t GetRequestedFullScreen() const { return m_RequestedFullScreen; }
    int32_t GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    int32_t GetRequestedLockValue() const { return m_RequestedLock; }
    int32_t GetLockValue() const { return m_EffectiveLock; }
    uint32_t GetLockSuppression() const { return m_LockSuppression; }
    // The flag kept beside the lock flag (1 at construction), the value with a getter and a setter
    // (1 at construction; the platform may replace both) and the reserved word (0): stored for the
    // platform, with no behaviour of their own in the base.
    bool GetSecondFlag() const { return m_SecondFlag; }
    virtual int32_t GetStoredValue() const { return m_StoredValue; }
    virtual void SetStoredValue(int32_t value) { m_StoredValue = value; }
    int32_t GetReserved() const { return m_Reserved; }

private:
    friend LowerResBlitTexture* ScreenManagerGetLowerResBlitTexture(ScreenManager& screen);
    friend void ScreenManagerReleaseLowerResBlitTexture(ScreenManager& screen);
    friend void ScreenManagerSetLockValue(ScreenManager& screen, int32_t value);
    friend void ScreenManagerSetLockSuppression(ScreenManager& screen, uint32_t bits, bool clear);
    void UpdateEffectiveLock();

    int32_t m_RequestedWidth = kScreenKeepCurrent;
    int32_t m_RequestedHeight = kScreenKeepCurrent;
    int32_t m_RequestedFullScreen = kScreenKeepCurrent;
    int32_t m_RequestedRefreshRate = kScreenKeepCurrent;
    int32_t m_RequestedLock = 0;
    int32_t m_EffectiveLock = 0;
    uint32_t m_LockSuppression = 0;
    bool m_LockFlag = true; // saved and restored around the platform's lock call
    bool m_SecondFlag = true;
    bool m_Focus = false;
    int32_t m_FullScreenMode = -1;
    uint32_t m_AutorotationMask = 0;
    int32_t m_StoredValue = 1;
    int32_t m_Orientation = 0;
    PPtr<LowerResBlitTexture> m_LowerResBlitTexture;
    int32_t m_Reserved = 0;
};

// The rectangle of display n: (0, 0, width, height), the main display (0) taking the screen's width
// and height and the others their display record's. Empty (all zero) for a display that does not
// exist, a negative index included.
ScreenRect ScreenManagerGetDisplayRect(const ScreenManager& screen, int32_t display);

// The lower-resolution blit texture: made on the first request (under the BaseObject label, with a
// new instance ID, reset, awoken as an added object, hidden with kLowerResBlitTextureHideFlags), the
// same texture on later ones. Null, with a logged error, when it cannot be made (its class is not
// registered, or there are no object tables).
LowerResBlitTexture* ScreenManagerGetLowerResBlitTexture(ScreenManager& screen);
// Destroys the texture when it still exists and forgets it (the platform's shut-down, before the
// graphics device goes).
void ScreenManagerReleaseLowerResBlitTexture(ScreenManager& screen);

// The requested lock value; takes effect unless suppressed (or the platform blocks the change).
void ScreenManagerSetLockValue(ScreenManager& screen, int32_t value);
// Sets the suppression bits (clear false) or clears them (clear true); while any bit is set the
// effective lock value is 0.
void ScreenManagerSetLockSuppression(ScreenManager& screen, uint32_t bits, bool clear);
// The autorotation mask from the player settings' four flags (portrait, portrait upside down,
// landscape right, landscape left).
void ScreenManagerInitOrientationFromSettings(ScreenManager& screen, const bool autorotate[4]);
// The orientation from a settings value 0..3 (portrait, upside down, landscape right, landscape left);
// other values change nothing.
void ScreenManagerSetOrientationFromSetting(ScreenManager& screen, int32_t setting);
// The pointer (x, y) is inside when both are at least 0, x is below the width and y below the
// height; the answer goes to SetFocus.
bool ScreenManagerUpdateInside(ScreenManager& screen, float x, float y);

void SetScreenManager(ScreenManager* screen);
ScreenManager* GetScreenManagerPtr();
