/*
 * Stands in for the host's device so that acceleration is read from the motion input while the
 * other calls pass through unchanged. Installing stores the current device in one static route
 * object and publishes that object in the host platform; uninstalling puts the stored device back.
 * The pointer g_Route is null while nothing is installed, and the three public functions go by it.
 */
#include "PlatformDependent/iPhonePlayer/EntryPoints/MotionDeviceRoute.h"

#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostPlatform.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/MotionInput.h"

namespace
{
// The host's device with the acceleration taken from the motion input.
class MotionDevice : public HostDevice
{
public:
    void SetHost(HostDevice* host) { m_Host = host; }
    HostDevice* Host() const { return m_Host; }

    // The one override that does not go through Device(): each read asks the motion input anew, so
    // no sample is kept here.
    void GetAcceleration(float& x, float& y, float& z) const override { GetMotionInput().GetAcceleration(x, y, z); }
    bool IsTouchPressureSupported() const override { return Device().IsTouchPressureSupported(); }
    bool IsMousePresent() const override { return Device().IsMousePresent(); }
    int32_t GetKeyboardStatus() const override { return Device().GetKeyboardStatus(); }
    bool GetMultiTouchEnabled() const override { return Device().GetMultiTouchEnabled(); }
    void SetMultiTouchEnabled(bool enabled) override { Device().SetMultiTouchEnabled(enabled); }
    void RequestOrientation(ScreenOrientation orientation) override { Device().RequestOrientation(orientation); }
    ScreenOrientation GetRequestedOrientation() const override { return Device().GetRequestedOrientation(); }
    bool IsAutoRotationRequested() const override { return Device().IsAutoRotationRequested(); }
    void SetOrientationEnabled(EnabledOrientation orientation, bool enabled) override
    {
        Device().SetOrientationEnabled(orientation, enabled);
    }
    bool IsOrientationEnabled(EnabledOrientation orientation) const override
    {
        return Device().IsOrientationEnabled(orientation);
    }
    FullScreenMode GetFullScreenMode() const override { return Device().GetFullScreenMode(); }
    void SetFullScreenMode(FullScreenMode mode) override { Device().SetFullScreenMode(mode); }
    float GetScreenDpi() const override { return Device().GetScreenDpi(); }
    void SetScreenDpi(float dpi) override { Device().SetScreenDpi(dpi); }
    void OpenURL(const char* url) override { Device().OpenURL(url); }
    size_t GetOpenedURLCount() const override { return Device().GetOpenedURLCount(); }
    core::string GetOpenedURL(size_t index) const override { return Device().GetOpenedURL(index); }
    void Reset() override { Device().Reset(); }

private:
    // Installed only over a host device (InstallMotionDeviceRoute).
    HostDevice& Device() const { return *m_Host; }

    // Null until the first install. Uninstalling leaves it set, so a caller still holding the
    // route's pointer goes on reaching the host.
    HostDevice* m_Host = nullptr;
};

MotionDevice g_RouteDevice;
MotionDevice* g_Route = nullptr;
} // namespace

void InstallMotionDeviceRoute()
{
    // A second install would take the route for its own host, and forwarded calls would then
    // recurse without end.
    if (g_Route != nullptr)
        return;
    HostPlatform host = GetHostPlatform();
    if (host.device == nullptr)
        return; // a host without a device keeps answering "absent"
    // Set before the route is published, because Device() dereferences the pointer without a
    // check.
    g_RouteDevice.SetHost(host.device);
    g_Route = &g_RouteDevice;
    host.device = g_Route;
    InstallHostPlatform(host);
}

void UninstallMotionDeviceRoute()
{
    if (g_Route == nullptr)
        return;
    HostPlatform host = GetHostPlatform();
    // The seam is given back only if the route still occupies it; a device installed over it in
    // the meantime stays.
    if (host.device == g_Route)
    {
        host.device = g_Route->Host();
        InstallHostPlatform(host);
    }
    g_Route = nullptr;
}

bool IsMotionDeviceRouteInstalled()
{
    return g_Route != nullptr;
}
