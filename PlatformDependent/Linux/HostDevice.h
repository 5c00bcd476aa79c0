#pragma once
// HostDevice: the device-services seam, what the engine asks of the phone's device layer: the
// accelerometer, force touch, the mouse, the on-screen keyboard, the view's settings (orientation
// request, auto-rotation switches, full-screen mode, multi-touch), the screen density and opening a
// URL. A host without a device answers "absent" (a zero vector, kKeyboardStatusNone, false); the
// settings are stored and read back, as the device's view would keep them.
//
// GetHostDevice reaches the installed host (HostPlatform.h); with none installed it logs that once
// and answers a device that has nothing and keeps nothing. Main thread only (the engine asks from
// scripts and the player loop).

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

inline constexpr int32_t kKeyboardStatusNone = 2;
inline constexpr float kDefaultScreenDpi = 160.0f;

enum class ScreenOrientation : int32_t
{
    kUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};
// The auto-rotation switches, one bit each.
enum class EnabledOrientation : int32_t
{
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 4,
    kLandscapeRight = 8,
};
enum class FullScreenMode : int32_t
{
    kExclusiveFullScreen = 0,
    kFullScreenWindow = 1,
    kMaximizedWindow = 2,
    kWindowed = 3,
};

class HostDevice
{
public:
    virtual ~HostDevice() = default;

    virtual void GetAcceleration(float& x, float& y, float& z) const = 0;
    virtual bool IsTouchPressureSupported() const = 0;
    virtual bool IsMousePresent() const = 0;
    // The on-screen keyboard's status; kKeyboardStatusNone without a keyboard.
    virtual int32_t GetKeyboardStatus() const = 0;

    virtual bool GetMultiTouchEnabled() const = 0;
    virtual void SetMultiTouchEnabled(bool enabled) = 0;

    // Stores the request and whether it asks for auto-rotation. Values outside the enum are stored
    // as given (the device ignores them).
    virtual void RequestOrientation(ScreenOrientation orientation) = 0;
    virtual ScreenOrientation GetRequestedOrientation() const = 0;
    virtual bool IsAutoRotationRequested() const = 0;
    // One switch on or off; a value that is not one of the four bits changes nothing.
    virtual void SetOrientationEnabled(EnabledOrientation orientation, bool enabled) = 0;
    virtual bool IsOrientationEnabled(EnabledOrientation orientation) const = 0;
    virtual FullScreenMode GetFullScreenMode() const = 0;
    virtual void SetFullScreenMode(FullScreenMode mode) = 0;

    virtual float GetScreenDpi() const = 0;
    // A density that is not a positive finite number is refused (logged): scripts divide by it.
    virtual void SetScreenDpi(float dpi) = 0;

    // Opens (or, on a host that opens nothing, records) the UTF-8 URL; null counts as "".
    virtual void OpenURL(const char* url) = 0;
    // The URLs asked for, oldest first (a host keeps the most recent ones); "" past the end.
    virtual size_t GetOpenedURLCount() const = 0;
    virtual core::string GetOpenedURL(size_t index) const = 0;

    // Every setting back to its start value, the recorded URLs dropped (tests).
    virtual void Reset() = 0;
};

HostDevice& GetHostDevice();
