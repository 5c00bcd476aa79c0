// The headless host as a HostPlatform (PlatformDependent/Linux/HostPlatform.h): each seam forwards
// to this backend's units (VirtualScreen, TouchSource and PlatformInput, DeviceServices,
// DebugPrompt, HostLoop), and the backend registers itself under kHeadlessHostBackend while the
// program starts, so a start-up installs it by name without naming this folder. The seam objects
// hold no state of their own (static storage, no heap).
#include "PlatformDependent/Linux/Backends/Headless/DebugPrompt.h"
#include "PlatformDependent/Linux/Backends/Headless/DeviceServices.h"
#include "PlatformDependent/Linux/Backends/Headless/HostLoop.h"
#include "PlatformDependent/Linux/Backends/Headless/PlatformInput.h"
#include "PlatformDependent/Linux/Backends/Headless/VirtualScreen.h"
#include "PlatformDependent/Linux/Backends/Headless/StandardInputLines.h"
#include "PlatformDependent/Linux/Backends/Headless/TouchSource.h"
#include "PlatformDependent/Linux/HostPlatform.h"

namespace
{
// Current answers a pointer and CurrentOrStandIn a reference, so only Current can tell a caller
// that there is no screen.
class HeadlessScreens final : public HostScreens
{
public:
    bool Create(int width, int height) override { return CreateVirtualScreen(width, height); }
    void Destroy() override { DestroyVirtualScreen(); }
    HostScreen* Current() override { return GetVirtualScreenPtr(); }
    HostScreen& CurrentOrStandIn() override { return GetVirtualScreen(); }
};

// A call written with a leading :: reaches the free function. Without it, the name would find the
// member being defined, and the override would call itself without end.
class HeadlessInput final : public HostInput
{
public:
    int ActiveTouchCount() const override { return ::ActiveTouchCount(); }
    int TouchCount() const override { return InputGetTouchCount(); }
    bool GetTouch(int index, Touch& out) const override { return InputGetTouch(index, out); }
    bool GetTouchRecord(int index, TouchRecord& out) const override
    {
        return InputGetTouchRecord(index, out);
    }
    bool SetScriptedTouches(const Touch* touches, size_t count) override
    {
        return ::SetScriptedTouches(touches, count);
    }
    void ClearScriptedTouches() override { ::ClearScriptedTouches(); }
};

// Groups the sensor, orientation, window-mode, dpi and URL functions behind one interface. The
// object has no members, so a value given to a setter can only be kept behind the function it
// forwards to.
class HeadlessDevice final : public HostDevice
{
public:
    void GetAcceleration(float& x, float& y, float& z) const override { InputGetAcceleration(x, y, z); }
    bool IsTouchPressureSupported() const override { return InputGetTouchPressureSupported(); }
    bool IsMousePresent() const override { return InputIsMousePresent(); }
    int32_t GetKeyboardStatus() const override { return HeadlessKeyboardStatus(); }
    bool GetMultiTouchEnabled() const override { return InputGetMultiTouchEnabled(); }
    void SetMultiTouchEnabled(bool enabled) override { InputSetMultiTouchEnabled(enabled); }
    void RequestOrientation(ScreenOrientation orientation) override { ScreenRequestOrientation(orientation); }
    ScreenOrientation GetRequestedOrientation() const override { return ScreenGetRequestedOrientation(); }
    bool IsAutoRotationRequested() const override { return ScreenIsAutoRotationRequested(); }
    void SetOrientationEnabled(EnabledOrientation orientation, bool enabled) override
    {
        ScreenSetOrientationEnabled(orientation, enabled);
    }
    bool IsOrientationEnabled(EnabledOrientation orientation) const override
    {
        return ScreenIsOrientationEnabled(orientation);
    }
    FullScreenMode GetFullScreenMode() const override { return ScreenGetFullScreenMode(); }
    void SetFullScreenMode(FullScreenMode mode) override { ScreenSetFullScreenMode(mode); }
    float GetScreenDpi() const override { return DeviceScreenDpi(); }
    void SetScreenDpi(float dpi) override { SetDeviceScreenDpi(dpi); }
    void OpenURL(const char* url) override { PlatformOpenURL(url); }
    // The :: matters here and in GetOpenedURL for the same reason as in HeadlessInput: the plain
    // name is this member.
    size_t GetOpenedURLCount() const override { return ::GetOpenedURLCount(); }
    core::string GetOpenedURL(size_t index) const override { return ::GetOpenedURL(index); }
    void Reset() override { ResetDeviceServices(); }
};

// Passes message, step and userData on as they came; nothing is copied or kept in this object.
class HeadlessDebugPrompt final : public HostDebugPrompt
{
public:
    void Show(const char* message, DebugPromptStep step, void* userData) override
    {
        ShowDebugPrompt(message, step, userData);
    }
};

// The stop flag, suspend flag and target rate are process-wide atomics in HostLoop.cpp, so this
// object and the signal handlers work on the same state. Suspending takes two calls:
// TakeSuspendRequest reports and clears the request, then SuspendProcess stops the process, which
// leaves the caller room to pause the player in between.
class HeadlessLoop final : public HostLoop
{
public:
    HostLoopResult Run(const HostLoopOptions& options) override { return RunHostLoop(options); }
    void RequestStop() override { RequestHostLoopStop(); }
    bool IsStopRequested() const override { return IsHostLoopStopRequested(); }
    // A stop request outlives the run it ended. Until this is called, another Run with frames to
    // do returns before its first frame.
    void ClearStopRequest() override { ClearHostLoopStopRequest(); }
    bool InstallStopSignals() override { return InstallHostLoopStopSignals(); }
    bool InstallSuspendSignal() override { return InstallHostSuspendSignal(); }
    bool TakeSuspendRequest() override { return TakeHostSuspendRequest(); }
    void SuspendProcess() override { SuspendHostProcess(); }
    // Besides storing the rate for the loop, the hook notifies the frame-rate listener, so a
    // change made through this seam reaches both.
    void SetTargetFrameRate(int targetFrameRate) override { callbackFramerateChange(targetFrameRate); }
    int GetTargetFrameRate() const override { return GetHostTargetFrameRate(); }
};

// Standard input, read by the lines (StandardInputLines.h).
class HeadlessTextInput final : public HostTextInput
{
public:
    std::unique_ptr<HostLineSource> OpenStandardInput(std::size_t maxLineBytes) override
    {
        // Each call makes a new reader on descriptor 0, owned by the caller.
        return std::make_unique<StandardInputLines>(0, maxLineBytes);
    }
};

// FillHeadlessHost hands out the addresses of these objects, so they must outlive any HostPlatform
// filled from them.
HeadlessScreens g_Screens;
HeadlessInput g_Input;
HeadlessDevice g_Device;
HeadlessDebugPrompt g_DebugPrompt;
HeadlessLoop g_Loop;
HeadlessTextInput g_TextInput;

// Writes only the seam pointers, so filling the same host twice gives the same result.
void FillHeadlessHost(HostPlatform& host)
{
    host.screens = &g_Screens;
    host.input = &g_Input;
    host.device = &g_Device;
    host.debugPrompt = &g_DebugPrompt;
    host.loop = &g_Loop;
    host.textInput = &g_TextInput;
}

// Has to be defined before g_Registrar: namespace-scope objects in one translation unit are
// initialised in order of definition, and the registrar's constructor is given this record.
HostBackend g_Headless{kHeadlessHostBackend, &FillHeadlessHost};
// Nothing refers to this object by name; its constructor does the work. When this unit is linked
// from a static library, something must pull its object file in, or the constructor does not run.
const HostBackendRegistrar g_Registrar(g_Headless);
} // namespace
