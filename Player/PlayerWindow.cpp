#include "Player/PlayerWindow.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include <SDL.h>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"

// Last: the window system's own headers define short macro names.
#include <SDL_syswm.h>

namespace
{
// The driver that has no window system behind it.
constexpr char kDummyDriver[] = "dummy";

unsigned long WindowSystemId(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        return static_cast<unsigned long>(info.info.x11.window);
    return SDL_GetWindowID(window);
}

// A window the window system destroys under the player (not asked to close: taken away) makes every
// later drawing request fail, and the X library's default answer to a failed request ends the
// process. While the window is open, the failures that name it are taken here as its loss instead;
// every other failure goes to the handler there was. The X library is the one SDL loaded.
using XErrorHandlerCall = int (*)(Display*, XErrorEvent*);
using SetXErrorHandlerCall = XErrorHandlerCall (*)(XErrorHandlerCall);
using XSyncCall = int (*)(Display*, Bool);

std::atomic<unsigned long> g_GuardedWindow{0};
std::atomic<bool> g_GuardedWindowLost{false};
XErrorHandlerCall g_PreviousXErrorHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error)
{
    const unsigned long window = g_GuardedWindow.load();
    if (window != 0 && error->resourceid == window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch))
    {
        g_GuardedWindowLost = true;
        return 0;
    }
    return g_PreviousXErrorHandler != nullptr ? g_PreviousXErrorHandler(display, error) : 0;
}

struct XLibrary
{
    SetXErrorHandlerCall setErrorHandler = nullptr;
    XSyncCall sync = nullptr;
};

XLibrary LoadedXLibrary()
{
    XLibrary x;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return x;
    x.setErrorHandler = reinterpret_cast<SetXErrorHandlerCall>(dlsym(library, "XSetErrorHandler"));
    x.sync = reinterpret_cast<XSyncCall>(dlsym(library, "XSync"));
    dlclose(library); // SDL keeps it loaded
    if (x.setErrorHandler == nullptr || x.sync == nullptr)
        x = XLibrary();
    return x;
}

// The X display of an X11 window (null on other drivers).
Display* XDisplayOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.display;
    return nullptr;
}

void GuardXWindow(Display* display, unsigned long window)
{
    const XLibrary x = LoadedXLibrary();
    if (display == nullptr || x.setErrorHandler == nullptr || g_GuardedWindow.load() != 0)
        return;
    x.sync(display, False);
    g_GuardedWindowLost = false;
    g_GuardedWindow = window;
    g_PreviousXErrorHandler = x.setErrorHandler(&OnXError);
}

// After the window went: its last requests are answered, then the handler there was comes back.
void ReleaseXWindow(Display* display)
{
    const XLibrary x = LoadedXLibrary();
    if (g_GuardedWindow.load() == 0 || x.setErrorHandler == nullptr)
        return;
    if (display != nullptr)
        x.sync(display, False);
    x.setErrorHandler(g_PreviousXErrorHandler);
    g_PreviousXErrorHandler = nullptr;
    g_GuardedWindow = 0;
}
} // namespace

PlayerWindow::~PlayerWindow()
{
    Close();
}

bool PlayerWindow::Open(const char* title)
{
    if (m_Window != nullptr)
        return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
    {
        ErrorString("vantorel: no window can open before the window system's video subsystem starts");
        return false;
    }
    if (std::strcmp(driver, kDummyDriver) == 0)
    {
        ErrorString("vantorel: the 'dummy' video driver opens no window");
        return false;
    }
    // The window's surface is the window system's own image of the window: SDL's default, a texture
    // drawn through a GL renderer of its own, would make a second GL context current on the thread
    // that draws the frames.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Made small and hidden; Show gives it the main screen's size once the screen is known.
    m_Window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, SDL_WINDOW_HIDDEN);
    if (m_Window == nullptr)
    {
        ErrorStringMsg("vantorel: the window cannot be made (%s)", SDL_GetError());
        return false;
    }
    m_WindowId = SDL_GetWindowID(m_Window);
    m_NativeId = WindowSystemId(m_Window);
    m_CloseRequested = false;
    m_XDisplay = XDisplayOf(m_Window);
    if (m_XDisplay != nullptr)
        GuardXWindow(static_cast<Display*>(m_XDisplay), m_NativeId);
    SDL_AddEventWatch(&PlayerWindow::WatchEvent, this);
    m_WatchAdded = true;
    return true;
}

