/*
 * Gives callers the installed host's device services or, when there are none, a built-in device
 * whose getters return fixed answers and whose setters discard their input. Callers therefore
 * always get a usable reference and need no null check.
 */
#include "PlatformDependent/Linux/HostDevice.h"

#include "PlatformDependent/Linux/HostPlatform.h"

namespace
{
// No device: absent sensors and keyboard, the start values of every setting, nothing stored.
class AbsentDevice final : public HostDevice
{
public:
    void GetAcceleration(float& x, float& y, float& z) const override { x = y = z = 0.0f; }
    bool IsTouchPressureSupported() const override { return false; }
    bool IsMousePresent() const override { return false; }
    int32_t GetKeyboardStatus() const override { return kKeyboardStatusNone; }
    bool GetMultiTouchEnabled() const override { return false; }
    // Dropped, so GetMultiTouchEnabled still answers false after a call with true.
    void SetMultiTouchEnabled(bool) override {}
    void RequestOrientation(ScreenOrientation) override {}
    ScreenOrientation GetRequestedOrientation() const override { return ScreenOrientation::kPortrait; }
    bool IsAutoRotationRequested() const override { return false; }
    void SetOrientationEnabled(EnabledOrientation, bool) override {}
    bool IsOrientationEnabled(EnabledOrientation) const override { return false; }
    FullScreenMode GetFullScreenMode() const override { return FullScreenMode::kFullScreenWindow; }
    void SetFullScreenMode(FullScreenMode) override {}
    float GetScreenDpi() const override { return kDefaultScreenDpi; }
    void SetScreenDpi(float) override {}
    void OpenURL(const char*) override {}
    size_t GetOpenedURLCount() const override { return 0; }
    // The count is 0, so no index is valid; any index gives an empty string.
    core::string GetOpenedURL(size_t) const override { return core::string(kMemString); }
    void Reset() override {}
};
} // namespace

HostDevice& GetHostDevice()
{
    // Looked up on each call, so a device installed later is returned from the next call on, while
    // references handed out earlier still name the absent one.
    if (HostDevice* device = GetHostPlatform().device)
        return *device;
    ReportUnfilledHostSeam("device services");
    static AbsentDevice absent;
    return absent;
}
