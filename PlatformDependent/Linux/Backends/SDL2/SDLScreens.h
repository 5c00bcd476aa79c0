#pragma once
// SDLScreens: the interface's screens over a window system's displays, through SDL's video
// subsystem. Start opens the subsystem (the SDL_VIDEODRIVER environment variable chooses the
// driver; "dummy" has one display and needs no window system). Sync makes the main screen from
// display 0 (or resizes the one the host made) and connects a further screen for every other
// display. Pump handles the pending events: a display that connects joins as a further screen, one
// that goes away leaves (the main screen stays: the game draws to it), a display that turned
// resizes its screen to the display's mode, and a quit request ends the application's run with status 0
// (or calls the quit handler, when one is set).
//
// SDL has no scale per display here, so every screen has scale 1 and the display's pixels as points;
// a display without a refresh rate gets the screen's default of 60 frames per second.
//
// Events naming a display that is not known, and displays whose mode cannot be read, are refused
// with a logged error. Threads: main thread only (SDL's video subsystem is main-thread only).

#include <cstddef>
#include <functional>

class UIScreen;
union SDL_Event;

class SDLScreens
{
public:
    // Opens the video subsystem; false (logged, with SDL's reason) when no driver can start.
    static bool Start();
    // Disconnects the further screens made here and closes the subsystem. The main screen is left
    // to its maker.
    static void Stop();
    static bool IsStarted();
    // The video driver's name ("" before Start).
    static const char* DriverName();
    // What a quit request does instead of ending the application's run (empty: end it).
    static void SetQuitHandler(std::function<void()> handler);

    // Matches the screens to the displays now; false (logged) when there is no display or display
    // 0's mode cannot be read. Further screens made by an earlier Sync are replaced.
    static bool Sync();
    // Handles every pending event; the number of events that were handled.
    static size_t Pump();
    // One event: true when it was one of the above and was applied.
    static bool HandleEvent(const SDL_Event& event);
    // Events Pump does not handle itself go to this handler (the backend's input); null drops them.
    static void SetEventForwarder(bool (*forward)(const SDL_Event& event, void* userData), void* userData);

    // The screens by display index (display 0 is the main screen); null past the end.
    static UIScreen* ScreenOfDisplay(int displayIndex);
    static size_t DisplayCount();
};
