/*
 * Keeps the host's screens: one main screen and a list of further ones, owned here and handed out
 * as raw pointers that last until the screen is replaced or destroyed. Creation and mode changes
 * go through SetPixelSize, which checks the numbers and turns pixels into points. Further screens
 * need a main screen first. Sizes are stored as held in portrait; the interface orientation is
 * applied when bounds are read or a point is converted.
 */
#include "PlatformDependent/Linux/UIKit/UIScreen.h"

#include <memory>

#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::unique_ptr<UIScreen> g_MainScreen;
std::vector<std::unique_ptr<UIScreen>> g_OtherScreens;


bool IsLandscape(int32_t orientation)
{
    return orientation == 3 || orientation == 4;
}
} // namespace

UIScreen* UIScreen::MainScreen()
{
    return g_MainScreen.get();
}

namespace
{
std::unique_ptr<UIScreen> MakeScreen(int widthPixels, int heightPixels, CGFloat scale, int maximumFramesPerSecond)
{
    std::unique_ptr<UIScreen> screen(new UIScreen());
    if (!screen->SetPixelSize(widthPixels, heightPixels, scale, maximumFramesPerSecond))
        return nullptr;
    return screen;
}
} // namespace

bool UIScreen::SetPixelSize(int widthPixels, int heightPixels, CGFloat scale, int maximumFramesPerSecond)
{
    // Written as a negated comparison so that a NaN scale is refused too. Nothing is assigned
    // before this check, which is what keeps a refused screen unchanged.
    if (widthPixels <= 0 || heightPixels <= 0 || !(scale > 0))
    {
        ErrorStringMsg("UIScreen: a screen of %d x %d pixels at scale %g cannot be made", widthPixels,
                       heightPixels, scale);
        return false;
    }
    // Pixels divided by scale give points: 1170 pixels at scale 3 are 390 points.
    m_FixedWidth = widthPixels / scale;
    m_FixedHeight = heightPixels / scale;
    m_Scale = scale;
    m_MaximumFramesPerSecond = maximumFramesPerSecond > 0 ? maximumFramesPerSecond : 60;
    return true;
}

bool UIScreen::MakeMainScreen(int widthPixels, int heightPixels, CGFloat scale, int maximumFramesPerSecond)
{
    // Built before the old screen is touched, so a refused size leaves the earlier main screen in
    // place. On success the earlier object is destroyed and pointers to it end; further screens
    // stay connected.
    std::unique_ptr<UIScreen> screen = MakeScreen(widthPixels, heightPixels, scale, maximumFramesPerSecond);
    if (screen == nullptr)
        return false;
    g_MainScreen = std::move(screen);
    return true;
}

void UIScreen::DestroyMainScreen()
{
    // Last connected goes first, each posting its disconnection while the main screen still
    // exists. The main screen itself goes without a notification.
    while (!g_OtherScreens.empty())
        DisconnectScreen(g_OtherScreens.back().get());
    g_MainScreen.reset();
    // Swapping with a temporary also releases the vector's storage.
    std::vector<std::unique_ptr<UIScreen>>().swap(g_OtherScreens);
}

std::vector<UIScreen*> UIScreen::Screens()
{
    std::vector<UIScreen*> screens;
    if (g_MainScreen == nullptr)
        return screens;
    screens.push_back(g_MainScreen.get());
    for (const std::unique_ptr<UIScreen>& screen : g_OtherScreens)
        screens.push_back(screen.get());
    return screens;
}

UIScreen* UIScreen::ConnectScreen(int widthPixels, int heightPixels, CGFloat scale, int maximumFramesPerSecond)
{
    if (g_MainScreen == nullptr)
    {
        ErrorStringMsg("UIScreen: a further screen cannot connect before the main screen is made");
        return nullptr;
    }
    std::unique_ptr<UIScreen> screen = MakeScreen(widthPixels, heightPixels, scale, maximumFramesPerSecond);
    if (screen == nullptr)
        return nullptr;
    g_OtherScreens.push_back(std::move(screen));
    // The list holds pointers, so a screen's address stays the same when the list grows.
    UIScreen* connected = g_OtherScreens.back().get();
    NSNotificationCenter::DefaultCenter().PostNotificationName(kUIScreenDidConnectNotification, connected);
    return connected;
}

bool UIScreen::DisconnectScreen(UIScreen* screen)
{
    auto find = [screen]() {
        for (auto it = g_OtherScreens.begin(); it != g_OtherScreens.end(); ++it)
            if (it->get() == screen)
                return it;
        return g_OtherScreens.end();
    };
    if (find() == g_OtherScreens.end())
    {
        ErrorStringMsg("UIScreen: %s cannot be disconnected",
                       screen != nullptr && screen == g_MainScreen.get() ? "the main screen" : "a screen that is not connected");
        return false;
    }
    // Posted while the screen is still listed and alive, so observers can read it. An observer
    // that connects another screen can reallocate the list, which would invalidate an iterator
    // taken earlier.
    NSNotificationCenter::DefaultCenter().PostNotificationName(kUIScreenDidDisconnectNotification, screen);
    // Looked up again: an observer may have changed the list.
    auto it = find();
    if (it != g_OtherScreens.end())
        g_OtherScreens.erase(it);
    return true;
}

CGRect UIScreen::GetBounds() const
{
    if (IsLandscape(m_InterfaceOrientation))
        return CGRectMake(0, 0, m_FixedHeight, m_FixedWidth);
    return GetFixedBounds();
}

void UIScreen::SetInterfaceOrientation(int32_t orientation)
{
    m_InterfaceOrientation = orientation >= 1 && orientation <= 4 ? orientation : 1;
}

CGPoint UIScreen::ConvertToFixedCoordinateSpace(const CGPoint& point) const
{
    const CGFloat w = m_FixedWidth;
    const CGFloat h = m_FixedHeight;
    // With a fixed size of 390 x 844, the interface origin (0, 0) maps to (390, 844) for 2, (390,
    // 0) for 3 and (0, 844) for 4. In landscape the axes swap, so point.x runs along the fixed
    // height.
    switch (m_InterfaceOrientation)
    {
        case 2: // turned half way: the interface's origin is the fixed space's far corner
            return CGPoint{w - point.x, h - point.y};
        case 3: // landscape right: the interface's origin lies at the fixed space's top right
            return CGPoint{w - point.y, point.x};
        case 4: // landscape left: at its bottom left
            return CGPoint{point.y, h - point.x};
        default:
            return point;
    }
}
