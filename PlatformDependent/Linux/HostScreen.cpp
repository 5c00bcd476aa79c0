/*
 * Routes screen requests to the installed host's HostScreens and supplies a fallback when there is
 * none. The free functions go through GetHostScreens on each call, so they follow a change of
 * host. The default size and the display-size query live here rather than in the host record, so
 * they survive an install or uninstall.
 */
#include "PlatformDependent/Linux/HostScreen.h"

#include "PlatformDependent/Linux/HostPlatform.h"

namespace
{
// The stand-in of an absent host: a default-sized screen with one display that keeps nothing.
class AbsentScreen final : public HostScreen
{
public:
    int GetWidth() const override { return kDefaultWidth; }
    int GetHeight() const override { return kDefaultHeight; }
    bool RequestResolution(int, int) override { return false; }
    bool HasPendingResolution() const override { return false; }
    bool ApplyPendingResolution() override { return false; }
    int GetDisplayCount() const override { return 1; }
    // The single display has index 0; other indexes, negative ones included, are inactive and
    // cannot be made current.
    bool IsDisplayActive(int displayIndex) const override { return displayIndex == 0; }
    int GetCurrentDisplay() const override { return 0; }
    bool SetCurrentDisplay(int displayIndex) override { return displayIndex == 0; }
    void SetRequestedCursorLockMode(CursorLockMode) override {}
    CursorLockMode GetRequestedCursorLockMode() const override { return CursorLockMode::None; }
    CursorLockMode GetCursorLockMode() const override { return CursorLockMode::None; }
    void SetCursorLockSuspension(CursorLockSuspension) override {}
    void ClearCursorLockSuspension(CursorLockSuspension) override {}
    CursorLockSuspension GetCursorLockSuspension() const override { return CursorLockSuspension::None; }
    void SetShowCursor(bool) override {}
    bool GetShowCursor() const override { return true; }
    void SetIsMouseInsideScreen(bool) override {}
    bool GetIsMouseInsideScreen() const override { return false; }
    bool ContainsPoint(float, float) const override { return false; }
};

// No screen can be made; the stand-in answers for the missing one.
class AbsentScreens final : public HostScreens
{
public:
    bool Create(int, int) override { return false; }
    void Destroy() override {}
    HostScreen* Current() override { return nullptr; }
    HostScreen& CurrentOrStandIn() override { return m_StandIn; }

private:
    AbsentScreen m_StandIn;
};
} // namespace

HostScreens& GetHostScreens()
{
    if (HostScreens* screens = GetHostPlatform().screens)
        return *screens;
    ReportUnfilledHostSeam("screen");
    static AbsentScreens absent;
    return absent;
}

namespace
{
int g_DefaultScreenWidth = HostScreen::kDefaultWidth;
int g_DefaultScreenHeight = HostScreen::kDefaultHeight;
} // namespace

void SetDefaultHostScreenSize(int width, int height)
{
    // One zero side resets both, so a given side is never paired with a default one: (0, 1080)
    // gives 1280 x 720, not 1280 x 1080. Negative sizes are stored as given and left for Create to
    // judge.
    const bool reset = width == 0 || height == 0;
    g_DefaultScreenWidth = reset ? HostScreen::kDefaultWidth : width;
    g_DefaultScreenHeight = reset ? HostScreen::kDefaultHeight : height;
}

bool CreateHostScreen()
{
    // The default is read at this moment; changing it later does not resize a screen already made.
    return CreateHostScreen(g_DefaultScreenWidth, g_DefaultScreenHeight);
}

bool CreateHostScreen(int width, int height)
{
    return GetHostScreens().Create(width, height);
}

void DestroyHostScreen()
{
    GetHostScreens().Destroy();
}

// Use this form to test whether a screen exists; the result may be null.
HostScreen* GetHostScreenPtr()
{
    return GetHostScreens().Current();
}

HostScreen& GetHostScreen()
{
    return GetHostScreens().CurrentOrStandIn();
}

namespace
{
HostDisplaySizeQuery g_DisplaySizeQuery = nullptr;
}

void SetHostDisplaySizeQuery(HostDisplaySizeQuery query)
{
    g_DisplaySizeQuery = query;
}

// Null until a query is set, so test the result before calling it.
HostDisplaySizeQuery GetHostDisplaySizeQuery()
{
    return g_DisplaySizeQuery;
}
