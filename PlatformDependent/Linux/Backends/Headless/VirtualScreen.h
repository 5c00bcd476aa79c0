#pragma once
// VirtualScreen: the virtual screen of the headless host (its HostScreen), in place of the phone's
// screen manager. One display of a fixed size (1280 x 720 unless created otherwise), the cursor-lock
// request with its suspension bits, the cursor flag, the mouse-inside-screen flag, the current
// display, and a resolution request that takes effect when the player loop applies it.
//
// Ownership: CreateVirtualScreen makes the process's one instance (in static storage, no heap) and
// DestroyVirtualScreen ends it; the headless host's screens (HeadlessHost.cpp) call them for the
// engine's start-up and clean-up sequences. Main thread only.

#include "PlatformDependent/Linux/HostScreen.h"

class VirtualScreen final : public HostScreen
{
public:
    // Largest side a virtual screen may have; larger requests are refused.
    static constexpr int kMaxDimension = 16384;

    VirtualScreen(int width, int height) : m_Width(width), m_Height(height) {}

    // True for sizes of 1 to kMaxDimension pixels on each side.
    static bool IsValidSize(int width, int height);

    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }

    // Records a resolution change for the next ApplyPendingResolution. An invalid size is refused
    // with a logged error (false) and leaves any earlier request in place.
    bool RequestResolution(int width, int height) override;
    bool HasPendingResolution() const override { return m_HasPending; }
    // Applies a pending request; true when the size changed.
    bool ApplyPendingResolution() override;

    int GetDisplayCount() const override { return 1; }
    bool IsDisplayActive(int displayIndex) const override { return displayIndex == 0; }
    int GetCurrentDisplay() const override { return m_CurrentDisplay; }
    // Refuses (logged, false) an index that is not a display; the current display stays.
    bool SetCurrentDisplay(int displayIndex) override;

    void SetRequestedCursorLockMode(CursorLockMode mode) override;
    CursorLockMode GetRequestedCursorLockMode() const override { return m_RequestedLock; }
    // The mode in force: None while any suspension bit is set, else the request.
    CursorLockMode GetCursorLockMode() const override;
    void SetCursorLockSuspension(CursorLockSuspension mask) override { m_Suspension |= mask; }
    void ClearCursorLockSuspension(CursorLockSuspension mask) override { m_Suspension &= ~mask; }
    CursorLockSuspension GetCursorLockSuspension() const override { return m_Suspension; }

    void SetShowCursor(bool show) override { m_ShowCursor = show; }
    bool GetShowCursor() const override { return m_ShowCursor; }

    void SetIsMouseInsideScreen(bool inside) override { m_MouseInside = inside; }
    bool GetIsMouseInsideScreen() const override { return m_MouseInside; }
    // True when the point (pixels, origin bottom left) lies on the screen: 0 <= x < width,
    // 0 <= y < height. NaN is outside.
    bool ContainsPoint(float x, float y) const override;

private:
    int m_Width;
    int m_Height;
    int m_PendingWidth = 0;
    int m_PendingHeight = 0;
    bool m_HasPending = false;
    int m_CurrentDisplay = 0;
    CursorLockMode m_RequestedLock = CursorLockMode::None;
    CursorLockSuspension m_Suspension = CursorLockSuspension::None;
    bool m_ShowCursor = true;
    bool m_MouseInside = false;
};

// Creates the virtual screen with the given size. False, with a logged error, when one exists already
// or the size is invalid.
bool CreateVirtualScreen(int width = VirtualScreen::kDefaultWidth,
                         int height = VirtualScreen::kDefaultHeight);
void DestroyVirtualScreen();
// Null while no virtual screen exists.
VirtualScreen* GetVirtualScreenPtr();
// The screen manager. While none exists this logs an error (once until one is created) and answers
// a default-sized stand-in, so a caller never reaches through null.
VirtualScreen& GetVirtualScreen();
