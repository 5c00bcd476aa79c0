#include "PlatformDependent/Linux/UIKit/UIScreen.h"

#include <memory>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::unique_ptr<UIScreen> g_MainScreen;

bool IsLandscape(int32_t orientation)
{
    return orientation == 3 || orientation == 4;
}
} // namespace

UIScreen* UIScreen::MainScreen()
{
    return g_MainScreen.get();
}

bool UIScreen::MakeMainScreen(int widthPixels, int heightPixels, CGFloat scale, int maximumFramesPerSecond)
{
    if (widthPixels <= 0 || heightPixels <= 0 || !(scale > 0))
    {
        ErrorStringMsg("UIScreen: a screen of %d x %d pixels at scale %g cannot be made", widthPixels,
                       heightPixels, scale);
        return false;
    }
    std::unique_ptr<UIScreen> screen(new UIScreen());
    screen->m_FixedWidth = widthPixels / scale;
    screen->m_FixedHeight = heightPixels / scale;
    screen->m_Scale = scale;
    screen->m_MaximumFramesPerSecond = maximumFramesPerSecond > 0 ? maximumFramesPerSecond : 60;
    g_MainScreen = std::move(screen);
    return true;
}

void UIScreen::DestroyMainScreen()
{
    g_MainScreen.reset();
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
