#pragma once
// HostScreen: the screen seam, what the engine asks of the host's screen. One screen at a time with
// one or more displays, a resolution request that takes effect when the player loop applies it, the
// cursor-lock request with its suspension bits, the cursor flag and the mouse-inside-screen flag.
// HostScreens is the host's side of the screen's life: the engine's start-up makes the screen
// (unless the host made one already) and its clean-up ends it.
//
// The effective cursor lock is None while any suspension bit is set (the player suspends it while
// paused and while the application has no focus) and the requested mode otherwise; the request
// itself is kept across suspensions.
//
// The free functions reach the installed host (HostPlatform.h); with none installed they log that
// once and answer as if there were no screen. Main thread only.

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

class HostScreen
{
public:
    // The size of a screen made without one given.
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;

    virtual ~HostScreen() = default;

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;

    // Records a resolution change for the next ApplyPendingResolution. A size the host cannot have
    // is refused with a logged error (false) and leaves any earlier request in place.
    virtual bool RequestResolution(int width, int height) = 0;
    virtual bool HasPendingResolution() const = 0;
    // Applies a pending request; true when the size changed.
    virtual bool ApplyPendingResolution() = 0;

    virtual int GetDisplayCount() const = 0;
    virtual bool IsDisplayActive(int displayIndex) const = 0;
    virtual int GetCurrentDisplay() const = 0;
    // Refuses (logged, false) an index that is not a display; the current display stays.
    virtual bool SetCurrentDisplay(int displayIndex) = 0;

    virtual void SetRequestedCursorLockMode(CursorLockMode mode) = 0;
    virtual CursorLockMode GetRequestedCursorLockMode() const = 0;
    // The mode in force: None while any suspension bit is set, else the request.
    virtual CursorLockMode GetCursorLockMode() const = 0;
    virtual void SetCursorLockSuspension(CursorLockSuspension mask) = 0;
    virtual void ClearCursorLockSuspension(CursorLockSuspension mask) = 0;
    virtual CursorLockSuspension GetCursorLockSuspension() const = 0;

    virtual void SetShowCursor(bool show) = 0;
    virtual bool GetShowCursor() const = 0;

    virtual void SetIsMouseInsideScreen(bool inside) = 0;
    virtual bool GetIsMouseInsideScreen() const = 0;
    // True when the point (pixels, origin bottom left) lies on the screen: 0 <= x < width,
    // 0 <= y < height. NaN is outside.
    virtual bool ContainsPoint(float x, float y) const = 0;
};

class HostScreens
{
public:
    virtual ~HostScreens() = default;

    // Makes the screen. False, with a logged error, when one exists already or the host cannot
    // have that size.
    virtual bool Create(int width, int height) = 0;
    virtual void Destroy() = 0;
    // Null while no screen exists.
    virtual HostScreen* Current() = 0;
    // The screen; while none exists the host logs an error and answers a stand-in of the default
    // size, so a caller never reaches through null.
    virtual HostScreen& CurrentOrStandIn() = 0;
};

// The installed host's screens (an absent one, which has no screen, while no host filled them).
HostScreens& GetHostScreens();

// Makes the host's screen; without a size, at the default screen size below.
bool CreateHostScreen();
bool CreateHostScreen(int width, int height);
// The size a screen made without one gets (HostScreen::kDefaultWidth x kDefaultHeight until set): the
// platform sets the device's size before the engine's start-up makes the screen. A size of 0 (either
// side) goes back to the default. Main thread.
void SetDefaultHostScreenSize(int width, int height);
void DestroyHostScreen();
HostScreen* GetHostScreenPtr();
HostScreen& GetHostScreen();

// The sizes of one display of the engine's display list (its handle is the application layer's):
// the system surface's and the rendering size in pixels. The layer installs the query when it
// starts; without one, or when it answers false, a display answers the host screen's size.
using HostDisplaySizeQuery = bool (*)(void* display, bool rendering, int32_t& width, int32_t& height);
void SetHostDisplaySizeQuery(HostDisplaySizeQuery query);
HostDisplaySizeQuery GetHostDisplaySizeQuery();
