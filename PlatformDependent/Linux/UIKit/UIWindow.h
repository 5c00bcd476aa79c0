#pragma once
// UIWindow: the root of a view tree, with the root view controller it shows (not owned). Making it
// key and visible shows it; a layout pass of the window lays out its tree.
//
// Threads: main thread only.

#include "PlatformDependent/Linux/UIKit/UIView.h"

class UIViewController;

class UIWindow : public UIView
{
public:
    using UIView::UIView;

    UIWindow* AsWindow() override { return this; }

    UIViewController* GetRootViewController() const { return m_RootViewController; }
    void SetRootViewController(UIViewController* controller) { m_RootViewController = controller; }

    void MakeKeyAndVisible();
    bool IsKeyWindow() const { return m_Key; }
    void LayoutSubviews() override;

private:
    UIViewController* m_RootViewController = nullptr;
    bool m_Key = false;
};
