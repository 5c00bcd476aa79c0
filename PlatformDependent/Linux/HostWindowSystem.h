#pragma once
// HostWindowSystem: the seam of a window system's displays, for a host that takes the interface's
// screens from them instead of the virtual screen. A backend that reaches a window system registers
// its implementation while the program starts (a static registration in its own unit, so linking
// the backend is what makes it available); a program asks GetHostWindowSystem() for it, null when no
// such backend was linked. One registration per program: a second one is refused (logged) and the
// first stays.
//
// Threads: registration during static initialisation; everything else on the main thread.

#include <cstddef>
#include <functional>

class HostWindowSystem
{
public:
    virtual ~HostWindowSystem() = default;

    // The backend's name ("SDL2").
    virtual const char* Name() const = 0;
    // Opens the window system and matches the interface's screens to its displays (the main screen
    // from the first display); false, logged with the reason, when it cannot.
    virtual bool Start() = 0;
    // Lets the further screens go and closes the window system (nothing when it is not open).
    virtual void Stop() = 0;
    // Handles the pending events (displays that come and go, a quit request); how many were handled.
    virtual size_t PumpEvents() = 0;
    // The window system's driver ("" while it is not open).
    virtual const char* DriverName() const = 0;
    virtual size_t DisplayCount() const = 0;
    // What a quit request does (empty: end the application's run with status 0).
    virtual void SetQuitHandler(std::function<void()> handler) = 0;
};

// False (logged) for a null system or when one is registered already.
bool RegisterHostWindowSystem(HostWindowSystem* system);
HostWindowSystem* GetHostWindowSystem();