bool PlayerWindow::Show(int width, int height)
{
    if (m_Window == nullptr)
        return false;
    if (!ResizeTo(width, height))
        return false;
    // Placed where the display shows it whole when it fits (a screen's corner stays on the display).
    SDL_SetWindowPosition(m_Window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(m_Window);
    int shownWidth = 0, shownHeight = 0;
    SDL_GetWindowSize(m_Window, &shownWidth, &shownHeight);
    PrintConsole("vantorel: window 0x%lx opened (%d x %d)\n", m_NativeId, shownWidth, shownHeight);
    return true;
}

void PlayerWindow::Close()
{
    if (m_Sink != nullptr)
        ListenTo(nullptr);
    if (m_WatchAdded)
    {
        SDL_DelEventWatch(&PlayerWindow::WatchEvent, this);
        m_WatchAdded = false;
    }
    if (m_Window != nullptr)
    {
        SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
        if (m_XDisplay != nullptr)
            ReleaseXWindow(static_cast<Display*>(m_XDisplay));
    }
    m_XDisplay = nullptr;
    m_WindowId = 0;
}

bool PlayerWindow::ResizeTo(int width, int height)
{
    if (width < 1 || height < 1 || width > kFrameSinkMaxSide || height > kFrameSinkMaxSide)
    {
        ErrorStringMsg("vantorel: a window of %d x %d pixels is outside 1..%d", width, height,
                       kFrameSinkMaxSide);
        return false;
    }
    int current[2] = {0, 0};
    SDL_GetWindowSize(m_Window, &current[0], &current[1]);
    if (current[0] != width || current[1] != height)
        SDL_SetWindowSize(m_Window, width, height);
    return true;
}

void PlayerWindow::ListenTo(FrameSink* sink)
{
    if (m_Sink != nullptr)
        m_Sink->SetPresentedListener(nullptr, nullptr);
    m_Sink = sink;
    if (sink == nullptr)
        return;
    // The listener reads the frame from the ring.
    if (sink->RingCapacity() == 0)
        sink->SetRingCapacity(1);
    sink->SetPresentedListener(&PlayerWindow::OnFramePresented, this);
}

void PlayerWindow::OnFramePresented(const FrameSink& sink, void* user)
{
    auto* self = static_cast<PlayerWindow*>(user);
    const FrameImage* frame = sink.Recent(0);
    if (frame == nullptr || frame->width < 1 || frame->height < 1)
        return;
    const size_t bytes = size_t(frame->width) * size_t(frame->height) * 4;
    if (frame->pixels.size() < bytes)
        return;
    std::lock_guard<std::mutex> hold(self->m_Lock);
    self->m_Pending.assign(frame->pixels.data(), frame->pixels.data() + bytes);
    self->m_PendingWidth = frame->width;
    self->m_PendingHeight = frame->height;
    self->m_HasPending = true;
}

int PlayerWindow::WatchEvent(void* user, SDL_Event* event)
{
    auto* self = static_cast<PlayerWindow*>(user);
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE &&
        event->window.windowID == self->m_WindowId)
        self->m_CloseRequested = true;
    return 1;
}

bool PlayerWindow::CloseRequested() const
{
    return m_CloseRequested || (m_XDisplay != nullptr && g_GuardedWindowLost.load());
}

bool PlayerWindow::Update()
{
    if (m_Window == nullptr || CloseRequested())
        return false;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (!m_HasPending)
            return true;
        m_Shown.swap(m_Pending);
        width = m_PendingWidth;
        height = m_PendingHeight;
        m_HasPending = false;
    }
    if (!ResizeTo(width, height))
        return false;
    SDL_Surface* surface = SDL_GetWindowSurface(m_Window);
    if (surface == nullptr)
    {
        if (!m_SurfaceErrorLogged)
            ErrorStringMsg("vantorel: the window has no surface to show frames in (%s)", SDL_GetError());
        m_SurfaceErrorLogged = true;
        return false;
    }
    // A window the window system kept at another size shows the frame's top left part.
    const int copyWidth = width < surface->w ? width : surface->w;
    const int copyHeight = height < surface->h ? height : surface->h;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    const int converted =
        SDL_ConvertPixels(copyWidth, copyHeight, SDL_PIXELFORMAT_RGBA32, m_Shown.data(), width * 4,
                          surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (converted != 0 || SDL_UpdateWindowSurface(m_Window) != 0)
    {
        if (!m_SurfaceErrorLogged)
            ErrorStringMsg("vantorel: a frame could not be shown in the window (%s)", SDL_GetError());
        m_SurfaceErrorLogged = true;
        return false;
    }
    ++m_FramesShown;
    return true;
}
