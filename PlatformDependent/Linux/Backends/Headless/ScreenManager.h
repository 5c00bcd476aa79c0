#pragma once
// ScreenManager: the virtual screen of this host, in place of the phone's screen manager. One display
// of a fixed size (1280 x 720 unless created otherwise), the cursor-lock request with its suspension
// bits, the cursor flag, the mouse-inside-screen flag, the current display, and a resolution request
// that takes effect when the player loop applies it.
//
// The effective cursor lock is None while any suspension bit is set (the player suspends it while
// paused and while the application has no focus) and the requested mode otherwise; the request itself
// is kept across suspensions.
//
// Ownership: CreateScreenManager makes the process's one instance (in static storage, no heap) and
// DestroyScreenManager ends it; the engine start-up and clean-up sequences call them. Main thread only.

#include <cstdint>

#include "Runtime/Utilities/EnumFlags.h"

enum class CursorLockMode
{
    None = 0,
    Locked = 1,
    Confined = 2,
};

// Reasons the cursor lock is suspended, as a set of bits.
enum class CursorLockSuspension : uint32_t
{
    None = 0,
    Paused = 1,    // the player is paused
    Unfocused = 4, // the application lost input focus
};
ENGINE_ENUM_FLAGS(CursorLockSuspension)

class ScreenManager
{
public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;
    // Largest side a virtual screen may have; larger requests are refused.
    static constexpr int kMaxDimension = 16384;

    ScreenManager(int width, int height) : m_Width(width), m_Height(height) {}

    // True for sizes of 1 to kMaxDimension pixels on each side.
    static bool IsValidSize(int width, int height);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    // Records a resolution change for the next ApplyPendingResolution. An invalid size is refused
    // with a logged error (false) and leaves any earlier request in place.
    bool RequestResolution(int width, int height);
    bool HasPendingResolution() const { return m_HasPending; }
    // Applies a pending request; true when the size changed.
    bool ApplyPendingResolution();

    int GetDisplayCount() const { return 1; }
    bool IsDisplayActive(int displayIndex) const { return displayIndex == 0; }
    int GetCurrentDisplay() const { return m_CurrentDisplay; }
    // Refuses (logged, false) an index that is not a display; the current display stays.
    bool SetCurrentDisplay(int displayIndex);

    void SetRequestedCursorLockMode(CursorLockMode mode);
    CursorLockMode GetRequestedCursorLockMode() const { return m_RequestedLock; }
    // The mode in force: None while any suspension bit is set, else the request.
    CursorLockMode GetCursorLockMode() const;
    void SetCursorLockSuspension(CursorLockSuspension mask) { m_Suspension |= mask; }
    void ClearCursorLockSuspension(CursorLockSuspension mask) { m_Suspension &= ~mask; }
    CursorLockSuspension GetCursorLockSuspension() const { return m_Suspension; }

    void SetShowCursor(bool show) { m_ShowCursor = show; }
    bool GetShowCursor() const { return m_ShowCursor; }

    void SetIsMouseInsideScreen(bool inside) { m_MouseInside = inside; }
    bool GetIsMouseInsideScreen() const { return m_MouseInside; }
    // True when the point (pixels, origin bottom left) lies on the screen: 0 <= x < width,
    // 0 <= y < height. NaN is outside.
    bool ContainsPoint(float x, float y) const;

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

// Creates the screen manager with the given size. False, with a logged error, when one exists already
// or the size is invalid.
bool CreateScreenManager(int width = ScreenManager::kDefaultWidth,
                         int height = ScreenManager::kDefaultHeight);
void DestroyScreenManager();
// Null while no screen manager exists.
ScreenManager* GetScreenManagerPtr();
// The screen manager. While none exists this logs an error (once until one is created) and answers
// a default-sized stand-in, so a caller never reaches through null.
ScreenManager& GetScreenManager();
