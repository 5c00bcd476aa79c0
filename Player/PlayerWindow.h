#pragma once
// PlayerWindow: the player's "--window", one window of the window system that shows every frame the
// player presents. The frames are still drawn offscreen and read back into the player's frame sink;
// the sink's listener copies each one (on the presenting thread) and the main thread puts the latest
// into the window's surface after the frame, so the window's pixels are those of the PNG files
// "--write-frames" writes (the window has no alpha: its red, green and blue are the frame's).
//
// The window is made hidden by Open, before the engine starts (a driver that opens no window, SDL's
// "dummy", or a window system that refuses one fails the start-up there), then given the main
// screen's size and shown by Show. A frame of another size (the screen's resolution changed) resizes
// the window to it. Mouse buttons and motion over the window are SDL's input (the input backend makes
// them touches of the game view at the same pixels: the window is the screen at scale 1). A request
// to close the window is seen here (CloseRequested) as well as by the window system's quit request;
// on X11 a window the window system destroys under the player is seen there too (the failed
// requests that name it are taken as its loss, not left to end the process).
//
// SDL's video subsystem must be started (the window system's screens, "--sdl-screens") before Open
// and stay started until Close. Threads: everything on the main thread except the frame sink's
// listener, which may run on the presenting thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class FrameSink;
struct SDL_Window;
union SDL_Event;

class PlayerWindow
{
public:
    PlayerWindow() = default;
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // Makes the window, hidden. False, logged, when the video driver opens no window ("dummy") or
    // the window cannot be made.
    bool Open(const char* title);
    // Sizes the window to `width` x `height` pixels and shows it; prints "window 0xID opened (W x H)"
    // (ID: the window system's id of the window). False, logged, for a size outside the frame sink's.
    bool Show(int width, int height);
    // Lets the window go (nothing when it is not open). The sink's listener must be taken off first.
    void Close();
    bool IsOpen() const { return m_Window != nullptr; }

    // The window system's id of the window (the X window on X11; SDL's own id on other drivers).
    unsigned long NativeId() const { return m_NativeId; }
    // The window was asked to close (its close button, the window system's request), or the window
    // system took it away (destroyed it): nothing more is drawn in it.
    bool CloseRequested() const;

    // Hooks the window to the sink: every frame the sink takes (its ring holds at least one) is kept
    // for the next Update. Null unhooks it.
    void ListenTo(FrameSink* sink);
    // Main thread, after a frame: the latest frame kept, if a new one came, goes into the window.
    // False, logged, when the window's surface cannot take it.
    bool Update();
    // Frames put into the window so far.
    uint64_t FramesShown() const { return m_FramesShown; }

private:
    static void OnFramePresented(const FrameSink& sink, void* user);
    static int WatchEvent(void* user, SDL_Event* event);
    bool ResizeTo(int width, int height);

    SDL_Window* m_Window = nullptr;
    uint32_t m_WindowId = 0;
    unsigned long m_NativeId = 0;
    // Set by SDL's event watch, which runs where events are queued.
    std::atomic<bool> m_CloseRequested{false};
    bool m_WatchAdded = false;
    // The X display of the window (on the X11 driver; null elsewhere), whose failed requests that
    // name the window are taken as its loss while it is open.
    void* m_XDisplay = nullptr;
    FrameSink* m_Sink = nullptr;
    uint64_t m_FramesShown = 0;
    bool m_SurfaceErrorLogged = false;

    // The latest frame taken by the sink and not yet shown (RGBA8, rows top first), under m_Lock.
    std::mutex m_Lock;
    std::vector<uint8_t> m_Pending;
    int m_PendingWidth = 0;
    int m_PendingHeight = 0;
    bool m_HasPending = false;
    // The main thread's copy being shown.
    std::vector<uint8_t> m_Shown;
};
