#pragma once
// ScreenManagerIPhone: the shared screen state of the phone's screen manager and the entry points
// through which the application layer reports the view's size, orientation and safe area and picks
// up the engine's requests (a resolution, an orientation) at its next repaint.
//
// The current size is the requested resolution when one is set, else the size last reported; a
// requested resolution is kept in the shape of the orientation in force (portrait: taller than wide,
// landscape: wider than tall). A reported orientation that does not match the reported size's shape
// is corrected to the one that does. The current size is also the host screen's, so the engine's
// own screen queries answer it.
//
// Orientation codes: 0 unknown, 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape
// right, 5 auto-rotation. The enabled orientations are the base's autorotation mask, in which
// orientation o is bit o - 1.
//
// It is the engine's screen manager (ScreenManager.h) while its bindings are installed.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Graphics/ScreenManager.h"

struct ScreenSafeArea
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

class ScreenManagerIPhone final : public ScreenManager
{
public:
    static constexpr int32_t kRefreshRate = 60;
    // GetSleepTimeout's answers: never sleep, or the system's idle time-out.
    static constexpr int32_t kNeverSleep = -1;
    static constexpr int32_t kSystemSleepTimeout = 15;

    // Stores the request; requested width and height then follow the orientation in force (the
    // pending request's, else the current one).
    void RequestResolution(int32_t width, int32_t height);
    // The base's request: the base keeps the four values until it applies them, and the size is
    // requested as above at once (a kept side, kScreenKeepCurrent, as it is now; full screen and
    // refresh rate are the device's).
    void RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate) override;
    // Applying a request sets the size as requested.
    void SetResolutionImmediate(int32_t width, int32_t height, int32_t fullScreen,
                                int32_t refreshRate) override;
    ScreenResolution GetCurrentResolution() const override;
    // The host screen's mode (its size at the device's refresh rate); without a host screen, the
    // current size when there is one; else nothing.
    void GetSupportedResolutions(std::vector<ScreenResolution>& out) const override;
    int32_t GetWidth() const override { return m_CurrentWidth; }
    int32_t GetHeight() const override { return m_CurrentHeight; }
    // An external display's size is its colour surface's, from the display table; false for an
    // index without a display or a display without a colour surface.
    bool GetExternalDisplaySize(int32_t display, int32_t& width, int32_t& height) const override;
    ScreenSafeArea GetSafeArea() const { return m_SafeArea; }

    // Records the request for the application layer; 5 asks for auto-rotation.
    void RequestOrientation(int32_t orientation);
    // The start-up defaults of the player settings: the enabled mask from the four auto-rotation
    // flags, then the default orientation requested (0 portrait, 1 portrait upside down, 2 landscape
    // right, 3 landscape left, 4 auto-rotation; any other value requests nothing).
    void ApplyOrientationDefaults(int32_t defaultScreenOrientation, bool portrait, bool portraitUpsideDown,
                                  bool landscapeLeft, bool landscapeRight);
    // Its two steps: the enabled mask from the four auto-rotation flags; the request of a default
    // orientation 0..3 (4, auto-rotation, is no default orientation here and requests nothing, nor
    // does any other value).
    void ApplyEnabledOrientations(bool portrait, bool portraitUpsideDown, bool landscapeLeft, bool landscapeRight);
    void RequestDefaultOrientation(int32_t defaultScreenOrientation);
    int32_t GetScreenOrientation() const { return m_CurrentOrientation; }
    // Only the application layer sets the orientation (DurezSetScreenSizeAndOrientation): this prints
    // "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation" and changes nothing.
    void SetScreenOrientation(int32_t orientation);

    // The enabled-orientation mask: sets the given bits when enabled, clears them otherwise.
    void SetOrientationEnabled(uint32_t bits, bool enabled) { SetAutorotation(bits, enabled); }
    uint32_t GetEnabledOrientations() const { return GetAutorotationMask(); }

    // -1 while the idle timer is disabled, else 15; -1 disables it, any other value enables it.
    int32_t GetSleepTimeout() const { return m_IdleTimerDisabled ? kNeverSleep : kSystemSleepTimeout; }
    void SetSleepTimeout(int32_t timeout) { m_IdleTimerDisabled = timeout == kNeverSleep; }

    // ---- The application layer's side ----
    // The view's size and the interface orientation; answers the orientation as corrected to the
    // size's shape. Orientation 0 stores the reported size only and answers 0.
    int32_t SetScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation);
    void SetSafeArea(float x, float y, float width, float height);
    // The size of a recreated main surface, taken as the current size directly.
    void SetCurrentScreenSize(int32_t width, int32_t height);
    // The pending request's orientation, else the current one.
    int32_t GetRequestedOrientation() const;
    // Bit orientation - 1 of the mask; false outside 1..32.
    bool IsOrientationEnabled(int32_t orientation) const;
    bool HasOrientationRequest() const { return m_RequestPending; }
    bool IsAutorotationRequested() const { return m_AutorotationRequested; }
    // The request is taken: no request pending, the requested orientation 0 (auto-rotation requested
    // keeps its value).
    void ClearOrientationRequest();
    bool IsIdleTimerEnabled() const { return !m_IdleTimerDisabled; }
    void SetIdleTimerEnabled(bool enabled) { m_IdleTimerDisabled = !enabled; }

    int32_t GetReportedWidth() const { return m_ReportedWidth; }
    int32_t GetReportedHeight() const { return m_ReportedHeight; }
    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }

private:
    void AlignRequestedResolution(int32_t orientation);
    // The host screen takes the current size (when a screen exists and the size is one it can have).
    void PushCurrentSize() const;

    int32_t m_ReportedWidth = 0;
    int32_t m_ReportedHeight = 0;
    int32_t m_CurrentWidth = 0;
    int32_t m_CurrentHeight = 0;
    ScreenSafeArea m_SafeArea;
    int32_t m_CurrentOrientation = 0;
    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    int32_t m_RequestedOrientation = 0;
    bool m_RequestPending = false;
    bool m_AutorotationRequested = false;
    bool m_IdleTimerDisabled = false;
};

// The process's screen state.
ScreenManagerIPhone& GetScreenManagerIPhone();

// The managed Screen bindings answer from this state once it is installed (at the engine's start
// without graphics) and from the host screen before and after. Uninstalling also destroys the
// screen manager's lower-resolution blit texture (while the graphics device still exists).
void InstallScreenManagerBindings();
void UninstallScreenManagerBindings();

// The application layer's entry points over it.
int32_t DurezSetScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation);
void DurezSetSafeArea(float x, float y, float width, float height);
void SetCurrentScreenSize(int32_t width, int32_t height);
int32_t DurezGetRequestedOrientation();
bool DurezIsOrientationEnabled(int32_t orientation);
bool DurezHasOrientationRequest();
bool DurezIsAutorotationRequested();
void DurezClearOrientationRequest();
bool DurezIsIdleTimerEnabled();
void DurezSetIdleTimerEnabled(bool enabled);
