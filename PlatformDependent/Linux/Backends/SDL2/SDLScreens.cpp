/*
 * Mirrors SDL's displays as UIScreen objects in a list whose positions are the display indexes.
 * Start opens SDL's video subsystem, Sync builds the list, and Pump then drains SDL's queue:
 * HandleEvent changes the screens or ends the application, and events it turns down are offered to
 * the forwarder. The state sits in file-level variables without a lock. At the bottom an adapter
 * puts the same functions behind the host window system and registers itself during static
 * initialization.
 */
#include "PlatformDependent/Linux/Backends/SDL2/SDLScreens.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

#include "PlatformDependent/Linux/HostWindowSystem.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool g_Started = false;
std::function<void()> g_QuitHandler;
// By display index; entry 0 stands for the main screen (null: it is not ours, and its maker may
// replace it), the others are the further screens connected here.
std::vector<UIScreen*> g_Screens;

bool ReadMode(int displayIndex, SDL_DisplayMode& mode)
{
    if (SDL_GetCurrentDisplayMode(displayIndex, &mode) != 0)
    {
        ErrorStringMsg("SDLScreens: the mode of display %d cannot be read (%s)", displayIndex, SDL_GetError());
        return false;
    }
    return true;
}

// Drops screens from the back until only entry 0 is left. A stored pointer is compared with the
// live screens before use, so one already destroyed is not disconnected a second time.
void DisconnectFurtherScreens()
{
    while (g_Screens.size() > 1)
    {
        // Destroying the main screen takes the further ones with it; those are gone already.
        const std::vector<UIScreen*> connected = UIScreen::Screens();
        if (std::find(connected.begin(), connected.end(), g_Screens.back()) != connected.end())
            UIScreen::DisconnectScreen(g_Screens.back());
        g_Screens.pop_back();
    }
}

// A display is accepted only at the next free position, which keeps positions equal to display
// indexes: with one display known, index 1 fits and index 3 is refused. The list grows only after
// the mode was read and the screen made.
bool ConnectDisplay(int displayIndex)
{
    if (displayIndex != static_cast<int>(g_Screens.size()))
    {
        ErrorStringMsg("SDLScreens: display %d connected, but %zu displays are known", displayIndex,
                       g_Screens.size());
        return false;
    }
    SDL_DisplayMode mode;
    if (!ReadMode(displayIndex, mode))
        return false;
    UIScreen* screen = UIScreen::ConnectScreen(mode.w, mode.h, 1, mode.refresh_rate);
    if (screen == nullptr)
        return false;
    g_Screens.push_back(screen);
    return true;
}

bool DisconnectDisplay(int displayIndex)
{
    if (displayIndex == 0)
    {
        ErrorStringMsg("SDLScreens: display 0 went away; the main screen stays");
        return false;
    }
    if (displayIndex < 0 || displayIndex >= static_cast<int>(g_Screens.size()))
    {
        ErrorStringMsg("SDLScreens: display %d went away, but it is not known", displayIndex);
        return false;
    }
    UIScreen* screen = g_Screens[displayIndex];
    // Later screens move down one place: when display 1 of 0, 1 and 2 goes, the screen that was at
    // 2 answers to 1.
    g_Screens.erase(g_Screens.begin() + displayIndex);
    return UIScreen::DisconnectScreen(screen);
}

bool ResizeDisplay(int displayIndex)
{
    UIScreen* screen = SDLScreens::ScreenOfDisplay(displayIndex);
    if (screen == nullptr)
    {
        ErrorStringMsg("SDLScreens: display %d changed, but it is not known", displayIndex);
        return false;
    }
    SDL_DisplayMode mode;
    if (!ReadMode(displayIndex, mode))
        return false;
    return screen->SetPixelSize(mode.w, mode.h, 1, mode.refresh_rate);
}
} // namespace

bool SDLScreens::Start()
{
    // A repeated Start does not open the subsystem again, because SDL counts the starts and Stop
    // gives back just one.
    if (g_Started)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        ErrorStringMsg("SDLScreens: the video subsystem cannot start (%s)", SDL_GetError());
        return false;
    }
    g_Started = true;
    return true;
}

void SDLScreens::Stop()
{
    if (!g_Started)
        return;
    // The further screens go while the list still names them. The quit handler and the event
    // forwarder are kept.
    DisconnectFurtherScreens();
    std::vector<UIScreen*>().swap(g_Screens);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_Started = false;
}

bool SDLScreens::IsStarted()
{
    return g_Started;
}

const char* SDLScreens::DriverName()
{
    const char* name = g_Started ? SDL_GetCurrentVideoDriver() : nullptr;
    return name != nullptr ? name : "";
}

void SDLScreens::SetQuitHandler(std::function<void()> handler)
{
    g_QuitHandler = std::move(handler);
}

