#pragma once
// UIWindow: the root of a view tree, with the root view controller it shows (not owned). Making it
// key and visible shows it; a layout pass of the window lays out its tree.
//
// Threads: main thread only.

#include "PlatformDependent/Linux/UIKit/UIView.h"

class UIScreen;
class UIViewController;

class UIWindow : public UIView
{
public:
    using UIView::UIView;
    ~UIWindow() override;

    UIWindow* AsWindow() override { return this; }

    UIViewController* GetRootViewController() const { return m_RootViewController; }
    void SetRootViewController(UIViewController* controller) { m_RootViewController = controller; }

    // Makes the window the key window (the last made key is; a window going away stops being it).
    void MakeKeyAndVisible();
    bool IsKeyWindow() const { return m_Key; }
    // The application's key window, null when there is none.
    static UIWindow* KeyWindow();
    void LayoutSubviews() override;
    // The screen the window shows on (null: none).
    UIScreen* GetScreen() const { return m_Screen; }
    void SetScreen(UIScreen* screen) { m_Screen = screen; }

private:
    UIScreen* m_Screen = nullptr;
    UIViewController* m_RootViewController = nullptr;
    bool m_Key = false;
};
