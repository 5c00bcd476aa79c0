#pragma once
// UIScreen: a screen of the host as the application layer sees it: its bounds in points (as the
// interface is turned), its scale (pixels per point) and native scale, its refresh rate, and the
// interface orientation its coordinate space is turned to. The fixed coordinate space is the
// screen held in portrait; converting the interface space's origin into it tells which way the
// interface is turned (the layer's content-orientation rule).
//
// The main screen is made by the host backend (the headless virtual screen or a window's display)
// before the application launches; tests set it up themselves. Other screens connect and go away
// while the application runs (a window backend's displays): each change posts
// "UIScreenDidConnectNotification" or "UIScreenDidDisconnectNotification" with the screen as object
// (a screen that goes away is posted before it is destroyed). Threads: main thread only.

#include <cstdint>
#include <vector>

#include "PlatformDependent/Linux/UIKit/UIGeometry.h"

inline constexpr char kUIScreenDidConnectNotification[] = "UIScreenDidConnectNotification";
inline constexpr char kUIScreenDidDisconnectNotification[] = "UIScreenDidDisconnectNotification";

class UIScreen
{
public:
    // The main screen (null until a host made one).
    static UIScreen* MainScreen();
    // Makes the main screen from a size in pixels held in portrait, a scale and a refresh rate;
    // replaces an earlier one. A size or scale that is not positive is refused (logged, false).
    static bool MakeMainScreen(int widthPixels, int heightPixels, CGFloat scale, int maximumFramesPerSecond);
    static void DestroyMainScreen();
    // Every screen, the main one first (an empty list while there is no main screen).
    static std::vector<UIScreen*> Screens();
    // A further screen, posted connected (null, logged, before the main screen is made or for a size
    // or scale that is not positive).
    static UIScreen* ConnectScreen(int widthPixels, int heightPixels, CGFloat scale, int maximumFramesPerSecond);
    // Posts the screen's disconnection, then destroys it. The main screen, or a screen that is not
    // connected, is refused (logged, false).
    static bool DisconnectScreen(UIScreen* screen);

    // The bounds in points, turned with the interface (landscape swaps the sides).
    CGRect GetBounds() const;
    // The portrait bounds in points.
    CGRect GetFixedBounds() const { return CGRectMake(0, 0, m_FixedWidth, m_FixedHeight); }
    CGFloat GetScale() const { return m_Scale; }
    CGFloat GetNativeScale() const { return m_Scale; }
    int GetMaximumFramesPerSecond() const { return m_MaximumFramesPerSecond; }

    int32_t GetInterfaceOrientation() const { return m_InterfaceOrientation; }
    // Codes outside 1..4 count as portrait.
    void SetInterfaceOrientation(int32_t orientation);
    // The point of the interface's coordinate space in the fixed (portrait) one.
    CGPoint ConvertToFixedCoordinateSpace(const CGPoint& point) const;

    // A new size of the screen (a display's mode changed); a size or scale that is not positive is
    // refused (logged, false) and leaves the screen as it was.
    bool SetPixelSize(int widthPixels, int heightPixels, CGFloat scale, int maximumFramesPerSecond);

private:
    CGFloat m_FixedWidth = 0;
    CGFloat m_FixedHeight = 0;
    CGFloat m_Scale = 1;
    int m_MaximumFramesPerSecond = 60;
    int32_t m_InterfaceOrientation = 1;
};