bool SDLScreens::Sync()
{
    if (!g_Started)
    {
        ErrorStringMsg("SDLScreens: the screens cannot be matched before the video subsystem starts");
        return false;
    }
    DisconnectFurtherScreens();
    // Entry 0 survives the step above, so it is cleared here. If display 0 then fails, the list
    // stays empty; if a further one fails, those connected before it stay.
    g_Screens.clear();
    const int count = SDL_GetNumVideoDisplays();
    if (count < 1)
    {
        ErrorStringMsg("SDLScreens: there is no display (%s)", SDL_GetError());
        return false;
    }
    SDL_DisplayMode mode;
    if (!ReadMode(0, mode))
        return false;
    UIScreen* main = UIScreen::MainScreen();
    // An existing main screen is resized in place, so pointers to it stay valid.
    const bool ok = main != nullptr ? main->SetPixelSize(mode.w, mode.h, 1, mode.refresh_rate)
                                    : UIScreen::MakeMainScreen(mode.w, mode.h, 1, mode.refresh_rate);
    if (!ok)
        return false;
    // The placeholder has to go in before the loop: ConnectDisplay(1) wants a list of size 1.
    g_Screens.push_back(nullptr);
    for (int index = 1; index < count; ++index)
    {
        if (!ConnectDisplay(index))
            return false;
    }
    return true;
}

namespace
{
// The pointer in g_ForwardData is handed back unchanged, so its target must live until the
// forwarder is replaced.
bool (*g_Forward)(const SDL_Event&, void*) = nullptr;
void* g_ForwardData = nullptr;
} // namespace

void SDLScreens::SetEventForwarder(bool (*forward)(const SDL_Event& event, void* userData), void* userData)
{
    g_Forward = forward;
    g_ForwardData = userData;
}

size_t SDLScreens::Pump()
{
    if (!g_Started)
        return 0;
    size_t handled = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        // The forwarder is asked only when HandleEvent returned false, and that includes refused
        // display events. An event is counted once, whichever of the two took it.
        if (HandleEvent(event) || (g_Forward != nullptr && g_Forward(event, g_ForwardData)))
            ++handled;
    }
    return handled;
}

bool SDLScreens::HandleEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT)
    {
        // A set handler replaces ending the application. With neither a handler nor an application
        // the request counts as not handled.
        if (g_QuitHandler)
        {
            g_QuitHandler();
            return true;
        }
        UIApplication* application = UIApplication::Shared();
        if (application == nullptr)
            return false;
        application->Terminate(0);
        return true;
    }
    if (event.type != SDL_DISPLAYEVENT)
        return false;
    // Without this check, display 0 connecting would match the empty list's size and be added as a
    // further screen in the main screen's place.
    if (g_Screens.empty())
    {
        ErrorStringMsg("SDLScreens: a display event came before the screens were matched");
        return false;
    }
    const int index = static_cast<int>(event.display.display);
    switch (event.display.event)
    {
        case SDL_DISPLAYEVENT_CONNECTED:
            return ConnectDisplay(index);
        case SDL_DISPLAYEVENT_DISCONNECTED:
            return DisconnectDisplay(index);
        case SDL_DISPLAYEVENT_ORIENTATION:
            return ResizeDisplay(index);
        default:
            return false;
    }
}

UIScreen* SDLScreens::ScreenOfDisplay(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= static_cast<int>(g_Screens.size()))
        return nullptr;
    // Index 0 can give null too, once the main screen has been destroyed.
    return displayIndex == 0 ? UIScreen::MainScreen() : g_Screens[displayIndex];
}

size_t SDLScreens::DisplayCount()
{
    return g_Screens.size();
}

namespace
{
// The window system's seam over the screens above.
class SDLWindowSystem final : public HostWindowSystem
{
public:
    const char* Name() const override { return "SDL2"; }
    bool Start() override
    {
        // Sync may fail after Start has opened the subsystem, and Stop then closes it. If Start
        // itself failed, Stop returns at once.
        if (SDLScreens::Start() && SDLScreens::Sync())
            return true;
        SDLScreens::Stop();
        return false;
    }
    void Stop() override { SDLScreens::Stop(); }
    size_t PumpEvents() override { return SDLScreens::Pump(); }
    const char* DriverName() const override { return SDLScreens::DriverName(); }
    size_t DisplayCount() const override { return SDLScreens::DisplayCount(); }
    void SetQuitHandler(std::function<void()> handler) override { SDLScreens::SetQuitHandler(std::move(handler)); }
};

// Objects in one file are initialized in the order of their definitions, so the window system
// exists before its address is registered.
SDLWindowSystem g_WindowSystem;
[[maybe_unused]] const bool g_WindowSystemRegistered = RegisterHostWindowSystem(&g_WindowSystem);
} // namespace
